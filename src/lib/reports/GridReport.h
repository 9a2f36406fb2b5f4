#pragma once

#include <QList>
#include <QString>
#include <optional>

class FlexGrid;

// Printing a grid as a table report: the operator marks the columns to
// print (key "RPT", header in red), then the marked columns go into the
// report preview window, one table row per grid row.

// Column layout of a grid report: the table format (per printed column its
// alignment sign and width in twips, separated by "|", ended by ";"), the
// header row built the same way, and the total width in twips. Hidden
// columns, columns of width 0 and unmarked columns are left out; both texts
// are empty without a printed column.
struct GridReportColumns {
    QString format;
    QString header;
    int totalWidth = 0;
    QList<int> columns;
};
GridReportColumns fmPAY401_Columns(const FlexGrid &grid);

// all: marks every column "RPT" (header colours unchanged). Else toggles
// column col: marked "RPT" with its header in red, or unmarked with its
// header in the window-text colour.
void fmPAY204_SetPrintField(FlexGrid &grid, int col, bool all);
// Unmarks every column and gives every header the window-text colour.
void fmPAY101_ReturnPrintField(FlexGrid &grid);
// Prints the marked columns of grid into frmPrint (landscape when portrait
// is too narrow) and shows it modally. title (default: the program's title)
// heads the report once, subtitle below it; the page title of frmPrint
// (fvHeader) stays as the caller set it. size is the table's font size. False
// when the columns are too wide for landscape pages, when no column is
// marked, or when a failure stopped it.
bool fmPAY401_PrintReport(FlexGrid &grid, const std::optional<QString> &title = std::nullopt,
                          const std::optional<QString> &subtitle = std::nullopt, double size = 10);
