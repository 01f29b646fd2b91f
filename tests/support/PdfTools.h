#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// The standard output of a program run to its end (a failure of the test if it does not end).
QByteArray runTool(const QString& program, const QStringList& args);
// A PDF's text as pdftotext lays it out.
QString pdfText(const QString& pdf);
// The exact bytes of the QR code on a PDF's first page, read at a receipt printer's 203 dpi;
// the page image is written beside the PDF.
QByteArray pdfQrCode(const QString& pdf);
// What a DANFE NFC-e must encode for the document's XML: its qrCode text after the UTF-8
// byte-order mark; empty when the XML has none.
QByteArray danfeQrCodeOf(const QByteArray& xml);

}  // namespace testsupport
