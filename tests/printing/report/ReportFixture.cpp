/*
 * Encodes text with libqrencode and paints it into an image that owns its pixels.
 */
#include <qrencode.h>

#include "tests/printing/report/ReportFixture.h"

QImage reporttest::qrImage(const QByteArray& text) {
    QRcode* qr = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_L);
    const int n = qr->width, q = 1;
    QImage img(n + 2 * q, n + 2 * q, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    // The lowest bit of each data byte tells dark from light.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (qr->data[y * n + x] & 1) img.setPixel(x + q, y + q, 1);
    QRcode_free(qr);
    return img;
}

