#pragma once
#include <QImage>
#include <QPainter>

#include "printing/report/ReportTypes.h"

// Draws a prepared page with QPainter: on images, printers and the preview alike.
// `dotsPerMm` maps millimetres to the device's pixels; (0, 0) is the sheet's corner.
void paintPreparedPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);
// White sheet of the page at the resolution given, picture pixels kept sharp.
QImage renderPreparedPage(const PreparedPage& page, double dpi);
// Where a picture lands inside its frame (millimetres, relative to the frame).
void reportPictureRect(const PreparedItem& item, double& x, double& y, double& w, double& h);
