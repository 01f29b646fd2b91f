#include "printing/qrcode/Encoder.h"
#include "printing/qrcode/ReedSolomonEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> rs(const std::vector<uint8_t>& data, int ecCount) {
    std::vector<uint8_t> ec(static_cast<size_t>(ecCount));
    TReedSolomonEncoder::Encode(data.data(), static_cast<int>(data.size()), ec.data(), ecCount);
    return ec;
}

TQRCode encode(const QString& text, TQRCodeEncoding encoding = qrAuto) {
    TQRCode qr;
    TEncoder::ForThisThread().Encode(text, encoding, qr);
    return qr;
}

std::vector<uint8_t> segment() { return TEncoder::ForThisThread().SegmentBytes(); }

TByteMatrix matrixFromRows(const std::vector<const char*>& rows) {
    TByteMatrix m;
    m.Resize(static_cast<int>(strlen(rows[0])), static_cast<int>(rows.size()));
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) m.Set(x, y, rows[y][x] == '1' ? 1 : 0);
    return m;
}

// The four rules read straight off their definitions, module by module.
int referencePenalty(const TByteMatrix& m) {
    const int n = m.Width();
    auto at = [&](bool row, int line, int i) { return row ? m.Get(i, line) : m.Get(line, i); };
    int total = 0;
    for (bool row : {true, false})
        for (int line = 0; line < n; ++line) {
            for (int i = 0, run = 0; i < n; ++i) {
                run = i > 0 && at(row, line, i) == at(row, line, i - 1) ? run + 1 : 1;
                if (run == 5) total += 3;
                if (run > 5) total += 1;
            }
            static const int kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
            for (int i = 0; i + 7 <= n; ++i) {
                bool match = true;
                for (int k = 0; k < 7; ++k) match = match && at(row, line, i + k) == kPattern[k];
                bool after = i + 11 <= n, before = i >= 4;
                for (int k = 0; k < 4; ++k) {
                    after = after && at(row, line, i + 7 + k) == 0;
                    before = before && at(row, line, i - 1 - k) == 0;
                }
                if (match && (after || before)) total += 40;
            }
        }
    int dark = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            dark += m.Get(x, y);
            if (x + 1 < n && y + 1 < n && m.Get(x, y) == m.Get(x + 1, y) && m.Get(x, y) == m.Get(x, y + 1) &&
                m.Get(x, y) == m.Get(x + 1, y + 1))
                total += 3;
        }
    const double share = 100.0 * dark / (n * n);
    return total + 10 * static_cast<int>(std::abs(share - 50) / 5);
}

}  // namespace

