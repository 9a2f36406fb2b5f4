// Renders the program's windows to PNG files: the main window after a query,
// on its dishes page, after a transfer run and after 自動指定, the three
// dialogs it opens, the kitchen's dish sheet and the record of transfers
// with a carry undone, and the library's confirmation window, report
// preview (both pages of a grid report), alphanumeric keypad and date list
// picker. Run from the BIN folder of a demo installation (scripts/screenshots
// lays one out), usually on the offscreen platform; the only argument is the
// folder that receives the pictures.

#include "app/bmMain.h"
#include "db/DateDisplay.h"
#include "dialogs/ElasticPanel.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/IndexTab.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmCode.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmNumKey.h"
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "lib/reports/GridReport.h"
#include "lib/reports/fmCodeDate.h"
#include "lib/reports/frmANumKey.h"
#include "platform/Screen.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "transfer/fmAutoZEL.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <QTime>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString outputFolder;
int problems = 0;
QtMessageHandler previousHandler = nullptr;

void say(const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

void problem(const QString &text)
{
    ++problems;
    say("screenshots: " + text);
}

[[noreturn]] void fail(const QString &text)
{
    say("screenshots: " + text);
    std::fflush(stderr);
    std::_Exit(1);
}

void save(QWidget *window, const QString &name);

// Answers for the operator: every message box with its first button, pauses
// return at once. Messages are echoed, so a refusal of the program shows.
// The run's questions are shown for real, pictured and answered No, their
// safe answer.
class ShotSeam : public platform::Seam {
public:
    platform::Answer messageBox(const QString &text, platform::Icon icon, platform::Buttons buttons,
                                const QString &title) override
    {
        say("message box: " + text);
        // The undo the record's picture shows is carried out.
        if (text.startsWith("撤銷訂席") && buttons == platform::Buttons::YesNoDefaultNo)
            return platform::Answer::Yes;
        if (buttons == platform::Buttons::YesNoDefaultNo) {
            const QString name = text.startsWith("查詢日期已變更") ? "question-date.png" : "question-repeat.png";
            QTimer::singleShot(100, [name] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    fail("the question for " + name + " did not open");
                save(box, name);
                box->button(QMessageBox::No)->click();
            });
            return platform::Seam::messageBox(text, icon, buttons, title);
        }
        return buttons == platform::Buttons::Ok || buttons == platform::Buttons::OkCancel ? platform::Answer::Ok
                                                                                          : platform::Answer::Yes;
    }
    void beep() override {}
    void pause(int) override {}
};

// The Chinese characters of text.
QString chineseOf(const QString &text)
{
    QString chinese;
    for (QChar c : text)
        if (c.unicode() >= 0x2E80)
            chinese += c;
    return chinese;
}

// The Chinese characters a control shows itself (not those of its children).
QString chineseShown(QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        text = button->text();
    else if (auto *line = qobject_cast<QLineEdit *>(w))
        text = line->text();
    else if (auto *panel = qobject_cast<ElasticPanel *>(w))
        text = panel->caption();
    else if (auto *tabs = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            text += tabs->tabText(i);
    else if (auto *grid = qobject_cast<FlexGrid *>(w))
        for (int r = 0; r < grid->rows(); ++r)
            for (int c = 0; c < grid->cols(); ++c)
                text += grid->textMatrix(r, c);
    else if (auto *table = qobject_cast<QTableWidget *>(w)) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (!table->isColumnHidden(c) && table->horizontalHeaderItem(c))
                text += table->horizontalHeaderItem(c)->text();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->item(r, c))
                    text += table->item(r, c)->text();
    }
    return chineseOf(text);
}

// A title the pages carry in their body (a grid report's), not as the page title.
QString bodyTitle;

