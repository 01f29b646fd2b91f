#include <gtest/gtest.h>

#include "printing/report/FontMetrics.h"
#include "printing/report/ReportSheets.h"

namespace {

constexpr SheetSize kA4{210, 297};

PreparedItem textAt(const QString& text, double left, double top, double height = 4) {
    PreparedItem it;
    it.name = text;
    it.left = left;
    it.top = top;
    it.width = 20;
    it.height = height;
    it.lines.push_back({text, 1, 3});
    return it;
}

PreparedPage page(double width, double height) {
    PreparedPage p;
    p.width = width;
    p.height = height;
    p.margins = {2, 2, 2, 2};
    return p;
}

// Every item of the sheets with its sheet, in order.
struct Placed {
    int sheet;
    const PreparedItem* item;
};
std::vector<Placed> placedItems(const std::vector<PreparedPage>& sheets) {
    std::vector<Placed> out;
    for (size_t s = 0; s < sheets.size(); ++s)
        for (const PreparedItem& it : sheets[s].items) out.push_back({int(s), &it});
    return out;
}

TEST(ReportSheets, SplitCutsALongRollBetweenLinesAndCentresIt) {
    // Lines every 7 mm: the one from 296 to 300 mm would cross the A4 sheet's end.
    PreparedPage roll = page(80, 700);
    for (int i = 0; i < 98; ++i) roll.items.push_back(textAt(QStringLiteral("L%1").arg(i), 0, 7 * i));
    const auto sheets = arrangeOnSheets({roll}, pmSplit, kA4);
    ASSERT_EQ(sheets.size(), 3u);
    const auto all = placedItems(sheets);
    ASSERT_EQ(all.size(), roll.items.size());  // nothing lost, nothing twice
    for (size_t i = 0; i < all.size(); ++i) {
        const PreparedItem& it = *all[i].item;
        EXPECT_EQ(it.name, QStringLiteral("L%1").arg(i));
        // Every sheet keeps the roll's margins of 2 mm, where a sheet printer cannot print.
        EXPECT_GE(it.top, 2 - 1e-9) << it.name.toStdString();
        EXPECT_LE(it.top + it.height, 297 - 2 + 1e-9) << it.name.toStdString();
        EXPECT_DOUBLE_EQ(it.left, (210 - 80) / 2.0 + 2);
    }
    for (const PreparedPage& s : sheets) {
        EXPECT_EQ(s.width, 210);
        EXPECT_EQ(s.height, 297);
        EXPECT_EQ(s.margins.top, 0);
    }
    // The line from 294 to 298 mm would end within the bottom margin: it opens the second
    // sheet, as far down as the first line of the first sheet.
    EXPECT_EQ(sheets[0].items.back().name, "L41");
    EXPECT_EQ(sheets[1].items.front().name, "L42");
    for (const PreparedPage& s : sheets) EXPECT_DOUBLE_EQ(s.items.front().top, 2);
}


TEST(ReportSheets, SplitCutsAnObjectTallerThanASheetAndGoesOnWithIt) {
    PreparedPage roll = page(80, 500);
    PreparedItem box = textAt("ALTO", 0, 0, 400);
    box.kind = PreparedItem::Kind::Rect;
    box.lines.clear();
    roll.items.push_back(box);
    roll.items.push_back(textAt("FIM", 0, 401));
    const auto sheets = arrangeOnSheets({roll}, pmSplit, kA4);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(sheets[0].items.size(), 1u);
    ASSERT_EQ(sheets[1].items.size(), 2u);
    EXPECT_DOUBLE_EQ(sheets[1].items[0].top, 2 - 293);  // its rest, above the sheet's top margin cut off
    EXPECT_EQ(sheets[1].items[1].name, "FIM");
    EXPECT_DOUBLE_EQ(sheets[1].items[1].top, 2 + 401 - 293);
}

TEST(ReportSheets, SplitCutsATextTallerThanASheetBetweenItsLines) {
    // One text of 100 lines, 3.5 mm apart, over A5 sheets: each line on one sheet only, within
    // the margins.
    PreparedPage roll = page(80, 400);
    PreparedItem text = textAt("TEXTO", 0, 1, 350);
    text.lines.clear();
    const double ascent = fontmetrics::ascent(text.font), height = fontmetrics::lineHeight(text.font);
    for (int i = 0; i < 100; ++i) text.lines.push_back({QStringLiteral("l%1").arg(i), 0, ascent + 3.5 * i});
    // A line holds its descent below the baseline and the rest of its height above.
    const double above = height - fontmetrics::descent(text.font);
    roll.items.push_back(text);
    const auto sheets = arrangeOnSheets({roll}, pmSplit, SheetSize{148, 210});
    ASSERT_EQ(sheets.size(), 2u);
    int next = 0;
    for (const PreparedPage& s : sheets) {
        ASSERT_EQ(s.items.size(), 1u);
        const PreparedItem& it = s.items[0];
        ASSERT_FALSE(it.lines.empty());
        // The first sheet shows the text 1 mm under the margin, as the page does; the next
        // goes on right at the margin.
        EXPECT_NEAR(it.top + it.lines.front().baseline, &s == &sheets[0] ? 2 + 1 + ascent : 2 + above, 1e-9);
        for (const PreparedLine& l : it.lines) {
            EXPECT_EQ(l.text, QStringLiteral("l%1").arg(next++));
            EXPECT_GE(it.top + l.baseline - above, 2 - 1e-9) << l.text.toStdString();
            EXPECT_LE(it.top + l.baseline - above + height, 210 - 2 + 1e-9) << l.text.toStdString();
        }
    }
    EXPECT_EQ(next, 100);
}

TEST(ReportSheets, JoinPutsSmallPagesSideBySideThenBelow) {
    std::vector<PreparedPage> pages;
    for (int i = 0; i < 7; ++i) {
        pages.push_back(page(80, 100));
        pages.back().items.push_back(textAt(QStringLiteral("P%1").arg(i + 1), 1, 1));
    }
    // A long roll among them goes over sheets of its own, as split, cut between its lines.
    PreparedPage roll = page(80, 400);
    for (int i = 0; i < 57; ++i) roll.items.push_back(textAt(QStringLiteral("L%1").arg(i), 0, 7 * i));
    pages.insert(pages.begin() + 4, roll);
    auto sheets = arrangeOnSheets(pages, pmJoin, kA4);
    ASSERT_EQ(sheets.size(), 4u);
    ASSERT_EQ(sheets[1].items.size(), 42u);
    EXPECT_EQ(sheets[1].items.front().name, "L0");
    ASSERT_EQ(sheets[2].items.size(), 15u);
    EXPECT_EQ(sheets[2].items.front().name, "L42");
    sheets.erase(sheets.begin() + 1, sheets.begin() + 3);
    struct Case { const char* name; int sheet; double left, top; };
    // Two 80 mm pages fit across 210 mm, two rows of 100 mm down 297 mm.
    const Case cases[] = {{"P1", 0, 3, 3},  {"P2", 0, 83, 3}, {"P3", 0, 3, 103}, {"P4", 0, 83, 103},
                          {"P5", 1, 3, 3},  {"P6", 1, 83, 3}, {"P7", 1, 3, 103}};
    const auto all = placedItems(sheets);
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(all[i].item->name, cases[i].name);
        EXPECT_EQ(all[i].sheet, cases[i].sheet);
        EXPECT_DOUBLE_EQ(all[i].item->left, cases[i].left);
        EXPECT_DOUBLE_EQ(all[i].item->top, cases[i].top);
    }
}