TEST(ReedSolomon, PublicVectors) {
    // ISO/IEC 18004 annex I: "01234567" as 1-M.
    EXPECT_EQ(rs({0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}, 10),
              (std::vector<uint8_t>{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
    // "HELLO WORLD" as 1-M, the widely published worked example.
    EXPECT_EQ(rs({0x20, 0x5B, 0x0B, 0x78, 0xD1, 0x72, 0xDC, 0x4D, 0x43, 0x40, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}, 10),
              (std::vector<uint8_t>{0xC4, 0x23, 0x27, 0x77, 0xEB, 0xD7, 0xE7, 0xE2, 0x5D, 0x17}));
    // A zero message has a zero remainder, filled to full length.
    EXPECT_EQ(rs({0, 0, 0}, 7), std::vector<uint8_t>(7, 0));
}

TEST(Encoder, NumericStreamTerminatorAndPadding) {
    const TQRCode qr = encode("01234567");
    EXPECT_EQ(qr.Mode, qmNumeric);
    EXPECT_EQ(qr.Version, 1);
    // annex I's bit stream, then the pad bytes up to the 19 data codewords of 1-L
    EXPECT_EQ(TEncoder::ForThisThread().DataCodewords(),
              (std::vector<uint8_t>{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11,
                                    0xEC, 0x11, 0xEC, 0x11, 0xEC}));
    EXPECT_EQ(TEncoder::ForThisThread().FinalCodewords().size(), 26u);
}

TEST(Encoder, TerminatorShortenedWhenTheStreamFillsTheSymbol) {
    // 17 bytes: 4 + 8 + 136 = 148 bits of 152; only four terminator bits fit, no pad byte.
    encode(QString(17, 'a'));
    const auto& dc = TEncoder::ForThisThread().DataCodewords();
    ASSERT_EQ(dc.size(), 19u);
    EXPECT_EQ(dc[18], static_cast<uint8_t>('a' << 4 & 0xF0));
    // one byte more no longer fits version 1
    EXPECT_EQ(encode(QString(18, 'a')).Version, 2);
}

TEST(Encoder, ModeChoiceAndFiltering) {
    struct Case {
        QString text;
        TQRCodeEncoding requested;
        TMode mode;
        TQRCodeEncoding used;
        QByteArray kept;  // bytes of a byte segment, or the characters kept
    };
    const Case cases[] = {
        {"1234", qrAuto, qmNumeric, qrNumeric, "1234"},
        {"AB-0", qrAuto, qmAlphanumeric, qrAlphanumeric, "AB-0"},
        {"Ab-c0", qrAlphanumeric, qmAlphanumeric, qrAlphanumeric, "A-0"},
        {"12a3 4", qrNumeric, qmNumeric, qrNumeric, "1234"},
        {"abc", qrAuto, qmByte, qrISO88591, "abc"},
        {QString::fromUtf8("ação"), qrAuto, qmByte, qrISO88591, "a\xE7\xE3o"},
        {QString::fromUtf8("a€b"), qrAuto, qmByte, qrUTF8NoBOM, "\xEF\xBB\xBF" "a\xE2\x82\xAC" "b"},
        {QString::fromUtf8("a€b"), qrISO88591, qmByte, qrISO88591, "ab"},
        {QString::fromUtf8("ação"), qrUTF8NoBOM, qmByte, qrUTF8NoBOM, "\xEF\xBB\xBF" "a\xC3\xA7\xC3\xA3o"},
        {QString::fromUtf8("ação"), qrUTF8BOM, qmByte, qrUTF8BOM, "a\xC3\xA7\xC3\xA3o"},
        {QString::fromUtf8("\U0001F600"), qrUTF8BOM, qmByte, qrUTF8BOM, "\xF0\x9F\x98\x80"},
        {QString(QChar(0xD800)), qrUTF8BOM, qmByte, qrUTF8BOM, "\xEF\xBF\xBD"},  // lone surrogate
        {"", qrAuto, qmByte, qrUTF8NoBOM, "\xEF\xBB\xBF"},
        {"", qrNumeric, qmNumeric, qrNumeric, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.requested));
        const TQRCode qr = encode(c.text, c.requested);
        EXPECT_EQ(qr.Mode, c.mode);
        EXPECT_EQ(qr.Encoding, c.used);
        std::vector<uint8_t> expected(c.kept.begin(), c.kept.end());
        if (c.mode == qmNumeric || c.mode == qmAlphanumeric) {
            // kept characters are held as their table values
            for (uint8_t& e : expected) e = static_cast<uint8_t>(e <= '9' && e >= '0' ? e - '0' : e == '-' ? 41 : e - 'A' + 10);
        }
        EXPECT_EQ(segment(), expected);
        EXPECT_EQ(TEncoder::ForThisThread().CharacterCount(), static_cast<int>(expected.size()));
    }
}

TEST(Encoder, EmptyTextIsThreeBytesInVersionOne) {
    const TQRCode qr = encode("");
    EXPECT_EQ(qr.Version, 1);
    EXPECT_EQ(qr.Matrix.Width(), 21);
    // byte mode, count 3, then EF BB BF
    const auto& dc = TEncoder::ForThisThread().DataCodewords();
    EXPECT_EQ(dc[0], 0x40);
    EXPECT_EQ(dc[1], 0x3E);
    EXPECT_EQ(dc[2], 0xFB);
    // numeric with count 0: 0001 0000000000, the terminator, zeros to the byte, then padding
    encode("", qrNumeric);
    const auto& numeric = TEncoder::ForThisThread().DataCodewords();
    EXPECT_EQ(numeric[0], 0x10);
    EXPECT_EQ(numeric[1], 0x00);
    EXPECT_EQ(numeric[2], 0x00);
    EXPECT_EQ(numeric[3], 0xEC);
}

TEST(Encoder, VersionChoiceAcrossTheCountWidthBand) {
    TQRCode qr = encode(QString(230, 'a'));
    EXPECT_EQ(qr.Version, 9);
    EXPECT_EQ(qr.Matrix.Width(), 53);
    qr = encode(QString(231, 'a'));
    EXPECT_EQ(qr.Version, 10);
    EXPECT_EQ(qr.Matrix.Width(), 57);
    // 0100, then the count 231 in 16 bits
    const auto& dc = TEncoder::ForThisThread().DataCodewords();
    EXPECT_EQ(dc[0], 0x40);
    EXPECT_EQ(dc[1], 0x0E);
    EXPECT_EQ(dc[2] >> 4, 0x7);
}

TEST(Encoder, CapacityOfVersionForty) {
    struct Case {
        QString fits, tooLong;
        TQRCodeEncoding encoding;
    };
    const Case cases[] = {
        {QString(7089, '7'), QString(7090, '7'), qrAuto},
        {QString(4296, 'Z'), QString(4297, 'Z'), qrAuto},
        {QString(2953, 'z'), QString(2954, 'z'), qrAuto},
        {QString(2950, 'z'), QString(2951, 'z'), qrUTF8NoBOM},  // the three-byte mark counts
        {QString(2953, 'z'), QString(2954, 'z'), qrUTF8BOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fits.size());
        EXPECT_EQ(encode(c.fits, c.encoding).Version, 40);
        EXPECT_THROW(encode(c.tooLong, c.encoding), EQRCodeError);
    }
    // a huge text fails without building a huge segment
    EXPECT_THROW(encode(QString(5'000'000, 'z')), EQRCodeError);
    EXPECT_LE(TEncoder::ForThisThread().SegmentBytes().size(), 2954u);
}

TEST(Encoder, ChoosesTheLowestMaskOfTheLowestScore) {
    // one, two and three 64-bit words per line
    const QString texts[] = {"1", "HELLO WORLD", "https://nfce.example/qrcode?p=1|2|1|1|ABCDEF", QString(400, 'q'),
                             QString(2000, '5'), QString(2900, 'q')};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.left(20).toStdString());
        const TQRCode qr = encode(t);
        const int* p = TEncoder::ForThisThread().MaskPenalties();
        int best = 0;
        for (int m = 1; m < 8; ++m)
            if (p[m] < p[best]) best = m;
        EXPECT_EQ(qr.MaskPattern, best);
        // the scores are those of the whole candidate matrices
        TBitArray bits;
        for (uint8_t b : TEncoder::ForThisThread().FinalCodewords()) bits.AppendBits(b, 8);
        TByteMatrix m;
        for (int mask = 0; mask < 8; ++mask) {
            TMatrixUtil::BuildMatrix(bits, TErrorCorrectionLevel(), *TVersion::GetVersionForNumber(qr.Version), mask, m);
            EXPECT_EQ(p[mask], referencePenalty(m)) << "mask " << mask;
        }
    }
}

