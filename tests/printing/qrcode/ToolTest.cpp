/*
 * Runs the NFCE_TOOL program as a child process and judges it by exit code, standard output and
 * the picture it writes. The expected grid is built in-process by TQRCodeSymbol from the same
 * text, encoding and quiet zone.
 */
#include "printing/qrcode/QRCodeSymbol.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code;
    QByteArray out;
};

ToolRun tool(const QStringList& args) {
    QProcess p;
    p.start(NFCE_TOOL, QStringList{"qr"} + args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput()};
}

class NfceToolQr : public testsupport::TempDirTest {};

}  // namespace

TEST_F(NfceToolQr, PrintsTheGridAsRowsOfDigits) {
    const QString text = QString::fromUtf8("Nota ação");
    TQRCodeSymbol s;
    s.setData(text);
    s.setEncoding(qrUTF8NoBOM);
    s.setQuietZone(2);
    QByteArray expected;
    for (int r = 0; r < s.Rows(); ++r) {
        for (int c = 0; c < s.Columns(); ++c) expected += s.IsBlack(r, c) ? '1' : '0';
        expected += '\n';
    }
    const ToolRun run = tool({text, "--encoding", "qrUTF8NoBOM", "--quiet", "2"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, expected);
}

TEST_F(NfceToolQr, WritesAScaledPng) {
    const QString file = path("q.png");
    ASSERT_EQ(tool({"12345", "--png", file, "--scale", "3", "--quiet", "0"}).code, 0);
    const QImage image(file);
    ASSERT_EQ(image.width(), 21 * 3);
    EXPECT_EQ(qGray(image.pixel(0, 0)), 0);      // finder corner
    // At 3 pixels a module, pixel (3, 3) is the top left of module (1, 1).
    EXPECT_EQ(qGray(image.pixel(3, 3)), 255);    // its light ring
}

TEST_F(NfceToolQr, RejectsBadArguments) {
    EXPECT_EQ(tool({}).code, 2);
    EXPECT_EQ(tool({"x", "--encoding", "qrKanji"}).code, 2);
    EXPECT_EQ(tool({"x", "--quiet", "many"}).code, 2);
    // Even the largest QR symbol holds only 2953 bytes, so this well-formed call fails with 1, not
    // the 2 of bad arguments.
    EXPECT_EQ(tool({QString(3000, 'x')}).code, 1);
    // an out-of-range quiet zone is ignored like the symbol ignores it
    EXPECT_EQ(tool({"x", "--quiet", "101"}).out.count('\n'), 21 + 8);
}
