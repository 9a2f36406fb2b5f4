/*
 * Tests the grid report routines. fmPAY401_Columns turns a FlexGrid's marked, visible and sized
 * columns into a format string, a header and a total width in twips. fmPAY204_SetPrintField and
 * fmPAY101_ReturnPrintField mark and unmark columns, and fmPAY401_PrintReport fills the shared
 * frmPrint form. Each test builds a grid with fill, marks columns with mark, then checks the
 * result. The printing tests export the pages to PDF and read them page by page for headings,
 * footer lines, row order and the right margin, then check the form's companion list and its CSV.
 * init starts the workstation at a fixed time and sets the store name; cleanup unloads the print
 * form and clears that name.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "diag/ErrReport.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"
#include "lib/reports/GridReport.h"
#include "platform/Cp950.h"
#include "platform/Screen.h"
#include "settings/InitGlobal.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

using platform::twips;

namespace {

// Set as gCustName in init; every printed page in printReport must carry it.
const QString kStore = "測試餐廳";

// One column of a test grid: pixels is its width, where 0 makes a column that reports leave out,
// and hidden hides it in the grid itself.
struct GridColumn {
    QString header;
    int pixels;
    Qt::Alignment alignment; // none: the grid's general alignment
    bool hidden;
};

// A grid of the columns given, with rows data rows: cell texts are the
// column's header followed by the row number.
void fill(FlexGrid &grid, const QList<GridColumn> &columns, int rows)
{
    // The headers joined by '|' are passed as the grid's format string before widths, alignments
    // and hiding are applied column by column.
    QStringList headers;
    for (const GridColumn &column : columns)
        headers.append(column.header);
    grid.setFormatString(headers.join(u'|'));
    for (int c = 0; c < columns.size(); ++c) {
        grid.setColWidth(c, columns[c].pixels);
        if (columns[c].alignment)
            grid.setColAlignment(c, columns[c].alignment);
        grid.setColumnHidden(c, columns[c].hidden);
    }
    // Rows count from 1, so the cell of column 代碼 in row 5 reads 代碼5, the text printReport
    // searches the pages for.
    for (int r = 1; r <= rows; ++r) {
        QStringList cells;
        for (const GridColumn &column : columns)
            cells.append(column.header + QString::number(r));
        grid.addItem(cells.join(u'\t'));
    }
}

// Calls fmPAY204_SetPrintField without its all flag, which toggles a column's mark (see
// printMarks), so a column listed twice ends up unmarked.
void mark(FlexGrid &grid, const QList<int> &columns)
{
    for (int c : columns)
        fmPAY204_SetPrintField(grid, c, false);
}

// The columns of the report tests: together 4 to 6 fit portrait pages (390
// pixels, 5850 twips), 0, 1, 3, 4 and 5 need landscape ones (910 pixels,
// 13650 twips), 0, 4 and 7 fit on neither (1100 pixels, 16500 twips). 6 is hidden
// and 8 has no width: how screens hide a column.
const QList<GridColumn> kReportColumns = {
    {"代碼", 100, {}, false},
    {"品名", 150, {}, false},
    {"單價", 80, Qt::AlignRight, false},
    {"數量", 60, Qt::AlignCenter, false},
    {"備註", 300, {}, false},
    {"說明", 300, {}, false},
    {"秘密", 100, {}, true},
    {"大欄", 700, {}, false},
    {"隱藏", 0, {}, false},
};

} // namespace

// Lets tableFormat's data table hold a list of columns as one QTest column.
Q_DECLARE_METATYPE(QList<GridColumn>)

class TestGridReport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tableFormat_data();
    void tableFormat();
    void printMarks_data();
    void printMarks();
    void printReport_data();
    void printReport();
    void tooWide();
    void noColumnMarked();

private:
    // Made in init and dropped in cleanup; its seam records the message boxes the routines show.
    std::unique_ptr<fixture::Workstation> station;
};

// The workstation starts at a fixed time, the print time printReport expects on every page.
void TestGridReport::init()
{
    station = std::make_unique<fixture::Workstation>(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)));
    gCustName = kStore;
}

void TestGridReport::cleanup()
{
    // Pending events run before the shared print form is unloaded and the store name cleared, so
    // the next test starts with neither.
    QCoreApplication::processEvents();
    frmPrint::unloadInstance();
    gCustName.clear();
    station.reset();
}

// Each row gives the grid's columns, the ones marked, and the expected format, header and total
// width in twips. A format entry is an alignment sign ('<' left, '>' right, '^' centre) followed
// by a width; entries are joined by '|' and the string ends with ';'.
void TestGridReport::tableFormat_data()
{
    QTest::addColumn<QList<GridColumn>>("columns");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("total");

    // A grid column is whole pixels of 15 twips: 2000 and 1000 twips come
    // out as 133 and 66 pixels.
    QTest::newRow("three columns, the middle one right-aligned")
        << QList<GridColumn>{{"甲", twips(1500), Qt::AlignLeft, false},
                             {"乙", twips(2000), Qt::AlignRight, false},
                             {"丙", twips(1000), Qt::AlignLeft, false}}
        << QList<int>{0, 1, 2} << "<1500|>1995|<990;"
        << "甲|乙|丙;" << 4485;
    // 140 pixels give 2100 twips. The vertical part of AlignRight | AlignVCenter is ignored, and
    // the column with no alignment gets '<'. Total: 1500 + 2100 + 900 = 4500.
    QTest::newRow("whole-pixel widths") << QList<GridColumn>{{"甲", 100, Qt::AlignLeft, false},
                                                             {"乙", 140, Qt::AlignRight | Qt::AlignVCenter, false},
                                                             {"丙", 60, {}, false}}
                                        << QList<int>{0, 1, 2} << "<1500|>2100|<900;"
                                        << "甲|乙|丙;" << 4500;
    // Both centre flags give '^'.
    QTest::newRow("centred and general alignments") << QList<GridColumn>{{"甲", 100, Qt::AlignCenter, false},
                                                                         {"乙", 100, Qt::AlignHCenter, false},
                                                                         {"丙", 100, {}, false}}
                                                    << QList<int>{0, 1, 2} << "^1500|^1500|<1500;"
                                                    << "甲|乙|丙;" << 4500;
    // Columns 1 and 3 are marked but 1 is hidden, so only 丁 remains: 80 pixels, 1200 twips,
    // right-aligned. The unmarked columns 0 and 2 are left out although they are visible.
    QTest::newRow("hidden and unmarked columns left out") << QList<GridColumn>{{"甲", 100, {}, false},
                                                                               {"乙", 100, {}, true},
                                                                               {"丙", 100, {}, false},
                                                                               {"丁", 80, Qt::AlignRight, false}}
                                                          << QList<int>{1, 3} << ">1200;"
                                                          << "丁;" << 1200;
    // The 0-pixel column is marked yet dropped from the format, the header and the total: 1500 +
    // 1200 = 2700.
    QTest::newRow("column without width left out")
        << QList<GridColumn>{{"甲", 100, {}, false}, {"乙", 0, {}, false}, {"丙", 80, Qt::AlignRight, false}}
        << QList<int>{0, 1, 2} << "<1500|>1200;"
        << "甲|丙;" << 2700;
    // With no column marked, all three parts come back empty and the total is 0.
    QTest::newRow("nothing marked") << QList<GridColumn>{{"甲", 100, {}, false}} << QList<int>{} << ""
                                    << "" << 0;
}

void TestGridReport::tableFormat()
{
    QFETCH(QList<GridColumn>, columns);
    QFETCH(QList<int>, marked);
    QFETCH(QString, format);
    QFETCH(QString, header);
    QFETCH(int, total);

    // Two rows are enough, since the layout depends only on the columns and their marks.
    FlexGrid grid;
    fill(grid, columns, 2);
    mark(grid, marked);
    const GridReportColumns layout = fmPAY401_Columns(grid);

    QCOMPARE(layout.format, format);
    QCOMPARE(layout.header, header);
    QCOMPARE(layout.totalWidth, total);
}

// steps lists the column numbers to toggle, "all" for the all flag on column 0, and "return" for
// fmPAY101_ReturnPrintField. keys and red give each column's key, and whether its header cell is
// red, after the steps.
void TestGridReport::printMarks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<bool>>("red");

    QTest::newRow("toggled once") << QStringList{"1"} << QStringList{"", "RPT", ""} << QList<bool>{false, true, false};
    QTest::newRow("toggled twice") << QStringList{"1", "1"} << QStringList{"", "", ""}
                                   << QList<bool>{false, false, false};
    QTest::newRow("two columns") << QStringList{"0", "2"} << QStringList{"RPT", "", "RPT"}
                                 << QList<bool>{true, false, true};
    // Marking all leaves the header colours as they were.
    QTest::newRow("all") << QStringList{"1", "all"} << QStringList{"RPT", "RPT", "RPT"}
                         << QList<bool>{false, true, false};
    // Toggling a column marked by all clears its key and leaves its header in the window text
    // colour.
    QTest::newRow("all, then one toggled")
        << QStringList{"all", "2"} << QStringList{"RPT", "RPT", ""} << QList<bool>{false, false, false};
    // Return clears every key and colour set by the toggles before it.
    QTest::newRow("returned") << QStringList{"0", "1", "return"} << QStringList{"", "", ""}
                              << QList<bool>{false, false, false};
}

void TestGridReport::printMarks()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, keys);
    QFETCH(QList<bool>, red);

    FlexGrid grid;
    fill(grid, {{"甲", 100, {}, false}, {"乙", 100, {}, false}, {"丙", 100, {}, false}}, 1);
    for (const QString &step : steps) {
        if (step == "all")
            fmPAY204_SetPrintField(grid, 0, true);
        else if (step == "return")
            fmPAY101_ReturnPrintField(grid);
        else
            fmPAY204_SetPrintField(grid, step.toInt(), false);
    }

    // An unmarked header is expected in the palette's window text colour and a marked one in pure
    // red.
    const QColor windowText = grid.palette().color(QPalette::WindowText);
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(grid.colKey(c), keys[c]);
        QCOMPARE(grid.cellForeColor(0, c), red[c] ? QColor(255, 0, 0) : windowText);
    }
    // None of these steps may show a message.
    QVERIFY(station->seam().messages.isEmpty());
}

void TestGridReport::printReport_data()
{
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("pageTitle");

    // The portrait row marks the hidden column 6 and the widthless column 8, and neither may reach
    // the page. absent lists the texts that no page may show.
    QTest::newRow("portrait") << QList<int>{0, 1, 2, 3, 6, 8} << std::optional<QString>("銷售明細") << false
                              << QStringList{"代碼", "品名", "單價", "數量"}
                              << QStringList{"秘密", "備註", "說明", "大欄", "隱藏"} << "";
    // Printed at a width of its own, the column without width would run past
    // the right margin.
    QTest::newRow("landscape") << QList<int>{0, 1, 3, 4, 5, 8} << std::optional<QString>("銷售明細") << true
                               << QStringList{"代碼", "品名", "數量", "備註", "說明"}
                               << QStringList{"秘密", "單價", "大欄", "隱藏"} << "營業月報";
    // With no title, the heading falls back to platform::kAppTitle, and two narrow columns print
    // in portrait.
    QTest::newRow("the program's title") << QList<int>{0, 3} << std::optional<QString>() << false
                                         << QStringList{"代碼", "數量"} << QStringList{"品名", "秘密"} << "";
}

void TestGridReport::printReport()
{
    QFETCH(QList<int>, marked);
    QFETCH(std::optional<QString>, title);
    QFETCH(bool, landscape);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, absent);
    QFETCH(QString, pageTitle);

    // Eighty rows run past one page, so the footers and repeated headers are checked on at least
    // two pages.
    constexpr int kRows = 80;
    FlexGrid grid;
    fill(grid, kReportColumns, kRows);
    mark(grid, marked);
    // The form is shared between tests; cleanup unloads it after each one.
    frmPrint &report = frmPrint::instance();
    report.fvProgID = "PAY401";
    // The caller's title of the pages, which the report leaves alone.
    report.fvHeader = pageTitle;
    const QString pdf = station->path("report.pdf");
    bool shown = false, modal = false;
    PrintDocument::Orientation orientation{};
    // The form is shown modally inside fmPAY401_PrintReport, so this zero timer fires in that
    // event loop. It records the dialog's state, exports the pages and clicks exit to end the
    // loop. If the form is not visible it returns early, and the shown check below fails.
    QTimer::singleShot(0, &report, [&] {
        shown = report.isVisible();
        if (!shown)
            return;
        modal = report.isModal();
        orientation = report.vsp->orientation();
        report.vsp->exportPdf(pdf);
        QTest::mouseClick(report.cmdExit, Qt::LeftButton);
    });
    const bool result = fmPAY401_PrintReport(grid, title, "2024/05/01 - 2024/05/31", 10);

    QVERIFY(result);
    QVERIFY(shown);
    QVERIFY(modal);
    QCOMPARE(orientation, landscape ? PrintDocument::Orientation::Landscape : PrintDocument::Orientation::Portrait);
    // The expected heading is the given title or, without one, the application title.
    const QString heading = title.value_or(platform::kAppTitle);
    const QStringList pages = fixture::pdfPages(pdf);
    QVERIFY(pages.size() >= 2);
    QString all;
    for (int p = 1; p <= pages.size(); ++p) {
        const QString &page = pages[p - 1];
        QVERIFY(page.contains(pageTitle));
        for (const QString &header : headers)
            QVERIFY2(page.contains(header), qPrintable(header));
        QVERIFY(page.contains(kStore));
        QVERIFY(page.contains("列印時間: 2024/05/01 13:45:10"));
        QVERIFY(page.contains("程式編號:PAY401"));
        // Page numbers read p/n, so the second of three pages shows 頁次:2/3.
        QVERIFY(page.contains(QString("頁次:%1/%2").arg(p).arg(pages.size())));
        all += page;
    }
    QVERIFY(pages[0].contains("2024/05/01 - 2024/05/31"));
    // The title heads the report once.
    QVERIFY(pages[0].contains(heading));
    // Counted over all pages, the heading must appear exactly once and is not repeated on each
    // page.
    QCOMPARE(all.count(heading), 1);
    QCOMPARE(report.fvHeader, pageTitle);
    // Nothing runs past the right margin of 1440 twips (72 points).
    double pageWidth = 0;
    // pdfWords gives each word's box and the page width in points; the 0.5 allows for rounding.
    const QList<fixture::PdfWord> words = fixture::pdfWords(pdf, &pageWidth);
    QVERIFY(!words.isEmpty());
    for (const fixture::PdfWord &word : words)
        QVERIFY2(word.box.right() <= pageWidth - 72 + 0.5, qPrintable(word.text));
    // Every row once, in order, with the cells of its printed columns only.
    qsizetype at = 0;
    for (int r = 1; r <= kRows; ++r) {
        // For row 5 in portrait, a line must start with 代碼5, then blanks, then 品名5. \b stops 品名1
        // from matching the start of 品名10, and searching from the previous match's end makes the
        // rows count only in order.
        const QRegularExpression row(QString(R"(^\s*%1%2\s+%3%2\b)").arg(headers[0], QString::number(r), headers[1]),
                                     QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = row.match(all, at);
        QVERIFY2(match.hasMatch(), qPrintable(QString("row %1").arg(r)));
        at = match.capturedEnd();
    }
    // Neither the headers nor the cells of unprinted columns may appear anywhere.
    for (const QString &left : absent)
        QVERIFY2(!all.contains(left), qPrintable(left));

    // The companion list holds the header row and the grid's rows.
    QCOMPARE(report.fgList->rowCount(), kRows + 1);
    // The list keeps one column per grid column, although fewer columns print.
    QCOMPARE(report.fgList->columnCount(), kReportColumns.size());
    QCOMPARE(report.fgList->item(0, 0)->text(), headers[0]);
    QCOMPARE(report.fgList->item(kRows, 1)->text(), headers[1] + QString::number(kRows));
    QVERIFY(!report.cmdSaveDoc->isHidden());
    report.SaveCSV(station->folder(), "grid");
    const QString csv = platform::fromCp950(fixture::readFile(station->path("grid.CSV")));
    // The CSV's first line holds the printed headers and then one empty field per remaining
    // column: in portrait, four headers followed by five more commas.
    QVERIFY(csv.startsWith(headers.join(u',') + QString(kReportColumns.size() - headers.size(), u',') + "\r\n"));
    // The header line plus 80 rows, each ended by CR LF.
    QCOMPARE(csv.count("\r\n"), kRows + 1);
    QVERIFY(station->seam().messages.isEmpty());
}

// Columns 0, 4 and 7 need 16500 twips, more than a landscape page, so the routine refuses before
// the form is shown.
void TestGridReport::tooWide()
{
    FlexGrid grid;
    fill(grid, kReportColumns, 5);
    mark(grid, {0, 4, 7});
    frmPrint &report = frmPrint::instance();
    bool shown = false;
    // Hides the form if it did show. With no modal loop running, this timer fires only in the
    // processEvents call below.
    QTimer::singleShot(0, &report, [&] {
        shown = report.isVisible();
        report.hide();
    });
    const bool result = fmPAY401_PrintReport(grid, QString("銷售明細"), std::nullopt, 10);
    QCoreApplication::processEvents();

    QVERIFY(!result);
    QVERIFY(!shown);
    QCOMPARE(report.vsp->pageCount(), 0);
    QCOMPARE(station->seam().messages.size(), 1);
    QCOMPARE(station->seam().messages[0].text, QString("超過紙張長度，請減少列印欄位或改變欄位寬度"));
    QCOMPARE(station->seam().messages[0].icon, platform::Icon::Information);
}

// With nothing marked, the routine gives false with no message, no dialog and no pages.
void TestGridReport::noColumnMarked()
{
    FlexGrid grid;
    fill(grid, kReportColumns, 5);
    const bool result = fmPAY401_PrintReport(grid, QString("銷售明細"), std::nullopt, 10);

    QVERIFY(!result);
    QVERIFY(!frmPrint::instance().isVisible());
    QCOMPARE(frmPrint::instance().vsp->pageCount(), 0);
    QVERIFY(station->seam().messages.isEmpty());
}

QTEST_MAIN(TestGridReport)
#include "tst_GridReport.moc"
