/*
 * Turns a text into a finished QR matrix. Encode picks a mode, collects the text as small values
 * or bytes, chooses the smallest fitting version, packs and pads the bit string, interleaves it
 * with error correction, then tries the eight masks and keeps the cheapest. The stages pass their
 * results through the encoder's member buffers, so they work only in that order, and one encoder
 * serves one call at a time.
 */
#include "printing/qrcode/Encoder.h"

#include "printing/qrcode/ReedSolomonEncoder.h"

#include <algorithm>
#include <climits>

namespace {

// Value in the alphanumeric table, or -1.
int alphanumericValue(char16_t c) {
    // Digits map to their own value, which lets collect use this table for numeric mode too.
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    switch (c) {
        case u' ': return 36;
        case u'$': return 37;
        case u'%': return 38;
        case u'*': return 39;
        case u'+': return 40;
        case u'-': return 41;
        case u'.': return 42;
        case u'/': return 43;
        case u':': return 44;
        default: return -1;
    }
}

// Beyond these counts no version holds the segment; collecting stops there.
constexpr int kMaxNumeric = 7089;
// These are the limits of version 40 at level L, which holds 23648 data bits: 4296 characters take
// 4 + 13 + 11 * 2148 = 23645, and one more would need 23651.
constexpr int kMaxAlphanumeric = 4296;
constexpr int kMaxBytes = 2953;

// Stops once the output has passed kMaxBytes, so an oversized text is cut while still too long for
// any version, and Encode then rejects it.
void appendUtf8(std::vector<uint8_t>& out, const QString& text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && static_cast<int>(out.size()) <= kMaxBytes; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half of the pair carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            out.push_back(static_cast<uint8_t>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<uint8_t>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        }
    }
}

// Being noreturn, it lets Encode dereference the version pointer right after its null check.
[[noreturn]] void tooLong() {
    throw EQRCodeError(QStringLiteral("Texto longo demais para o QR Code: excede a capacidade da versão 40, nível L"));
}

}  // namespace

int ModeBits(TMode mode) {
    // Indexed by the enumerator's value, so the table order must match TMode.
    static constexpr int kBits[] = {0, 1, 2, 3, 4, 7, 8, 5, 9, 13};
    return kBits[mode];
}

int CharacterCountBits(TMode mode, int version) {
    static constexpr int kNumeric[] = {10, 12, 14}, kAlphanumeric[] = {9, 11, 13}, kByte[] = {8, 16, 16},
                         kKanji[] = {8, 10, 12};
    // The count field widens after versions 9 and 26; byte mode takes 8 bits in version 9 and 16
    // in version 10.
    const int band = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    switch (mode) {
        case qmNumeric: return kNumeric[band];
        case qmAlphanumeric: return kAlphanumeric[band];
        case qmByte: return kByte[band];
        case qmKanji:
        case qmHanzi: return kKanji[band];
        default: return 0;
    }
}

TEncoder& TEncoder::ForThisThread() {
    // One encoder per thread, so the buffers are reused between calls without a lock; the
    // reference must not be handed to another thread.
    thread_local TEncoder encoder;
    return encoder;
}

// An explicit encoding is taken as given, without checking the text against it. qrAuto takes the
// densest mode that holds every character; empty text clears all three flags and ends in byte
// mode.
void TEncoder::chooseMode(const QString& text, TQRCodeEncoding encoding, TQRCode& qrCode) {
    switch (encoding) {
        case qrNumeric: qrCode.Mode = qmNumeric; qrCode.Encoding = encoding; return;
        case qrAlphanumeric: qrCode.Mode = qmAlphanumeric; qrCode.Encoding = encoding; return;
        case qrISO88591:
        case qrUTF8NoBOM:
        case qrUTF8BOM: qrCode.Mode = qmByte; qrCode.Encoding = encoding; return;
        case qrAuto: break;
    }
    bool digits = !text.isEmpty(), alphanumeric = !text.isEmpty(), latin1 = !text.isEmpty();
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9') digits = false;
        if (alphanumericValue(c) < 0) alphanumeric = false;
        if (c > 255) latin1 = false;
    }
    if (digits) {
        qrCode.Mode = qmNumeric;
        qrCode.Encoding = qrNumeric;
    } else if (alphanumeric) {
        qrCode.Mode = qmAlphanumeric;
        qrCode.Encoding = qrAlphanumeric;
    } else {
        qrCode.Mode = qmByte;
        qrCode.Encoding = latin1 ? qrISO88591 : qrUTF8NoBOM;
    }
}