TEST(ReportSheets, ScaleFitsEachPageOnOneSheetWithinItsMargins) {
    // What lies inside the roll's margins of 2 mm is scaled into the sheet's inside of the
    // same margins: however long the roll, nothing comes nearer the edge than 2 mm.
    for (const SheetSize sheet : {kA4, SheetSize{148, 210}}) {
        SCOPED_TRACE(sheet.width);
        PreparedPage roll = page(80, 900);
        PreparedItem first = textAt("TITLE", 0, 0);
        PreparedItem last = textAt("TOTAL", 56, 892);
        last.font.size = 8;
        last.lineWidth = 0.4;
        roll.items = {first, last};
        const auto sheets = arrangeOnSheets({roll, roll}, pmScale, sheet);
        ASSERT_EQ(sheets.size(), 2u);
        const double k = (sheet.height - 4) / 896;
        const PreparedItem& t = sheets[0].items[0];
        const PreparedItem& s = sheets[0].items[1];
        EXPECT_DOUBLE_EQ(t.top, 2);
        EXPECT_DOUBLE_EQ(s.top + s.height, sheet.height - 2);  // the roll's end at the sheet's margin
        EXPECT_DOUBLE_EQ(t.left, (sheet.width - 76 * k) / 2);  // centred
        EXPECT_DOUBLE_EQ(s.left + s.width, (sheet.width + 76 * k) / 2);
        EXPECT_DOUBLE_EQ(s.width, 20 * k);
        EXPECT_DOUBLE_EQ(s.font.size, 8 * k);
        EXPECT_DOUBLE_EQ(s.lineWidth, 0.4 * k);
        EXPECT_DOUBLE_EQ(s.lines[0].x, 1 * k);
        EXPECT_DOUBLE_EQ(s.lines[0].baseline, 3 * k);
    }
}

TEST(ReportSheets, DefaultKeepsThePagesAsTheyAre) {
    PreparedPage roll = page(80, 400);
    roll.items.push_back(textAt("A", 0, 10));
    const auto sheets = arrangeOnSheets({roll}, pmDefault, {});
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].height, 400);
    EXPECT_EQ(sheets[0].margins.top, 2);
    EXPECT_EQ(sheets[0].items[0].top, 10);
}

TEST(ReportSheets, PaperNumbersNameSheets) {
    struct Case { int paper; double width, height; };
    for (const Case& c : {Case{9, 210, 297}, Case{1, 215.9, 279.4}, Case{11, 148, 210}, Case{8, 297, 420}}) {
        const auto s = sheetOfPaper(c.paper);
        ASSERT_TRUE(s.has_value()) << c.paper;
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, c.height);
    }
    EXPECT_FALSE(sheetOfPaper(0).has_value());
    try {
        sheetOfPaper(77);
        FAIL() << "accepted";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Formato de folha 77 não suportado"));
    }
    EXPECT_THROW(arrangeOnSheets({page(80, 100)}, pmSplit, {}), EReportError);
}

}  // namespace
