#include "printing/report/ReportSheets.h"

#include <algorithm>

#include "printing/report/FontMetrics.h"

namespace {

constexpr double kEps = 1e-6;

struct PaperSize {
    int code;
    double width, height;
};

// The common cut sheets of the Windows paper numbers.
constexpr PaperSize kPapers[] = {
    {1, 215.9, 279.4},  // Letter
    {3, 279.4, 431.8},  // Tabloid
    {5, 215.9, 355.6},  // Legal
    {8, 297, 420},      // A3
    {9, 210, 297},      // A4
    {11, 148, 210},     // A5
    {12, 250, 353},     // B4 (JIS)
    {13, 182, 257},     // B5 (JIS)
};

double bottomOf(const PreparedItem& it) { return it.top + std::max(0.0, it.height); }

// The page's items moved by (dx, dy) from the page's printable origin to the sheet's corner,
// and scaled by k.
PreparedItem placed(const PreparedItem& source, const PreparedPage& page, double dx, double dy, double k = 1) {
    PreparedItem it = source;
    it.left = (page.margins.left + it.left) * k + dx;
    it.top = (page.margins.top + it.top) * k + dy;
    if (k != 1) {
        it.width *= k;
        it.height *= k;
        it.font.size *= k;
        it.lineWidth *= k;
        for (PreparedLine& l : it.lines) {
            l.x *= k;
            l.baseline *= k;
        }
    }
    return it;
}

PreparedPage blankSheet(SheetSize sheet) {
    PreparedPage s;
    s.width = sheet.width;
    s.height = sheet.height;
    return s;
}

// Where a line of a text item starts and ends, from the page's printable origin: its line
// height ends at the descent, so the rest above the baseline holds accents over capitals.
double lineBottom(const PreparedItem& it, const PreparedLine& l) { return it.top + l.baseline + fontmetrics::descent(it.font); }
double lineTop(const PreparedItem& it, const PreparedLine& l) { return lineBottom(it, l) - fontmetrics::lineHeight(it.font); }

bool crosses(const PreparedItem& it, double at) { return it.top < at - kEps && bottomOf(it) > at + kEps; }

void split(const PreparedPage& page, SheetSize sheet, std::vector<PreparedPage>& out) {
    const double dx = std::max(0.0, (sheet.width - page.width) / 2);
    // Every sheet keeps the page's top and bottom margins, where a sheet printer cannot print;
    // margins that leave no room give the whole sheet.
    double top = page.margins.top, room = sheet.height - page.margins.top - page.margins.bottom;
    if (room <= kEps) {
        top = 0;
        room = sheet.height;
    }
    double end = 0;
    for (const PreparedItem& it : page.items) end = std::max(end, bottomOf(it));
    double from = 0;
    do {
        // Accents over the capitals of a text at the sheet's start reach above the text's top:
        // the sheet starts that much lower.
        double lead = 0;
        for (const PreparedItem& it : page.items)
            if (it.kind == PreparedItem::Kind::Text && it.top >= from - kEps)
                for (const PreparedLine& l : it.lines) lead = std::max(lead, from - lineTop(it, l));
        double cut = from + room - lead;
        // Move the cut up to the top of whatever it would go through: of an item that fits a
        // sheet and does not start this one, else of the line of a text that it would cut.
        // Anything else is cut and goes on on the next sheet.
        for (bool moved = true; moved;) {
            moved = false;
            for (const PreparedItem& it : page.items) {
                if (!crosses(it, cut)) continue;
                double to = cut;
                if (it.top > from + kEps && it.height <= room) {
                    to = it.top;
                } else if (it.kind == PreparedItem::Kind::Text) {
                    for (const PreparedLine& l : it.lines)
                        if (lineTop(it, l) > from + kEps && lineTop(it, l) < to - kEps && lineBottom(it, l) > cut + kEps)
                            to = lineTop(it, l);
                }
                if (to < cut - kEps) {
                    cut = to;
                    moved = true;
                }
            }
        }
        PreparedPage s = blankSheet(sheet);
        for (const PreparedItem& it : page.items) {
            if (!(it.top < cut - kEps && (it.top >= from - kEps || bottomOf(it) > from + kEps))) continue;
            PreparedItem p = placed(it, page, dx, top + lead - page.margins.top - from);
            if (it.kind == PreparedItem::Kind::Text && (it.top < from - kEps || crosses(it, cut))) {
                // A text the cut goes through keeps, on each sheet, the lines that start on it.
                p.lines.clear();
                for (const PreparedLine& l : it.lines)
                    if (lineTop(it, l) >= from - kEps && lineTop(it, l) < cut - kEps) p.lines.push_back(l);
                if (p.lines.empty()) continue;
            }
            s.items.push_back(std::move(p));
        }
        out.push_back(std::move(s));
        // The next sheet starts with what comes next: blank space at the cut is not carried over.
        bool carried = false;
        double next = end;
        for (const PreparedItem& it : page.items) {
            carried = carried || crosses(it, cut);
            if (it.top >= cut - kEps) next = std::min(next, it.top);
        }
        from = carried ? cut : next;
    } while (from < end - kEps);
}

void join(const std::vector<PreparedPage>& pages, SheetSize sheet, std::vector<PreparedPage>& out) {
    double x = 0, y = 0, rowHeight = 0;
    bool open = false;
    for (const PreparedPage& p : pages) {
        // A page longer than the sheet has nothing to join: it goes over sheets of its own.
        if (p.height > sheet.height + kEps) {
            split(p, sheet, out);
            open = false;
            continue;
        }
        if (open && x > 0 && x + p.width > sheet.width + kEps) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        if (open && y > 0 && y + p.height > sheet.height + kEps) open = false;
        if (!open) {
            out.push_back(blankSheet(sheet));
            open = true;
            x = y = rowHeight = 0;
        }
        for (const PreparedItem& it : p.items) out.back().items.push_back(placed(it, p, x, y));
        x += p.width;
        rowHeight = std::max(rowHeight, p.height);
    }
}

PreparedPage scaled(const PreparedPage& p, SheetSize sheet) {
    // What lies inside the page's margins goes inside the same margins of the sheet: scaled
    // with the rest, they would shrink into the edge where a sheet printer cannot print.
    // Margins that leave no room, on the page or on the sheet, scale the whole page.
    ReportMargins m = p.margins;
    double width = p.width - m.left - m.right, height = p.height - m.top - m.bottom;
    if (width <= kEps || height <= kEps || sheet.width - m.left - m.right <= kEps || sheet.height - m.top - m.bottom <= kEps) {
        m = {};
        width = p.width;
        height = p.height;
    }
    const double k = std::min((sheet.width - m.left - m.right) / width, (sheet.height - m.top - m.bottom) / height);
    PreparedPage s = blankSheet(sheet);
    const double left = m.left + (sheet.width - m.left - m.right - width * k) / 2;
    // placed() scales the margins with the page: the ones kept are put back at full size.
    for (const PreparedItem& it : p.items) s.items.push_back(placed(it, p, left - m.left * k, m.top - m.top * k, k));
    return s;
}

}  // namespace

std::optional<SheetSize> sheetOfPaper(int paper) {
    if (paper == 0) return std::nullopt;
    for (const PaperSize& p : kPapers)
        if (p.code == paper) return SheetSize{p.width, p.height};
    throw EReportError(QStringLiteral("Formato de folha %1 não suportado").arg(paper));
}

std::vector<PreparedPage> arrangeOnSheets(const std::vector<PreparedPage>& pages, TfrxPrintMode mode, SheetSize sheet) {
    if (mode == pmDefault) return pages;
    if (sheet.width <= 0 || sheet.height <= 0)
        throw EReportError(QStringLiteral("Folha de %1 x %2 mm inválida").arg(sheet.width).arg(sheet.height));
    std::vector<PreparedPage> out;
    switch (mode) {
    case pmSplit:
        for (const PreparedPage& p : pages) split(p, sheet, out);
        break;
    case pmJoin:
        join(pages, sheet, out);
        break;
    case pmScale:
        for (const PreparedPage& p : pages) out.push_back(scaled(p, sheet));
        break;
    case pmDefault:
        break;
    }
    return out;
}
