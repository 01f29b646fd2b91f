#pragma once
// Reading a printed PDF back as a reader of the paper would: where each word sits
// (pdftotext -bbox) and where the rules run (the page drawn at a thermal printer's 203 dpi).
#include <QImage>
#include <algorithm>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace pdfreading {

constexpr double kMmPerPt = 25.4 / 72.0;

struct Word {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // millimetres from the page's top left
    int page = 0;
};

inline QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Every word of every page, in reading order.
inline std::vector<Word> words(const QString& pdf) {
    const QString html = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression kWord(QStringLiteral(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    std::vector<Word> out;
    int page = -1;
    for (auto it = kWord.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) { ++page; continue; }
        Word w;
        w.xMin = m.captured(1).toDouble() * kMmPerPt;
        w.yMin = m.captured(2).toDouble() * kMmPerPt;
        w.xMax = m.captured(3).toDouble() * kMmPerPt;
        w.yMax = m.captured(4).toDouble() * kMmPerPt;
        w.text = m.captured(5)
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"))
                     .replace(QLatin1String("&quot;"), QLatin1String("\""))
                     .replace(QLatin1String("&amp;"), QLatin1String("&"));
        w.page = page;
        out.push_back(w);
    }
    return out;
}

// The first word with this text (nullptr when there is none).
inline const Word* find(const std::vector<Word>& ws, const QString& text, int from = 0) {
    for (size_t i = size_t(from); i < ws.size(); ++i)
        if (ws[i].text == text) return &ws[i];
    return nullptr;
}

// Whether two words cover a common area (touching edges do not count).
inline bool overlap(const Word& a, const Word& b, double tolerance = 0.1) {
    return a.page == b.page && a.xMin < b.xMax - tolerance && b.xMin < a.xMax - tolerance &&
           a.yMin < b.yMax - tolerance && b.yMin < a.yMax - tolerance;
}

// A page (the first unless told) drawn at 203 dpi in grey.
inline QImage page203(const QString& pdf, const QString& base, int page = 1) {
    const QString n = QString::number(page);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                         QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

inline double pixelsToMm(double px) { return px * 25.4 / 203.0; }

// The heights (millimetres from the top) of the horizontal rules of a page: rows with a dark
// run at least minLength millimetres long.
inline std::vector<double> rules(const QImage& image, double minLength) {
    std::vector<double> out;
    const int need = int(minLength * 203.0 / 25.4);
    for (int y = 0; y < image.height(); ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= need && (out.empty() || pixelsToMm(y) - out.back() > 0.3)) out.push_back(pixelsToMm(y));
    }
    return out;
}

// The box (millimetres) of everything dark on a page: left, top, right, bottom.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};
inline Box inked(const QImage& image) {
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    return {pixelsToMm(l), pixelsToMm(t), pixelsToMm(r + 1), pixelsToMm(b + 1)};
}

}  // namespace pdfreading