// The Chinese characters a report preview draws on its pages: the table
// rows (kept in the window's companion list), the title and the page
// decoration.
QString chineseOnPages(const frmPrint &report)
{
    QString text = report.fvHeader + bodyTitle + gCustName + "列印時間程式編號頁次";
    for (int r = 0; r < report.fgList->rowCount(); ++r)
        for (int c = 0; c < report.fgList->columnCount(); ++c)
            if (report.fgList->item(r, c))
                text += report.fgList->item(r, c)->text();
    return chineseOf(text);
}

// The font families that actually draw text in font, fallbacks included.
QStringList drawingFamilies(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns())
        if (!families.contains(run.rawFont().familyName()))
            families << run.rawFont().familyName();
    return families;
}

// The AR PL face that stands in for the Windows face a font asks for:
// 標楷體 is drawn in AR PL UKai, 新細明體 (and anything else) in AR PL UMing.
QString expectedFace(const QFont &font)
{
    QStringList asked = font.families();
    asked << font.family();
    for (const QString &family : asked)
        if (family == QStringLiteral("標楷體") || family.contains("UKai"))
            return QStringLiteral("UKai");
    return QStringLiteral("UMing");
}

void checkText(const QString &picture, const QString &what, const QString &chinese, const QFont &font)
{
    const QString face = expectedFace(font);
    const QStringList families = drawingFamilies(chinese, font);
    for (const QString &family : families)
        if (!family.contains(face)) {
            problem(picture + ": the Chinese text of " + what + " is drawn in " + families.join(", ")
                    + ", expected AR PL " + face);
            return;
        }
}

// The windows ask for 新細明體, the reports for 標楷體, which a Debian
// desktop does not have: every Chinese character must come out in the AR PL
// face that stands in for the one asked for, not in an empty box or another
// font.
void checkFonts(QWidget *window, const QString &picture)
{
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (w != window && !w->isVisibleTo(window))
            continue;
        const QString what = QString(w->metaObject()->className()) + " " + w->objectName();
        if (auto *pages = qobject_cast<PrintDocument *>(w)) {
            // The pages are painted, not shown by controls; they draw in the
            // document's font.
            if (auto *report = qobject_cast<frmPrint *>(w->window()))
                checkText(picture, what, chineseOnPages(*report), suiteFont(pages->fontName(), pages->fontSize()));
            continue;
        }
        const QString chinese = chineseShown(w);
        if (!chinese.isEmpty())
            checkText(picture, what, chinese, w->font());
    }
}

void save(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    checkFonts(window, name);
    const QString path = QDir(outputFolder).filePath(name);
    if (!window->grab().save(path))
        fail("cannot write " + path);
    say("wrote " + path);
}

// Runs action once window is shown. The caller is about to open it modally,
// and the call that opens it returns only when it hides again.
void whenShown(QWidget *window, const QString &what, std::function<void()> action)
{
    auto *poll = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (!window->isVisible()) {
            if (++*polls > 500)
                fail(what + " did not open");
            return;
        }
        poll->stop();
        poll->deleteLater();
        // Let the dialog lay itself out and take the focus first.
        QTimer::singleShot(50, action);
    });
    poll->start(20);
}

void clickCell(FlexGrid *grid, int row, int col)
{
    const QModelIndex cell = grid->model()->index(row - 1, col);
    if (!cell.isValid())
        fail(QString("%1 has no cell %2,%3").arg(grid->objectName()).arg(row).arg(col));
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
}

void clickTab(IndexTab *tabs, int page)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
    if (tabs->currentPage() != page)
        fail(QString("page %1 of the tab control did not open").arg(page));
}

// Row of the code picker whose code is given.
int pickerRow(frmCode &picker, const QString &code)
{
    for (int r = 1; r < picker.fgCode->rows(); ++r)
        if (picker.fgCode->textMatrix(r, 1) == code)
            return r;
    fail("the code picker does not list " + code);
}

