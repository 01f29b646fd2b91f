#include "printing/report/ReportSheets.h"

#include <algorithm>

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

void split(const PreparedPage& page, SheetSize sheet, std::vector<PreparedPage>& out) {
    const double dx = std::max(0.0, (sheet.width - page.width) / 2);
    double end = 0;
    for (const PreparedItem& it : page.items) end = std::max(end, page.margins.top + bottomOf(it));
    double from = 0;
    do {
        double cut = from + sheet.height;
        // Move the cut up to the top of whatever it would go through, unless that starts this
        // sheet or is taller than a sheet: those are cut and go on on the next sheet.
        for (bool moved = true; moved;) {
            moved = false;
            for (const PreparedItem& it : page.items) {
                const double top = page.margins.top + it.top, bottom = page.margins.top + bottomOf(it);
                if (top > from + kEps && top < cut - kEps && bottom > cut + kEps && it.height <= sheet.height) {
                    cut = top;
                    moved = true;
                }
            }
        }
        PreparedPage s = blankSheet(sheet);
        for (const PreparedItem& it : page.items) {
            const double top = page.margins.top + it.top, bottom = page.margins.top + bottomOf(it);
            if (top < cut - kEps && (top >= from - kEps || bottom > from + kEps)) s.items.push_back(placed(it, page, dx, -from));
        }
        out.push_back(std::move(s));
        from = cut;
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
    const double k = std::min(sheet.width / p.width, sheet.height / p.height);
    PreparedPage s = blankSheet(sheet);
    const double dx = (sheet.width - p.width * k) / 2;
    for (const PreparedItem& it : p.items) s.items.push_back(placed(it, p, dx, 0, k));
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