void TEncoder::collect(const QString& text, TMode mode, TQRCodeEncoding encoding) {
    segmentBytes_.clear();
    if (mode == qmNumeric || mode == qmAlphanumeric) {
        const int cap = mode == qmNumeric ? kMaxNumeric : kMaxAlphanumeric;
        for (QChar ch : text) {
            // The test lets one value past the cap through, so an overlong text fails the version
            // choice instead of being silently shortened to fit.
            if (static_cast<int>(segmentBytes_.size()) > cap) break;
            const int v = alphanumericValue(ch.unicode());
            // Characters outside the mode are dropped and not counted: "12-3" in numeric mode
            // becomes 1, 2, 3.
            if (v < 0 || (mode == qmNumeric && v > 9)) continue;
            segmentBytes_.push_back(static_cast<uint8_t>(v));
        }
    } else if (encoding == qrISO88591) {
        for (QChar ch : text) {
            if (static_cast<int>(segmentBytes_.size()) > kMaxBytes) break;
            if (ch.unicode() <= 255) segmentBytes_.push_back(static_cast<uint8_t>(ch.unicode()));
        }
    } else {
        if (encoding == qrUTF8NoBOM) segmentBytes_.insert(segmentBytes_.end(), {0xEF, 0xBB, 0xBF});
        appendUtf8(segmentBytes_, text);
    }
    characterCount_ = static_cast<int>(segmentBytes_.size());
}

// Must agree with appendData, because the version is chosen from this figure before a bit is
// written. Five digits give 10 * 1 + 7 = 17 bits.
long long TEncoder::dataBitCount(TMode mode) const {
    const long long n = characterCount_;
    if (mode == qmNumeric) return 10 * (n / 3) + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0);
    if (mode == qmAlphanumeric) return 11 * (n / 2) + 6 * (n % 2);
    return 8 * n;
}

void TEncoder::appendData(TMode mode) {
    const uint8_t* v = segmentBytes_.data();
    const int n = characterCount_;
    int i = 0;
    if (mode == qmNumeric) {
        // Three digits reach at most 999, which fits 10 bits. Leading zeros survive because the
        // character count is stored: "007" is written as 7 in 10 bits.
        for (; i + 3 <= n; i += 3) bits_.AppendBits(v[i] * 100 + v[i + 1] * 10 + v[i + 2], 10);
        if (n - i == 2) bits_.AppendBits(v[i] * 10 + v[i + 1], 7);
        else if (n - i == 1) bits_.AppendBits(v[i], 4);
    } else if (mode == qmAlphanumeric) {
        // A pair reaches at most 44 * 45 + 44 = 2024, within 11 bits; "AB" becomes 10 * 45 + 11 =
        // 461.
        for (; i + 2 <= n; i += 2) bits_.AppendBits(v[i] * 45 + v[i + 1], 11);
        if (n - i == 1) bits_.AppendBits(v[i], 6);
    } else {
        for (; i < n; ++i) bits_.AppendBits(v[i], 8);
    }
}

void TEncoder::interleave(const TVersion& version) {
    const int total = version.TotalCodewords;
    const int numData = version.DataCodewords();
    const int blocks = version.ECBlocksL.GetNumBlocks();
    // All blocks have equal error correction, so the remainder of the total is the number of
    // blocks with one extra data codeword. Version 10 has 346 codewords, 274 of them data, in 4
    // blocks: two blocks of 68 and two of 69, with 86 - 68 = 18 correction codewords each.
    const int shortBlocks = blocks - total % blocks;
    const int shortData = numData / blocks;
    const int ecPerBlock = total / blocks - shortData;

    ecCodewords_.resize(static_cast<size_t>(blocks) * ecPerBlock);
    int offset = 0;
    for (int b = 0; b < blocks; ++b) {
        const int len = shortData + (b >= shortBlocks ? 1 : 0);
        TReedSolomonEncoder::Encode(dataCodewords_.data() + offset, len, ecCodewords_.data() + b * ecPerBlock,
                                    ecPerBlock);
        offset += len;
    }

    finalCodewords_.clear();
    // Runs one round past the short length; in that last round only the longer blocks still have a
    // codeword to give.
    for (int i = 0; i <= shortData; ++i) {
        offset = 0;
        for (int b = 0; b < blocks; ++b) {
            const int len = shortData + (b >= shortBlocks ? 1 : 0);
            if (i < len) finalCodewords_.push_back(dataCodewords_[offset + i]);
            offset += len;
        }
    }
    for (int i = 0; i < ecPerBlock; ++i)
        for (int b = 0; b < blocks; ++b) finalCodewords_.push_back(ecCodewords_[b * ecPerBlock + i]);
}