// Confirmation window: the run's bookings in its list, answered with its
// confirm button.
void shootSure(fmAutoZEL &main)
{
    FlexGrid *list = main.fgList;
    frmSure &sure = frmSure::instance();
    sure.ClearMsgFrom();
    const int columns[] = {0, 2, 3, 5};
    QStringList header;
    for (int c : columns)
        header << list->textMatrix(0, c);
    sure.AddLine(header.join(u'\t'));
    for (int r = 1; r <= 3; ++r) {
        QStringList cells;
        for (int c : columns)
            cells << list->textMatrix(r, c);
        sure.AddLine(cells.join(u'\t'));
    }
    sure.SetList(0, 1, 12);

    whenShown(&sure, "the confirmation window", [&sure] {
        if (!sure.elaList->isVisible())
            problem("the confirmation window does not show its list");
        if (!sure.cmdCancel->isVisible())
            problem("the confirmation window shows one button, expected two");
        save(&sure, "frmSure.png");
        QTest::mouseClick(sure.cmdOK, Qt::LeftButton);
    });
    if (!sure.SHOWMSG("已轉入 3 筆訂席，\n要列印轉入明細嗎？", "訊息視窗", "Y", nullptr, "列印", "不印"))
        problem("the confirmation window did not answer with its confirm button");
}

