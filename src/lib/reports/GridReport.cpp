/*
 * Prints a grid's marked columns as a table report. fmPAY204_SetPrintField and
 * fmPAY101_ReturnPrintField set or clear each column's key and header colour, and that key is what
 * fmPAY401_Columns later reads. fmPAY401_Columns turns the marked, visible columns into a format
 * string, a header string and a total width. fmPAY401_PrintReport chooses the page orientation
 * from that width and writes the heading and every data row into the shared frmPrint document. It
 * then shows the preview, so columns have to be marked before printing or nothing is printed.
 */
#include "lib/reports/GridReport.h"

#include "diag/ErrReport.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"
#include "platform/Screen.h"
#include "platform/Seam.h"

namespace {

// fmPAY401_Columns compares column keys with this exact text, so any other key, the empty one
// included, leaves a column unprinted.
const QString kMark = QStringLiteral("RPT");
// Colour value 255: red.
const QColor kMarkedColor(255, 0, 0);
// Colour value 65535: yellow.
const QColor kHeaderRowColor(255, 255, 0);

QColor windowTextColor(const FlexGrid &grid) { return grid.palette().color(QPalette::WindowText); }

// Right wins over centre when both flags are set; left or no horizontal flag gives '<'.
QChar alignmentSign(const FlexGrid &grid, int col)
{
    const Qt::Alignment alignment = grid.colAlignment(col);
    if (alignment & Qt::AlignRight)
        return u'>';
    if (alignment & Qt::AlignHCenter)
        return u'^';
    return u'<';
}

// Throws the standard subscript failure, which the caller's guarded block reports.
void requireColumn(const FlexGrid &grid, int col)
{
    if (col < 0 || col >= grid.cols())
        throw standardFailure(FailureCode::SubscriptOutOfRange);
}

} // namespace

GridReportColumns fmPAY401_Columns(const FlexGrid &grid)
{
    GridReportColumns layout;
    for (int c = 0; c < grid.cols(); ++c) {
        // A column without width is hidden on the screen, so it is on paper too.
        if (grid.isColumnHidden(c) || grid.columnWidth(c) <= 0 || grid.colKey(c) != kMark)
            continue;
        // Converting to twips puts the format widths and totalWidth in one unit.
        const int width = grid.columnWidth(c) * platform::kTwipsPerPixel;
        // A right-aligned column 1500 twips wide adds ">1500|".
        layout.format += alignmentSign(grid, c) + QString::number(width) + u'|';
        layout.totalWidth += width;
        layout.header += grid.textMatrix(0, c) + u'|';
        layout.columns.append(c);
    }
    // Each column appended a '|', so the last one becomes ';' to end the row: "<1500|>900|"
    // becomes "<1500|>900;". The guard keeps back() off an empty string.
    if (!layout.format.isEmpty()) {
        layout.format.back() = u';';
        layout.header.back() = u';';
    }
    return layout;
}

void fmPAY204_SetPrintField(FlexGrid &grid, int col, bool all)
{
    guarded("fmPAY204_SetPrintField", [&] {
        // Marking every column leaves the header colours as they were.
        if (all) {
            for (int c = 0; c < grid.cols(); ++c)
                grid.setColKey(c, kMark);
            return;
        }
        requireColumn(grid, col);
        // A click toggles the mark, with the header colour showing the state.
        if (grid.colKey(col) != kMark) {
            grid.setColKey(col, kMark);
            grid.setCellForeColor(0, col, 0, col, kMarkedColor);
        } else {
            grid.setColKey(col, QString());
            grid.setCellForeColor(0, col, 0, col, windowTextColor(grid));
        }
    });
}

void fmPAY101_ReturnPrintField(FlexGrid &grid)
{
    guarded("fmPAY101_ReturnPrintField", [&] {
        for (int c = 0; c < grid.cols(); ++c) {
            grid.setCellForeColor(0, c, 0, c, windowTextColor(grid));
            grid.setColKey(c, QString());
        }
    });
}

bool fmPAY401_PrintReport(FlexGrid &grid, const std::optional<QString> &title, const std::optional<QString> &subtitle,
                          double size)
{
    bool result = false;
    guarded("fmPAY401_PrintReport", [&] {
        const GridReportColumns layout = fmPAY401_Columns(grid);
        // Without a printed column there is no table to print.
        if (layout.columns.isEmpty())
            return;
        const QString heading = title.value_or(platform::kAppTitle);

        // frmPrint is one shared instance, so its page is reset with the column count before each
        // report.
        frmPrint &report = frmPrint::instance();
        PrintDocument &vsp = *report.vsp;
        // These separators must match the '|' and ';' written into the layout strings.
        vsp.setTableSeparators("|;");
        report.ResetPage(grid.cols());

        vsp.setOrientation(PrintDocument::Orientation::Portrait);
        // Portrait is tried first, and the width is checked again after switching, because the
        // usable width is the page width less both margins. When the table is still too wide,
        // nothing is started and false is returned.
        if (layout.totalWidth > vsp.pageWidth() - vsp.marginLeft() - vsp.marginRight()) {
            vsp.setOrientation(PrintDocument::Orientation::Landscape);
            if (layout.totalWidth > vsp.pageWidth() - vsp.marginLeft() - vsp.marginRight()) {
                platform::messageBox("超過紙張長度，請減少列印欄位或改變欄位寬度", platform::Icon::Information);
                return;
            }
        }

        vsp.startDoc();
        vsp.setFontSize(14);
        vsp.setFontBold(true);
        vsp.setTextAlign(Qt::AlignHCenter);
        vsp.paragraph(heading);
        if (subtitle) {
            vsp.setTextAlign(Qt::AlignLeft);
            vsp.paragraph(*subtitle);
        }
        // Only the heading is bold at 14; the table uses the caller's size.
        vsp.setFontSize(size);
        vsp.setFontBold(false);
        vsp.setTextAlign(Qt::AlignLeft);

        vsp.addTable(layout.format, QString(), layout.header, kHeaderRowColor);
        report.AddFGLine(layout.header);

        // Row 0 is the grid's header, so data starts at row 1. Because a column is always printed
        // here, row is never empty at back().
        for (int r = 1; r < grid.rows(); ++r) {
            QString row;
            for (int c : layout.columns)
                row += grid.textMatrix(r, c) + u'|';
            row.back() = u';';
            // Every row uses the header row's format, so its cells line up under the header's
            // columns.
            vsp.addTable(layout.format, layout.header, row, QColor(), kHeaderRowColor);
            report.AddFGLine(row);
        }

        vsp.endDoc();
        // The result is set before the modal preview, so how the preview is closed does not change
        // it.
        result = true;
        report.exec();
    });
    return result;
}
