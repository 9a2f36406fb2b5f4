/*
 * Tests the report preview windows frmPrint and frmVSP7 against a fixture workstation that fixes
 * the clock and records messages, beeps and pointer changes. Reports are built as a report
 * procedure builds them, exported to PDF and read back with the poppler command-line tools. The
 * modal preview and the dialogs it opens are driven by zero timers queued before the blocking
 * call, which act once the window shows. Checks cover page decoration, title layout, navigation
 * and zoom, page reset, the companion list and its CSV export, the default printer check, error
 * reports and printing failures. cleanup unloads the singleton windows after each test.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "diag/ErrReport.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "lib/reports/frmVSP7.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Shop name placed in gCustName by init; a frmPrint page shows it twice and a frmVSP7 page once.
const QString kStore = "測試餐廳";
// Fixed clock handed to the workstation. kPrintedAt is the stamp pages must carry for it, and the
// error log writes the same moment as "24/05/01, 13:45:10".
const QDateTime kNow(QDate(2024, 5, 1), QTime(13, 45, 10));
const QString kPrintedAt = "列印時間: 2024/05/01 13:45:10";

// Runs a poppler tool on a file and returns what it printed.
QString poppler(const QString &tool, const QStringList &arguments)
{
    // Starts the tool directly, without a shell. A run that does not end within 30 seconds, or
    // exits with a nonzero code, yields an empty string, which the helpers below turn into no
    // pages, an invalid size or no pictures.
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page of a PDF file, as a reader sees it.
QStringList pdfPages(const QString &pdf)
{
    // pdftotext ends each page with a form feed, so the split leaves one empty piece after the
    // last page. "p1\fp2\f" splits into three pieces and gives two pages once that piece is
    // dropped; empty output ends as an empty list the same way.
    QStringList pages = poppler("pdftotext", {"-layout", pdf, "-"}).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Width and height of the first page of a PDF file, in points.
QSizeF pdfPageSize(const QString &pdf)
{
    const QString info = poppler("pdfinfo", {pdf});
    // Reads the "Page size:" line of pdfinfo, for example "595.28 x 841.89 pts" for portrait A4;
    // with no match it returns an invalid QSizeF.
    const QRegularExpressionMatch match = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

// Number of pictures in a PDF file.
int pdfImageCount(const QString &pdf)
{
    // Two heading lines, then one line per picture.
    const QStringList lines = poppler("pdfimages", {"-list", pdf}).split(u'\n', Qt::SkipEmptyParts);
    // Two pictures give four lines and a count of 2. Empty output gives no lines, and qMax keeps
    // the count at 0 instead of -2.
    return qMax(0, static_cast<int>(lines.size()) - 2);
}

// A cell with no item reads as an empty string, so every row comes back with the full column
// count.
QStringList rowTexts(const QTableWidget &list, int row)
{
    QStringList cells;
    for (int c = 0; c < list.columnCount(); ++c)
        cells.append(list.item(row, c) ? list.item(row, c)->text() : QString());
    return cells;
}

// Shows a dialog modally and, once it is shown, acts as the operator; a
// window the actions leave open is hidden so the call returns.
bool runModal(QDialog &window, const std::function<void()> &actions)
{
    // Returns whether the callback found the window shown. exec() runs the dialog's own event
    // loop, where the zero timer fires; actions that close the window end exec() normally,
    // otherwise the hide ends it.
    bool shown = false;
    QTimer::singleShot(0, &window, [&] {
        if (!window.isVisible())
            return;
        shown = true;
        QCoreApplication::processEvents();
        actions();
        if (window.isVisible())
            window.hide();
    });
    window.exec();
    return shown;
}

// Answers the next modal dialog of type T with answer once it shows; met
// tells whether one showed.
template <class T>
void answerNextDialog(const std::function<void(T &)> &answer, bool *met = nullptr)
{
    // Posted to qApp, so it fires in whichever event loop runs next, which is the nested loop of
    // the dialog opened by the following click; callers queue it before that click. If no modal
    // widget of type T is active then, nothing is answered and met is left as it was, which
    // printerDialog reads as no dialog having opened.
    QTimer::singleShot(0, qApp, [answer, met] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (met)
            *met = true;
        answer(*dialog);
    });
}

} // namespace

// Qt Test runs init before and cleanup after every test slot, and each _data slot supplies the
// rows its namesake reads with QFETCH.
class TestFrmPrint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decoration_data();
    void decoration();
    void titleLine_data();
    void titleLine();
    void navigation_data();
    void navigation();
    void zoomByToolBar();
    void buttonsAnswerEnter();
    void resetPage_data();
    void resetPage();
    void addFGLine_data();
    void addFGLine();
    void saveCsv_data();
    void saveCsv();
    void saveCsvCutOff();
    void saveCsvWritesReferences();
    void saveThroughDialog_data();
    void saveThroughDialog();
    void checkSysPrinter_data();
    void checkSysPrinter();
    void errReportAsk_data();
    void errReportAsk();
    void printFailure_data();
    void printFailure();
    void printerDialog_data();
    void printerDialog();
    void logo_data();
    void logo();
    void printTxt_data();
    void printTxt();
    void bareTextFile();
    void bareMissingFile();

private:
    // A report on frmPrint as a report procedure makes one: a title line,
    // then table rows until the document has pages pages.
    void makeReport(int pages);
    // Writes the preview document to report.pdf in the station folder and returns that path.
    QString exportPdf(PrintDocument &vsp);

    // Remade in init for every test, with the clock set to kNow.
    std::unique_ptr<fixture::Workstation> station;
};

// kNow gives every page the same print time. gCustName supplies the store name shown in the
// decoration, and gLogoFile is cleared so no logo appears unless a test sets one.
void TestFrmPrint::init()
{
    station = std::make_unique<fixture::Workstation>(kNow);
    gCustName = kStore;
    gLogoFile.clear();
}

// The three windows are singletons, so unloading them here keeps one test's fields, pages and list
// rows from reaching the next.
void TestFrmPrint::cleanup()
{
    QCoreApplication::processEvents();
    frmPrint::unloadInstance();
    frmVSP7::unloadInstance();
    frmSure::unloadInstance();
    gCustName.clear();
    gLogoFile.clear();
    station.reset();
}

// ResetPage(3) sizes the companion list to the three cells of each row. The loop adds rows until
// the document reaches pages pages; the i == 1 term still adds one row when a single page is
// already there. Each row number is padded to three digits, so 7 gives "A007#品項007#007;". Each row
// also goes into the list after the header, so list row r holds item r.
void TestFrmPrint::makeReport(int pages)
{
    frmPrint &report = frmPrint::instance();
    report.fvHeader = "日報表";
    report.fvProgID = "RPT01";
    report.ResetPage(3);
    PrintDocument &vsp = *report.vsp;
    vsp.startDoc();
    vsp.paragraph("營業日: 2024/05/01");
    const QString format = "<2000#^2000#>2000;";
    const QString header = "代碼#品名#數量;";
    vsp.addTable(format, QString(), header, Qt::yellow);
    report.AddFGLine(header);
    for (int i = 1; vsp.pageCount() < pages || i == 1; ++i) {
        const QString row = QString("A%1#品項%1#%1;").arg(i, 3, 10, QChar(u'0'));
        vsp.addTable(format, header, row);
        report.AddFGLine(row);
    }
    vsp.endDoc();
}

QString TestFrmPrint::exportPdf(PrintDocument &vsp)
{
    // Any earlier export is removed first, so a failed export cannot leave an older PDF to be
    // read.
    const QString pdf = station->path("report.pdf");
    QFile::remove(pdf);
    vsp.exportPdf(pdf);
    return pdf;
}

void TestFrmPrint::decoration_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("one page") << 1;
    QTest::newRow("three pages") << 3;
}

void TestFrmPrint::decoration()
{
    QFETCH(int, pages);
    makeReport(pages);
    frmPrint &report = frmPrint::instance();
    QCOMPARE(report.vsp->pageCount(), pages);

    const QStringList texts = pdfPages(exportPdf(*report.vsp));
    QCOMPARE(texts.size(), pages);
    for (int p = 1; p <= pages; ++p) {
        const QString &page = texts[p - 1];
        // The store name heads the page and stands in the footer.
        QCOMPARE(page.count(kStore), 2);
        QVERIFY2(page.contains("日報表"), qPrintable(page));
        QVERIFY(page.contains(kPrintedAt));
        QVERIFY(page.contains("程式編號:RPT01"));
        QVERIFY(page.contains(QString("頁次:%1/%2").arg(p).arg(pages)));
        // The table's header is on every page the table reaches.
        QVERIFY(page.contains("代碼") && page.contains("品名") && page.contains("數量"));
    }
    QVERIFY(texts[0].contains("營業日: 2024/05/01"));
    QVERIFY(texts[0].contains("A001"));
    // The companion list holds the header row and every table row.
    QVERIFY(report.fgList->rowCount() > 1);
    QCOMPARE(rowTexts(*report.fgList, 0), (QStringList{"代碼", "品名", "數量"}));
    QCOMPARE(rowTexts(*report.fgList, 1), (QStringList{"A001", "品項001", "001"}));
    const int last = report.fgList->rowCount() - 1;
    // Row 0 of the list is the header, so the last row index equals the last item number: a list
    // of 121 rows means A120 must be on the last page.
    QVERIFY(texts.last().contains(QString("A%1").arg(last, 3, 10, QChar(u'0'))));
    QVERIFY(station->seam().messages.isEmpty());
}

// Each title length is tried on both windows; only the long title on landscape pages sets a paper
// type.
void TestFrmPrint::titleLine_data()
{
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("title");

    const QString shortTitle = "甲乙丙丁";
    // Wider than the line, even on landscape pages.
    const QString longTitle = QString("甲乙丙丁戊己庚辛壬癸").repeated(5);
    for (const bool bare : {false, true}) {
        const char *window = bare ? "frmVSP7" : "frmPrint";
        QTest::addRow("%s, short title", window) << bare << "" << shortTitle;
        QTest::addRow("%s, long title", window) << bare << "" << longTitle;
        QTest::addRow("%s, long title, landscape", window) << bare << "Landscape" << longTitle;
    }
}

void TestFrmPrint::titleLine()
{
    QFETCH(bool, bare);
    QFETCH(QString, paper);
    QFETCH(QString, title);

    QPlainTextEdit text;
    text.setPlainText("本文 text");
    PrintDocument *vsp = nullptr;
    if (bare) {
        frmVSP7 &window = frmVSP7::instance();
        window.fvHeader = title;
        window.PrintTXT(&text, paper);
        window.hide();
        vsp = window.vsp;
    } else {
        frmPrint &window = frmPrint::instance();
        window.fvHeader = title;
        window.PrintTXT(&text, paper);
        window.hide();
        vsp = window.vsp;
    }
    // Twips to points.
    const double margin = vsp->marginLeft() / 20.0;
    double pageWidth = 0;
    // pdfWords also reports the page width in points through the pointer.
    const QList<fixture::PdfWord> words = fixture::pdfWords(exportPdf(*vsp), &pageWidth);

    // One line from the left margin, the title's start, cut short of the
    // right margin and of every other text.
    QList<fixture::PdfWord> titleWords;
    for (const fixture::PdfWord &word : words) {
        // Any word holding one of the title's characters belongs to the title; exactly one such
        // word means the title was drawn as a single unbroken run.
        if (word.text.contains(QRegularExpression("[甲乙丙丁戊己庚辛壬癸]")))
            titleWords.append(word);
    }
    QCOMPARE(titleWords.size(), 1);
    const fixture::PdfWord line = titleWords[0];
    // Within one point of the left margin, allowing for rounding in the extracted box.
    QVERIFY2(qAbs(line.box.left() - margin) < 1, qPrintable(QString::number(line.box.left())));
    QVERIFY(line.box.right() <= pageWidth - margin + 0.5);
    QString shown = line.text;
    // A cut title may end in an ellipsis. It is stripped, and what remains must be at least four
    // characters and a prefix of the title.
    if (shown.endsWith(u'…'))
        shown.chop(1);
    QVERIFY2(shown.size() >= 4 && title.startsWith(shown), qPrintable(line.text));
    // The print time must still appear as a word of its own on the page.
    QVERIFY(std::any_of(words.cbegin(), words.cend(),
                        [](const fixture::PdfWord &word) { return word.text == "13:45:10"; }));
    for (const fixture::PdfWord &word : words) {
        if (word.text != line.text)
            QVERIFY2(!word.box.intersects(line.box), qPrintable(word.text));
    }
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmPrint::navigation_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("shown");

    // In "forward and back", next goes 1 to 2 to 3, a third next stays on 3, then previous gives
    // 2, first 1 and last 3. Each list holds the preview page after each click.
    QTest::newRow("forward and back") << 3 << QStringList{"next", "next", "next", "previous", "first", "last"}
                                      << QList<int>{2, 3, 3, 2, 1, 3};
    QTest::newRow("previous on the first page")
        << 3 << QStringList{"previous", "last", "first", "previous"} << QList<int>{1, 3, 1, 1};
    QTest::newRow("one page") << 1 << QStringList{"next", "previous", "last", "first"} << QList<int>{1, 1, 1, 1};
}

void TestFrmPrint::navigation()
{
    QFETCH(int, pages);
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, shown);

    makeReport(pages);
    frmPrint &report = frmPrint::instance();
    int first = 0;
    QList<int> seen;
    QString caption;
    bool maximized = false;
    // State is read inside the callback while the window is shown. cmdExit closes it, so it must
    // be hidden once runModal returns.
    const bool opened = runModal(report, [&] {
        first = report.vsp->previewPage();
        caption = report.windowTitle();
        maximized = report.isMaximized();
        const QHash<QString, QPushButton *> buttons = {{"first", report.cmdFirst},
                                                       {"previous", report.cmdPrevious},
                                                       {"next", report.cmdNext},
                                                       {"last", report.cmdLast}};
        for (const QString &click : clicks) {
            QTest::mouseClick(buttons[click], Qt::LeftButton);
            seen.append(report.vsp->previewPage());
        }
        QTest::mouseClick(report.cmdExit, Qt::LeftButton);
    });

    QVERIFY(opened);
    QCOMPARE(caption, QString("報表預覽畫面"));
    QVERIFY(maximized);
    QCOMPARE(first, 1);
    QCOMPARE(seen, shown);
    QVERIFY(!report.isVisible());
    QVERIFY(station->seam().messages.isEmpty());
}

// The preview's focused buttons answer Enter and keypad Enter as a click.
void TestFrmPrint::buttonsAnswerEnter()
{
    makeReport(3);
    frmPrint &report = frmPrint::instance();
    QList<int> seen;
    const bool opened = runModal(report, [&] {
        const QList<std::pair<QPushButton *, Qt::Key>> presses = {
            {report.cmdNext, Qt::Key_Return}, {report.cmdLast, Qt::Key_Enter}, {report.cmdFirst, Qt::Key_Return}};
        for (const auto &[button, key] : presses) {
            button->setFocus(Qt::TabFocusReason);
            // Keypad Enter is sent with KeypadModifier, as a real keypad key would be; the
            // expected pages 2, 3, 1 show each press acted as a click.
            QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            seen.append(report.vsp->previewPage());
        }
        report.cmdExit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(report.cmdExit, Qt::Key_Return);
    });

    QVERIFY(opened);
    QCOMPARE(seen, (QList<int>{2, 3, 1}));
    QVERIFY(!report.isVisible());
}

void TestFrmPrint::zoomByToolBar()
{
    makeReport(1);
    frmPrint &report = frmPrint::instance();
    QList<PrintDocument::Zoom> zooms;
    runModal(report, [&] {
        zooms.append(report.vsp->zoom());
        // An empty spot of the strip, left of the exit button.
        const QPoint spot(report.cmdExit->geometry().left() - 10, report.vsFrame->height() / 2);
        // No child may sit at the spot, so the click lands on the strip itself and not on a
        // button.
        QVERIFY(report.vsFrame->childAt(spot) == nullptr);
        QTest::mouseClick(report.vsFrame, Qt::LeftButton, {}, spot);
        zooms.append(report.vsp->zoom());
        QTest::mouseClick(report.vsFrame, Qt::LeftButton, {}, spot);
        zooms.append(report.vsp->zoom());
    });
    // Each click on the strip toggles between WholePage and PageWidth, starting from WholePage.
    QCOMPARE(zooms, (QList<PrintDocument::Zoom>{PrintDocument::Zoom::WholePage, PrintDocument::Zoom::PageWidth,
                                                PrintDocument::Zoom::WholePage}));
}

// -1 stands for calling ResetPage with no argument, which is expected to hide the save button and
// give the list 100 columns.
void TestFrmPrint::resetPage_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("saveShown");
    QTest::addColumn<int>("listColumns");

    QTest::newRow("report with a table") << 4 << true << 4;
    QTest::newRow("report without a table") << -1 << false << 100;
}

void TestFrmPrint::resetPage()
{
    QFETCH(int, columns);
    QFETCH(bool, saveShown);
    QFETCH(int, listColumns);

    makeReport(2);
    frmPrint &report = frmPrint::instance();
    // Orientation and font are changed first so the reset has something to undo. It must return to
    // portrait and 標楷體 at 10 points, not bold, with top and bottom margins of 1200 and 1000 twips
    // and an empty document and list.
    report.vsp->setOrientation(PrintDocument::Orientation::Landscape);
    report.vsp->setFontSize(14);
    report.vsp->setFontBold(true);
    if (columns < 0)
        report.ResetPage();
    else
        report.ResetPage(columns);

    QCOMPARE(!report.cmdSaveDoc->isHidden(), saveShown);
    QCOMPARE(report.fgList->columnCount(), listColumns);
    QCOMPARE(report.fgList->rowCount(), 0);
    QCOMPARE(report.vsp->pageCount(), 0);
    QCOMPARE(report.vsp->orientation(), PrintDocument::Orientation::Portrait);
    QCOMPARE(report.vsp->fontName(), QString("標楷體"));
    QCOMPARE(report.vsp->fontSize(), 10.0);
    QVERIFY(!report.vsp->fontBold());
    QCOMPARE(report.vsp->marginTop(), 1200);
    QCOMPARE(report.vsp->marginBottom(), 1000);
}

// The first separator splits cells and the second ends the line. "|;" is set before ResetPage(3)
// and still splits after it, so the reset keeps the separators and a "#" line then stays one cell.
// An empty line or a lone ";" gives a row of three empty cells, and cells past the third are
// dropped.
void TestFrmPrint::addFGLine_data()
{
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<QStringList>>("rows");

    QTest::newRow("default separators") << "#;" << QStringList{"A01#紅茶#3;", "A02#綠茶"}
                                        << QList<QStringList>{{"A01", "紅茶", "3"}, {"A02", "綠茶", ""}};
    QTest::newRow("separators set before the reset") << "|;" << QStringList{"A01|紅茶|3;", "A01#紅茶;"}
                                                     << QList<QStringList>{{"A01", "紅茶", "3"}, {"A01#紅茶", "", ""}};
    QTest::newRow("empty line: empty row")
        << "#;" << QStringList{"", ";", "A#B"} << QList<QStringList>{{"", "", ""}, {"", "", ""}, {"A", "B", ""}};
    QTest::newRow("cells past the columns dropped")
        << "#;" << QStringList{"1#2#3#4#5;"} << QList<QStringList>{{"1", "2", "3"}};
}

void TestFrmPrint::addFGLine()
{
    QFETCH(QString, separators);
    QFETCH(QStringList, lines);
    QFETCH(QList<QStringList>, rows);

    frmPrint &report = frmPrint::instance();
    report.vsp->setTableSeparators(separators);
    report.ResetPage(3);
    for (const QString &line : lines)
        report.AddFGLine(line);

    QList<QStringList> seen;
    for (int r = 0; r < report.fgList->rowCount(); ++r)
        seen.append(rowTexts(*report.fgList, r));
    QCOMPARE(seen, rows);
}

// path and written are relative to the station folder. An empty written means no file may appear
// in out.
void TestFrmPrint::saveCsv_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("written");

    QTest::newRow("name given") << "out"
                                << "銷售"
                                << "日報表"
                                << "out/銷售.CSV";
    // A trailing slash on the folder still yields a single slash in the written path.
    QTest::newRow("folder ending in a slash") << "out/"
                                              << "銷售"
                                              << ""
                                              << "out/銷售.CSV";
    // With no file name the report title names the file; with neither, nothing is written.
    QTest::newRow("title as the name") << "out"
                                       << ""
                                       << "日報表"
                                       << "out/日報表.CSV";
    QTest::newRow("no name at all") << "out"
                                    << ""
                                    << ""
                                    << "";
    // A missing folder, or a path to a plain file, writes nothing and records no message.
    QTest::newRow("folder missing") << "missing"
                                    << "銷售"
                                    << "日報表"
                                    << "";
    QTest::newRow("a file, not a folder") << "plain.txt"
                                          << "銷售"
                                          << "日報表"
                                          << "";
}

void TestFrmPrint::saveCsv()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(QString, header);
    QFETCH(QString, written);

    // plain.txt is a regular file for the "a file, not a folder" row.
    QDir(station->folder()).mkdir("out");
    fixture::writeCp950File(station->path("plain.txt"), {"x"});
    frmPrint &report = frmPrint::instance();
    report.fvHeader = header;
    report.ResetPage(3);
    report.AddFGLine("代碼#品名#數量;");
    report.AddFGLine("A01#紅茶,大杯#3;");
    report.AddFGLine("A02#\"特\"餐#;");

    report.SaveCSV(station->path(path), fileName);

    const QStringList files = QDir(station->path("out")).entryList(QDir::Files);
    if (written.isEmpty()) {
        QVERIFY(files.isEmpty());
    } else {
        QCOMPARE(files, QStringList{QFileInfo(written).fileName()});
        // Lines end in CRLF and the bytes are code page 950. A cell holding a comma is quoted;
        // quotes are doubled and the cell is quoted, so "特"餐 becomes """特""餐"; an empty third cell
        // leaves a trailing comma.
        QCOMPARE(fixture::readFile(station->path(written)),
                 platform::toCp950("代碼,品名,數量\r\nA01,\"紅茶,大杯\",3\r\nA02,\"\"\"特\"\"餐\",\r\n"));
    }
    QVERIFY(station->seam().messages.isEmpty());
}

// A save cut short by a full disk is reported and leaves the file that was
// there as it was, and no work file beside it.
void TestFrmPrint::saveCsvCutOff()
{
    QDir(station->folder()).mkdir("out");
    const QString path = station->path("out/銷售.CSV");
    fixture::writeCp950File(path, {"earlier"});
    const QByteArray earlier = fixture::readFile(path);
    frmPrint &report = frmPrint::instance();
    report.ResetPage(3);
    for (int i = 0; i < 200; ++i)
        report.AddFGLine(QString("A%1#紅茶大杯，去冰少糖#%1;").arg(i));
    {
        // The limit holds only inside this block. Two hundred rows of long text need more than
        // 1024 bytes, so the save cannot finish.
        const fixture::FileSizeLimit limit(1024);
        report.SaveCSV(station->path("out"), "銷售");
    }
    QCOMPARE(station->seam().messages.size(), 1);
    QVERIFY(station->seam().messages[0].text.startsWith("處理程序: (frmPrint_SaveCSV)"));
    QCOMPARE(fixture::readFile(path), earlier);
    // Hidden files are listed too, so a leftover work file under any name would show up beside
    // 銷售.CSV.
    QCOMPARE(QDir(station->path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"銷售.CSV"});
}

// A character that code page 950 lacks is saved as its numeric character
// reference, in its line with the others.
void TestFrmPrint::saveCsvWritesReferences()
{
    QDir(station->folder()).mkdir("out");
    frmPrint &report = frmPrint::instance();
    report.ResetPage(2);
    report.AddFGLine("代碼#品名;");
    report.AddFGLine("A01#生日快樂😀;");
    report.AddFGLine("A02#紅茶;");

    report.SaveCSV(station->path("out"), "銷售");

    // The emoji is U+1F600, which is 128512 in decimal, hence "&#128512;"; the characters around
    // it keep their code page 950 bytes on the same line.
    QCOMPARE(fixture::readFile(station->path("out/銷售.CSV")),
             platform::toCp950("代碼,品名\r\nA01,生日快樂&#128512;\r\nA02,紅茶\r\n"));
    QVERIFY(station->seam().messages.isEmpty());
}

// The proposed name is the report title, or "報表輸出" followed by the program's base name when there
// is no title.
void TestFrmPrint::saveThroughDialog_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("proposed");

    QTest::newRow("title proposed") << "日報表"
                                    << "日報表";
    QTest::newRow("no title") << ""
                              << "報表輸出" + programBaseName();
}

void TestFrmPrint::saveThroughDialog()
{
    QFETCH(QString, header);
    QFETCH(QString, proposed);

    makeReport(1);
    frmPrint &report = frmPrint::instance();
    report.fvHeader = header;
    const QString target = station->path("存檔.csv");
    QString offered;
    runModal(report, [&] {
        answerNextDialog<QFileDialog>([&](QFileDialog &dialog) {
            // fileNameEdit is the name field of Qt's own widget file dialog, so this answer works
            // only with that dialog and not a native one. Return accepts the typed target.
            auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
            offered = name->text();
            name->setText(target);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(report.cmdSaveDoc, Qt::LeftButton);
    });

    QCOMPARE(offered, proposed);
    const QString text = platform::fromCp950(fixture::readFile(target));
    QVERIFY2(text.startsWith("代碼,品名,數量\r\nA001,品項001,001\r\n"), qPrintable(text));
    // One CRLF per list row, so the header and every table row were saved.
    QCOMPARE(text.count("\r\n"), report.fgList->rowCount());
    QVERIFY(station->seam().messages.isEmpty());
}

// Names that must draw the warning and names that must not. "pk" against "PK" shows the match is
// case sensitive, and an empty name draws no warning.
void TestFrmPrint::checkSysPrinter_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("warned");

    for (const char *name : {"PK", "CPrinter", "P1", "P7", "PB", "PL1", "PL7"})
        QTest::addRow("%s", name) << QString(name) << true;
    for (const char *name : {"P8", "PL8", "pk", "HP_LaserJet_A4", ""})
        QTest::addRow("'%s'", name) << QString(name) << false;
}

void TestFrmPrint::checkSysPrinter()
{
    QFETCH(QString, printer);
    QFETCH(bool, warned);

    station->seam().defaultPrinter = printer;
    frmPrint &report = frmPrint::instance();
    bool shown = false;
    QString message, caption;
    bool cancelShown = true;
    // Queued before the call, the callback finds frmSure shown if a warning was raised and
    // confirms it with OK. If no warning was raised, frmSure is not visible and shown stays false.
    QTimer::singleShot(0, qApp, [&] {
        frmSure &sure = frmSure::instance();
        if (!sure.isVisible())
            return;
        shown = true;
        message = sure.elaMsg->text();
        caption = sure.windowTitle();
        cancelShown = sure.cmdCancel->isVisible();
        QTest::mouseClick(sure.cmdOK, Qt::LeftButton);
    });
    report.CheckSysPrinter();
    // Lets the queued callback run now when CheckSysPrinter showed nothing, so it cannot fire
    // during a later test.
    QCoreApplication::processEvents();

    QCOMPARE(shown, warned);
    if (warned) {
        QCOMPARE(message, "系統預設印表機好像設錯了\n" + printer + ":不是A4印表機");
        QCOMPARE(caption, QString("訊息視窗"));
        // The warning offers OK alone, with no cancel button.
        QVERIFY(!cancelShown);
    }
    QVERIFY(station->seam().messages.isEmpty());
}

// The component's own words are not used; the fifth line carries the standard text for the code,
// so 53 gives "File not found".
void TestFrmPrint::errReportAsk_data()
{
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("line5");

    QTest::newRow("file not found") << 53L << "File not found";
    QTest::newRow("database failure") << -2147217900L << "Application-defined or object-defined error";
}

void TestFrmPrint::errReportAsk()
{
    QFETCH(long, code);
    QFETCH(QString, line5);

    const QString report = "處理程序: (cmdNext_Click)\r\n執行錯誤, 代碼: " + QString::number(code)
                           + "\r\n訊息: \r\n     " + line5 + "\r\n\r\n";
    const platform::Answer answer = ErrReportAsk("cmdNext_Click", Failure{code, "the component's own words"});

    QCOMPARE(answer, platform::Answer::Ok);
    QCOMPARE(station->seam().beeps, 1);
    QCOMPARE(station->seam().messages.size(), 1);
    QCOMPARE(station->seam().messages[0].text, report);
    QCOMPARE(station->seam().messages[0].icon, platform::Icon::Warning);
    QCOMPARE(station->seam().messages[0].buttons, platform::Buttons::Ok);
    QCOMPARE(station->seam().pointers, QList<platform::Pointer>{platform::Pointer::Default});
    // The error file gets a stamp from the station clock in yy/mm/dd form, followed by the same
    // report as the message.
    QCOMPARE(platform::fromCp950(fixture::readFile(gErrFile)), "**記錄時間 - 24/05/01, 13:45:10 \r\n" + report);
}

// With no printer, both buttons report code 482. Printing the document shows the busy pointer and
// then restores the default; printing one page only sets the default.
void TestFrmPrint::printFailure_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QList<platform::Pointer>>("pointers");

    // No printer: nothing can be printed, and the procedures say so.
    QTest::newRow("print") << "cmdPrint"
                           << "處理程序: (cmdPrint_Click)\r\n執行錯誤, 代碼: 482\r\n訊息: \r\n     "
                              "Application-defined or object-defined error\r\n\r\n"
                           << QList<platform::Pointer>{platform::Pointer::Busy, platform::Pointer::Default};
    QTest::newRow("print this page") << "cmdPrintPage"
                                     << "處理程序: (cmdPrintPage_Click)\r\n執行錯誤, 代碼: 482\r\n訊息: \r\n     "
                                        "印表機錯誤\r\n\r\n"
                                     << QList<platform::Pointer>{platform::Pointer::Default};
}

void TestFrmPrint::printFailure()
{
    QFETCH(QString, button);
    QFETCH(QString, report);
    QFETCH(QList<platform::Pointer>, pointers);

    // With the default printer cleared, both print buttons fail.
    station->seam().defaultPrinter.clear();
    makeReport(2);
    frmPrint &window = frmPrint::instance();
    bool enabledAfter = false;
    runModal(window, [&] {
        // Found by object name, so the button column holds names such as "cmdPrint".
        auto *pressed = window.findChild<QPushButton *>(button);
        QTest::mouseClick(pressed, Qt::LeftButton);
        enabledAfter = pressed->isEnabled();
    });

    QCOMPARE(station->seam().messages.size(), 1);
    QCOMPARE(station->seam().messages[0].text, report);
    QCOMPARE(station->seam().pointers, pointers);
    // The button must be usable again after the failure.
    QVERIFY(enabledAfter);
}

void TestFrmPrint::printerDialog_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("dialog");

    QTest::newRow("no pages: nothing opens") << 0 << false;
    QTest::newRow("pages: the printer dialog") << 1 << true;
}

void TestFrmPrint::printerDialog()
{
    QFETCH(int, pages);
    QFETCH(bool, dialog);

    frmPrint &report = frmPrint::instance();
    // With no pages the report is only reset, leaving an empty document.
    if (pages > 0)
        makeReport(pages);
    else
        report.ResetPage();
    bool met = false;
    runModal(report, [&] {
        // Queued before the click so it answers the printer dialog inside that dialog's loop.
        // processEvents lets the timer run, and find nothing, when no dialog opened.
        answerNextDialog<QPrintDialog>([](QPrintDialog &printDialog) { printDialog.reject(); }, &met);
        QTest::mouseClick(report.cmdSetupPrinter, Qt::LeftButton);
        QCoreApplication::processEvents();
    });
    QCOMPARE(met, dialog);
    QVERIFY(station->seam().messages.isEmpty());
}

// With the logo loaded, the two-page report from makeReport holds two pictures; a missing file, a
// folder or no logo gives none.
void TestFrmPrint::logo_data()
{
    QTest::addColumn<QString>("logo");
    QTest::addColumn<int>("pictures");

    QTest::newRow("logo file") << "logo.png" << 2;
    QTest::newRow("missing logo file") << "none.png" << 0;
    QTest::newRow("a folder, not a file") << "pictures" << 0;
    QTest::newRow("no logo") << "" << 0;
}

void TestFrmPrint::logo()
{
    QFETCH(QString, logo);
    QFETCH(int, pictures);

    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The logo file and a folder are made before the report, so each row names an existing file,
    // an existing folder, a missing file or nothing.
    QVERIFY(picture.save(station->path("logo.png")));
    QDir(station->folder()).mkdir("pictures");
    gLogoFile = logo.isEmpty() ? QString() : station->path(logo);

    makeReport(2);
    frmPrint &report = frmPrint::instance();
    // The on-screen logo label must be empty exactly when the PDF holds no pictures.
    QCOMPARE(report.imgLogo->pixmap().isNull(), pictures == 0);
    QCOMPARE(pdfImageCount(exportPdf(*report.vsp)), pictures);
    QVERIFY(station->seam().messages.isEmpty());
}

// Only the exact text "Landscape" turns the pages sideways; any other case gives portrait.
void TestFrmPrint::printTxt_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("Landscape") << "Landscape" << true;
    QTest::newRow("landscape, other case: portrait") << "landscape" << false;
    QTest::newRow("no paper type") << "" << false;
}

void TestFrmPrint::printTxt()
{
    QFETCH(QString, paper);
    QFETCH(bool, landscape);

    QPlainTextEdit text;
    text.setPlainText("第一行 text\r\n\r\n第三行 after a blank line");
    frmPrint &report = frmPrint::instance();
    report.fvHeader = "文字報表";
    // PrintTXT shows the window and returns without waiting. The save button stays hidden, the
    // side margins are 1200 twips and the font is 9 points.
    report.PrintTXT(&text, paper);

    // Shown without waiting.
    QVERIFY(report.isVisible());
    QVERIFY(report.cmdSaveDoc->isHidden());
    QCOMPARE(report.vsp->marginLeft(), 1200);
    QCOMPARE(report.vsp->marginRight(), 1200);
    QCOMPARE(report.vsp->fontSize(), 9.0);
    const QString pdf = exportPdf(*report.vsp);
    const QSizeF size = pdfPageSize(pdf);
    // Orientation is read from the exported page size: a page wider than high is landscape.
    QCOMPARE(size.width() > size.height(), landscape);
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains("第一行 text"));
    QVERIFY(pages[0].contains("第三行 after a blank line"));
    QVERIFY(pages[0].contains("文字報表"));
    QVERIFY(pages[0].contains("頁次:1/1"));
    report.hide();
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmPrint::bareTextFile()
{
    // Eighty lines are meant to fill more than one landscape page. Each page must carry the title,
    // the print time and its page number, the store name only once, and no program number.
    const QString file = station->path("report.txt");
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines.append(QString("第%1行 碁").arg(i));
    fixture::writeCp950File(file, lines);
    frmVSP7 &window = frmVSP7::instance();
    window.fvHeader = "文字檔";
    window.PrintFile(file, "Landscape");

    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QString("報表預覽畫面"));
    QCOMPARE(window.vsp->orientation(), PrintDocument::Orientation::Landscape);
    const QStringList pages = pdfPages(exportPdf(*window.vsp));
    QVERIFY(pages.size() >= 2);
    for (int p = 1; p <= pages.size(); ++p) {
        const QString &page = pages[p - 1];
        QCOMPARE(page.count(kStore), 1);
        QVERIFY(page.contains("文字檔"));
        QVERIFY(page.contains(kPrintedAt));
        QVERIFY(page.contains(QString("頁次:%1/%2").arg(p).arg(pages.size())));
        QVERIFY(!page.contains("程式編號"));
    }
    QVERIFY(pages[0].contains("第1行 碁"));
    QVERIFY2(pages.last().contains("第80行 碁"), qPrintable(pages.last()));
    window.hide();
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmPrint::bareMissingFile()
{
    frmVSP7 &window = frmVSP7::instance();
    window.PrintFile(station->path("none.txt"));

    // A missing file leaves the window hidden and raises one error report with code 53.
    QVERIFY(!window.isVisible());
    QCOMPARE(station->seam().messages.size(), 1);
    QVERIFY(station->seam().messages[0].text.startsWith("處理程序: (PrintFile)\r\n執行錯誤, 代碼: 53\r\n"));
}

// Generates main for this test class, so this file builds into a test program of its own.
QTEST_MAIN(TestFrmPrint)
#include "tst_frmPrint.moc"