void TEncoder::Encode(const QString& text, TQRCodeEncoding encoding, TQRCode& qrCode) {
    // qrCode stays untouched until a version is found, so a text that is too long throws without
    // altering the caller's result.
    TQRCode chosen;  // mode and encoding only; the matrix goes straight to qrCode
    chooseMode(text, encoding, chosen);
    const TMode mode = chosen.Mode;
    collect(text, mode, chosen.Encoding);

    const TErrorCorrectionLevel level;
    const long long dataBits = dataBitCount(mode);
    // The count field's width depends on the version, which is not known yet, so a first choice
    // assumes the narrowest field and a second uses the width of the version found. With 272
    // bytes, 2188 bits fit version 10's 2192, but its 16-bit count makes 2196 and moves the choice
    // to version 11.
    const TVersion* provisional = TVersion::ChooseVersion(4 + CharacterCountBits(mode, 1) + dataBits, level);
    if (!provisional) tooLong();
    const TVersion* version =
        TVersion::ChooseVersion(4 + CharacterCountBits(mode, provisional->VersionNumber) + dataBits, level);
    if (!version) tooLong();

    const int capacityBits = version->DataCodewords() * 8;
    bits_.Clear();
    bits_.AppendBits(static_cast<uint32_t>(ModeBits(mode)), 4);
    bits_.AppendBits(static_cast<uint32_t>(characterCount_), CharacterCountBits(mode, version->VersionNumber));
    appendData(mode);
    // The terminator is cut short when the capacity is reached first. Five digits in version 1 use
    // 31 bits, 35 with the terminator, 40 after alignment, and 14 pad bytes fill the 152.
    for (int i = 0; i < 4 && bits_.Size() < capacityBits; ++i) bits_.AppendBit(false);
    while (bits_.Size() % 8 != 0) bits_.AppendBit(false);
    for (bool ec = true; bits_.Size() < capacityBits; ec = !ec) bits_.AppendBits(ec ? 0xEC : 0x11, 8);

    dataCodewords_.resize(static_cast<size_t>(version->DataCodewords()));
    // The bit string now has exactly capacityBits bits, so ToBytes fills the resized buffer and no
    // more.
    bits_.ToBytes(dataCodewords_.data());
    interleave(*version);

    TMatrixUtil::PrepareLayout(*version, layout_);
    const size_t positions = layout_.Positions.size();
    // Positions left over after the last codeword keep this 0.
    positionBits_.assign(positions, 0);
    const size_t dataBitsTotal = finalCodewords_.size() * 8;
    for (size_t k = 0; k < positions && k < dataBitsTotal; ++k)
        positionBits_[k] = (finalCodewords_[k >> 3] >> (7 - (k & 7))) & 1;

    int best = INT_MAX;
    int bestMask = 0;
    for (int mask = 0; mask < 8; ++mask) {
        TMatrixUtil::ApplyData(layout_, positionBits_.data(), level, mask, candidate_);
        penalties_[mask] = TMaskUtil::CalculateMaskPenalty(candidate_);
        // The strict comparison keeps the lowest mask number on a tie.
        if (penalties_[mask] < best) {
            best = penalties_[mask];
            bestMask = mask;
        }
    }

    // candidate_ holds mask 7 after the loop, so the winner is drawn again, straight into the
    // result.
    TMatrixUtil::ApplyData(layout_, positionBits_.data(), level, bestMask, qrCode.Matrix);
    qrCode.Mode = mode;
    qrCode.ECLevel.Assign(level);
    qrCode.Version = version->VersionNumber;
    qrCode.MaskPattern = bestMask;
    qrCode.Encoding = chosen.Encoding;
}
