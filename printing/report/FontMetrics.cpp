#include "printing/report/FontMetrics.h"

#include <hpdf.h>

#include <QHash>
#include <mutex>

#include "platform/Codec.h"

StandardFont standardFont(const ReportFont& font) {
    const QString n = font.name.trimmed().toLower();
    const int style = (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
    if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono"))) {
        static const char* names[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
        return {names[style], 100, QStringLiteral("Liberation Mono")};
    }
    if (n.contains(QLatin1String("times")) || (n.contains(QLatin1String("serif")) && !n.contains(QLatin1String("sans")))) {
        static const char* names[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
        return {names[style], 100, QStringLiteral("Liberation Serif")};
    }
    static const char* names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    if (n.contains(QLatin1String("narrow"))) return {names[style], 82, QStringLiteral("Liberation Sans Narrow")};
    return {names[style], 100, QStringLiteral("Liberation Sans")};
}

namespace fontmetrics {
namespace {

void ignoreErrors(HPDF_STATUS, HPDF_STATUS, void*) {}

// One document holds the fonts whose metrics every layout reads.
struct Fonts {
    HPDF_Doc doc = nullptr;
    QHash<QByteArray, HPDF_Font> fonts;
    std::mutex lock;
    Fonts() { doc = HPDF_New(ignoreErrors, nullptr); }
    ~Fonts() { HPDF_Free(doc); }
    HPDF_Font get(const char* name) {
        const QByteArray key(name);
        auto it = fonts.find(key);
        if (it != fonts.end()) return *it;
        HPDF_Font f = HPDF_GetFont(doc, name, "WinAnsiEncoding");
        fonts.insert(key, f);
        return f;
    }
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

}  // namespace

double textWidth(const QString& text, const ReportFont& font) {
    if (text.isEmpty()) return 0;
    const StandardFont sf = standardFont(font);
    const QByteArray ansi = codec::toAnsi(text);
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    const HPDF_TextWidth w = HPDF_Font_TextWidth(f.get(sf.pdfName), reinterpret_cast<const HPDF_BYTE*>(ansi.constData()), HPDF_UINT(ansi.size()));
    return double(w.width) * font.size / 1000.0 * sf.hScale / 100.0 * kMmPerPt;
}

double ascent(const ReportFont& font) {
    const StandardFont sf = standardFont(font);
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    return HPDF_Font_GetAscent(f.get(sf.pdfName)) * font.size / 1000.0 * kMmPerPt;
}

double lineHeight(const ReportFont& font) { return font.size * 1.15 * kMmPerPt; }

}  // namespace fontmetrics
