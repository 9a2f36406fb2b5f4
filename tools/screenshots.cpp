// Renders the program's windows to PNG files: the main window after a query,
// on its dishes page and after a transfer run, and the three dialogs it
// opens. Run from the BIN folder of a demo installation (scripts/screenshots
// lays one out), usually on the offscreen platform; the only argument is the
// folder that receives the pictures.

#include "dialogs/ElasticPanel.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/IndexTab.h"
#include "dialogs/frmCode.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmNumKey.h"
#include "platform/Seam.h"
#include "startup/bmMain.h"
#include "transfer/fmAutoZEL.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTabBar>
#include <QTest>
#include <QTextLayout>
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

// Answers for the operator: every message box with its first button, pauses
// return at once. Messages are echoed, so a refusal of the program shows.
class ShotSeam : public platform::Seam {
public:
    platform::Answer messageBox(const QString &text, platform::Icon, platform::Buttons buttons, const QString &) override
    {
        say("message box: " + text);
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

// The windows ask for 新細明體, which a Debian desktop does not have: every
// Chinese character must come out in AR PL UMing, not in an empty box of
// some other font.
void checkFonts(QWidget *window, const QString &picture)
{
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (w != window && !w->isVisibleTo(window))
            continue;
        const QString chinese = chineseShown(w);
        if (chinese.isEmpty())
            continue;
        const QStringList families = drawingFamilies(chinese, w->font());
        for (const QString &family : families)
            if (!family.contains("UMing"))
                problem(picture + ": the Chinese text of " + w->metaObject()->className() + " " + w->objectName()
                        + " is drawn in " + families.join(", "));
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
    QTableWidgetItem *item = grid->item(row - 1, col);
    if (!item)
        fail(QString("%1 has no cell %2,%3").arg(grid->objectName()).arg(row).arg(col));
    grid->scrollToItem(item);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualItemRect(item).center());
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
        if (picker.fgCode->textMatrix(r, 0) == code)
            return r;
    fail("the code picker does not list " + code);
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
        if (QTableWidgetItem *today = days->currentItem())
            QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier, days->visualItemRect(today).center());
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
}

// The offscreen platform cannot raise a window, and says so for every dialog.
void quietRaise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith("This plugin does not support raise()"))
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
