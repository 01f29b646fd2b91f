/*
 * Reads text and QR codes back from PDFs through command-line tools, so that pdfQrCode() can be
 * compared with danfeQrCodeOf().
 */
#include "tests/support/PdfTools.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {

QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A timeout marks the test failed but does not stop it; the output so far is returned.
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return p.readAllStandardOutput();
}

QString pdfText(const QString& pdf) { return QString::fromUtf8(runTool("pdftotext", {"-layout", pdf, "-"})); }

QByteArray pdfQrCode(const QString& pdf) {
    const QString base = pdf + "-page";
    runTool("pdftoppm", {"-r", "203", "-png", "-singlefile", pdf, base});
    // -Sbinary keeps the bytes as they are, the byte-order mark included.
    QByteArray bytes = runTool("zbarimg", {"-q", "--raw", "-Sbinary", base + ".png"});
    // zbarimg ends each result with a newline that is not in the code.
    if (bytes.endsWith('\n')) bytes.chop(1);
    return bytes;
}

QByteArray danfeQrCodeOf(const QByteArray& xml) {
    // The lazy group stops at the first closing ]]> of the element.
    const QRegularExpressionMatch m =
        QRegularExpression("<qrCode><!\\[CDATA\\[(.*?)\\]\\]></qrCode>").match(QString::fromUtf8(xml));
    if (!m.hasMatch()) return {};
    return QByteArray("\xEF\xBB\xBF") + m.captured(1).toUtf8();
}

}  // namespace testsupport
