#include "printing/report/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>

namespace {

// Why a BMP's pixel array cannot be whole in `bytes`; empty when it can, or when its headers
// leave the size to the decoder (compressed or embedded pictures, headers Qt refuses itself).
QString bmpShortfall(const QByteArray& bytes) {
    constexpr qint64 kFileHeader = 14;
    if (bytes.size() < kFileHeader + 16) return {};
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 offset = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(b + 14);
    qint64 width, height;
    int bits;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(b + 18);
        height = qFromLittleEndian<quint16>(b + 20);
        bits = qFromLittleEndian<quint16>(b + 24);
    } else {
        if (bytes.size() < kFileHeader + 20) return {};
        width = qFromLittleEndian<qint32>(b + 18);
        height = std::llabs(qFromLittleEndian<qint32>(b + 22));
        bits = qFromLittleEndian<quint16>(b + 28);
        compression = qFromLittleEndian<quint32>(b + 30);
    }
    // Uncompressed rows, plain or with bit fields: each padded to four bytes.
    if (compression != 0 && compression != 3 && compression != 6) return {};
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) return {};
    const qint64 row = (width * bits + 31) / 32 * 4;
    const qint64 needed = offset + row * height;
    if (bytes.size() >= needed) return {};
    return QStringLiteral("the file ends after %1 of its %2 bytes").arg(bytes.size()).arg(needed);
}

}  // namespace

QImage readWholePicture(const QByteArray& bytes, QString* reason) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QString why;
    QImage image;
    if (reader.format() == "bmp") why = bmpShortfall(bytes);
    if (why.isEmpty()) {
        image = reader.read();
        if (image.isNull()) why = reader.errorString();
    }
    if (reason) *reason = why;
    return image;
}
