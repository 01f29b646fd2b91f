#pragma once
#include <optional>
#include <vector>

#include "printing/report/ReportTypes.h"

// How prepared pages meet the sheets of a printer: as they are (each page on a sheet of its
// own size), split over several sheets (a long roll on cut paper), several small pages joined
// on one sheet, or each page scaled to fit one sheet.
enum TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };

struct SheetSize {
    double width = 0, height = 0;  // millimetres
};

// The sheet that a print-on-sheet value names, by the paper numbers of Windows printer drivers
// (9 is A4); 0 names none (the printer's own paper). An unknown number raises EReportError.
std::optional<SheetSize> sheetOfPaper(int paper);

// The sheets that print the pages in the mode given; each is a page of the sheet's size without
// margins. Splitting cuts between objects, never through a line of text; an object taller
// than a whole sheet is cut at the sheet's edge and goes on on the next. Joining splits the
// pages longer than a sheet. Scaling fits what lies inside a page's margins into the same
// margins of the sheet.
std::vector<PreparedPage> arrangeOnSheets(const std::vector<PreparedPage>& pages, TfrxPrintMode mode, SheetSize sheet);
