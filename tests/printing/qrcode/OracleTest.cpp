// Our symbols against outside decoders and another encoder: a table of texts over the
// three modes, the byte encodings and versions 1 to 40, generated the same way every run.
#include "printing/qrcode/Encoder.h"
#include "printing/qrcode/QRCodeSymbol.h"
#include "tests/support/TempDir.h"

#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The expected values come from the generator and not from the encoder under test: mode and
// version are picked first, and the text is then built to need exactly them.
struct Sample {
    QString text;
    TQRCodeEncoding encoding;
    TMode mode;
    QByteArray bytes;  // what a decoder must give back
    int version;
};

// Deterministic pseudo-random numbers.
struct Lcg {
    uint32_t state;
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on any platform. The low
    // bits of such a generator repeat after short periods, hence the shift before the remainder.
    // bound must not be 0.
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// Payload bits alone; capacity() adds the mode indicator and the count field. Eight digits take 2
// * 10 + 7 = 27 bits, the two left over costing 7.
long long segmentBits(TMode mode, int count) {
    if (mode == qmNumeric) return 10LL * (count / 3) + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0);
    if (mode == qmAlphanumeric) return 11LL * (count / 2) + 6 * (count % 2);
    return 8LL * count;
}

// The most characters (bytes in byte mode) that a version holds in one segment.
int capacity(TMode mode, int version) {
    // Makes the lower bound in samples() come out as 0 for version 1, which has no smaller version
    // to outgrow.
    if (version == 0) return -1;
    const long long bits = 8LL * TVersion::GetVersionForNumber(version)->DataCodewords();
    // Tests n + 1 before stepping, so n is the last count that fits. Version 1 numeric: 152 bits
    // less 4 and 10 leave 138; 41 digits take 137, 42 would take 140.
    int n = 0;
    while (4 + CharacterCountBits(mode, version) + segmentBits(mode, n + 1) <= bits) ++n;
    return n;
}

std::vector<Sample> samples() {
    static const QString alnum = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
    static const QString latin1 = QString::fromUtf8("abcdefghijklmnopqrstuvwxyz0123456789 .,;|?&=çãõéêíóúÁÇ");
    static const QString wide = QString::fromUtf8("aé€ção|=&\U0001F600x");
    std::vector<Sample> out;
    Lcg rng{20240611u};
    for (int i = 0; i < 100; ++i) {
        // Integer division gives each version two or three samples: i = 0 to 2 is version 1, i = 3
        // and 4 version 2, i = 99 version 40.
        const int version = 1 + i * 40 / 100;
        const int kind = i % 5;
        Sample s;
        s.version = version;
        s.mode = kind == 0 ? qmNumeric : kind == 1 ? qmAlphanumeric : qmByte;
        s.encoding = kind == 3 ? qrUTF8NoBOM : kind == 4 && i % 2 == 0 ? qrUTF8BOM : qrAuto;
        // One more than the previous version holds, up to what this one holds, so the smallest
        // fitting version is the wanted one. In byte mode version 1 holds 17, so version 2 starts
        // at 18.
        const int lo = capacity(s.mode, version - 1) + 1, hi = capacity(s.mode, version);
        const int n = lo + static_cast<int>(rng.next(static_cast<uint32_t>(hi - lo + 1)));
        if (kind == 0) {
            for (int k = 0; k < n; ++k) s.text += QChar('0' + rng.next(10));
            s.bytes = s.text.toLatin1();
        } else if (kind == 1) {
            // A leading letter keeps qrAuto from choosing numeric when the random characters
            // happen to be digits.
            s.text = "A";
            while (s.text.size() < n) s.text += alnum[rng.next(45)];
            s.bytes = s.text.toLatin1();
        } else if (kind == 2) {
            // Lower case forces byte mode. The alphabet stays within Latin-1, so one character is
            // one byte and n can be compared with the text's length.
            s.text = "a";
            while (s.text.size() < n) s.text += latin1[rng.next(static_cast<uint32_t>(latin1.size()))];
            s.bytes = s.text.toLatin1();
        } else {
            // byte counts in UTF-8; the forms without the explicit BOM encoding get it in front
            const bool mark = s.encoding != qrUTF8BOM;
            // The euro sign lies outside Latin-1, so the qrAuto samples of this branch become
            // UTF-8 with the mark too.
            s.text = QString::fromUtf8("€");
            auto size = [&] { return s.text.toUtf8().size() + (mark ? 3 : 0); };
            while (size() < n) {
                QString c = wide.mid(static_cast<int>(rng.next(static_cast<uint32_t>(wide.size()))), 1);
                // mid() takes a single UTF-16 unit and may cut the emoji in half; either half is
                // replaced by the whole pair.
                if (c[0].isSurrogate()) c = QString::fromUtf8("\U0001F600");
                // A one-byte filler replaces a character that would overshoot, so the loop ends at
                // exactly n bytes. With two bytes left, a euro sign becomes "z".
                if (size() + c.toUtf8().size() > n) c = "z";
                s.text += c;
            }
            s.bytes = (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + s.text.toUtf8();
        }
        out.push_back(s);
    }
    return out;
}

QImage render(const TQRCodeSymbol& symbol, int scale) {
    QImage image(symbol.Columns() * scale, symbol.Rows() * scale, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        // Rows are written through scanLine() because QImage pads them to four bytes: version 1 at
        // scale 3 is 87 pixels wide but 88 bytes apart. The reader is given bytesPerLine() for the
        // same reason.
        uchar* px = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) px[x] = symbol.IsBlack(y / scale, x / scale) ? 0 : 255;
    }
    return image;
}

