#include "printing/report/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>

namespace {

// Why a BMP's pixels cannot all be in `bytes`; empty when they can, or when its headers leave
// their size to the decoder (embedded pictures, headers Qt refuses itself).
QString bmpShortfall(const QByteArray& bytes) {
    constexpr qint64 kFileHeader = 14;
    if (bytes.size() < kFileHeader + 16) return {};
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 offset = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(b + 14);
    qint64 width, height, compressedSize = 0;
    int bits;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(b + 18);
        height = qFromLittleEndian<quint16>(b + 20);
        bits = qFromLittleEndian<quint16>(b + 24);
    } else {
        if (bytes.size() < kFileHeader + 24) return {};
        width = qFromLittleEndian<qint32>(b + 18);
        height = std::llabs(qFromLittleEndian<qint32>(b + 22));
        bits = qFromLittleEndian<quint16>(b + 28);
        compression = qFromLittleEndian<quint32>(b + 30);
        compressedSize = qFromLittleEndian<quint32>(b + 34);
    }
    qint64 needed;
    if (compression == 0 || compression == 3 || compression == 6) {
        // Uncompressed rows, plain or with bit fields, each padded to four bytes.
        if (width <= 0 || height <= 0 || bits <= 0 || bits > 32) return {};
        needed = offset + (width * bits + 31) / 32 * 4 * height;
    } else if ((compression == 1 || compression == 2) && compressedSize > 0) {
        needed = offset + compressedSize;  // run-length rows: the header gives their size
    } else {
        return {};
    }
    if (bytes.size() >= needed) return {};
    return QStringLiteral("the file ends after %1 of its %2 bytes").arg(bytes.size()).arg(needed);
}

// A JPEG decoder given a cut file makes up the missing part: the picture's end marker must
// follow its last scan (inside a scan, a 0xFF byte is always followed by 0x00 or a restart).
QString jpegShortfall(const QByteArray& bytes) {
    const qsizetype scan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    if (scan < 0 || bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan) >= 0) return {};
    return QStringLiteral("the picture ends before its last part");
}

}  // namespace

QImage readWholePicture(const QByteArray& bytes, QString* reason) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QString why = format == "bmp" ? bmpShortfall(bytes) : format == "jpeg" ? jpegShortfall(bytes) : QString();
    QImage image;
    if (why.isEmpty()) {
        image = reader.read();
        if (image.isNull()) why = reader.errorString();
    }
    if (reason) *reason = why;
    return image;
}
