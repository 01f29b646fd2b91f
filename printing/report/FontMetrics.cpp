/*
 * Maps a template font to one of the standard PDF fonts and measures text with that font's widths.
 * textWidth, ascent and descent first resolve the font through standardFont, then read a width
 * table that Fonts fills once per PDF font from a libharu document kept for measuring. Two layers
 * of thread-local memory answer repeated requests without a search or a lock; on a miss the shared
 * tables are read or filled under a mutex. Sums are in 1/1000 em and are turned into millimetres
 * at the end.
 */
#include "printing/report/FontMetrics.h"

#include <hpdf.h>

#include <QHash>
#include <memory>
#include <mutex>

#include "platform/Codec.h"

namespace {
StandardFont lookUpStandardFont(const QString& name, int style);
}

// Layout asks for every word it measures, mostly of the font it asked for last.
StandardFont standardFont(const ReportFont& font) {
    thread_local QString lastName;
    // -1 matches no computed style (0 to 3), so a thread's first call does the lookup even for an
    // empty name.
    thread_local int lastStyle = -1;
    thread_local StandardFont last{nullptr, 100, QString()};
    // Indexes the name arrays below: regular 0, bold 1, italic 2, both 3. Each array must keep
    // that order.
    const int style = (font.bold ? 1 : 0) + (font.italic ? 2 : 0);
    if (style != lastStyle || font.name != lastName) {
        last = lookUpStandardFont(font.name, style);
        lastName = font.name;
        lastStyle = style;
    }
    return last;
}

namespace {
StandardFont lookUpStandardFont(const QString& name, int style) {
    const QString n = name.trimmed().toLower();
    if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono"))) {
        static const char* names[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
        return {names[style], 100, QStringLiteral("Liberation Mono")};
    }
    // "MS Sans Serif" contains "serif" too; the "sans" test sends it on to Helvetica.
    if (n.contains(QLatin1String("times")) || (n.contains(QLatin1String("serif")) && !n.contains(QLatin1String("sans")))) {
        static const char* names[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
        return {names[style], 100, QStringLiteral("Liberation Serif")};
    }
    static const char* names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    if (n.contains(QLatin1String("narrow"))) return {names[style], 82, QStringLiteral("Liberation Sans Narrow")};
    return {names[style], 100, QStringLiteral("Liberation Sans")};
}
}  // namespace

namespace fontmetrics {
namespace {

void ignoreErrors(HPDF_STATUS, HPDF_STATUS, void*) {}

// Glyph widths (1/1000 em) of the 256 WinAnsi codes of one standard font.
struct Widths {
    int code[256] = {};
    int ascent = 0;
    int descent = 0;  // negative: below the baseline
};

// One document holds the fonts whose metrics every layout reads.
struct Fonts {
    HPDF_Doc doc = nullptr;
    QHash<QByteArray, HPDF_Font> fonts;
    QHash<QByteArray, std::shared_ptr<const Widths>> widths;  // shared: pointers stay valid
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
    const Widths& table(const char* name) {
        // The font names are the standard fonts' constant texts: the last one asked for is
        // recognised by its address.
        thread_local const char* lastName = nullptr;
        // Read without the lock: an entry is neither changed nor removed once it is inserted.
        thread_local const Widths* last = nullptr;
        if (name == lastName) return *last;
        // Held through get() as well, since the document and both hashes are shared by all
        // threads.
        std::lock_guard<std::mutex> guard(lock);
        const QByteArray key(name);
        auto it = widths.find(key);
        if (it == widths.end()) {
            auto w = std::make_shared<Widths>();
            HPDF_Font f = get(name);
            for (int c = 1; c < 256; ++c) {
                const HPDF_BYTE b = HPDF_BYTE(c);
                w->code[c] = int(HPDF_Font_TextWidth(f, &b, 1).width);
            }
            w->ascent = HPDF_Font_GetAscent(f);
            w->descent = HPDF_Font_GetDescent(f);
            it = widths.insert(key, w);
        }
        lastName = name;
        last = it->get();
        return *last;
    }
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

}  // namespace

// 2000 units at 9 pt make 18 pt, or 6.35 mm; at a scale of 82 per cent, 5.207 mm.
double textWidth(const QString& text, const ReportFont& font) {
    if (text.isEmpty()) return 0;
    const StandardFont sf = standardFont(font);
    const Widths& w = fonts().table(sf.pdfName);
    long units = 0;
    bool ascii = true;
    // ASCII codes are the same in Windows-1252, so plain text is summed without a conversion. The
    // first other character discards the sum, and the converted bytes are added up from zero.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) { ascii = false; break; }
        units += w.code[c.unicode()];
    }
    if (!ascii) {
        units = 0;
        // uchar keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        for (const char b : codec::toAnsi(text)) units += w.code[uchar(b)];
    }
    return double(units) * font.size / 1000.0 * sf.hScale / 100.0 * kMmPerPt;
}

double ascent(const ReportFont& font) {
    const StandardFont sf = standardFont(font);
    return fonts().table(sf.pdfName).ascent * font.size / 1000.0 * kMmPerPt;
}

double descent(const ReportFont& font) {
    const StandardFont sf = standardFont(font);
    return -fonts().table(sf.pdfName).descent * font.size / 1000.0 * kMmPerPt;
}

double lineHeight(const ReportFont& font) { return font.size * 1.15 * kMmPerPt; }

}  // namespace fontmetrics