using QRcodePtr = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

QRcodePtr libqrencode(const Sample& s) {
    // Version 0 lets the library pick the smallest that fits. Appending the bytes as one segment
    // in a fixed mode stops it from splitting the text, which would change the bit stream.
    QRinput* input = QRinput_new2(0, QR_ECLEVEL_L);
    const QRencodeMode mode = s.mode == qmNumeric ? QR_MODE_NUM : s.mode == qmAlphanumeric ? QR_MODE_AN : QR_MODE_8;
    QRinput_append(input, mode, static_cast<int>(s.bytes.size()), reinterpret_cast<const unsigned char*>(s.bytes.data()));
    QRcodePtr code(QRcode_encodeInput(input), &QRcode_free);
    QRinput_free(input);
    return code;
}

class OracleTest : public testsupport::TempDirTest {};

}  // namespace

TEST_F(OracleTest, HundredTextsDecodeAndMatchLibqrencodeAtOneMask) {
    const std::vector<Sample> all = samples();
    QStringList pngs;
    for (size_t i = 0; i < all.size(); ++i) {
        const Sample& s = all[i];
        SCOPED_TRACE("sample " + std::to_string(i) + ", version " + std::to_string(s.version));
        TQRCodeSymbol symbol;
        // This write already encodes, still under qrAuto, which adds three mark bytes to the
        // qrUTF8BOM samples. The largest of those is version 38 (i = 94), so the extra bytes still
        // fit in a symbol.
        symbol.setData(s.text);
        symbol.setEncoding(s.encoding);
        TQRCode qr;
        TEncoder& encoder = TEncoder::ForThisThread();
        // Runs after the symbol's writes, which use the same per-thread encoder, so that
        // FinalCodewords() below belongs to this call.
        encoder.Encode(s.text, s.encoding, qr);
        ASSERT_EQ(qr.Version, s.version);
        ASSERT_EQ(qr.Mode, s.mode);
        ASSERT_EQ(symbol.Rows(), 17 + 4 * s.version + 8);

        // zxing-cpp reads the bytes back, unmirrored
        const QImage image = render(symbol, 3);
        const auto result = ZXing::ReadBarcode(
            {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
             static_cast<int>(image.bytesPerLine())},
            ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        ASSERT_TRUE(result.isValid());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(result.bytes().data()),
                             static_cast<qsizetype>(result.bytes().size())),
                  s.bytes);
        // A matrix with rows and columns swapped can still decode to the right bytes; this flag
        // tells the two apart.
        EXPECT_FALSE(result.isMirrored());

        // libqrencode picks the same version; exactly one of our eight masks equals its matrix
        const QRcodePtr peer = libqrencode(s);
        ASSERT_TRUE(peer);
        ASSERT_EQ(peer->version, s.version);
        ASSERT_EQ(peer->width, qr.Matrix.Width());
        // The peer may settle on another mask, so the final codewords are laid out again under
        // each of the eight. Format information differs between masks, so two can't both match; no
        // match means that codewords or fixed patterns differ.
        TBitArray bits;
        for (uint8_t b : encoder.FinalCodewords()) bits.AppendBits(b, 8);
        int equalMasks = 0;
        TByteMatrix m;
        for (int mask = 0; mask < 8; ++mask) {
            TMatrixUtil::BuildMatrix(bits, TErrorCorrectionLevel(), *TVersion::GetVersionForNumber(qr.Version), mask, m);
            bool same = true;
            // Bit 0 of a peer byte is the module's colour, the higher bits are flags. The width
            // check above keeps the index in range.
            for (int y = 0; y < m.Height() && same; ++y)
                for (int x = 0; x < m.Width() && same; ++x) same = (peer->data[y * peer->width + x] & 1) == m.Get(x, y);
            equalMasks += same;
        }
        EXPECT_EQ(equalMasks, 1);

        // zbarimg reads them all in one run
        const QString file = path(QString("qr%1.png").arg(i, 3, 10, QChar('0')));
        ASSERT_TRUE(image.save(file, "PNG"));
        // The list keeps sample order, on which the comparison of the joined output depends.
        pngs << file;
    }

    QProcess zbar;
    zbar.start("zbarimg", QStringList{"-q", "--raw", "-Sbinary"} + pngs);
    // Also false when the program could not be started. The minute covers the whole batch.
    ASSERT_TRUE(zbar.waitForFinished(60000));
    EXPECT_EQ(zbar.exitCode(), 0);
    // with --raw -Sbinary the symbols' bytes follow one another without separators
    const QByteArray decoded = zbar.readAllStandardOutput();
    qsizetype at = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // Stops at the first difference, since a missing or altered symbol shifts the offsets of
        // those after it.
        ASSERT_EQ(decoded.mid(at, all[i].bytes.size()), all[i].bytes) << "zbarimg, sample " << i;
        at += all[i].bytes.size();
    }
    // Catches surplus bytes after the last sample, which the loop would not see.
    EXPECT_EQ(at, decoded.size());
}