// A sheet of the listed bookings that a button of the dish page opens in the
// report preview: saved to file, the preview left again.
void shootSheet(fmAutoZEL &main, QPushButton *button, const QString &header, const QString &file)
{
    clickTab(main.tabPage, 1);
    frmPrint &report = frmPrint::instance();
    bool shown = false;
    whenShown(&report, header, [&] {
        shown = true;
        if (report.fvHeader != header)
            problem("the preview shows '" + report.fvHeader + "', expected " + header);
        if (report.vsp->pageCount() != 1)
            problem(QString("%1 has %2 pages, expected 1").arg(header).arg(report.vsp->pageCount()));
        save(&report, file);
        QTest::mouseClick(report.cmdExit, Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    if (!shown)
        fail(header + " did not open");
    if (report.isVisible())
        fail(header + " is still open");
    clickTab(main.tabPage, 0);
}

// 轉入記錄 with one carry undone: the record opened from the dish page, its
// 撤銷 pressed and the first carry picked; the record drawn again shows it
// undone.
void shootTransferRecord(fmAutoZEL &main)
{
    clickTab(main.tabPage, 1);
    frmPrint &report = frmPrint::instance();
    bool shown = false;
    whenShown(&report, "轉入記錄", [&] {
        shown = true;
        auto *undo = report.findChild<QPushButton *>("cmdUndo");
        if (!undo)
            fail("轉入記錄 has no button 撤銷");
        auto *picker = new QTimer;
        QObject::connect(picker, &QTimer::timeout, [picker] {
            auto *list = qobject_cast<frmCode *>(QApplication::activeModalWidget());
            if (!list)
                return;
            picker->stop();
            picker->deleteLater();
            clickCell(list->fgCode, 1, 0);
        });
        picker->start(20);
        QTest::mouseClick(undo, Qt::LeftButton);
        const int undoneColumn = report.fgList->columnCount() - 1;
        const QTableWidgetItem *first = report.fgList->item(1, undoneColumn);
        if (!first || first->text().isEmpty())
            problem("the record does not show its first carry undone");
        if (report.vsp->pageCount() != 1)
            problem(QString("轉入記錄 has %1 pages, expected 1").arg(report.vsp->pageCount()));
        save(&report, "transfer-record.png");
        QTest::mouseClick(report.cmdExit, Qt::LeftButton);
    });
    QTest::mouseClick(main.cmdTransferSheet, Qt::LeftButton);
    if (!shown)
        fail("轉入記錄 did not open");
    if (report.isVisible())
        fail("轉入記錄 is still open");
    if (report.findChild<QPushButton *>("cmdUndo"))
        problem("the button 撤銷 stayed on the report preview");
    clickTab(main.tabPage, 0);
}

// The main window after 自動指定 on the bookings listed afresh: the row
// whose table has one open order tied, the first row left current.
void shootAutoTie(fmAutoZEL &main)
{
    QTest::mouseClick(main.cmdQry, Qt::LeftButton);
    if (!main.cmdAutoTie->isEnabled())
        fail("自動指定 is off after a query");
    QTest::mouseClick(main.cmdAutoTie, Qt::LeftButton);
    if (!main.elaMsg->caption().startsWith("已自動指定 "))
        problem("status line after 自動指定: " + main.elaMsg->caption());
    save(&main, "main-auto-tie.png");
}

// Report preview: a day's bills, one grid row each, printed as a grid report
// of all but the last column; two pages, the second reached with the
// window's next-page button.
void shootReport()
{
    struct Column {
        QString header;
        int pixels;
        Qt::Alignment alignment;
    };
    const QList<Column> columns = {{"帳單號", 70, Qt::AlignLeft}, {"桌名", 90, Qt::AlignLeft},
                                   {"人數", 50, Qt::AlignRight},  {"消費金額", 90, Qt::AlignRight},
                                   {"服務員", 80, Qt::AlignLeft}, {"結帳時間", 80, Qt::AlignCenter},
                                   {"備註", 160, Qt::AlignLeft}};
    const QStringList tables = {"牡丹廳01", "牡丹廳02", "芙蓉廳01", "芙蓉廳02", "包廂V1", "大廳05", "大廳08"};
    const QStringList waiters = {"陳美玲", "林志豪", "張雅婷", "O'Brien"};
    constexpr int kBills = 60;

    FlexGrid grid;
    QStringList headers;
    for (const Column &column : columns)
        headers << column.header;
    grid.setFormatString(headers.join(u'|'));
    for (int c = 0; c < columns.size(); ++c) {
        grid.setColWidth(c, columns[c].pixels);
        grid.setColAlignment(c, columns[c].alignment);
    }
    const QTime opening(11, 0);
    for (int i = 1; i <= kBills; ++i) {
        const int guests = 2 + i * 7 % 11;
        const int amount = guests * (480 + i * 37 % 5 * 60);
        grid.addItem(QStringList{QString("A%1").arg(1000 + i), tables[i % tables.size()], QString::number(guests),
                                 QLocale(QLocale::English).toString(amount), waiters[i % waiters.size()],
                                 opening.addSecs(i * 9 * 60).toString("HH:mm"), i % 9 == 0 ? "招待甜點" : ""}
                         .join(u'\t'));
    }
    for (int c = 0; c < columns.size() - 1; ++c)
        fmPAY204_SetPrintField(grid, c, false);

    frmPrint &report = frmPrint::instance();
    report.fvProgID = "PAY401";
    // The grid report heads its body with its title and keeps the page
    // title its caller set; the dish sheet before it left its own there.
    report.fvHeader.clear();
    whenShown(&report, "the report preview", [&report] {
        PrintDocument *pages = report.vsp;
        if (pages->pageCount() != 2)
            problem(QString("the report has %1 pages, expected 2").arg(pages->pageCount()));
        if (pages->previewPage() != 1)
            problem(QString("the preview opened on page %1").arg(pages->previewPage()));
        save(&report, "print-preview-page1.png");
        QTest::mouseClick(report.cmdNext, Qt::LeftButton);
        if (pages->previewPage() != 2)
            problem(QString("the next-page button shows page %1, expected 2").arg(pages->previewPage()));
        save(&report, "print-preview-page2.png");
        QTest::mouseClick(report.cmdExit, Qt::LeftButton);
    });
    const QString day = platform::now().date().toString("yyyy/MM/dd");
    bodyTitle = "帳單明細表營業日期";
    if (!fmPAY401_PrintReport(grid, QString("帳單明細表"), "營業日期: " + day, 10))
        problem("the grid report was not printed");
    bodyTitle.clear();
    if (report.isVisible())
        fail("the report preview is still open");
}

// Alphanumeric keypad: a table code typed on its keys, confirmed with 確定.
void shootAlphaKeypad()
{
    frmANumKey keypad;
    const QStringList typed = {"V", "I", "P", "0", "8"};
    whenShown(&keypad, "the alphanumeric keypad", [&keypad, typed] {
        for (const QString &cap : typed) {
            QPushButton *key = nullptr;
            for (QPushButton *candidate : keypad.findChildren<QPushButton *>())
                if (candidate->isVisibleTo(&keypad) && candidate->text() == cap)
                    key = candidate;
            if (!key)
                fail("the alphanumeric keypad has no key " + cap);
            QTest::mouseClick(key, Qt::LeftButton);
        }
        save(&keypad, "alnum-keypad.png");
        QTest::mouseClick(keypad.cmdEnter, Qt::LeftButton);
    });
    QString code;
    if (!keypad.ShowInput2(code, "請輸入桌號") || code != typed.join(QString()))
        problem("the alphanumeric keypad gave '" + code + "', expected " + typed.join(QString()));
}

// Date list picker: the days of the demo's orders, the first one picked.
void shootDatePicker()
{
    fmCodeDate picker;
    QLineEdit field;
    QString listed;
    whenShown(&picker, "the date list picker", [&picker, &listed] {
        FlexGrid *dates = picker.fgCode;
        const QRegularExpression date(R"(^\d{4}/\d\d/\d\d$)");
        if (dates->rows() < 3)
            problem(QString("the date list picker lists %1 days, expected 2").arg(dates->rows() - 1));
        for (int r = 1; r < dates->rows(); ++r)
            if (!date.match(dates->textMatrix(r, 0)).hasMatch())
                problem(QString("row %1 of the date list picker shows '%2'").arg(r).arg(dates->textMatrix(r, 0)));
        listed = dates->textMatrix(1, 0);
        save(&picker, "date-list-picker.png");
        clickCell(dates, 1, 0);
        if (picker.isVisible())
            fail("the date list picker stayed open after a pick");
    });
    if (!picker.ShowPick("SELECT DISTINCT OrderDate FROM OrderH ORDER BY OrderDate DESC", &field, QString("營業日期")))
        fail("the date list picker did not open: the query gave no day");
    if (field.text() != listed)
        problem("the date list picker wrote '" + field.text() + "', expected " + listed);
}

void run(fmAutoZEL &main)
{
    FlexGrid *list = main.fgList;

    // Calendar: opened by a double click on the booking date, closed by a
    // click on the day it marks (today, so the date stays).
    frmFgDate &calendar = main.calendar();
    whenShown(&calendar, "the calendar", [&calendar] {
        save(&calendar, "calendar.png");
        FlexGrid *days = calendar.fgCal;
        if (const QModelIndex today = days->currentIndex(); today.isValid())
            QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier, days->visualRect(today).center());
        if (calendar.isVisible())
            calendar.cmdExit->click();
    });
    QTest::mouseDClick(main.txtBookDate, Qt::LeftButton, Qt::NoModifier, main.txtBookDate->rect().center());
    if (calendar.isVisible())
        fail("the calendar is still open");

    QTest::mouseClick(main.cmdQry, Qt::LeftButton);
    if (list->rows() < 5)
        fail(QString("the query listed %1 bookings, expected 4").arg(list->rows() - 1));
    clickCell(list, 1, 0);
    save(&main, "main-query.png");

    clickTab(main.tabPage, 1);
    if (main.fgItemList->rows() <= 1)
        problem("the dishes page lists no dish of " + list->textMatrix(1, 0));
    save(&main, "main-dishes.png");
    clickTab(main.tabPage, 0);

    // One open table order per booking; the last booking has no dishes and
    // is passed over by the run.
    const QString orders[] = {"P0001", "P0003", "P0005", "P0002"};
    frmCode &picker = main.codePicker();
    for (int r = 1; r <= 4; ++r) {
        clickCell(list, r, 0);
        const QString order = orders[r - 1];
        whenShown(&picker, "the code picker", [&picker, order, r] {
            if (r == 1)
                save(&picker, "code-picker.png");
            clickCell(picker.fgCode, pickerRow(picker, order), 0);
            if (picker.isVisible())
                fail("the code picker stayed open after a pick");
        });
        QTest::mouseClick(main.cmdSetCheckNo, Qt::LeftButton);
        if (list->textMatrix(r, 3) != order)
            fail(QString("row %1 got order '%2', expected %3").arg(r).arg(list->textMatrix(r, 3), order));
    }

    // Keypad: a new number of tables, 12.5, for the second booking.
    clickCell(list, 2, 0);
    frmNumKey &keypad = main.numberPad();
    whenShown(&keypad, "the keypad", [&keypad] {
        for (QPushButton *key : {keypad.cmdNum[1], keypad.cmdNum[2], keypad.cmdDot, keypad.cmdNum[5]})
            QTest::mouseClick(key, Qt::LeftButton);
        save(&keypad, "keypad.png");
        QTest::mouseClick(keypad.cmdEnter, Qt::LeftButton);
    });
    QTest::mouseClick(main.cmdUpdTblCount, Qt::LeftButton);
    if (list->textMatrix(2, 5) != "12.5")
        problem("the keypad's 12.5 did not reach row 2: '" + list->textMatrix(2, 5) + "'");

    // Leave the current row on the booking the run skips, so the selection
    // does not hide a red row.
    clickCell(list, 4, 0);
    QTest::mouseClick(main.cmdExec, Qt::LeftButton);
    for (int r = 1; r <= 3; ++r)
        if (list->cellForeColor(r, 0) != QColor(255, 0, 0))
            problem(QString("row %1 is not red after the run").arg(r));
    if (!main.elaMsg->caption().startsWith("轉入資料筆數："))
        problem("status line after the run: " + main.elaMsg->caption());
    save(&main, "main-after-run.png");

    // A second press asks about the bookings carried over; another date in
    // the box asks about the date. Both are answered No: nothing is written.
    QTest::mouseClick(main.cmdExec, Qt::LeftButton);
    if (main.elaMsg->caption() != "轉入資料筆數：0，略過：4")
        problem("status line after the repeat was declined: " + main.elaMsg->caption());
    const QString listed = main.txtBookDate->text();
    main.txtBookDate->setText(DBDateDisp(QDate::currentDate().addDays(1)));
    QTest::mouseClick(main.cmdExec, Qt::LeftButton);
    main.txtBookDate->setText(listed);

    // The kitchen's dish sheet of the listed bookings and their record of transfers.
    shootSheet(main, main.cmdDishSheet, "菜式統計", "dish-sheet.png");
    shootTransferRecord(main);
    shootSure(main);
    shootReport();
    shootAlphaKeypad();
    shootDatePicker();
    shootAutoTie(main);
}

// The offscreen platform cannot raise a window or pass on a window's size
// hints, and says so for every dialog.
void quietRaise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith("This plugin does not support raise()")
        || text.startsWith("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, text);
}

} // namespace

int main(int argc, char *argv[])
{
    previousHandler = qInstallMessageHandler(quietRaise);
    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    outputFolder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    if (!QDir().mkpath(outputFolder))
        fail("cannot create " + outputFolder);

    ShotSeam seam;
    platform::installSeam(&seam);

    // A dialog that never closes must not hang the caller.
    QTimer::singleShot(120000, [] { fail("gave up after two minutes"); });

    Main();
    auto *main = qobject_cast<fmAutoZEL *>(mainForm());
    if (!main)
        fail("the program did not start (see the LOG folder)");

    QTimer::singleShot(0, [main] {
        run(*main);
        // The program's database connections are globals that outlive Qt
        // SQL's own at exit and fail in their destructors; the pictures are
        // written, so leave without running any.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(problems == 0 ? 0 : 2);
    });
    return app.exec();
}
