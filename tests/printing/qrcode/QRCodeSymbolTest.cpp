#include "printing/qrcode/Encoder.h"
#include "printing/qrcode/QRCodeSymbol.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Whatever the thread's encoder last encoded; a symbol write that encodes changes it.
std::vector<uint8_t> lastSegment() { return TEncoder::ForThisThread().SegmentBytes(); }

void encodeSomethingElse() {
    TQRCode scratch;
    TEncoder::ForThisThread().Encode("OTHER", qrISO88591, scratch);
}

std::vector<bool> grid(const TQRCodeSymbol& s) {
    std::vector<bool> g;
    for (int r = 0; r < s.Rows(); ++r)
        for (int c = 0; c < s.Columns(); ++c) g.push_back(s.IsBlack(r, c));
    return g;
}

}  // namespace

TEST(QRCodeSymbol, CreatedEmptyWithoutSymbol) {
    TQRCodeSymbol s;
    EXPECT_TRUE(s.Data().isEmpty());
    EXPECT_EQ(s.Encoding(), qrAuto);
    EXPECT_EQ(s.QuietZone(), 4);
    EXPECT_EQ(s.Rows(), 0);
    EXPECT_EQ(s.Columns(), 0);
    EXPECT_FALSE(s.IsBlack(4, 4));
    // writing the empty text it already holds does not encode
    s.setData("");
    EXPECT_EQ(s.Rows(), 0);
    // a changed quiet zone does: the empty text is the three-byte mark in version 1
    s.setQuietZone(0);
    EXPECT_EQ(s.Rows(), 21);
    EXPECT_EQ(s.Columns(), 21);
    EXPECT_EQ(lastSegment(), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));
}

TEST(QRCodeSymbol, WritesThatChangeNothingDoNotEncode) {
    TQRCodeSymbol s;
    s.setData("NFCE 123");
    const std::vector<bool> before = grid(s);
    ASSERT_EQ(s.Rows(), 21 + 8);

    encodeSomethingElse();
    s.setData("NFCE 123");
    s.setEncoding(qrAuto);
    s.setQuietZone(4);
    s.setQuietZone(101);
    s.setQuietZone(-1);
    s.setQuietZone(INT_MIN);
    EXPECT_EQ(lastSegment(), (std::vector<uint8_t>{'O', 'T', 'H', 'E', 'R'}));
    EXPECT_EQ(s.QuietZone(), 4);
    EXPECT_EQ(grid(s), before);

    // a different text, encoding or quiet zone does
    s.setEncoding(qrUTF8BOM);
    EXPECT_EQ(lastSegment(), (std::vector<uint8_t>{'N', 'F', 'C', 'E', ' ', '1', '2', '3'}));
    encodeSomethingElse();
    s.setQuietZone(100);
    EXPECT_EQ(s.Rows(), 21 + 200);
    EXPECT_EQ(lastSegment().size(), 8u);
}

TEST(QRCodeSymbol, QuietZoneAndOrientation) {
    TQRCodeSymbol s;
    s.setData(QString(120, 'x'));  // version 6, 41 modules
    s.setEncoding(qrUTF8NoBOM);
    s.setQuietZone(1);
    ASSERT_EQ(s.Rows(), 43);
    ASSERT_EQ(s.Columns(), 43);
    const int q = 1, side = 41;
    // light border, finders at top-left, top-right and bottom-left only
    for (int i = 0; i < s.Rows(); ++i) {
        EXPECT_FALSE(s.IsBlack(0, i));
        EXPECT_FALSE(s.IsBlack(i, 0));
        EXPECT_FALSE(s.IsBlack(s.Rows() - 1, i));
        EXPECT_FALSE(s.IsBlack(i, s.Columns() - 1));
    }
    auto finderAt = [&](int row, int col) {
        for (int d = 0; d < 7; ++d)
            if (!s.IsBlack(row, col + d) || !s.IsBlack(row + d, col) || !s.IsBlack(row + 6, col + d) ||
                !s.IsBlack(row + d, col + 6))
                return false;
        return !s.IsBlack(row + 1, col + 1) && s.IsBlack(row + 3, col + 3);
    };
    EXPECT_TRUE(finderAt(q, q));
    EXPECT_TRUE(finderAt(q, q + side - 7));
    EXPECT_TRUE(finderAt(q + side - 7, q));
    EXPECT_FALSE(finderAt(q + side - 7, q + side - 7));
    // the dark module sits in column 8, row side - 8
    EXPECT_TRUE(s.IsBlack(q + side - 8, q + 8));
    // arguments outside the symbol are light, whatever they are
    for (int v : {INT_MIN, -1, 43, 44, INT_MAX}) {
        EXPECT_FALSE(s.IsBlack(v, 5));
        EXPECT_FALSE(s.IsBlack(5, v));
    }
    s.setQuietZone(0);
    EXPECT_EQ(s.Rows(), side);
    EXPECT_TRUE(s.IsBlack(0, 0));
}

TEST(QRCodeSymbol, FailedEncodingKeepsThePreviousSymbol) {
    TQRCodeSymbol s;
    s.setData("1234");
    const std::vector<bool> before = grid(s);
    const QString tooLong(2954, 'a');
    try {
        s.setData(tooLong);
        FAIL() << "no error";
    } catch (const EQRCodeError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(s.Data(), tooLong);
    EXPECT_EQ(s.Rows(), 21 + 8);
    EXPECT_EQ(grid(s), before);
    // the quiet zone is taken, its encoding fails again
    EXPECT_THROW(s.setQuietZone(2), EQRCodeError);
    EXPECT_EQ(s.QuietZone(), 2);
    // Rows, Columns and IsBlack still describe the symbol held, with the border that drew it
    EXPECT_EQ(s.Rows(), 21 + 8);
    EXPECT_EQ(grid(s), before);
    EXPECT_FALSE(s.IsBlack(2, 2));
    EXPECT_TRUE(s.IsBlack(4, 4));
    EXPECT_TRUE(s.IsBlack(4 + 20, 4));  // the bottom-left finder's corner
    EXPECT_FALSE(s.IsBlack(s.Rows() - 1, s.Columns() - 1));
    // a forced numeric encoding drops every letter and succeeds
    s.setEncoding(qrNumeric);
    EXPECT_EQ(s.Rows(), 21 + 4);
}

TEST(QRCodeSymbol, GridMatchesTheFacade) {
    const QString text = QString::fromUtf8("Consulta NFC-e ação €");
    const auto g = GerarMatrizQRCode(text, qrUTF8NoBOM);
    TQRCodeSymbol s;
    s.setData(text);
    s.setEncoding(qrUTF8NoBOM);
    s.setQuietZone(0);
    ASSERT_EQ(static_cast<int>(g.size()), s.Columns());
    for (int c = 0; c < s.Columns(); ++c)
        for (int r = 0; r < s.Rows(); ++r) ASSERT_EQ(g[c][r], s.IsBlack(r, c)) << r << "," << c;
}
