#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Reads a picture whole or not at all. Qt's BMP reader stops at the end of a cut file and
// leaves the rows it did not read as memory held them, so a BMP is first checked to hold
// every byte its headers promise. A null image when it cannot be read, with the reason.
QImage readWholePicture(const QByteArray& bytes, QString* reason = nullptr);