TEST(Encoder, EqualBestScoresKeepTheLowerMask) {
    // masks 3 and 6 score the same lowest penalty for this text
    const TQRCode qr = encode("7777777");
    const int* p = TEncoder::ForThisThread().MaskPenalties();
    ASSERT_EQ(p[3], p[6]);
    for (int m = 0; m < 8; ++m) EXPECT_GE(p[m], p[3]) << m;
    EXPECT_EQ(qr.MaskPattern, 3);
}

TEST(Penalty, Rules) {
    // rule 1: runs of 7 and 5 in the row; the columns are one module high
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule1(matrixFromRows({"111111100000"})), 5 + 3);
    // runs stop at the end of a line: two rows of four do not make a run of eight
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule1(matrixFromRows({"0101", "1010"})), 0);
    // rule 2: overlapping squares count separately
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule2(matrixFromRows({"111", "111", "110"})), 9);
    // rule 3: four light modules after, before, both (scored once), or cut by the border (not light)
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(matrixFromRows({"10111010000"})), 40);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(matrixFromRows({"00001011101"})), 40);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(matrixFromRows({"000010111010000"})), 40);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(matrixFromRows({"1011101000"})), 0);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(matrixFromRows({"0001011101000"})), 0);
    // and downward in columns
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(
                  matrixFromRows({"1", "0", "1", "1", "1", "0", "1", "0", "0", "0", "0"})),
              40);
    // rule 4: whole 5 % steps away from half dark
    for (auto [dark, score] : {std::pair{50, 0}, {54, 0}, {55, 10}, {45, 10}, {44, 10}, {39, 20}, {100, 100}}) {
        TByteMatrix m;
        m.Resize(10, 10);
        m.Clear(0);
        for (int i = 0; i < dark; ++i) m.Set(i % 10, i / 10, 1);
        EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule4(m), score) << dark;
    }
}

TEST(Matrix, FunctionPatternsFormatAndVersionInformation) {
    // The standard's worked values of the two BCH codes.
    EXPECT_EQ(TMatrixUtil::FormatInformation(TErrorCorrectionLevel(), 0), 0x77C4);
    EXPECT_EQ(TMatrixUtil::VersionInformation(7), 0x07C94);
    EXPECT_EQ(TMatrixUtil::VersionInformation(40), 0x28C69);

    const TQRCode qr = encode(QString(200, 'q'));  // version 8: no version information
    const TByteMatrix& m = qr.Matrix;
    const int s = m.Width();
    EXPECT_EQ(m.Get(8, s - 8), 1);  // the dark module, column 8
    for (int i = 8; i < s - 8; ++i) {
        EXPECT_EQ(m.Get(i, 6), i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(m.Get(6, i), i % 2 == 0 ? 1 : 0) << i;
    }
    // alignment centres at 6, 24, 42: (24, 24) present, (6, 42) left out (finder)
    EXPECT_EQ(m.Get(24, 24), 1);
    EXPECT_EQ(m.Get(23, 24), 0);
    EXPECT_EQ(m.Get(22, 24), 1);
}
