#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Reads a picture whole or not at all. Qt's BMP reader stops at the end of a cut file and
// leaves the rows it did not read as memory held them, and a JPEG decoder fills them in: a
// BMP is first checked to hold every byte its headers promise, a JPEG to reach its end
// marker. A null image when it cannot be read, with the reason.
QImage readWholePicture(const QByteArray& bytes, QString* reason = nullptr);
