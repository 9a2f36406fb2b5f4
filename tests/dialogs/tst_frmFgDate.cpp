/*
 * Tests frmFgDate, a modal month calendar. PickDate opens on a start date, or without one on the
 * last date shown or the workstation's fixed today, with Label1 naming the month, lblDate holding
 * the current date and fgCal's tag holding "yyyy/MM". imgNext and imgPrev step months; a click on
 * a day cell sets DATEPICKED and tag, hides the calendar and makes PickDate return true, while
 * cmdExit, Escape and the close box leave it returning false. pickDate posts the operator's
 * actions on a zero-delay timer so they run inside PickDate's event loop. Failing handlers show
 * one warning tagged with their name and beep once.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "dialogs/frmFgDate.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The calendar's "today" in every test.
const QDateTime kToday(QDate(2023, 6, 15), QTime(10, 0));
// The header row, Sunday first; day columns follow the same order.
const QStringList kWeekdays{"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
// A finger needs about 9 mm: 34 pixels at 96 dpi.
constexpr int kFingerPixels = 34;

// Grid row 0 is the header, hence row - 1 for the model index; columns match.
QPoint cellCentre(const FlexGrid &grid, int row, int col)
{
    return grid.visualRect(grid.model()->index(row - 1, col)).center();
}

void clickCell(frmFgDate &window, int row, int col)
{
    // Clicks inside the grid viewport, where day cells sit below the header.
    QTest::mouseClick(window.fgCal->viewport(), Qt::LeftButton, {}, cellCentre(*window.fgCal, row, col));
}

void clickHeader(frmFgDate &window, int col)
{
    const QHeaderView *header = window.fgCal->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Presses the keys on the grid, where the keyboard goes while the calendar is shown.
void typeKeys(frmFgDate &window, const QList<Qt::Key> &keys)
{
    for (Qt::Key key : keys)
        QTest::keyClick(window.fgCal, key);
}

// Clicks imgNext for each "+" and imgPrev for each "-".
void stepMonths(frmFgDate &window, const QString &steps)
{
    for (QChar step : steps)
        QTest::mouseClick(step == u'+' ? window.imgNext : window.imgPrev, Qt::LeftButton);
}

// The texts of the grid's seven rows, row 0 being the header.
QList<QStringList> gridTexts(const FlexGrid &grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells.append(grid.textMatrix(r, c));
        rows.append(cells);
    }
    return rows;
}

// What the operator sees of the calendar at one moment.
struct Seen {
    QString month;    // Label1
    QString current;  // lblDate
    QString monthTag; // fgCal's tag
    int row = -1;     // current cell
    int col = -1;
    QString cellText;
    bool cellSelected = false;
    bool shown = false;

    static Seen of(const frmFgDate &window)
    {
        const FlexGrid &grid = *window.fgCal;
        // Aggregate initialisation fills month, current, monthTag, row, col and cellText in
        // declaration order.
        Seen seen{window.Label1->text(), window.lblDate->text(), grid.tag, grid.row(), grid.col(), grid.text()};
        // Grid rows count from 1 under the header, hence row() - 1 for the model index.
        seen.cellSelected = grid.selectionModel()->isSelected(grid.model()->index(grid.row() - 1, grid.col()));
        seen.shown = window.isVisible();
        return seen;
    }
};

} // namespace

class TestFrmFgDate : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void monthLayout_data();
    void monthLayout();
    void monthSteps_data();
    void monthSteps();
    void pickByClick_data();
    void pickByClick();
    void clickWithoutPick_data();
    void clickWithoutPick();
    void keysPickNothing();
    void leaving_data();
    void leaving();
    void startDate_data();
    void startDate();
    void failures_data();
    void failures();

private:
    // Calls PickDate (with start when given) and, once the calendar is shown,
    // acts as the operator. A calendar the actions leave open fails the test.
    bool pickDate(const std::optional<QVariant> &start, const std::function<void()> &actions);

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<frmFgDate> calendar;
    bool leftOpen = false;
};

void TestFrmFgDate::init()
{
    // Fixes today so undated calls open on 2023/06/15 whatever the clock says.
    station = std::make_unique<fixture::Workstation>(kToday);
    calendar = std::make_unique<frmFgDate>();
    leftOpen = false;
}

void TestFrmFgDate::cleanup()
{
    // Checked before release, so a calendar pickDate had to hide fails the test here.
    QVERIFY2(!leftOpen, "the calendar stayed open after the operator's actions");
    calendar.reset();
    station.reset();
}

bool TestFrmFgDate::pickDate(const std::optional<QVariant> &start, const std::function<void()> &actions)
{
    frmFgDate &window = *calendar;
    // The references captured stay valid because PickDate blocks until the calendar hides, and the
    // calendar as context drops the action with it.
    QTimer::singleShot(0, &window, [&] {
        actions();
        if (window.isVisible()) {
            leftOpen = true;
            window.hide();
        }
    });
    // std::nullopt calls PickDate with no argument; an empty QVariant is still passed as an
    // argument.
    return start ? window.PickDate(*start) : window.PickDate();
}

// ------------------------------------------------------------------ window

void TestFrmFgDate::window()
{
    frmFgDate &w = *calendar;
    bool modal = false;
    QList<QSize> targets;
    const bool picked = pickDate(QDate(2011, 1, 1), [&] {
        modal = QApplication::activeModalWidget() == &w;
        targets = {w.imgPrev->size(), w.imgNext->size(), w.cmdExit->size(),
                   w.fgCal->visualRect(w.fgCal->model()->index(0, 0)).size()};
        QTest::mouseClick(w.cmdExit, Qt::LeftButton);
    });
    QVERIFY(!picked);
    QVERIFY(modal);
    QCOMPARE(w.windowTitle(), QString("選取日期"));
    QCOMPARE(w.cmdExit->text(), QString("離開"));
    // Equal minimum and maximum sizes mean the calendar cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // About 7050 by 5145 twips.
    QVERIFY(qAbs(w.width() - 470) <= 10 && qAbs(w.height() - 343) <= 10);
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    // January 2011 needs six week rows, the smallest day cells there are.
    for (const QSize &target : targets)
        QVERIFY2(target.width() >= kFingerPixels && target.height() >= kFingerPixels,
                 qPrintable(QString("%1 x %2").arg(target.width()).arg(target.height())));
}

// ---------------------------------------------------------- month layouts

void TestFrmFgDate::monthLayout_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("firstCol");
    QTest::addColumn<int>("days");
    QTest::addColumn<QPoint>("lastCell"); // (column, row) of the last day
    QTest::addColumn<QPoint>("dayCell");  // (column, row) of the date's day
    QTest::addColumn<int>("weeks");       // week rows the grid is sized for

    // firstCol is the column of the 1st, Sunday being 0. January 2011 starts on Saturday, column
    // 6: the 31st is cell 6 + 30 = 36, so row 36 / 7 + 1 = 6 and column 36 % 7 = 1, and six weeks
    // are needed.
    QTest::newRow("February 2026 from Sunday, four rows")
        << QDate(2026, 2, 10) << "2026年 2月" << 0 << 28 << QPoint(6, 4) << QPoint(2, 2) << 5;
    QTest::newRow("leap February 2004 from Sunday")
        << QDate(2004, 2, 29) << "2004年 2月" << 0 << 29 << QPoint(0, 5) << QPoint(0, 5) << 5;
    QTest::newRow("March 2004 from Monday")
        << QDate(2004, 3, 7) << "2004年 3月" << 1 << 31 << QPoint(3, 5) << QPoint(0, 2) << 5;
    QTest::newRow("30 days from Friday") << QDate(2012, 6, 30) << "2012年 6月" << 5 << 30 << QPoint(6, 5)
                                         << QPoint(6, 5) << 5;
    QTest::newRow("31 days from Friday") << QDate(2004, 10, 31) << "2004年 10月" << 5 << 31 << QPoint(0, 6)
                                         << QPoint(0, 6) << 6;
    QTest::newRow("31 days from Saturday")
        << QDate(2011, 1, 1) << "2011年 1月" << 6 << 31 << QPoint(1, 6) << QPoint(6, 1) << 6;
    QTest::newRow("30 days from Saturday")
        << QDate(2012, 9, 12) << "2012年 9月" << 6 << 30 << QPoint(0, 6) << QPoint(3, 3) << 6;
}

void TestFrmFgDate::monthLayout()
{
    QFETCH(QDate, date);
    QFETCH(QString, month);
    QFETCH(int, firstCol);
    QFETCH(int, days);
    QFETCH(QPoint, lastCell);
    QFETCH(QPoint, dayCell);
    QFETCH(int, weeks);

    frmFgDate &w = *calendar;
    Seen seen;
    QList<QStringList> cells;
    QList<int> rowHeights;
    QList<int> colWidths;
    QSize area;
    // Captures the calendar as opened on the date, then leaves with Escape.
    const bool picked = pickDate(date, [&] {
        seen = Seen::of(w);
        cells = gridTexts(*w.fgCal);
        for (int r = 1; r <= 6; ++r)
            rowHeights.append(w.fgCal->rowHeight(r - 1));
        for (int c = 0; c < 7; ++c)
            colWidths.append(w.fgCal->columnWidth(c));
        area = w.fgCal->viewport()->size();
        QTest::keyClick(w.fgCal, Qt::Key_Escape);
    });
    QVERIFY(!picked);

    QCOMPARE(seen.month, month);
    QCOMPARE(seen.current, date.toString("yyyy/MM/dd"));
    QCOMPARE(seen.monthTag, date.toString("yyyy/MM"));
    QCOMPARE(cells.size(), 7);
    QCOMPARE(cells[0], kWeekdays);

    // The days in reading order, each with one leading blank, from Sunday on.
    QStringList expected(firstCol, QString());
    // Each day is written with one leading blank, as " 7".
    for (int d = 1; d <= days; ++d)
        expected.append(" " + QString::number(d));
    // Blanks fill all 42 cells, six rows of seven, so every row is there even in a shorter month.
    while (expected.size() < 42)
        expected.append(QString());
    QStringList actual;
    for (int r = 1; r <= 6; ++r)
        actual += cells[r];
    QCOMPARE(actual, expected);
    QCOMPARE(cells[lastCell.y()][lastCell.x()], " " + QString::number(days));

    // The start date's cell is current and selected.
    QCOMPARE(seen.row, dayCell.y());
    QCOMPARE(seen.col, dayCell.x());
    QCOMPARE(seen.cellText, " " + QString::number(date.day()));
    QVERIFY(seen.cellSelected);

    // Equal week rows; the grid holds exactly the weeks it is sized for.
    for (int height : rowHeights)
        QCOMPARE(height, rowHeights[0]);
    // The viewport holds exactly the weeks needed and not one more: five-week months leave the
    // sixth row out of view.
    QVERIFY(weeks * rowHeights[0] <= area.height());
    QVERIFY((weeks + 1) * rowHeights[0] > area.height());
    for (int width : colWidths)
        QCOMPARE(width, colWidths[0]);
    // Seven equal columns fill the width with less than one column left over.
    QVERIFY(7 * colWidths[0] <= area.width() && 8 * colWidths[0] > area.width());
}

// ------------------------------------------------------------ month steps

void TestFrmFgDate::monthSteps_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("steps"); // "+" imgNext, "-" imgPrev
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("month");

    // Stepping onto a shorter month takes its last day, and that day is then kept: 31 January goes
    // to 29 February 2004, then to 29 March.
    QTest::newRow("31 January to leap February") << QDate(2004, 1, 31) << "+"
                                                 << "2004/02/29"
                                                 << "2004年 2月";
    QTest::newRow("and on to March keeps the 29th") << QDate(2004, 1, 31) << "++"
                                                    << "2004/03/29"
                                                    << "2004年 3月";
    QTest::newRow("31 January to February") << QDate(2023, 1, 31) << "+"
                                            << "2023/02/28"
                                            << "2023年 2月";
    QTest::newRow("and on to March keeps the 28th") << QDate(2023, 1, 31) << "++"
                                                    << "2023/03/28"
                                                    << "2023年 3月";
    QTest::newRow("December to January") << QDate(2023, 12, 15) << "+"
                                         << "2024/01/15"
                                         << "2024年 1月";
    QTest::newRow("January back to December") << QDate(2024, 1, 15) << "-"
                                              << "2023/12/15"
                                              << "2023年 12月";
    QTest::newRow("31 March back to February") << QDate(2004, 3, 31) << "-"
                                               << "2004/02/29"
                                               << "2004年 2月";
    QTest::newRow("there and back") << QDate(2004, 3, 7) << "+-"
                                    << "2004/03/07"
                                    << "2004年 3月";
}

void TestFrmFgDate::monthSteps()
{
    QFETCH(QDate, start);
    QFETCH(QString, steps);
    QFETCH(QString, current);
    QFETCH(QString, month);

    frmFgDate &w = *calendar;
    Seen seen;
    QList<QStringList> cells;
    const bool picked = pickDate(start, [&] {
        stepMonths(w, steps);
        seen = Seen::of(w);
        cells = gridTexts(*w.fgCal);
        QTest::keyClick(w.fgCal, Qt::Key_Escape);
    });
    QVERIFY(!picked);
    QVERIFY(seen.shown);
    QCOMPARE(seen.current, current);
    QCOMPARE(seen.month, month);
    // The tag holds the first seven characters, "yyyy/MM".
    QCOMPARE(seen.monthTag, current.left(7));
    // right(2).toInt drops the leading zero: "2004/03/07" gives 7, shown as " 7".
    QCOMPARE(seen.cellText, " " + QString::number(current.right(2).toInt()));
    QVERIFY(seen.cellSelected);
    // The grid holds the new month: its last day and no day after it.
    const QDate shown = QDate::fromString(current, "yyyy/MM/dd");
    int last = 0;
    // The largest day number in the data rows must be the new month's length, so no days of the
    // old month remain.
    for (int r = 1; r <= 6; ++r)
        for (const QString &text : cells[r])
            if (!text.isEmpty())
                last = qMax(last, text.toInt());
    QCOMPARE(last, shown.daysInMonth());
}

// ------------------------------------------------------------------ picking

void TestFrmFgDate::pickByClick_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QPoint>("cell"); // (column, row)
    QTest::addColumn<QDate>("picked");

    // March 2004 starts on Monday, column 1, so Sunday in week row 2 is the 7th; December 2023
    // starts on Friday and its 31st is cell 35, column 0 of row 6.
    QTest::newRow("7 March 2004") << QDate(2004, 3, 1) << "" << QPoint(0, 2) << QDate(2004, 3, 7);
    QTest::newRow("31st in the sixth week row") << QDate(2023, 12, 1) << "" << QPoint(0, 6) << QDate(2023, 12, 31);
    QTest::newRow("after stepping into the next year")
        << QDate(2023, 12, 15) << "+" << QPoint(1, 1) << QDate(2024, 1, 1);
}

void TestFrmFgDate::pickByClick()
{
    QFETCH(QDate, start);
    QFETCH(QString, steps);
    QFETCH(QPoint, cell);
    QFETCH(QDate, picked);

    frmFgDate &w = *calendar;
    const bool result = pickDate(start, [&] {
        stepMonths(w, steps);
        clickCell(w, cell.y(), cell.x());
    });
    QVERIFY(result);
    QCOMPARE(w.DATEPICKED, picked);
    QCOMPARE(w.lblDate->text(), picked.toString("yyyy/MM/dd"));
    // The calendar's own tag holds the full picked date in "yyyy/MM/dd".
    QCOMPARE(w.tag, picked.toString("yyyy/MM/dd"));
    QVERIFY(!w.isVisible());
}

void TestFrmFgDate::clickWithoutPick_data()
{
    QTest::addColumn<QPoint>("cell"); // (column, row); row 0 is the header
    // In March 2004, (0, 1) is the blank Sunday before Monday the 1st; the 31st is cell 1 + 30 =
    // 31, column 3 of row 5, so (6, 5) is blank.
    QTest::newRow("empty cell before the 1st") << QPoint(0, 1);
    QTest::newRow("empty cell after the 31st") << QPoint(6, 5);
    QTest::newRow("header row") << QPoint(3, 0);
}

void TestFrmFgDate::clickWithoutPick()
{
    QFETCH(QPoint, cell);

    frmFgDate &w = *calendar;
    Seen seen;
    const bool result = pickDate(QDate(2004, 3, 7), [&] {
        if (cell.y() == 0)
            clickHeader(w, cell.x());
        else
            clickCell(w, cell.y(), cell.x());
        seen = Seen::of(w);
        QTest::keyClick(w.fgCal, Qt::Key_Escape);
    });
    QVERIFY(!result);
    QVERIFY(seen.shown);
    QCOMPARE(seen.current, QString("2004/03/07"));
    // Nothing picked: the tag stays empty and DATEPICKED stays invalid.
    QVERIFY(w.tag.isEmpty());
    QVERIFY(!w.DATEPICKED.isValid());
}

void TestFrmFgDate::keysPickNothing()
{
    frmFgDate &w = *calendar;
    Seen seen;
    int sixthRow = 0;
    int firstRowTop = -1;
    const bool result = pickDate(QDate(2004, 3, 7), [&] {
        // Right and Down move from the 7th at (0, 2) to (1, 3), the 15th; neither Return nor
        // keypad Enter picks, and lblDate keeps the start date.
        typeKeys(w, {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter});
        seen = Seen::of(w);
        // Down into the empty sixth row, below the grid of a five-week month.
        typeKeys(w, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down});
        sixthRow = w.fgCal->row();
        firstRowTop = w.fgCal->rowViewportPosition(0);
        QTest::keyClick(w.fgCal, Qt::Key_Escape);
    });
    QVERIFY(!result);
    QVERIFY(seen.shown);
    QCOMPARE(seen.cellText, QString(" 15"));
    QCOMPARE(seen.current, QString("2004/03/07"));
    QVERIFY(!w.DATEPICKED.isValid());
    QCOMPARE(sixthRow, 6);
    QCOMPARE(firstRowTop, 0);
}

// ------------------------------------------------------ leaving and lifecycle

void TestFrmFgDate::leaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("nextCurrent"); // lblDate on the next call without a date
    QTest::addColumn<QString>("nextMonth");

    // After cmdExit or Escape the next undated call opens on the month stepped to, April 2004;
    // after the close box it opens on the workstation's today.
    QTest::newRow("離開") << "cmdExit"
                          << "2004/04/07"
                          << "2004年 4月";
    QTest::newRow("Enter on 離開") << "cmdExit Enter"
                                   << "2004/04/07"
                                   << "2004年 4月";
    QTest::newRow("Escape") << "Escape"
                            << "2004/04/07"
                            << "2004年 4月";
    QTest::newRow("close box") << "close"
                               << "2023/06/15"
                               << "2023年 6月";
}

void TestFrmFgDate::leaving()
{
    QFETCH(QString, how);
    QFETCH(QString, nextCurrent);
    QFETCH(QString, nextMonth);

    frmFgDate &w = *calendar;
    // The first call picks 7 March 2004, so the second, undated call opens there.
    QVERIFY(pickDate(QDate(2004, 3, 1), [&] { clickCell(w, 2, 0); }));
    QCOMPARE(w.DATEPICKED, QDate(2004, 3, 7));

    // Without a date the calendar opens on the picked day; then one month on and leave.
    Seen reopened;
    const bool result = pickDate(std::nullopt, [&] {
        reopened = Seen::of(w);
        stepMonths(w, "+");
        if (how == "cmdExit")
            QTest::mouseClick(w.cmdExit, Qt::LeftButton);
        else if (how == "cmdExit Enter") {
            w.cmdExit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.cmdExit, Qt::Key_Return);
        } else if (how == "Escape")
            QTest::keyClick(w.fgCal, Qt::Key_Escape);
        else
            w.close();
    });
    QCOMPARE(reopened.current, QString("2004/03/07"));
    QCOMPARE(reopened.cellText, QString(" 7"));
    QVERIFY(!result);
    QVERIFY(!w.isVisible());
    // Leaving without a pick empties the tag but keeps DATEPICKED from the earlier pick.
    QVERIFY(w.tag.isEmpty());
    QCOMPARE(w.DATEPICKED, QDate(2004, 3, 7));

    Seen next;
    QVERIFY(!pickDate(std::nullopt, [&] {
        next = Seen::of(w);
        QTest::keyClick(w.fgCal, Qt::Key_Escape);
    }));
    QCOMPARE(next.current, nextCurrent);
    QCOMPARE(next.month, nextMonth);
    QCOMPARE(next.monthTag, nextCurrent.left(7));
    QCOMPARE(next.cellText, " " + QString::number(nextCurrent.right(2).toInt()));
    QVERIFY(next.cellSelected);
}

void TestFrmFgDate::startDate_data()
{
    QTest::addColumn<bool>("calledBefore"); // a first call on 7 March 2004, left with Escape
    QTest::addColumn<std::optional<QVariant>>("start");
    QTest::addColumn<QString>("current");

    using Start = std::optional<QVariant>;
    // Without a date the first call opens on today and later calls on the date left; a day that
    // does not exist, text that is not a date or an empty value fall back to today, and a time of
    // day is ignored.
    QTest::newRow("first call without a date") << false << Start() << "2023/06/15";
    QTest::newRow("without a date as left") << true << Start() << "2004/03/07";
    QTest::newRow("date") << true << Start(QDate(2012, 9, 12)) << "2012/09/12";
    QTest::newRow("date and time") << true << Start(QDateTime(QDate(2012, 9, 12), QTime(23, 59))) << "2012/09/12";
    QTest::newRow("date text") << true << Start(QString("2012/09/12")) << "2012/09/12";
    QTest::newRow("no such day") << true << Start(QString("2012/02/30")) << "2023/06/15";
    QTest::newRow("not a date") << true << Start(QString("明天")) << "2023/06/15";
    QTest::newRow("empty value") << true << Start(QVariant()) << "2023/06/15";
}

void TestFrmFgDate::startDate()
{
    QFETCH(bool, calledBefore);
    QFETCH(std::optional<QVariant>, start);
    QFETCH(QString, current);

    frmFgDate &w = *calendar;
    if (calledBefore)
        QVERIFY(!pickDate(QDate(2004, 3, 7), [&] { QTest::keyClick(w.fgCal, Qt::Key_Escape); }));
    Seen seen;
    QVERIFY(!pickDate(start, [&] {
        seen = Seen::of(w);
        QTest::keyClick(w.fgCal, Qt::Key_Escape);
    }));
    QCOMPARE(seen.current, current);
    QCOMPARE(seen.monthTag, current.left(7));
    QCOMPARE(seen.cellText, " " + QString::number(current.right(2).toInt()));
    QVERIFY(seen.cellSelected);
}

// ---------------------------------------------------------------- failures

void TestFrmFgDate::failures_data()
{
    QTest::addColumn<QString>("spoilt"); // what is spoilt while the calendar is shown
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("staysShown");

    // Non-date text in lblDate makes a month step fail with the calendar still shown; an
    // impossible month in fgCal's tag makes a day click fail and closes the calendar.
    QTest::newRow("step forward") << "lblDate"
                                  << "next"
                                  << "imgNext_Click" << true;
    QTest::newRow("step back") << "lblDate"
                               << "prev"
                               << "imgPrev_Click" << true;
    QTest::newRow("pick in a month that does not exist") << "month tag"
                                                         << "pick"
                                                         << "frmFgDate_PickDate" << false;
}

void TestFrmFgDate::failures()
{
    QFETCH(QString, spoilt);
    QFETCH(QString, action);
    QFETCH(QString, tag);
    QFETCH(bool, staysShown);

    frmFgDate &w = *calendar;
    // A known earlier pick shows that no failure overwrites DATEPICKED.
    w.DATEPICKED = QDate(2000, 1, 1);
    Seen seen;
    const bool result = pickDate(QDate(2004, 3, 7), [&] {
        if (spoilt == "lblDate")
            w.lblDate->setText("不是日期");
        else
            w.fgCal->tag = "2004/13";
        if (action == "pick")
            clickCell(w, 2, 0);
        else
            stepMonths(w, action == "next" ? "+" : "-");
        seen = Seen::of(w);
        // Escape only when the failure left the calendar shown.
        if (seen.shown)
            QTest::keyClick(w.fgCal, Qt::Key_Escape);
    });
    QVERIFY(!result);
    QCOMPARE(seen.shown, staysShown);
    QCOMPARE(w.DATEPICKED, QDate(2000, 1, 1));
    const auto &messages = station->seam().messages;
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith("處理程序: (" + tag + ")"), qPrintable(messages[0].text));
    QCOMPARE(messages[0].icon, platform::Icon::Warning);
    QCOMPARE(station->seam().beeps, 1);
    // The month shown is kept.
    QCOMPARE(seen.month, QString("2004年 3月"));
    QCOMPARE(seen.cellText, QString(" 7"));
}

QTEST_MAIN(TestFrmFgDate)
#include "tst_frmFgDate.moc"
