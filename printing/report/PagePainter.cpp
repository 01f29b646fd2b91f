/*
 * Paints prepared pages with QPainter, turning page millimetres into pixels through one factor, k.
 * Report::renderPage checks the index and hands the page to renderPreparedPage, which sizes a
 * white image and lets paintPreparedPage draw the items in list order, so later items cover
 * earlier ones. Painter state is saved and restored around the drawing, so a caller's painter gets
 * its own pen, font and hints back.
 */
#include "printing/report/PagePainter.h"

#include <QFont>
#include <QPen>
#include <cmath>

#include "printing/report/FontMetrics.h"
#include "printing/report/Report.h"

void paintPreparedPage(QPainter& painter, const PreparedPage& page, double k) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto X = [&](double mm) { return (page.margins.left + mm) * k; };
    auto Y = [&](double mm) { return (page.margins.top + mm) * k; };
    for (const PreparedItem& it : page.items) {
        switch (it.kind) {
        case PreparedItem::Kind::Text: {
            const StandardFont sf = standardFont(it.font);
            QFont f(sf.screenFamily);
            f.setBold(it.font.bold);
            f.setItalic(it.font.italic);
            f.setUnderline(it.font.underline);
            // Whole pixels, and at least 1 because Qt rejects smaller sizes: 9 pt is 3.175 mm,
            // which at k = 8 gives 25.4 and is set as 25.
            f.setPixelSize(std::max(1, int(std::lround(it.font.size * fontmetrics::kMmPerPt * k))));
            f.setHintingPreference(QFont::PreferNoHinting);
            painter.setFont(f);
            painter.setPen(Qt::black);
            // The point is the start of the baseline. A narrow face comes from the screen family
            // itself, so hScale plays no part here.
            for (const PreparedLine& l : it.lines) painter.drawText(QPointF(X(it.left + l.x), Y(it.top + l.baseline)), l.text);
            break;
        }
        case PreparedItem::Kind::Picture: {
            double x, y, w, h;
            reportPictureRect(it, x, y, w, h);
            const QRectF target(X(it.left + x), Y(it.top + y), w * k, h * k);
            painter.drawImage(target, it.image);
            break;
        }
        case PreparedItem::Kind::Line:
            painter.setPen(QPen(Qt::black, std::max(1.0, it.lineWidth * k)));
            painter.drawLine(QPointF(X(it.left), Y(it.top)), QPointF(X(it.left + it.width), Y(it.top + it.height)));
            break;
        case PreparedItem::Kind::Rect:
            painter.setPen(QPen(Qt::black, std::max(1.0, it.lineWidth * k)));
            // Set in both cases: a brush left over from a filled rectangle would otherwise fill
            // the next one.
            painter.setBrush(it.fill ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
            painter.drawRect(QRectF(X(it.left), Y(it.top), it.width * k, it.height * k));
            break;
        }
    }
    painter.restore();
}

QImage renderPreparedPage(const PreparedPage& page, double dpi) {
    const double k = dpi / 25.4;
    QImage img(std::max(1, int(std::lround(page.width * k))), std::max(1, int(std::lround(page.height * k))), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(k * 1000)));
    img.setDotsPerMeterY(int(std::lround(k * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPreparedPage(p, page, k);
    // Ends painting on the image before it is handed to the caller.
    p.end();
    return img;
}

QImage Report::renderPage(int index, double dpi) const {
    if (index < 0 || index >= int(prepared_.size()))
        throw EReportError(QStringLiteral("Página %1 não preparada").arg(index + 1));
    return renderPreparedPage(prepared_[size_t(index)], dpi);
}
