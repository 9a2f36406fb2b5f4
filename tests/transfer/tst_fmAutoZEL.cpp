// The main window and the transfer run, driven through the window's own
// events on real POS and reservation databases (SQLite and PostgreSQL).
#include "FaultProxy.h"
#include "Fixture.h"
#include "TransferStores.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "dialogs/ElasticPanel.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/IndexTab.h"
#include "dialogs/frmCode.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmNumKey.h"
#include "dialogs/frmPrint.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"
#include "transfer/Transfer.h"
#include "transfer/TransferRecord.h"
#include "transfer/fmAutoZEL.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

using fixture::Backend;
using fixture::kUnreachableServer;
using fixture::TestDatabase;

// Registers the fixture's backend and the platform's answer with Qt's meta-type system, so both
// can be columns of a QTest data table and be read back with QFETCH.
Q_DECLARE_METATYPE(fixture::Backend)
Q_DECLARE_METATYPE(platform::Answer)

namespace {

// The data columns "backend" and "answer" of a test of a question: No and
// Yes on every backend.
void addAnswerRows()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<platform::Answer>("answer");
    // Each backend that fixture::databaseBackends() yields gets two rows, so a test fed by this
    // runs twice per backend. The backend name in front keeps the row names unique across
    // backends.
    for (const Backend backend : fixture::databaseBackends()) {
        const QString name = fixture::backendName(backend) + ": ";
        QTest::newRow(qPrintable(name + "no")) << backend << platform::Answer::No;
        QTest::newRow(qPrintable(name + "yes")) << backend << platform::Answer::Yes;
    }
}

// The workstation clock of every test: evening of the booking date.
const QDateTime kNow(QDate(2024, 1, 5), QTime(18, 30, 12));
// Marks a parameter row that is absent altogether, as opposed to one holding an empty value.
// setReservationSource writes nothing for it, and reservationLink_data uses it to test the
// missing-row case apart from the empty-value case.
const QString kNoRow = "<no row>";
// The colour the window paints on a row whose booking was carried. Tests compare it with rowColour
// after a run.
const QColor kRed(255, 0, 0);
// Tests also expect this colour on a row whose order was settled before the run, and on a row
// whose outcome is unknown after a lost COMMIT answer.
const QColor kMagenta(192, 0, 192); // a row with a dish not written

// The check before a run of whether an order holds its booking's dishes already.
QString carriedCheck(const QString &orderId)
{
    // The statement is compared with the connection's trace string for string, so its spacing (two
    // blanks before Where, three before And) must match the window's own text exactly. TypeNo 999
    // is the same value that every carried item row gets in the run's inserts.
    return "Select ItemCode , ItemName From ORDERI  Where OrderPID = '" + orderId + "'   And TypeNo = 999";
}

// The column part of every order-item insert.
const QString kInsertColumns =
    "INSERT INTO ORDERI (  OPDate,  OrderPID,  OrderDate,  OrderTime,  TblName,  TblSeq,  TypeNo,  ListNo,  "
    "ItemName,  ItemType,  Price,  Qty,  Amt,  PriceType,  PriceCap,  KPort,  POSID,  DelMark,  KPMark,  Remark,  "
    "ItemCode,  OrderUserID,  RefCheckNo,  RefKPType,  ServType,  KSMark ,  UpdDate,  FileDate  ) VALUES ( ";
// The stored columns in the order orderItems reads them back. FileDate is left out here because
// orderItems appends it as the last column and splits it off.
const QString kItemColumns = "OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, TypeNo, ListNo, ItemName, "
                             "ItemType, Price, Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, "
                             "Remark, ItemCode, OrderUserID, RefCheckNo, RefKPType, ServType, KSMark, UpdDate";

// Row 0 of a FlexGrid is its header, so rows are read from 1. A grid that holds only its header
// gives an empty list.
QList<QStringList> gridRows(const FlexGrid &grid)
{
    QList<QStringList> rows;
    for (int r = 1; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells.append(grid.textMatrix(r, c));
        rows.append(cells);
    }
    return rows;
}

// The rows of the report preview's companion list, one text per cell.
QList<QStringList> listRows(const QTableWidget &list)
{
    // Unlike gridRows, this reads from row 0, so the list's heading row is the first entry.
    // undoFromRecord's expected lists start with the header for that reason. A cell without an
    // item reads as an empty string.
    QList<QStringList> rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c)
            cells.append(list.item(r, c) ? list.item(r, c)->text() : QString());
        rows.append(cells);
    }
    return rows;
}

// Row 0 of a FlexGrid holds the column headings.
QStringList headerTexts(const FlexGrid &grid)
{
    QStringList texts;
    for (int c = 0; c < grid.cols(); ++c)
        texts.append(grid.textMatrix(0, c));
    return texts;
}

// The text colour of a grid row; invalid when its cells differ.
QColor rowColour(const FlexGrid &grid, int row)
{
    // Every cell is compared with column 0. Any difference gives an invalid QColor, which equals
    // neither kRed, kMagenta nor plainText, so a partly painted row always fails the comparison.
    const QColor first = grid.cellForeColor(row, 0);
    for (int c = 1; c < grid.cols(); ++c)
        if (grid.cellForeColor(row, c) != first)
            return QColor();
    return first;
}

// The palette's text colour: what a row the run did not paint is expected to show.
QColor plainText(const FlexGrid &grid) { return grid.palette().color(QPalette::Text); }

QPoint cellCentre(const FlexGrid &grid, int row, int col)
{
    // The grid counts its header as row 0, but the model does not, hence row - 1. For example,
    // grid row 1 is model row 0, and the click lands on the centre of that cell.
    return grid.visualRect(grid.model()->index(row - 1, col)).center();
}

// Reduces the recorded message boxes to their texts, so a whole sequence of boxes can be compared
// in one QCOMPARE or printed on failure.
QStringList texts(const QList<fixture::RecordingSeam::Message> &messages)
{
    QStringList list;
    for (const auto &message : messages)
        list.append(message.text);
    return list;
}

// Three dot-separated numbers. It is matched against the version tooltip after its leading "V".
const QRegularExpression kVersion("^\\d+\\.\\d+\\.\\d+$");

// The question that 結束 asks while a run is under way.
const QString kStopQuestion = "轉檔進行中。要在這筆訂席轉完後停止轉檔並結束嗎?";

// A recording seam that hands pending events to the windows where the
// program lets them in, as the desktop does, and runs a test's step there;
// it records the end of the program as its base does, after the test's look.
class DeliveringSeam : public fixture::RecordingSeam {
public:
    // Called after pending events are delivered, every time the program asks for events to be
    // processed. runWaitingForLock uses it to watch the status caption in the middle of a run.
    std::function<void()> onProcessEvents;
    std::function<void()> onEnd;
    void processEvents() override
    {
        // Events are delivered first, so a hook reading the caption sees the text the window has
        // just set.
        QCoreApplication::processEvents();
        if (onProcessEvents)
            onProcessEvents();
    }
    void endProgram() override
    {
        // The hook runs before the base class counts the end, so exitWhileWaiting can read the log
        // and the database at the moment the program would end.
        if (onEnd)
            onEnd();
        RecordingSeam::endProgram();
    }
};

} // namespace

// Qt Test class for the transfer window. init gives each test a fresh workstation with a fixed
// clock and settings. Most tests open the window through openWindow and drive it only by clicks
// and keys on its own widgets, then read the grids, captions, recorded boxes, traces and database
// rows. cleanup fails a test that left a modal dialog open, then tears down the window, the
// stores, any private server and the workstation, in that order.
class TestFmAutoZEL : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Created by openWindow unless the test built its own first: reservationLink, lostCommitAnswer
    // and posServerStopsMidRun do, to choose the server or the route.
    std::unique_ptr<fixture::TransferStores> stores;
    // A PostgreSQL server that a test may stop.
    std::unique_ptr<fixture::PgCluster> ownServer;
    // Recreated inside repeatedRun to show that the record of transfers outlives a window. Reset
    // first in cleanup, before the stores its connections point at.
    std::unique_ptr<fmAutoZEL> window;
    // Set by whenShown and by undoFromRecord's picker hook when a dialog is still visible after
    // the scripted actions. cleanup fails the test on it and init clears it.
    bool dialogLeftOpen = false;

    // The station's recording seam. While runWaitingForLock has a DeliveringSeam installed, boxes
    // and program ends go to that seam instead, so tests read them from it during that span.
    fixture::RecordingSeam &seam() { return station->seam(); }
    fmAutoZEL &w() { return *window; }
    TestDatabase &pos() const { return stores->pos(); }
    TestDatabase &rsv() const { return stores->rsv(); }

    // Any value other than kNoRow is written, the empty string included, so the "empty value" and
    // "no row" cases stay distinct.
    void setReservationSource(const QString &value)
    {
        if (value != kNoRow)
            stores->setReservationSource(value);
    }

    // Creates and loads the window on the stores of the backend (new ones
    // unless the test made them), active and with both connections tracing
    // from here on.
    void openWindow(Backend backend)
    {
        // A test that made its stores beforehand keeps them. Otherwise new stores of the backend
        // are made here.
        if (!stores)
            stores = std::make_unique<fixture::TransferStores>(backend);
        // The stores' own reservation source is written again before loading, so the window reads
        // the value that belongs to these stores.
        setReservationSource(stores->reservationSource());
        window = std::make_unique<fmAutoZEL>();
        window->load();
        // On backends other than SQLite, the test connects the window's reservation connection
        // itself, using the reservation store's connection text. The address loading used is
        // unreachable, as the note below says.
        if (backend != Backend::SQLite)
            QVERIFY(ConnectADO(rsv().connectionText(), window->mRsvCnn));
        // A failure prints the error file, where a failed ConnectADO leaves its reason.
        QVERIFY2(window->mRsvCnn && window->mRsvCnn->isOpen(), qPrintable(fixture::errFileText()));
        activate();
        // Tracing starts only after loading and activation, so each trace holds only the
        // statements the test's own clicks cause. transferRoad and others compare whole traces on
        // that basis.
        gCnn->setTracing(true);
        window->mRsvCnn->setTracing(true);
        // Loading must have shown no box; on failure every recorded text is printed.
        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        // What loading logged (the unreachable reservation address) is not the tests' concern.
        QFile::remove(gLogFile);
    }

    void activate()
    {
        w().activateWindow();
        // Waits until the window is really active, so later key clicks reach it. Helpers call this
        // again after every modal dialog closes.
        QVERIFY(QTest::qWaitForWindowActive(&w()));
    }

    // The run log's lines without their time stamps.
    QStringList logLines() const
    {
        // The log file is CP950-encoded with CRLF line ends. Each line keeps only what follows "
        // => ", which drops the time stamp so lines can be compared as fixed text.
        QStringList lines = platform::fromCp950(fixture::readFile(gLogFile)).split("\r\n", Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.section(" => ", 1);
        return lines;
    }

    // Types text into the emptied date box, which has the focus.
    void typeDate(const QString &text)
    {
        // A failed QCOMPARE in a helper returns only from the helper; the failure is still
        // recorded for the test. The two checks here are the preconditions: the box has the focus,
        // and its whole text is selected on focus, so one Backspace empties it.
        w().txtBookDate->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), w().txtBookDate);
        QCOMPARE(w().txtBookDate->selectedText(), w().txtBookDate->text());
        QTest::keyClick(w().txtBookDate, Qt::Key_Backspace);
        // The text is compared as typed. The window checks and reformats the date only when the
        // focus leaves the box.
        QTest::keyClicks(w().txtBookDate, text);
        QCOMPARE(w().txtBookDate->text(), text);
    }

    void query(const QString &date)
    {
        typeDate(date);
        // Pressing 查詢 takes the focus from the box, so the date is checked and reformatted before
        // the query runs. transferRoad types eight digits and then finds the separated form in the
        // box and in the query.
        QTest::mouseClick(w().cmdQry, Qt::LeftButton);
    }

    void selectRow(int row)
    {
        // Clicks column 0 of the row and checks that it became the current row.
        QTest::mouseClick(w().fgList->viewport(), Qt::LeftButton, {}, cellCentre(*w().fgList, row, 0));
        QCOMPARE(w().fgList->row(), row);
    }

    // Runs a modal dialog's actions once it is shown; one left open fails the test.
    template <class Dialog>
    void whenShown(Dialog &dialog, const std::function<void(Dialog &)> &actions)
    {
        // The timer is queued before the button click that opens the dialog. It fires from inside
        // the dialog's own event loop, once the modal dialog is showing. If some other widget is
        // the active modal one, nothing is done. With the dialog as context, the timer is dropped
        // if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [this, &dialog, actions] {
            if (QApplication::activeModalWidget() != &dialog)
                return;
            actions(dialog);
            // A dialog still visible after the actions is hidden so its event loop returns and the
            // test does not hang. It is also flagged, so cleanup fails the test.
            if (dialog.isVisible()) {
                dialogLeftOpen = true;
                dialog.hide();
            }
        });
    }

    // Presses 指定桌次 and picks the open order with a click or with the
    // arrow keys and Enter; gives the order ids the picker offered.
    QStringList assignOrder(const QString &orderId, bool byKeys = false)
    {
        QStringList offered;
        whenShown<frmCode>(w().codePicker(), [&](frmCode &picker) {
            FlexGrid &list = *picker.fgCode;
            int row = 0;
            // Column 1 of the picker holds the order id. Every offered id is collected, and the
            // row of the wanted one is noted.
            for (int r = 1; r < list.rows(); ++r) {
                offered.append(list.textMatrix(r, 1));
                if (list.textMatrix(r, 1) == orderId)
                    row = r;
            }
            // Row 0 means the order was not offered. The picker is left open, so whenShown hides
            // it and flags the test.
            if (row == 0)
                return;
            if (!byKeys) {
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, row, 0));
                return;
            }
            // Steps at most ten times, stopping as soon as the current row is the wanted one;
            // Return then takes that row.
            for (int steps = 0; list.row() != row && steps < 10; ++steps)
                QTest::keyClick(&list, list.row() < row ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(&list, Qt::Key_Return);
        });
        // The click returns only after the modal picker closes, so by the next line the grid
        // already holds the pick.
        QTest::mouseClick(w().cmdSetCheckNo, Qt::LeftButton);
        activate();
        return offered;
    }

    // Presses 修改桌數 and presses the keypad's buttons, then 確定.
    void enterTableCount(const QList<int> &digitButtons)
    {
        // digitButtons are indexes into the keypad's cmdNum array. In transferRoad, {4} makes row
        // 1's table count 4.
        whenShown<frmNumKey>(w().numberPad(), [&](frmNumKey &pad) {
            for (int index : digitButtons)
                QTest::mouseClick(pad.cmdNum[index], Qt::LeftButton);
            QTest::mouseClick(pad.cmdEnter, Qt::LeftButton);
        });
        // The modal keypad returns from this click only once 確定 has closed it.
        QTest::mouseClick(w().cmdUpdTblCount, Qt::LeftButton);
        activate();
    }

    // The order items as stored, in key order, NULL marked; FileDate apart.
    QList<QStringList> orderItems(QStringList *fileDates = nullptr)
    {
        // Ordered by RNo, the key the database assigns, so rows come back in insert order across
        // bookings.
        QList<QStringList> rows;
        Recordset rs = gCnn->execute("SELECT " + kItemColumns + ", FileDate FROM ORDERI ORDER BY RNo");
        while (!rs.eof()) {
            QStringList values;
            // The last field is FileDate, which goes to fileDates instead of the row.
            for (int i = 0; i < rs.fieldCount() - 1; ++i)
                values.append(rs.value(i).isNull() ? QStringLiteral("NULL") : rs.field(i));
            rows.append(values);
            if (fileDates)
                fileDates->append(rs.field(rs.fieldCount() - 1));
            rs.moveNext();
        }
        return rows;
    }

    QString servId(const QString &orderId)
    {
        // Reads the waiter the run writes into the order header; an order the run did not touch
        // keeps its empty value.
        return pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = '" + orderId + "'");
    }

    QString identityQuery() const
    {
        // The statement the window sends after each item insert to learn the new row's key. It is
        // part of the expected trace, and its text differs by backend.
        return pos().backend() == Backend::SQLite ? " SELECT last_insert_rowid() AS NewRNo "
                                                  : " SELECT lastval() AS NewRNo ";
    }

    QString nowFunction() const
    {
        // The expression the window puts in the FileDate column of every item insert.
        return pos().backend() == Backend::SQLite ? "strftime('%Y/%m/%d %H:%M:%S','now','localtime')" : "now()";
    }

    // Rows 1 and 2 of the 2024/01/05 reservations tied to open orders, ready to run.
    void prepareTwoBookings()
    {
        // Ties rows 1 and 2 by writing order ids straight into column 3, without the picker, so
        // column 4 (bill number) stays empty. Rows 3 and 4 stay without an order, so a run skips
        // them silently.
        query("2024/01/05");
        w().fgList->setTextMatrix(1, 3, "P0001");
        w().fgList->setTextMatrix(2, 3, "P0003");
    }

    // Presses 確定 on the two prepared bookings while another workstation (the
    // test's own connection) holds a lock that the first booking's statement
    // waits for: the whole file on SQLite, the order items on PostgreSQL, so
    // the wait falls inside the booking's transaction there. whileWaiting runs
    // once, where the window's notice of the wait lets events in; then the
    // lock is let go and the run goes on. desk stands for the desktop meanwhile.
    void runWaitingForLock(DeliveringSeam &desk, const std::function<void()> &whileWaiting)
    {
        // The new seam has its own clock, so it gets the same fixed time as the station.
        desk.fixedNow = kNow;
        platform::installSeam(&desk);
        // Whatever way the function leaves, a failed QVERIFY included, the station's seam goes
        // back in.
        const auto seamBack = qScopeGuard([this] { platform::installSeam(&seam()); });
        bool locked = false;
        bool waited = false;
        // std::exchange makes the ROLLBACK happen once, whether it is called from the hook after
        // whileWaiting or from the guard at the end.
        const auto release = [&] {
            if (std::exchange(locked, false))
                pos().exec("ROLLBACK");
        };
        // Declared after seamBack, so it is destroyed first: the lock is released while the desk
        // seam is still installed.
        const auto releaseAtEnd = qScopeGuard(release);
        desk.onProcessEvents = [&] {
            const QString caption = w().elaMsg->caption();
            // The lock is taken when the caption shows the first booking of the run starting,
            // before that booking's statements. It is taken only once.
            if (!waited && !locked && caption.startsWith("轉檔中：1／")) {
                // BEGIN IMMEDIATE takes SQLite's write lock on the whole file. In PostgreSQL,
                // SHARE mode on ORDERI conflicts with the row-exclusive lock an insert needs but
                // not with reads, so the booking's earlier reads pass and it waits at its first
                // item insert, inside its transaction.
                if (pos().backend() == Backend::SQLite) {
                    pos().exec("BEGIN IMMEDIATE");
                } else {
                    pos().exec("BEGIN");
                    pos().exec("LOCK TABLE ORDERI IN SHARE MODE");
                }
                locked = true;
            } else if (locked && !waited && caption.startsWith("等候 ")) {
                waited = true;
                whileWaiting();
                release();
            }
        };

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        // The hook captures locals of this function, so it is cleared before they go out of scope.
        desk.onProcessEvents = nullptr;
        // If the wait notice never showed, whileWaiting never ran and nothing of the test's
        // purpose was checked.
        QVERIFY2(waited, "the run's statement never waited for the lock");
    }

    // The window still takes the operator's clicks: the exit question comes, and No keeps it.
    void verifyWindowAnswers()
    {
        // Exactly one new box must come: the exit question. Answering No leaves the program
        // running and the window shown.
        const qsizetype before = seam().messages.size();
        seam().answers = {platform::Answer::No};
        QTest::mouseClick(w().cmdExit, Qt::LeftButton);
        QCOMPARE(seam().messages.size(), before + 1);
        QCOMPARE(seam().messages.last().text, QString("確定要離開嗎?"));
        QCOMPARE(seam().programEnds, 0);
        QVERIFY(w().isVisible());
    }

    // The reservation query that the last 查詢 sent, and the rows it listed.
    void verifyQueriedDay(const QString &stored)
    {
        // The first statement on the reservation connection since the last clear. The stored date
        // is always sent as slash-separated year, month and day, whatever style the box shows.
        QCOMPARE(w().mRsvCnn->trace().value(0),
                 "Select RsvCode , RsvName , TblName , RsvCount  , '' From RsvBook Where BookDate = '" + stored
                     + "' Order by RsvCode");
        // The fixture's reservations for that day fill four rows; with the header, that makes
        // five.
        QCOMPARE(w().fgList->rows(), 5);
        // Cleared so that the next call again finds its own query at index 0.
        w().mRsvCnn->clearTrace();
    }

    // Opens the calendar with F8 or a double click and clicks the day it marks (today).
    void pickTodayFromCalendar(bool byF8)
    {
        // The calendar opens with today as its current index. The click on that cell picks it,
        // which the caller then expects to see in the box in the box's own style.
        whenShown<frmFgDate>(w().calendar(), [](frmFgDate &calendar) {
            FlexGrid &days = *calendar.fgCal;
            QTest::mouseClick(days.viewport(), Qt::LeftButton, {}, days.visualRect(days.currentIndex()).center());
        });
        // F8 and a double click on the box are the two ways tried to open the calendar.
        if (byF8)
            QTest::keyClick(w().txtBookDate, Qt::Key_F8);
        else
            QTest::mouseDClick(w().txtBookDate, Qt::LeftButton, {}, w().txtBookDate->rect().center());
        activate();
    }

    // Lets the keys that the window sent itself (Enter as Tab) arrive.
    static void deliverSentKeys()
    {
        // Two passes: events the window posts while the first batch is delivered, such as the Tab
        // it sends itself for Enter, are delivered by the second.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The editor of the grid's current cell, opened with F2 and filled with text.
    QLineEdit *typeInCell(FlexGrid &grid, const QString &text)
    {
        // F2 opens the current cell's editor. If the focus is not a line edit inside this grid,
        // null comes back and the caller's QVERIFY fails.
        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor || !grid.isAncestorOf(editor))
            return nullptr;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Each character is sent as text with Key_unknown, so characters without a key code, such
        // as 桌, can be typed into the editor.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        return editor;
    }

private slots:
    void init()
    {
        // Every test starts with the same clock, kNow, and a settings file naming the
        // slash-separated year-first calendar style.
        station = std::make_unique<fixture::Workstation>(kNow,
                                                         QStringList{"[PARAM]", "Calendar=YYYY/MM/DD", "DateSep=/"});
        dialogLeftOpen = false;
        // The globals repeat the settings file. calendarStyles overrides gCalendarFmt and gDateSep
        // before opening its window, since the window reads them when it loads.
        gUserID = "U01";
        gOPDate = "2024/01/05";
        gPOSID = "WS07";
        gCalendarFmt = "YYYY/MM/DD";
        gDateSep = "/";
    }
    void cleanup()
    {
        // Checked before anything is torn down, so a dialog left open is reported even if the
        // teardown would hide the cause.
        QVERIFY2(!dialogLeftOpen, "a dialog stayed open after the operator's actions");
        // The window goes first, then the stores its connections use, then a private server, and
        // the workstation last.
        window.reset();
        stores.reset();
        ownServer.reset();
        station.reset();
    }

    // ----------------------------------------------------------------- load

    void loadedWindow_data() { fixture::addBackendRows(); }
    void loadedWindow()
    {
        QFETCH(Backend, backend);
        // A clock three days after the business day: the header label follows the clock, while the
        // date box below still shows the business day from gOPDate.
        seam().fixedNow = QDateTime(QDate(2024, 1, 8), QTime(9, 0));
        openWindow(backend);
        const fmAutoZEL &win = w();

        QVERIFY(win.isVisible());
        QCOMPARE(win.windowTitle(), QString("fmAutoZEL"));
        QCOMPARE(win.lblHead[0]->text(), QString("AutoZEL"));
        // The file-date tooltip must carry something after its label.
        QVERIFY2(win.lblHead[0]->toolTip().startsWith("檔案日期:"), qPrintable(win.lblHead[0]->toolTip()));
        QVERIFY(win.lblHead[0]->toolTip().size() > QString("檔案日期:").size());
        QCOMPARE(win.lblHead[1]->text(), QString("訂席資料轉入"));
        const QString tip = win.lblHead[1]->toolTip();
        // The version tooltip is "V" plus a three-part number. The status caption shows the same
        // number after "V.".
        QVERIFY2(tip.startsWith("V") && kVersion.match(tip.mid(1)).hasMatch(), qPrintable(tip));
        QCOMPARE(win.lblHead[2]->text(), QString("2024/01/08"));
        QCOMPARE(win.elaMsg->caption(), "V." + tip.mid(1));
        QCOMPARE(win.lblStatus->text(), QString("U01"));
        // The status tooltip names the POS database file on SQLite and the server host on the
        // other backends.
        QCOMPARE(win.lblStatus->toolTip(), backend == Backend::SQLite ? pos().filePath() : fixture::pgServer().host);
        QCOMPARE(win.lblMode->text(), QString());

        QCOMPARE(headerTexts(*win.fgList), (QStringList{"訂席編號", "服務員", "桌名", "桌次點單", "帳單號", "桌數"}));
        QCOMPARE(win.fgList->rows(), 1);
        // With five fixed columns, only column 5, the table count, is left for editing.
        // billNumberCheck lowers this to 4 to edit the bill number.
        QCOMPARE(win.fgList->fixedCols(), 5);
        QVERIFY(win.fgList->isEditable());
        const QStringList dishHeaders{"菜式名稱", "菜式編號", "菜式類別", "送廚別"};
        // Both dish grids share the same four headings and are read-only; the second one stays
        // hidden.
        for (const FlexGrid *grid : {win.fgItemList, win.fgItem}) {
            QCOMPARE(headerTexts(*grid), dishHeaders);
            QCOMPARE(grid->rows(), 1);
            QCOMPARE(grid->fixedCols(), 0);
            QVERIFY(!grid->isEditable());
        }
        QVERIFY(!win.fgItem->isVisible());
        QVERIFY(!win.txtOrderPID->isVisible() && !win.txtCheckNo->isVisible());

        QCOMPARE(win.txtBookDate->text(), QString("2024/01/05"));
        QCOMPARE(win.tabPage->count(), 2);
        QCOMPARE(win.tabPage->tabText(0), QString("訂席記錄"));
        QCOMPARE(win.tabPage->tabText(1), QString("菜式明細"));
        QCOMPARE(win.tabPage->currentPage(), 0);
        QVERIFY(win.cmdQry->isEnabled());
        // The reservation store of the fixture is reached with a quote as the date delimiter.
        QCOMPARE(win.mRsvDateDelim, QString("'"));
    }

    // The reservation database as the POS parameter names it.
    void reservationLink_data()
    {
        // Each row gives a parameter value, extra settings lines, the expected connection text and
        // date delimiter, and whether the connection opens.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("value"); // kNoRow: no parameter row
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("text"); // empty: no connection attempted
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("opened");

        // The file-based connection template. Rows using it expect "#" as the date delimiter and a
        // closed connection, since no such file exists.
        const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Password=;";
        const QString pg = "DRIVER={PostgreSQL Unicode};DATABASE=%1;SERVER=%2;PORT=%3;UID=%4;PWD=%5;";
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // Neither a missing parameter row nor an empty value leads to a connection attempt:
            // text stays empty.
            QTest::newRow(qPrintable(name + "no row")) << backend << kNoRow << QStringList() << ""
                                                       << "" << false;
            QTest::newRow(qPrintable(name + "empty value")) << backend << "" << QStringList() << ""
                                                            << "" << false;
            QTest::newRow(qPrintable(name + "Access file, path keeps its case"))
                << backend << "/srv/zel/Zel.mdb" << QStringList() << jet.arg("/srv/zel/Zel.mdb") << "#" << false;
            // A value with digits and dots still counts as a file when it ends in .MDB, so the
            // file template is tried first.
            QTest::newRow(qPrintable(name + "digits and .MDB: Access first"))
                << backend << "192.168.1.10/zel.MDB" << QStringList() << jet.arg("192.168.1.10/zel.MDB") << "#"
                << false;
            // An address gets the PostgreSQL ODBC text with the built-in database, port and login.
            // The address used is unreachable, so the connection stays closed.
            QTest::newRow(qPrintable(name + "address: PostgreSQL, defaults"))
                << backend << kUnreachableServer << QStringList()
                << pg.arg("ZEL", kUnreachableServer, "5432", "VXSA", "6053") << "'" << false;
            QTest::newRow(qPrintable(name + "address: PostgreSQL, login from the settings"))
                << backend << kUnreachableServer << QStringList{"RsvPgUser=zel", "RsvPgPassword=s3cret"}
                << pg.arg("ZEL", kUnreachableServer, "5432", "zel", "s3cret") << "'" << false;
            QTest::newRow(qPrintable(name + "address: PostgreSQL, port and database from the settings"))
                << backend << kUnreachableServer << QStringList{"RsvPgPort=5433", "RsvPgDatabase=Zel_2"}
                << pg.arg("Zel_2", kUnreachableServer, "5433", "VXSA", "6053") << "'" << false;
            // A port above 65535, or one that is not a number, is ignored, and the default port
            // stays in the text.
            QTest::newRow(qPrintable(name + "address: PostgreSQL, port out of range"))
                << backend << kUnreachableServer << QStringList{"RsvPgPort=65536"}
                << pg.arg("ZEL", kUnreachableServer, "5432", "VXSA", "6053") << "'" << false;
            QTest::newRow(qPrintable(name + "address: PostgreSQL, port not a number"))
                << backend << kUnreachableServer << QStringList{"RsvPgPort=5433a"}
                << pg.arg("ZEL", kUnreachableServer, "5432", "VXSA", "6053") << "'" << false;
            // The test server: reached only through the port and database the settings name.
            QTest::newRow(qPrintable(name + "address: the PostgreSQL test server"))
                << backend << "<host>"
                << QStringList{"RsvPgPort=<port>", "RsvPgDatabase=<database>", "RsvPgUser=<user>",
                               "RsvPgPassword=<password>"}
                << pg.arg("<database>", "<host>", "<port>", "<user>", "<password>") << "'" << true;
            // A plain name gets a third provider's text, upper-cased as a whole, with its own
            // default catalog.
            QTest::newRow(qPrintable(name + "name: SQL Server"))
                << backend << "(local)" << QStringList()
                << "PROVIDER=SQLOLEDB;DATA SOURCE=(LOCAL);INITIAL CATALOG=ZEL;USER ID=SA;Password=;"
                << "'" << false;
            QTest::newRow(qPrintable(name + "SQLite file"))
                << backend << "<sqlite>" << QStringList() << "Provider=SQLite;Data Source=<sqlite>"
                << "'" << true;
        }
    }
    // Writes the settings file, sets the parameter row, loads a window and checks the connection
    // text, the delimiter and whether it opened.
    void reservationLink()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, value);
        QFETCH(QStringList, settings);
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(bool, opened);
        // A reservation database of its own, beside a POS database of either
        // kind: an SQLite file, or a database on the PostgreSQL test server.
        std::unique_ptr<TestDatabase> zel;
        QList<std::pair<QString, QString>> places;
        // The placeholders name a reservation database that exists, so the connection can open.
        // They are filled with the file path, or with the test server's address, port, database
        // and login.
        if (value.contains("<sqlite>")) {
            zel = std::make_unique<TestDatabase>(Backend::SQLite);
            places = {{"<sqlite>", zel->filePath()}};
        } else if (value.contains("<host>")) {
            zel = std::make_unique<TestDatabase>(Backend::PostgreSQL);
            const fixture::PgServer server = fixture::pgServer();
            // The database name is the text between "Database=" and the next semicolon of the new
            // database's connection text.
            const QString database = zel->connectionText().section("Database=", 1).section(';', 0, 0);
            places = {{"<host>", server.host},
                      {"<port>", QString::number(server.port)},
                      {"<database>", database},
                      {"<user>", server.user},
                      {"<password>", server.password}};
        }
        for (const auto &[place, filled] : places) {
            value.replace(place, filled);
            text.replace(place, filled);
            settings.replaceInStrings(place, filled);
        }
        // The settings file is written CP950-encoded, as the window reads it, with the row's extra
        // lines under [PARAM].
        fixture::writeCp950File(gIniFile, QStringList{"[PARAM]"} + settings);
        stores = std::make_unique<fixture::TransferStores>(backend);
        setReservationSource(value);
        window = std::make_unique<fmAutoZEL>();
        window->load();

        // Loading shows nothing: start-up tells what it found in one box.
        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        // Empty text: nothing was tried. Start-up names the missing parameter in startProblem and
        // gMsg, 查詢 stays off, and no connection object exists.
        if (text.isEmpty()) {
            QCOMPARE(w().startProblem(), QString("沒有設定訂席系統連線參數(ZEL_DBSource)"));
            QCOMPARE(gMsg, QString("沒有設定訂席系統連線參數(ZEL_DBSource)"));
            QVERIFY(!w().cmdQry->isEnabled());
            QVERIFY(!w().mRsvCnn);
            return;
        }
        QVERIFY(w().cmdQry->isEnabled());
        QVERIFY(w().mRsvCnn);
        QCOMPARE(w().mRsvCnn->connectionString(), text);
        QCOMPARE(w().mRsvDateDelim, delimiter);
        // Whether the connection opened decides whether startProblem reports a failed reservation
        // connection; each failure also leaves a ConnectADO entry in the error file.
        QCOMPARE(w().mRsvCnn->isOpen(), opened);
        QCOMPARE(w().startProblem().startsWith("訂席資料庫連線失敗!"), !opened);
        if (!opened)
            QVERIFY(fixture::errFileText().contains("處理程序: (ConnectADO)"));
    }

    // A POS database that could not be opened: the window still comes up.
    void closedPosConnection()
    {
        // A SQLite file that does not exist cannot be opened, so gCnn is left unconnected before
        // the window loads.
        QVERIFY(!ConnectADO("Provider=SQLite;Data Source=" + station->path("missing.db"), gCnn));
        window = std::make_unique<fmAutoZEL>();
        window->load();

        QVERIFY(w().isVisible());
        // The tooltip still names the file the POS connection was meant to use.
        QCOMPARE(w().lblStatus->toolTip(), station->path("missing.db"));
        // Start-up told the cause already; loading adds nothing.
        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        QVERIFY(w().cmdQry->isEnabled());

        // 查詢 says that the link is missing, and why, not a code of its own.
        QTest::mouseClick(w().cmdQry, Qt::LeftButton);
        QCOMPARE(seam().messages.size(), 1);
        const QString shown = seam().messages.last().text;
        // The report starts with the tag of the click handler followed by CRLF, then the cause.
        QVERIFY2(shown.startsWith("處理程序: (fmAutoZEL_cmdQry_Click)\r\n"), qPrintable(shown));
        QVERIFY2(shown.contains("未連線：讀不到訂席系統連線參數(ZEL_DBSource)：POS 資料庫未連線"), qPrintable(shown));
        QCOMPARE(w().fgList->rows(), 1);
    }

    // ------------------------------------------------------ one transfer

    void transferRoad_data() { fixture::addBackendRows(); }
    void transferRoad()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        FlexGrid &grid = *w().fgList;

        // Eight bare digits are accepted and shown separated once the focus leaves the box for 查詢.
        query("20240105");
        QCOMPARE(w().txtBookDate->text(), QString("2024/01/05"));
        QCOMPARE(w().mRsvCnn->trace(),
                 QStringList{"Select RsvCode , RsvName , TblName , RsvCount  , '' From RsvBook Where BookDate = "
                             "'2024/01/05' Order by RsvCode"});
        // The table count shows as stored, with 2.5 kept as a decimal, and R0004 lists 0. Order
        // and bill columns are still empty.
        QCOMPARE(gridRows(grid), (QList<QStringList>{{"R0001", "陳美玲", "牡丹廳", "", "", "3"},
                                                     {"R0002", "O'Brien", "包廂V1", "", "", "2.5"},
                                                     {"R0003", "張雅婷", "大廳", "", "", "2"},
                                                     {"R0004", "林志豪", "芙蓉廳", "", "", "0"}}));
        // Every header cell is centred.
        for (int c = 0; c < grid.cols(); ++c)
            QCOMPARE(grid.model()->index(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

        // Row 1 by a click in the picker, row 2 (an order without bill) by
        // the keys, row 3 (no dishes) and row 4 (no table count) too.
        gCnn->clearTrace();
        selectRow(1);
        QStringList offered = assignOrder("P0001");
        // The picker's only statement lists open orders, those with no OPDate, of the booking
        // date.
        QCOMPARE(gCnn->trace(), QStringList{"Select TblName , OrderPID , CheckNo , OrderTime from OrderH  Where OPDate "
                                            "is null And OrderDate = '2024/01/05 00:00:00'"});
        // By table name; P0004, ordered for the next day, is not offered.
        QCOMPARE(offered, (QStringList{"P0003", "P0001", "P0002"}));
        selectRow(2);
        assignOrder("P0003", true);
        selectRow(3);
        assignOrder("P0002");
        selectRow(1);
        // Row 1's table count goes from 3 to 4 through the keypad, and the run later uses 4 as
        // that booking's quantity.
        enterTableCount({4});
        QCOMPARE(gridRows(grid), (QList<QStringList>{{"R0001", "陳美玲", "牡丹廳", "P0001", "A0001", "4"},
                                                     {"R0002", "O'Brien", "包廂V1", "P0003", "", "2.5"},
                                                     {"R0003", "張雅婷", "大廳", "P0002", "A0002", "2"},
                                                     {"R0004", "林志豪", "芙蓉廳", "", "", "0"}}));
        QVERIFY(seam().messages.isEmpty());

        gCnn->clearTrace();
        w().mRsvCnn->clearTrace();
        // Pauses and beeps are cleared so the counts below come from the run alone.
        seam().pauses.clear();
        seam().beeps = 0;
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        // R0003 has no dishes: skipped.
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2，略過：1"));
        QCOMPARE(gMsg, QString("轉入資料筆數：2，略過：1"));
        // The progress fill is back at zero once the run ends.
        QCOMPARE(w().elaMsg->floodPercent(), 0);
        // Start and end messages flash 200 ms each; a second after each row.
        QCOMPARE(seam().pauses, (QList<int>{200, 1000, 1000, 200}));
        // Carried rows turn red. R0003, skipped for having no dishes, and R0004, with no order,
        // keep the plain colour.
        QCOMPARE(seam().beeps, 4);
        QCOMPARE(rowColour(grid, 1), kRed);
        QCOMPARE(rowColour(grid, 2), kRed);
        QCOMPARE(rowColour(grid, 3), plainText(grid));
        QCOMPARE(rowColour(grid, 4), plainText(grid));
        // Row 2 keeps its empty bill number after being carried.
        QCOMPARE(gridRows(grid)[1], (QStringList{"R0002", "O'Brien", "包廂V1", "P0003", "", "2.5"}));

        const QString now = nowFunction();
        const QString key = identityQuery();
        // Builds one item insert: the column list, the values joined by ", ", then ") ".
        auto insert = [&](const QStringList &values) { return kInsertColumns + values.join(", ") + ") "; };
        // The header part of each item: OPDate NULL, the order id, the booking date, the time from
        // kNow cut to minutes, the order's own table name from OrderH (not the reservation's), its
        // table sequence, and TypeNo 999.
        const QStringList p1{"NULL", "'P0001'", "'2024/01/05 00:00:00'", "'18:30'", "'牡丹廳01'", "1", "999"};
        const QStringList p3{"NULL", "'P0003'", "'2024/01/05 00:00:00'", "'18:30'", "'包廂V1'", "3", "999"};
        // The run's own statements come after the record of transfers is made
        // and the checks for bookings carried over already; each booking is
        // one transaction that reads the record again and records its carry.
        const QString begin = backend == Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN";
        const QString carries = "Select RsvCode , CarryNo , OrderPID , CheckNo , Dishes , TblCount , POSID , UserID , "
                                "CarriedAt , IsRepeat , ServIDBefore , UndoneAt , UndoneBy , UndonePOSID From "
                                "AutoZEL_Transfer Where BookDate = '2024/01/05'";
        // The read repeated inside each booking's transaction, narrowed to that booking.
        const auto carriesOf = [&](const QString &code) {
            return carries + " And RsvCode = '" + code + "' Order by RsvCode , CarryNo";
        };
        // Each carry is recorded with this workstation, this operator, kNow, IsRepeat 'N', and the
        // order's waiter from before the carry, which is empty in the fixture.
        const auto carry = [](const QString &values) {
            return "INSERT INTO AutoZEL_Transfer (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, Dishes, TblCount, "
                   "POSID, UserID, CarriedAt, IsRepeat, ServIDBefore) VALUES ('2024/01/05', "
                   + values + ", 'WS07', 'U01', '2024/01/05 18:30:12', 'N', '')";
        };
        // The items of a carry as the record keeps them, by the keys the database gave.
        const auto carriedItems = [](const QString &code, const QStringList &items) {
            return "INSERT INTO AutoZEL_TransferItem (BookDate, RsvCode, CarryNo, RNo, ItemName, Qty, Price) VALUES "
                   "('2024/01/05', '"
                   + code + "', 1, " + items.join("), ('2024/01/05', '" + code + "', 1, ") + ")";
        };
        // The record is made whole, its columns of undoing found there, and the table of items.
        QStringList record{"Select Count(*) From AutoZEL_Transfer Where 1 = 0", transferTableSql()};
        for (const char *column : {"ServIDBefore", "UndoneAt", "UndoneBy", "UndonePOSID"})
            record << "Select " + QString(column) + " From AutoZEL_Transfer Where 1 = 0";
        record << "Select Count(*) From AutoZEL_TransferItem Where 1 = 0" << transferItemTableSql();
        // The whole expected POS trace. The record is prepared first. Then all carries of the date
        // are read, and each tied order is checked for items of type 999. Only then does each
        // booking run as its own transaction.
        QStringList expected =
            record
            + QStringList{
                carries + " Order by RsvCode , CarryNo",
                carriedCheck("P0001"),
                carriedCheck("P0003"),
                carriedCheck("P0002"),
                begin,
                carriesOf("R0001"),
                "Select * from OrderH  Where OrderPID = 'P0001'   And OrderDate = '2024/01/05 00:00:00'",
                carry("'R0001', 1, 'P0001', 'A0001', 3, 4"),
                insert(p1 + QStringList{"1",        "'鴻運拼盤'", "'S1'",   "0",  "4",  "0",    "'4'",
                                        "''",       "'G2'",       "'WS07'", "''", "''", "''",   "'B101'",
                                        "'陳美玲'", "'A0001'",    "'2'",    "''", "''", "NULL", now}),
                key,
                insert(p1 + QStringList{"2",        "'蒜蓉龍蝦'", "'S2'",   "0",  "4",  "0",    "'5'",
                                        "''",       "'G1'",       "'WS07'", "''", "''", "''",   "'B204'",
                                        "'陳美玲'", "'A0001'",    "'1'",    "''", "''", "NULL", now}),
                key,
                insert(p1 + QStringList{"3",        "'壽桃'",  "'s1'",   "0",  "4",  "0",    "'4'",
                                        "''",       "'G3'",    "'WS07'", "''", "''", "''",   "'B301'",
                                        "'陳美玲'", "'A0001'", "'3'",    "''", "''", "NULL", now}),
                key,
                carriedItems("R0001", {"1, '鴻運拼盤', 4, 0", "2, '蒜蓉龍蝦', 4, 0", "3, '壽桃', 4, 0"}),
                "Update OrderH set ServID = '陳美玲'Where orderpid = 'P0001'   And OrderDate = '2024/01/05 00:00:00'",
                "COMMIT",
                begin,
                carriesOf("R0002"),
                "Select * from OrderH  Where OrderPID = 'P0003'   And OrderDate = '2024/01/05 00:00:00'",
                carry("'R0002', 1, 'P0003', '', 2, 2.5"),
                insert(p3 + QStringList{"1",          "'阿''嬤滷肉'", "'S1'",   "0",  "2.5", "0",    "'4'",
                                        "''",         "'G1'",         "'WS07'", "''", "''",  "''",   "'B210'",
                                        "'O''Brien'", "''",           "'1'",    "''", "''",  "NULL", now}),
                key,
                insert(p3 + QStringList{"2",          "'甜湯 50%;加料'",
                                        "'A1'",       "0",
                                        "2.5",        "0",
                                        "'4'",        "''",
                                        "'G'",        "'WS07'",
                                        "''",         "''",
                                        "''",         "'B304'",
                                        "'O''Brien'", "''",
                                        "''",         "''",
                                        "''",         "NULL",
                                        now}),
                key,
                carriedItems("R0002", {"4, '阿''嬤滷肉', 2.5, 0", "5, '甜湯 50%;加料', 2.5, 0"}),
                "Update OrderH set ServID = 'O''Brien'Where orderpid = 'P0003'   And OrderDate = '2024/01/05 00:00:00'",
                "COMMIT",
                begin,
                carriesOf("R0003"),
                "Select * from OrderH  Where OrderPID = 'P0002'   And OrderDate = '2024/01/05 00:00:00'",
                "ROLLBACK",
            };
        // On failure, QCOMPARE of two string lists shows the first index where they differ.
        QCOMPARE(gCnn->trace(), expected);
        const QString dishes = "Select ItemName , ItemType , ItemCode , KPType From RsvTRItem  Where Rsvcode = '%1' "
                               "Order by ItemNo ";
        // Dishes are read for all three tied bookings, the skipped one included.
        QCOMPARE(w().mRsvCnn->trace(), (QStringList{dishes.arg("R0001"), dishes.arg("R0002"), dishes.arg("R0003")}));

        // Tracing is turned off so orderItems' own statement does not matter.
        gCnn->setTracing(false);
        QStringList fileDates;
        const QList<QStringList> items = orderItems(&fileDates);
        const QStringList h1{"NULL", "P0001", "2024/01/05 00:00:00", "18:30", "牡丹廳01", "1", "999"};
        const QStringList h3{"NULL", "P0003", "2024/01/05 00:00:00", "18:30", "包廂V1", "3", "999"};
        QCOMPARE(items,
                 (QList<QStringList>{
                     h1 + QStringList{"1", "鴻運拼盤", "S1", "0",    "4",      "0",     "4", "", "G2", "WS07",
                                      "",  "",         "",   "B101", "陳美玲", "A0001", "2", "", "",   "NULL"},
                     h1 + QStringList{"2", "蒜蓉龍蝦", "S2", "0",    "4",      "0",     "5", "", "G1", "WS07",
                                      "",  "",         "",   "B204", "陳美玲", "A0001", "1", "", "",   "NULL"},
                     h1 + QStringList{"3", "壽桃", "s1", "0",    "4",      "0",     "4", "", "G3", "WS07",
                                      "",  "",     "",   "B301", "陳美玲", "A0001", "3", "", "",   "NULL"},
                     h3 + QStringList{"1", "阿'嬤滷肉", "S1", "0",    "2.5",     "0", "4", "", "G1", "WS07",
                                      "",  "",          "",   "B210", "O'Brien", "",  "1", "", "",   "NULL"},
                     h3 + QStringList{"2", "甜湯 50%;加料", "A1",      "0", "2.5", "0", "4", "",    "G", "WS07", "", "",
                                      "",  "B304",          "O'Brien", "",  "",    "",  "",  "NULL"},
                 }));
        // Each FileDate must read back as a date; its exact value depends on the database's own
        // clock.
        for (const QString &filed : fileDates)
            QVERIFY2(readAsDate(filed), qPrintable(filed));
        QCOMPARE(servId("P0001"), QString("陳美玲"));
        QCOMPARE(servId("P0003"), QString("O'Brien"));
        // The skipped order and the order never tied both keep their empty waiter.
        QCOMPARE(servId("P0002"), QString(""));
        QCOMPARE(servId("P0004"), QString(""));
        QCOMPARE(logLines(), (QStringList{"轉檔開始：訂席日期 2024/01/05，操作員 U01，工作站 WS07",
                                          "轉入：訂席 R0001 → P0001，菜式 3 道，桌數 4",
                                          "轉入：訂席 R0002 → P0003，菜式 2 道，桌數 2.5",
                                          "略過：訂席 R0003 → P0002，沒有菜式", "轉檔結束：轉入資料筆數：2，略過：1"}));
        // Only the two carried bookings are in the record of transfers; the skipped one is not.
        QCOMPARE(transfersOf(*gCnn, QDate(2024, 1, 5)).size(), 2);
    }

    void nothingAssigned_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // Escape in the picker, or no open order to offer, puts the same request into the
            // caption.
            QTest::newRow(qPrintable(name + "picker left with Escape")) << backend << "escape"
                                                                        << "請指定桌次點單";
            QTest::newRow(qPrintable(name + "no open order")) << backend << "no open order"
                                                              << "請指定桌次點單";
            // An empty message means the caption must stay as it was.
            QTest::newRow(qPrintable(name + "keypad left")) << backend << "keypad left"
                                                            << "";
            QTest::newRow(qPrintable(name + "no reservation listed")) << backend << "no rows"
                                                                      << "";
        }
    }
    // The row keeps its order, bill number and table count.
    void nothingAssigned()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, how);
        QFETCH(QString, message);
        openWindow(backend);
        // Except in the no-rows case, row 1 is tied to P0002 first, so there is an order, a bill
        // and a count that must survive the step.
        if (how != "no rows") {
            query("2024/01/05");
            selectRow(1);
            assignOrder("P0002");
        }
        const QList<QStringList> before = gridRows(*w().fgList);
        const QString caption = w().elaMsg->caption();
        gCnn->clearTrace();

        if (how == "escape") {
            whenShown<frmCode>(w().codePicker(),
                               [](frmCode &picker) { QTest::keyClick(picker.fgCode, Qt::Key_Escape); });
            QTest::mouseClick(w().cmdSetCheckNo, Qt::LeftButton);
        } else if (how == "no open order") {
            // Setting OPDate on every order marks each one settled, so the picker has nothing to
            // offer.
            pos().exec("UPDATE OrderH SET OPDate = OrderDate");
            QTest::mouseClick(w().cmdSetCheckNo, Qt::LeftButton);
        } else if (how == "keypad left") {
            whenShown<frmNumKey>(w().numberPad(), [](frmNumKey &pad) {
                // A digit is pressed and then the keypad's exit: the digit must not reach the
                // grid.
                QTest::mouseClick(pad.cmdNum[7], Qt::LeftButton);
                QTest::mouseClick(pad.cmdExit, Qt::LeftButton);
            });
            QTest::mouseClick(w().cmdUpdTblCount, Qt::LeftButton);
        } else {
            QTest::mouseClick(w().cmdSetCheckNo, Qt::LeftButton);
            QTest::mouseClick(w().cmdUpdTblCount, Qt::LeftButton);
            // With nothing listed, neither button sends a single POS statement.
            QVERIFY(gCnn->trace().isEmpty());
        }

        QCOMPARE(gridRows(*w().fgList), before);
        // The request shows in the caption, not in a box.
        QCOMPARE(w().elaMsg->caption(), message.isEmpty() ? caption : message);
        QVERIFY(seam().messages.isEmpty());
    }

    // The picker lists the table of each open order of the date, the
    // booking's own table first and current, an order tied to another row
    // marked; Enter takes the current row.
    void pickerShowsTheTable_data() { fixture::addBackendRows(); }
    void pickerShowsTheTable()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        // P0005 is an open order at the same table name that R0004's reservation gives.
        pos().exec("INSERT INTO OrderH (OrderPID, CheckNo, TblSeq, TblName, OPDate, OrderDate, ServID, OrderTime) "
                   "VALUES ('P0005', 'A0005', 5, '芙蓉廳', NULL, '2024/01/05 00:00:00', '', '2024/01/05 18:00:00')");
        query("2024/01/05");
        selectRow(1);
        assignOrder("P0002");

        QList<QStringList> listed;
        int current = -1;
        whenShown<frmCode>(w().codePicker(), [&](frmCode &picker) {
            // Read from row 0, so the picker's header is the first entry listed.
            for (int r = 0; r < picker.fgCode->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < picker.fgCode->cols(); ++c)
                    cells << picker.fgCode->textMatrix(r, c);
                listed << cells;
            }
            current = picker.fgCode->row();
            QTest::keyClick(picker.fgCode, Qt::Key_Return);
        });
        // Row 4 is current when 指定桌次 is pressed, so the picker puts its table's order first.
        selectRow(4);
        QTest::mouseClick(w().cmdSetCheckNo, Qt::LeftButton);

        // The booking's table comes first, then the other orders. P0002, tied to R0001 before,
        // carries a note naming that booking.
        QCOMPARE(listed, (QList<QStringList>{{"桌名", "點單", "帳單號", "開單時間"},
                                             {"芙蓉廳", "P0005", "A0005", "2024/01/05 18:00:00"},
                                             {"包廂V1", "P0003", "", "2024/01/05 17:45:00"},
                                             {"牡丹廳01", "P0001", "A0001", "2024/01/05 17:05:00"},
                                             {"芙蓉廳02（已指定 R0001）", "P0002", "A0002", "2024/01/05 17:06:00"}}));
        // The matching order is the current row, so Enter alone ties it. Row 4 then gets P0005 and
        // its bill A0005.
        QCOMPARE(current, 1);
        QCOMPARE(gridRows(*w().fgList)[3], (QStringList{"R0004", "林志豪", "芙蓉廳", "P0005", "A0005", "0"}));
        QVERIFY(seam().messages.isEmpty());
    }

    void autoTie_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("byHand"); // the order R0001 is tied to before
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("current");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // Hand tie kept: R0002 and R0004 get the one open order of their tables, and R0003
            // finds none. Two are tied and one is left, and row 3, the first left, becomes
            // current.
            QTest::newRow(qPrintable(name + "a row tied by hand kept"))
                << backend << "P0002"
                << QList<QStringList>{{"R0001", "陳美玲", "牡丹廳", "P0002", "A0002", "3"},
                                      {"R0002", "O'Brien", "包廂V1", "P0003", "", "2.5"},
                                      {"R0003", "張雅婷", "大廳", "", "", "2"},
                                      {"R0004", "林志豪", "芙蓉廳", "P0005", "A0005", "0"}}
                << "已自動指定 2 筆；未指定 1 筆：R0003 找不到桌名 大廳 的點單" << 3;
            // R0001 holds P0003 by hand, so R0002, whose table's order is P0003, is left: one is
            // tied and two are left, and row 2 becomes current.
            QTest::newRow(qPrintable(name + "the order of a row tied by hand given to no other"))
                << backend << "P0003"
                << QList<QStringList>{{"R0001", "陳美玲", "牡丹廳", "P0003", "", "3"},
                                      {"R0002", "O'Brien", "包廂V1", "", "", "2.5"},
                                      {"R0003", "張雅婷", "大廳", "", "", "2"},
                                      {"R0004", "林志豪", "芙蓉廳", "P0005", "A0005", "0"}}
                << "已自動指定 1 筆；未指定 2 筆：R0002 桌名 包廂V1 的點單 P0003 已指定 R0001，R0003 找不到桌名 "
                   "大廳 的點單"
                << 2;
        }
    }
    // 自動指定 ties each row without an order to the one open order of its
    // table, writing order and bill as a pick does; a row tied by hand keeps
    // its order, which goes to no other row. The status line tells what was
    // left, and the first row left is current for 指定桌次. Nothing is written.
    void autoTie()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, byHand);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, status);
        QFETCH(int, current);
        openWindow(backend);
        // P0005 gives R0004's table an open order to be tied to.
        pos().exec("INSERT INTO OrderH (OrderPID, CheckNo, TblSeq, TblName, OPDate, OrderDate, ServID, OrderTime) "
                   "VALUES ('P0005', 'A0005', 5, '芙蓉廳', NULL, '2024/01/05 00:00:00', '', '2024/01/05 18:00:00')");
        query("2024/01/05");
        selectRow(1);
        assignOrder(byHand);
        // Row 4 is current before the press, so the test shows the button moves the current row to
        // the first row left.
        selectRow(4);

        QTest::mouseClick(w().cmdAutoTie, Qt::LeftButton);

        QCOMPARE(gridRows(*w().fgList), rows);
        QCOMPARE(w().elaMsg->caption(), status);
        QCOMPARE(w().fgList->row(), current);
        QCOMPARE(QApplication::focusWidget(), w().fgList);
        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        // Tying writes nothing: no item row appears and no waiter is set.
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("0"));
        QCOMPARE(servId("P0005"), QString(""));
    }

    // 自動指定 is off until a query lists bookings, and stays off after a
    // query that lists none.
    void autoTieNeedsRows()
    {
        openWindow(Backend::SQLite);
        QVERIFY(!w().cmdAutoTie->isEnabled());
        // A day with no bookings gives a warning and leaves 自動指定 off.
        query("2024/01/07");
        QCOMPARE(texts(seam().messages), QStringList{"找不到當日訂席資料!"});
        QVERIFY(!w().cmdAutoTie->isEnabled());
        query("2024/01/05");
        QVERIFY(w().cmdAutoTie->isEnabled());
    }

    // Open orders that cannot be read: reported under the button's tag, no row tied.
    void autoTieFailure()
    {
        openWindow(Backend::SQLite);
        query("2024/01/05");
        const QList<QStringList> before = gridRows(*w().fgList);
        // With the order table dropped, reading open orders fails.
        pos().exec("DROP TABLE OrderH");

        QTest::mouseClick(w().cmdAutoTie, Qt::LeftButton);

        QCOMPARE(seam().messages.size(), 1);
        const QString report = seam().messages.first().text;
        // The box starts with the button's handler tag, and the same report is in the error file.
        QVERIFY2(report.startsWith("處理程序: (fmAutoZEL_cmdAutoTie_Click)\r\n"), qPrintable(report));
        QVERIFY(fixture::errFileText().contains(report));
        QCOMPARE(gridRows(*w().fgList), before);
    }

    void orderOfTwoBookings_data() { addAnswerRows(); }
    // An order tied to another row may be picked again, after a question
    // naming both bookings; No leaves the row as it was.
    void orderOfTwoBookings()
    {
        QFETCH(Backend, backend);
        QFETCH(platform::Answer, answer);
        openWindow(backend);
        query("2024/01/05");
        selectRow(1);
        assignOrder("P0001");
        selectRow(3);
        assignOrder("P0002");
        seam().answers = {answer};

        // Row 3 is still current after the previous pick, so this tries to move row 3 to R0001's
        // order.
        const QStringList offered = assignOrder("P0001");

        QVERIFY(offered.contains("P0001"));
        QCOMPARE(
            texts(seam().messages),
            QStringList{"點單 P0001 已指定給訂席 R0001。\r\n訂席 R0003 也指定這張點單，兩筆訂席的菜式會轉入同一張點單。"
                        "\r\n仍要指定嗎?"});
        // No is the default button of the question.
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNoDefaultNo);
        const bool yes = answer == platform::Answer::Yes;
        // Yes moves row 3 to P0001 and its bill. No keeps P0002 and A0002. Row 1 is unchanged
        // either way.
        QCOMPARE(gridRows(*w().fgList)[2],
                 (QStringList{"R0003", "張雅婷", "大廳", yes ? "P0001" : "P0002", yes ? "A0001" : "A0002", "2"}));
        QCOMPARE(gridRows(*w().fgList)[0], (QStringList{"R0001", "陳美玲", "牡丹廳", "P0001", "A0001", "3"}));
    }

    void sharedOrderAskedBeforeRun_data() { addAnswerRows(); }
    // Two bookings tied to one order, however they were tied: 確定 asks
    // first, naming the order and both bookings; No writes nothing.
    void sharedOrderAskedBeforeRun()
    {
        QFETCH(Backend, backend);
        QFETCH(platform::Answer, answer);
        openWindow(backend);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        // Both rows are tied by writing into the grid, bypassing the picker's own question.
        grid.setTextMatrix(1, 3, "P0001");
        grid.setTextMatrix(2, 3, "P0001");
        seam().answers = {answer};

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QCOMPARE(texts(seam().messages).value(0),
                 QString("下列點單指定給兩筆以上的訂席，它們的菜式會轉入同一張點單：\r\nP0001：R0001、R0002\r\n"
                         "仍要轉入嗎?"));
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNoDefaultNo);
        const bool yes = answer == platform::Answer::Yes;
        // Yes writes R0001's three dishes and R0002's two into P0001: five items. No writes none.
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI WHERE OrderPID = 'P0001'"), QString(yes ? "5" : "0"));
        // The question is the only box; a run after Yes shows no other.
        QCOMPARE(seam().messages.size(), 1);
    }

    // ------------------------------------------------- skip and stop rules

    void skippedRows_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("checkNo");
        QTest::addColumn<QString>("count");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            QTest::newRow(qPrintable(name + "no order id")) << backend << ""
                                                            << "A0001"
                                                            << "3";
            // A count of 0, -1, empty or not a number makes the row skipped. -1 passes the cell
            // editor's check (tableCountEditing) but is still skipped here.
            QTest::newRow(qPrintable(name + "count 0")) << backend << "P0001"
                                                        << "A0001"
                                                        << "0";
            QTest::newRow(qPrintable(name + "count -1")) << backend << "P0001"
                                                         << "A0001"
                                                         << "-1";
            QTest::newRow(qPrintable(name + "count empty")) << backend << "P0001"
                                                            << "A0001"
                                                            << "";
            QTest::newRow(qPrintable(name + "count not a number")) << backend << "P0001"
                                                                   << "A0001"
                                                                   << "abc";
        }
    }
    // Row 1 is skipped silently; row 2 is transferred all the same.
    void skippedRows()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, orderId);
        QFETCH(QString, checkNo);
        QFETCH(QString, count);
        openWindow(backend);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        grid.setTextMatrix(1, 3, orderId);
        grid.setTextMatrix(1, 4, checkNo);
        grid.setTextMatrix(1, 5, count);
        grid.setTextMatrix(2, 3, "P0003");
        gCnn->clearTrace();

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QVERIFY(seam().messages.isEmpty());
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：1"));
        // The first order-header read is P0003's: row 1 never got as far as reading its header.
        QVERIFY(!gCnn->trace().isEmpty());
        QCOMPARE(gCnn->trace().filter("from OrderH").first(),
                 QString("Select * from OrderH  Where OrderPID = 'P0003'   And OrderDate = '2024/01/05 00:00:00'"));
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI WHERE OrderPID = 'P0001'"), QString("0"));
        // Only R0002's two dishes are written.
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI WHERE OrderPID = 'P0003'"), QString("2"));
        QCOMPARE(servId("P0001"), QString(""));
        QCOMPARE(rowColour(grid, 1), plainText(grid));
        QCOMPARE(rowColour(grid, 2), kRed);
    }

    void missingHeaderStopsRun_data() { fixture::addBackendRows(); }
    // Row 2's order has no header on the booking date: rows 3 and 4 are never
    // reached, and the operator is told so.
    void missingHeaderStopsRun()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        grid.setTextMatrix(1, 3, "P0001");
        // P0004 exists, but for another date than the booking date, so its header is not found.
        // Row 4 gets count 1 so that it would otherwise be carried.
        grid.setTextMatrix(2, 3, "P0004");
        grid.setTextMatrix(3, 3, "P0003");
        grid.setTextMatrix(4, 3, "P0002");
        grid.setTextMatrix(4, 5, "1");
        gCnn->clearTrace();
        w().mRsvCnn->clearTrace();

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        // The two rows after it are not reached, and the run closes with them.
        QCOMPARE(texts(seam().messages),
                 QStringList{"訂席 R0002：找不到桌次點單 P0004（2024/01/05），轉檔中止\r\n轉入資料筆數：1，未轉入：2"});
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QCOMPARE(w().elaMsg->caption(),
                 QString("轉入資料筆數：1，未轉入：2，找不到桌次點單 P0004（2024/01/05），轉檔中止"));
        QCOMPARE(logLines().mid(logLines().size() - 2),
                 (QStringList{"轉檔中止：訂席 R0002，找不到桌次點單 P0004（2024/01/05），轉檔中止；轉入資料筆數：1",
                              "轉檔結束：轉入資料筆數：1，未轉入：2"}));
        // The last two POS statements are the failed header read and the ROLLBACK of that booking.
        QCOMPARE(gCnn->trace().mid(gCnn->trace().size() - 2),
                 (QStringList{"Select * from OrderH  Where OrderPID = 'P0004'   And OrderDate = '2024/01/05 00:00:00'",
                              "ROLLBACK"}));
        // Only R0001's dishes were read; the run stopped before R0002 read any.
        QCOMPARE(w().mRsvCnn->trace().size(), 1);
        QCOMPARE(pos().column("SELECT DISTINCT OrderPID FROM ORDERI"), QStringList{"P0001"});
        QCOMPARE(servId("P0001"), QString("陳美玲"));
        QCOMPARE(servId("P0002"), QString(""));
        QCOMPARE(rowColour(grid, 1), kRed);
        for (int r = 2; r <= 4; ++r)
            QCOMPARE(rowColour(grid, r), plainText(grid));
        // The start pause, one second after the single carried row, and the end pause.
        QCOMPARE(seam().pauses, (QList<int>{200, 1000, 200}));
    }

    void settledOrderRefused_data() { fixture::addBackendRows(); }
    // An order settled at the register after it was tied takes nothing: its
    // booking fails with the reason on its row, and the run goes on.
    void settledOrderRefused()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        query("2024/01/05");
        selectRow(1);
        assignOrder("P0001");
        selectRow(2);
        assignOrder("P0003");
        // The order is settled after it was tied and before 確定.
        pos().exec("UPDATE OrderH SET OPDate = '2024/01/05 21:40:00' WHERE OrderPID = 'P0001'");

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        // The refused booking shows no box; it is counted as failed in the caption, and the run
        // goes on with row 2.
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：1，失敗：1"));
        QCOMPARE(rowColour(*w().fgList, 1), kMagenta);
        QCOMPARE(w().fgList->rowToolTip(1), QString("點單 P0001 已結帳，未轉入"));
        QCOMPARE(rowColour(*w().fgList, 2), kRed);
        QCOMPARE(pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), (QStringList{"P0003", "P0003"}));
        QCOMPARE(servId("P0001"), QString(""));
        // Only the carried booking is in the record.
        QCOMPARE(pos().column("SELECT RsvCode FROM AutoZEL_Transfer"), QStringList{"R0002"});
        QVERIFY(logLines().contains("轉入失敗：訂席 R0001 → P0001：點單 P0001 已結帳，未轉入"));
    }

    void refusedDish_data() { fixture::addBackendRows(); }
    // One dish the POS refuses: reported once, and the whole booking taken
    // back (no dish, no waiter); the row is painted as failed with the
    // reason, and the log says why. Once the cause is gone, 確定 carries the
    // booking whole, with no question.
    void refusedDish()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        // Only the second of R0001's three dishes is refused: on SQLite by a trigger, on
        // PostgreSQL by a check constraint.
        pos().exec(backend == Backend::SQLite
                       ? "CREATE TRIGGER refuse BEFORE INSERT ON ORDERI WHEN NEW.ItemName = '蒜蓉龍蝦' "
                         "BEGIN SELECT RAISE(ABORT, 'no lobster today'); END"
                       : "ALTER TABLE ORDERI ADD CONSTRAINT no_lobster CHECK (ItemName <> '蒜蓉龍蝦')");
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        grid.setTextMatrix(1, 3, "P0001");

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        // A single report for the refused insert, tagged with the insert routine, and also in the
        // error file.
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (ADD_ORDERI)\r\n"),
                 qPrintable(seam().messages.first().text));
        QVERIFY(fixture::errFileText().contains("處理程序: (ADD_ORDERI)"));
        // The first dish, written before the refused one, is gone too: the booking's transaction
        // is taken back whole.
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(servId("P0001"), QString(""));
        QCOMPARE(rowColour(grid, 1), kMagenta);
        QVERIFY2(grid.rowToolTip(1).contains(backend == Backend::SQLite ? "no lobster today" : "no_lobster"),
                 qPrintable(grid.rowToolTip(1)));
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：0，失敗：1"));
        // The database's own reason, logged by the reporter, then the run's line.
        const QStringList log = logLines();
        // Four log lines: the run's start, the database error, the booking's failure with the dish
        // code and name, and the run's end.
        QCOMPARE(log.size(), 4);
        QVERIFY2(log[1].startsWith("資料庫錯誤 (ADD_ORDERI): "), qPrintable(log[1]));
        QVERIFY2(log[2].startsWith("轉入失敗：訂席 R0001 → P0001，菜式 B204 蒜蓉龍蝦：")
                     && log[2].contains(backend == Backend::SQLite ? "no lobster today" : "no_lobster"),
                 qPrintable(log[2]));
        QCOMPARE(log[3], QString("轉檔結束：轉入資料筆數：0，失敗：1"));

        pos().exec(backend == Backend::SQLite ? "DROP TRIGGER refuse"
                                              : "ALTER TABLE ORDERI DROP CONSTRAINT no_lobster");
        // The failed booking left no record of transfer, so the second run asks nothing.
        seam().messages.clear();
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);
        QVERIFY(seam().messages.isEmpty());
        // All three dishes now go in, numbered 1 to 3 in their reservation order.
        QCOMPARE(pos().column("SELECT ListNo || ' ' || ItemName FROM ORDERI ORDER BY ListNo"),
                 (QStringList{"1 鴻運拼盤", "2 蒜蓉龍蝦", "3 壽桃"}));
        QCOMPARE(servId("P0001"), QString("陳美玲"));
        QCOMPARE(rowColour(grid, 1), kRed);
        // A carried row loses the failure reason it showed before.
        QCOMPARE(grid.rowToolTip(1), QString());
    }

    void changedDate_data() { addAnswerRows(); }
    // Bookings of 2024/01/06 listed, 2024/01/05 typed into the date box: the
    // operator is asked first; No writes nothing, Yes runs as ever.
    void changedDate()
    {
        QFETCH(Backend, backend);
        QFETCH(platform::Answer, answer);
        openWindow(backend);
        query("2024/01/06");
        w().fgList->setTextMatrix(1, 3, "P0001");
        // The box is changed after the query, so the listed bookings and the box no longer name
        // the same day.
        typeDate("2024/01/05");
        gCnn->clearTrace();
        seam().answers = {answer};

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QCOMPARE(texts(seam().messages), QStringList{"查詢日期已變更：\r\n列出的是 2024/01/06 的訂席，日期欄是 "
                                                     "2024/01/05。\r\n仍要轉入嗎?"});
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNoDefaultNo);
        const bool yes = answer == platform::Answer::Yes;
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString(yes ? "1" : "0"));
        // After No the caption stays empty and not one POS statement is sent.
        QCOMPARE(w().elaMsg->caption(), QString(yes ? "轉入資料筆數：1" : ""));
        if (!yes)
            QVERIFY(gCnn->trace().isEmpty());
        else
            QCOMPARE(logLines().first(), QString("轉檔日期已變更，操作員仍要轉入：訂席 2024/01/06，日期欄 2024/01/05"));
    }

    void repeatedRun_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<platform::Answer>("answer");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            QTest::newRow(qPrintable(name + "same window, no")) << backend << false << platform::Answer::No;
            QTest::newRow(qPrintable(name + "same window, yes")) << backend << false << platform::Answer::Yes;
            QTest::newRow(qPrintable(name + "new window, no")) << backend << true << platform::Answer::No;
            QTest::newRow(qPrintable(name + "new window, yes")) << backend << true << platform::Answer::Yes;
        }
    }
    // A second run over bookings carried over already, in the same window or
    // in a new one where R0001 is tied to another order: the record of
    // transfers names where and when, the operator is asked once; No skips
    // just those rows, Yes writes them again and records the repeat.
    void repeatedRun()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, newWindow);
        QFETCH(platform::Answer, answer);
        openWindow(backend);
        prepareTwoBookings();
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
        // A new window on the same stores: the record of transfers lives in the POS database, so
        // the new window still finds the earlier carries. Row 1 is tied to another order there.
        if (newWindow) {
            window = std::make_unique<fmAutoZEL>();
            window->load();
            if (backend != Backend::SQLite)
                QVERIFY(ConnectADO(rsv().connectionText(), window->mRsvCnn));
            activate();
            prepareTwoBookings();
            w().fgList->setTextMatrix(1, 3, "P0002");
        }
        // R0003 (P0002) was not carried over yet: it has no dishes, but is asked about by nobody.
        w().fgList->setTextMatrix(3, 3, "P0002");
        QFile::remove(gLogFile);
        seam().messages.clear();
        seam().answers = {answer};

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        // The question names each booking with the order from the record, whatever order its row
        // holds now; the log lines below name the row's current order.
        QCOMPARE(texts(seam().messages),
                 QStringList{"下列訂席已轉入過：\r\nR0001 → P0001（本工作站 WS07，2024/01/05 18:30:12）\r\n"
                             "R0002 → P0003（本工作站 WS07，2024/01/05 18:30:12）\r\n仍要再轉入一次嗎?"});
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNoDefaultNo);
        const bool yes = answer == platform::Answer::Yes;
        // No leaves the five items of the first run. Yes writes both bookings again: ten items.
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString(yes ? "10" : "5"));
        // R0003 has no dishes: skipped either way.
        QCOMPARE(w().elaMsg->caption(), QString(yes ? "轉入資料筆數：2，略過：1" : "轉入資料筆數：0，略過：3"));
        const QString first = newWindow ? "R0001 → P0002" : "R0001 → P0001";
        QCOMPARE(logLines().first(), QString(yes ? "已轉入過的訂席再轉入一次：" + first + "，R0002 → P0003"
                                                 : "略過已轉入過的訂席：" + first + "，R0002 → P0003"));
        const QList<TransferEntry> record = transfersOf(*gCnn, QDate(2024, 1, 5));
        QCOMPARE(record.size(), yes ? 4 : 2);
        if (yes) {
            // The record is ordered by booking and carry number, so entry 1 is R0001's second
            // carry, marked as a repeat and holding the order its row had this time.
            QCOMPARE(record[1].carryNo, 2);
            QVERIFY(record[1].repeat);
            QCOMPARE(record[1].orderId, QString(newWindow ? "P0002" : "P0001"));
        }
    }

    void undoFromRecord_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<platform::Answer>("answer");
        QTest::addColumn<bool>("settled"); // P0001 settled after the carry
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            QTest::newRow(qPrintable(name + "no")) << backend << platform::Answer::No << false;
            QTest::newRow(qPrintable(name + "yes")) << backend << platform::Answer::Yes << false;
            QTest::newRow(qPrintable(name + "yes, order settled meanwhile"))
                << backend << platform::Answer::Yes << true;
        }
    }
    // 撤銷 in 轉入記錄: the carries not undone are offered; the one picked
    // is named in a question. Yes deletes its items, puts back the order's
    // waiter and the record shows it undone; No, or an order settled since,
    // leaves everything as it was. The button leaves with the record.
    void undoFromRecord()
    {
        QFETCH(Backend, backend);
        QFETCH(platform::Answer, answer);
        QFETCH(bool, settled);
        openWindow(backend);
        prepareTwoBookings();
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
        QCOMPARE(servId("P0001"), QString("陳美玲"));
        // Setting OPDate marks P0001 settled after it was carried.
        if (settled)
            pos().exec("UPDATE OrderH SET OPDate = '2024/01/05 00:00:00' WHERE OrderPID = 'P0001'");
        // Half an hour after kNow, which becomes the undone time the record must show after Yes.
        seam().fixedNow = kNow.addSecs(1800);
        seam().answers = {answer};
        auto *bar = w().tabPage->findChild<QTabBar *>();
        QVERIFY(bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(w().tabPage->currentPage(), 1);

        // The report preview is a single shared dialog. The undo button is expected to be gone
        // from it once the preview closes.
        frmPrint &report = frmPrint::instance();
        QList<QStringList> offered;
        QList<QStringList> before;
        QList<QStringList> after;
        // Inside the preview's own loop: the list is read, the undo button found, and a second
        // hook armed for the picker that the undo button opens modally. The press returns after
        // the picker and the question are over; the list is read again and the preview closed.
        whenShown<frmPrint>(report, [&](frmPrint &preview) {
            before = listRows(*preview.fgList);
            auto *undo = preview.findChild<QPushButton *>("cmdUndo");
            QVERIFY(undo && undo->isVisible());
            QCOMPARE(undo->text(), QString("撤銷"));
            // Runs inside the picker's event loop, since the undo press opens the picker modally
            // after this timer is queued.
            QTimer::singleShot(0, [&] {
                auto *picker = qobject_cast<frmCode *>(QApplication::activeModalWidget());
                if (!picker)
                    return;
                FlexGrid &list = *picker->fgCode;
                offered = gridRows(list);
                offered.prepend(headerTexts(list));
                // Row 1 of the picker is R0001's carry, the first carry not undone.
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, 1, 0));
                if (picker->isVisible()) {
                    dialogLeftOpen = true;
                    picker->hide();
                }
            });
            QTest::mouseClick(undo, Qt::LeftButton);
            after = listRows(*preview.fgList);
            QTest::mouseClick(preview.cmdExit, Qt::LeftButton);
        });
        QTest::mouseClick(w().cmdTransferSheet, Qt::LeftButton);

        const QString carried = "2024/01/05 18:30:12";
        // The bill column is empty because prepareTwoBookings ties orders without bills.
        QCOMPARE(offered, (QList<QStringList>{{"訂席編號", "轉入次", "桌次點單", "帳單號", "菜式", "轉入時間"},
                                              {"R0001", "1", "P0001", "", "3", carried},
                                              {"R0002", "1", "P0003", "", "2", carried}}));
        const QStringList header{"訂席編號", "桌次點單", "帳單號",   "菜式",   "桌數",
                                 "工作站",   "操作員",   "轉入時間", "再轉入", "撤銷"};
        QCOMPARE(before, (QList<QStringList>{header,
                                             {"R0001", "P0001", "", "3", "3", "WS07", "U01", carried, "", ""},
                                             {"R0002", "P0003", "", "2", "2.5", "WS07", "U01", carried, "", ""}}));
        // Undone only after Yes on an order that was not settled in the meantime.
        const bool undone = answer == platform::Answer::Yes && !settled;
        const QString undoneAt = undone ? "2024/01/05 19:00:12" : "";
        QCOMPARE(after, (QList<QStringList>{header,
                                            {"R0001", "P0001", "", "3", "3", "WS07", "U01", carried, "", undoneAt},
                                            {"R0002", "P0003", "", "2", "2.5", "WS07", "U01", carried, "", ""}}));

        // The question always comes; a second box follows only when the undo was done or refused
        // for the settled order.
        QStringList shown{"撤銷訂席 R0001 轉入點單 P0001 的 3 道菜式？"};
        if (undone)
            shown << "已撤銷訂席 R0001 轉入點單 P0001 的 3 道菜式";
        else if (settled)
            shown << "撤銷訂席 R0001 轉入點單 P0001：點單 P0001 已結帳，未撤銷";
        QCOMPARE(texts(seam().messages), shown);
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNoDefaultNo);
        // An undo removes only P0001's three items. Otherwise all five stay.
        const QStringList items = undone ? QStringList{"P0003", "P0003"}
                                         : QStringList{"P0001", "P0001", "P0001", "P0003", "P0003"};
        QCOMPARE(pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), items);
        QCOMPARE(servId("P0001"), QString(undone ? "" : "陳美玲"));
        const QList<TransferEntry> record = transfersOf(*gCnn, QDate(2024, 1, 5));
        QCOMPARE(record.size(), 2);
        QCOMPARE(record[0].undoneAt, undoneAt);
        QCOMPARE(record[0].undoneBy, QString(undone ? "U01" : ""));
        QCOMPARE(record[0].undonePosId, QString(undone ? "WS07" : ""));
        QVERIFY(!record[1].undone());
        // After the preview closes, the report has no undo button left.
        QVERIFY(!report.findChild<QPushButton *>("cmdUndo"));
    }

    // While a run lasts, the commands that change the list or its orders or
    // read a database are off (a press on 指定桌次 between two bookings ties
    // nothing), and the status line says which booking is being carried;
    // afterwards all are on.
    void commandsOffDuringRun()
    {
        openWindow(Backend::SQLite);
        prepareTwoBookings();
        QList<QWidget *> commands{w().txtBookDate, w().cmdQry,       w().cmdSetCheckNo,    w().cmdUpdTblCount,
                                  w().cmdExec,     w().cmdDishSheet, w().cmdTransferSheet, w().cmdAutoTie};
        QStringList seen;
        // The one-second pause comes after each carried booking, inside the run. Each command
        // still on is noted, with the grid's editability, the dish page and the caption, and then
        // 指定桌次 is pressed for row 4.
        seam().onPause = [&](int ms) {
            if (ms != 1000)
                return;
            for (QWidget *command : commands)
                if (command->isEnabled())
                    seen << "on: " + command->property("text").toString();
            if (w().fgList->isEditable())
                seen << "grid editable";
            if (w().tabPage->isTabEnabled(1))
                seen << "dish page on";
            seen << w().elaMsg->caption();
            w().fgList->setRow(4);
            QTest::mouseClick(w().cmdSetCheckNo, Qt::LeftButton);
        };

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        // Only the captions were seen: every command was off at both pauses, and the caption
        // counted the bookings as 1 of 2 and 2 of 2.
        QCOMPARE(seen, (QStringList{"轉檔中：1／2，訂席 R0001", "轉檔中：2／2，訂席 R0002"}));
        // The press during the run tied nothing, and no picker stayed open.
        QCOMPARE(w().fgList->textMatrix(4, 3), QString());
        QVERIFY(!w().codePicker().isVisible());
        for (QWidget *command : commands)
            QVERIFY(command->isEnabled());
        QVERIFY(w().fgList->isEditable());
        QVERIFY(w().tabPage->isTabEnabled(1));
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
    }

    void commandsOffWhileWaiting_data() { fixture::addBackendRows(); }
    // A statement of the run waits for another workstation's lock and lets
    // the operator's clicks in meanwhile: the dish page, 轉入記錄 and 菜式統計
    // send nothing on either connection in the middle of it.
    void commandsOffWhileWaiting()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        prepareTwoBookings();
        auto *bar = w().tabPage->findChild<QTabBar *>();
        QVERIFY(bar);
        DeliveringSeam desk;
        QStringList shown;
        // A sheet that opens is closed again at once, so the run can go on.
        QTimer closer;
        closer.callOnTimeout([&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown << modal->windowTitle();
                modal->close();
            }
        });
        closer.start(50);

        runWaitingForLock(desk, [&] {
            const QStringList posSent = gCnn->trace();
            const QStringList rsvSent = w().mRsvCnn->trace();
            // A click on the tab and Ctrl+PageDown both try to show the dish page.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            QTest::keyClick(w().tabPage, Qt::Key_PageDown, Qt::ControlModifier);
            const int page = w().tabPage->currentPage();
            QStringList enabled;
            for (QPushButton *sheet : {w().cmdTransferSheet, w().cmdDishSheet}) {
                if (sheet->isEnabled())
                    enabled << sheet->text();
                // Each sheet button is clicked even when it is off, so any statement it sent would
                // show in the traces.
                sheet->click();
            }
            QCOMPARE(gCnn->trace(), posSent);
            QCOMPARE(w().mRsvCnn->trace(), rsvSent);
            QCOMPARE(enabled, QStringList());
            QCOMPARE(page, 0);
        });

        // No sheet opened while the run waited.
        QCOMPARE(shown, QStringList());
        QVERIFY2(desk.messages.isEmpty(), qPrintable(texts(desk.messages).join("\n")));
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
        QCOMPARE(pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"),
                 (QStringList{"P0001", "P0001", "P0001", "P0003", "P0003"}));
        // After the run, the dish page and both sheet buttons are on again, and page 0 is still
        // current.
        QCOMPARE(w().tabPage->currentPage(), 0);
        QVERIFY(w().tabPage->isTabEnabled(1));
        QVERIFY(w().cmdTransferSheet->isEnabled());
        QVERIFY(w().cmdDishSheet->isEnabled());
    }

    // Nothing to run over: only the status line is emptied.
    void emptyGrid()
    {
        openWindow(Backend::SQLite);
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);
        // With no rows, the run only empties the caption: no box, no beep and no statement.
        QCOMPARE(w().elaMsg->caption(), QString());
        QVERIFY(seam().messages.isEmpty());
        QCOMPARE(seam().beeps, 0);
        QVERIFY(gCnn->trace().isEmpty());
    }

    // -------------------------------------------------- booking-date box

    void bookingDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byQuery"); // leave the box by pressing 查詢, else by Tab
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");

        // Each row gives the typed text, how the box is left, whether the date is accepted, and
        // the text the box then shows.
        QTest::newRow("8 digits, Tab") << "20240105" << false << true << "2024/01/05";
        QTest::newRow("8 digits, query") << "20240105" << true << true << "2024/01/05";
        QTest::newRow("separated date, Tab") << "2024/01/06" << false << true << "2024/01/06";
        // An impossible day is refused and shown as typed, whether the box is left by Tab or by
        // 查詢.
        QTest::newRow("30 February, Tab") << "2024/02/30" << false << false << "2024/02/30";
        QTest::newRow("30 February, query") << "2024/02/30" << true << false << "2024/02/30";
        // An empty box is accepted.
        QTest::newRow("empty, Tab") << "" << false << true << "";
        QTest::newRow("letters, Tab") << "abcdefgh" << false << false << "abcdefgh";
        QTest::newRow("letters, query") << "abc" << true << false << "abc";
        // Six digits are refused under the four-digit-year style; calendarStyles shows them
        // accepted under a two-digit-year style.
        QTest::newRow("6 digits, Tab") << "240105" << false << false << "240105";
    }
    // Checked when the focus leaves the box (SQLite: a refused date never reaches a database).
    void bookingDate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byQuery);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        openWindow(Backend::SQLite);
        const QString version = w().elaMsg->caption();

        typeDate(typed);
        if (byQuery)
            QTest::mouseClick(w().cmdQry, Qt::LeftButton);
        else
            QTest::keyClick(w().txtBookDate, Qt::Key_Tab);

        QCOMPARE(w().txtBookDate->text(), shown);
        // Accepted: the focus is on 查詢, the caption still shows the version, there is no beep, and
        // only pressing 查詢 sends the one query.
        if (accepted) {
            QCOMPARE(QApplication::focusWidget(), w().cmdQry);
            QCOMPARE(w().elaMsg->caption(), version);
            QCOMPARE(seam().beeps, 0);
            QCOMPARE(w().mRsvCnn->trace().size(), byQuery ? 1 : 0);
            if (byQuery)
                QCOMPARE(w().fgList->rows(), 5);
            return;
        }
        // Refused: the focus goes back to the box with its whole text selected, so typing again
        // replaces it. There are two beeps, one 200 ms pause, and no query.
        QCOMPARE(QApplication::focusWidget(), w().txtBookDate);
        QCOMPARE(w().elaMsg->caption(), QString("日期格式不對"));
        QCOMPARE(gMsg, QString("日期格式不對"));
        QCOMPARE(w().txtBookDate->selectedText(), shown);
        QCOMPARE(seam().beeps, 2);
        QCOMPARE(seam().pauses, QList<int>{200});
        QVERIFY(w().mRsvCnn->trace().isEmpty());
        QCOMPARE(w().fgList->rows(), 1);
    }

    void calendarStyles_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("shown");      // the business day 2024/01/05 in the box
        QTest::addColumn<QString>("typed");      // the same day as an operator types it
        QTest::addColumn<QString>("afterTyped"); // the box once the typed day is accepted

        // Each row gives the style and separator, the business day as the box shows it, the same
        // day as typed, and the box after the typed day is accepted.
        QTest::newRow("CCMMDD") << "CCMMDD"
                                << "/"
                                << "1130105"
                                << "1130105"
                                << "1130105";
        QTest::newRow("CC/MM/DD") << "CC/MM/DD"
                                  << "/"
                                  << "113/01/05"
                                  << "113/01/05"
                                  << "113/01/05";
        // Bare digits typed under a separated style come back with separators.
        QTest::newRow("CC/MM/DD, bare digits") << "CC/MM/DD"
                                               << "/"
                                               << "113/01/05"
                                               << "1130105"
                                               << "113/01/05";
        QTest::newRow("YYYY/MM/DD") << "YYYY/MM/DD"
                                    << "/"
                                    << "2024/01/05"
                                    << "20240105"
                                    << "2024/01/05";
        // The separator setting replaces the slash in the shown form.
        QTest::newRow("YYYY/MM/DD with -") << "YYYY/MM/DD"
                                           << "-"
                                           << "2024-01-05"
                                           << "20240105"
                                           << "2024-01-05";
        QTest::newRow("YY/MM/DD") << "YY/MM/DD"
                                  << "/"
                                  << "24/01/05"
                                  << "240105"
                                  << "24/01/05";
        // YYMMDD keeps bare digits as the box's first text, but a typed day is shown back with
        // separators.
        QTest::newRow("YYMMDD") << "YYMMDD"
                                << "/"
                                << "240105"
                                << "240105"
                                << "24/01/05";
        // A style without a day falls back to the full year, month and day.
        QTest::newRow("YYYY/MM: no day, full form") << "YYYY/MM"
                                                    << "/"
                                                    << "2024/01/05"
                                                    << "20240105"
                                                    << "2024/01/05";
        // This style shows its own dots even though the separator setting is a slash.
        QTest::newRow("store's DD.MM.YYYY") << "DD.MM.YYYY"
                                            << "/"
                                            << "05.01.2024"
                                            << "05012024"
                                            << "05.01.2024";
        QTest::newRow("store's MM/DD/YY") << "MM/DD/YY"
                                          << "/"
                                          << "01/05/24"
                                          << "01/05/24"
                                          << "01/05/24";
    }
    // Every calendar style: the box's own text, a typed day and a picked one
    // pass the check and reach the query as the same day.
    void calendarStyles()
    {
        QFETCH(QString, style);
        QFETCH(QString, separator);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, afterTyped);
        // Set before the window opens, since the window takes the style and separator when it
        // loads.
        gCalendarFmt = style;
        gDateSep = separator;
        openWindow(Backend::SQLite);
        QCOMPARE(w().txtBookDate->text(), shown);

        QTest::mouseClick(w().cmdQry, Qt::LeftButton);
        // A query of the box's own text leaves the caption at the version, so no date complaint
        // was made.
        QCOMPARE(w().elaMsg->caption(), QString("V.") + w().lblHead[1]->toolTip().mid(1));
        verifyQueriedDay("2024/01/05");

        typeDate(typed);
        QTest::keyClick(w().txtBookDate, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w().cmdQry);
        QCOMPARE(w().txtBookDate->text(), afterTyped);
        QTest::mouseClick(w().cmdQry, Qt::LeftButton);
        verifyQueriedDay("2024/01/05");

        for (const bool byF8 : {true, false}) {
            w().txtBookDate->setFocus(Qt::OtherFocusReason);
            // "x" in the box, so the calendar pick must replace it with the day.
            w().txtBookDate->setText("x");
            pickTodayFromCalendar(byF8);
            QCOMPARE(w().txtBookDate->text(), shown);
            QTest::mouseClick(w().cmdQry, Qt::LeftButton);
            verifyQueriedDay("2024/01/05");
        }
        QCOMPARE(seam().beeps, 0);
        QVERIFY(seam().messages.isEmpty());
    }

    // The window opens with the focus in the date box, its text selected, so
    // the first typed digit starts the new date.
    void openingFocus()
    {
        openWindow(Backend::SQLite);
        // The window opens with its text selected in the box, so the typed digits replace the date
        // rather than adding to it.
        QCOMPARE(QApplication::focusWidget(), w().txtBookDate);
        QTest::keyClicks(QApplication::focusWidget(), "20240106");
        QCOMPARE(w().txtBookDate->text(), QString("20240106"));
    }

    void dateBoxKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // An existing note names the three focus outcomes; key and modifiers are kept as ints.
        QTest::addColumn<QString>("focus"); // "query", "box" or "before" (the tab bar, before the box)
        QTest::newRow("Enter") << "20240106" << int(Qt::Key_Return) << int(Qt::NoModifier) << "query";
        QTest::newRow("keypad Enter") << "20240106" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "query";
        QTest::newRow("Down") << "20240106" << int(Qt::Key_Down) << int(Qt::NoModifier) << "query";
        QTest::newRow("Up") << "20240106" << int(Qt::Key_Up) << int(Qt::NoModifier) << "before";
        // A refused date keeps the focus in the box even when Enter is pressed.
        QTest::newRow("Enter, refused date") << "2024/02/30" << int(Qt::Key_Return) << int(Qt::NoModifier) << "box";
    }
    // Enter and Down go on to the next control, Up back to the one before;
    // the date is checked on the way to 查詢.
    void dateBoxKeys()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        openWindow(Backend::SQLite);
        typeDate(typed);

        QTest::keyClick(w().txtBookDate, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The window answers Enter by sending itself a Tab, which arrives only through the event
        // queue.
        deliverSentKeys();

        QWidget *now = QApplication::focusWidget();
        if (focus == "query") {
            QCOMPARE(now, w().cmdQry);
            QCOMPARE(w().txtBookDate->text(), QString("2024/01/06"));
        } else if (focus == "box") {
            QCOMPARE(now, w().txtBookDate);
            QCOMPARE(w().elaMsg->caption(), QString("日期格式不對"));
        } else {
            // the tab bar, before the page that holds the box
            QVERIFY(qobject_cast<QTabBar *>(now) && w().tabPage->isAncestorOf(now));
        }
        // None of these keys empties the box.
        QCOMPARE(w().txtBookDate->text().isEmpty(), false);
        // The keys alone never send a reservation query.
        QVERIFY(w().mRsvCnn->trace().isEmpty());
    }

    void buttonsAnswerEnter_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The button texts after their & marks are removed; Z結束 carries Alt+Z, as exitWhileWaiting
        // uses.
        for (const char *button : {"查詢", "修改桌數", "指定桌次", "確定", "Z結束"}) {
            QTest::addRow("%s, Enter", button)
                << QString::fromUtf8(button) << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", button)
                << QString::fromUtf8(button) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }
    // A focused button answers Enter and keypad Enter as it answers a click.
    void buttonsAnswerEnter()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openWindow(Backend::SQLite);
        QPushButton *target = nullptr;
        // Finds the window's button whose text, without its & mark, matches the row's name.
        for (QPushButton *b : w().findChildren<QPushButton *>())
            if (b->text().remove(u'&') == button)
                target = b;
        QVERIFY(target);
        // No is ready for any question, so Z結束 does not end the program and 確定 has nothing to run.
        seam().answers = {platform::Answer::No};
        QSignalSpy clicked(target, &QPushButton::clicked);

        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        // Exactly one clicked signal must follow the key, just as a mouse click gives.
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(clicked.size(), 1);
        if (button == "查詢")
            verifyQueriedDay("2024/01/05");
        if (button == "Z結束")
            QCOMPARE(texts(seam().messages), QStringList{"確定要離開嗎?"});
    }

    // The operator's path: a date, Enter to 查詢, Enter again to list.
    void enterQueriesFromDateBox()
    {
        openWindow(Backend::SQLite);
        // The window opens with the box focused and its text selected, so these digits replace the
        // date.
        QTest::keyClicks(QApplication::focusWidget(), "20240105");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The Tab the window sends itself for Enter moves the focus on to 查詢.
        deliverSentKeys();
        QCOMPARE(QApplication::focusWidget(), w().cmdQry);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        verifyQueriedDay("2024/01/05");
    }

    void queryWithoutRows_data() { fixture::addBackendRows(); }
    // A date without reservations keeps the rows of the last query.
    void queryWithoutRows()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        query("2024/01/05");
        const QList<QStringList> before = gridRows(*w().fgList);
        QCOMPARE(before.size(), 4);
        w().mRsvCnn->clearTrace();

        query("2024/01/07");

        // The query goes out for the new day, but with no rows it brings a warning box.
        QCOMPARE(w().mRsvCnn->trace(),
                 QStringList{"Select RsvCode , RsvName , TblName , RsvCount  , '' From RsvBook Where BookDate = "
                             "'2024/01/07' Order by RsvCode"});
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, QString("找不到當日訂席資料!"));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        // The rows of the earlier day stay listed, while the box keeps the new day.
        QCOMPARE(gridRows(*w().fgList), before);
        QCOMPARE(w().txtBookDate->text(), QString("2024/01/07"));
    }

    // ------------------------------------------------------- grid editing

    void tableCountEditing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // A decimal and a negative number pass the cell's check; text with a unit and an empty
        // cell do not.
        QTest::newRow("2.5") << "2.5" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("3桌") << "3桌" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Typed into the table-count cell of row 1 (SQLite: the check itself reads no database).
    void tableCountEditing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        openWindow(Backend::SQLite);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 5));
        QCOMPARE(grid.col(), 5);

        // F2 opens the cell's editor on its text; the typing replaces it.
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid.isAncestorOf(editor));
        // Ctrl+A selects the editor's text so Backspace clears it before typing.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit ends from the event queue; a refused one opens again from there.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        // A refused entry leaves the stored count at 3, the fixture's value for row 1.
        QCOMPARE(grid.textMatrix(1, 5), accepted ? typed : QString("3"));
        auto *reopened = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // A refused entry reopens the editor with the refused text, so the operator can correct
        // it.
        QCOMPARE(reopened && grid.isAncestorOf(reopened), !accepted);
        if (!accepted)
            QCOMPARE(reopened->text(), typed);
        QCOMPARE(w().elaMsg->caption(),
                 accepted ? QString("V.") + w().lblHead[1]->toolTip().mid(1) : QString("必需為數字"));
        // A refusal beeps twice and puts its reason in the caption.
        QCOMPARE(seam().beeps, accepted ? 0 : 2);
    }

    void tableCountKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    }
    // Enter and Tab walk down the table-count column and, past its last
    // cell, on to 修改桌數; Shift+Tab on the first goes back to 查詢.
    void tableCountKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openWindow(Backend::SQLite);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 5));

        QList<int> rows;
        // At most four steps, stopping once the focus leaves the grid. Each key must move one row
        // down the table-count column.
        for (int step = 0; step < 4 && QApplication::focusWidget() == &grid; ++step) {
            rows.append(grid.row());
            QCOMPARE(grid.col(), 5);
            QTest::keyClick(&grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            deliverSentKeys();
        }
        QCOMPARE(rows, (QList<int>{1, 2, 3, 4}));
        // The key on row 4, the last row, moves the focus on to 修改桌數.
        QCOMPARE(QApplication::focusWidget(), w().cmdUpdTblCount);

        grid.setFocus(Qt::OtherFocusReason);
        // Back in the grid on row 1, column 5, where Shift+Tab goes back to 查詢.
        grid.select(1, 5);
        QTest::keyClick(&grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w().cmdQry);
    }

    // Enter in the cell editor ends the edit, refused or accepted, and is no
    // Tab of the grid: the refused text stays in its reopened editor, and Qt
    // sees no editor closed twice.
    void enterInCellEditor()
    {
        openWindow(Backend::SQLite);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 5));
        // Any Qt warning mentioning "editor" fails the test, so an editor closed twice shows up
        // here.
        QTest::failOnWarning(QRegularExpression("editor"));

        QLineEdit *editor = typeInCell(grid, "3桌");
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        deliverSentKeys();
        QCOMPARE(w().elaMsg->caption(), QString("必需為數字"));
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && grid.isAncestorOf(editor));
        QCOMPARE(editor->text(), QString("3桌"));
        // A refused edit keeps the current row where it was.
        QCOMPARE(grid.row(), 2);

        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, "4");
        QTest::keyClick(editor, Qt::Key_Return);
        deliverSentKeys();
        QCOMPARE(grid.textMatrix(2, 5), QString("4"));
        QCOMPARE(QApplication::focusWidget(), &grid);
        QCOMPARE(grid.row(), 2);
        // Return on the grid itself, outside an editor, moves to the next row.
        QTest::keyClick(&grid, Qt::Key_Return);
        deliverSentKeys();
        QCOMPARE(grid.row(), 3);
    }

    void billNumberCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("known bill") << "A0002" << true;
        // Spaces and lower case are allowed: the lookup uses the trimmed, upper-cased bill, while
        // the cell keeps the text as typed.
        QTest::newRow("known bill, lower case") << " a0004 " << true;
        QTest::newRow("unknown bill") << "Z9999" << false;
    }
    // The bill-number column, where it is edited, takes only a bill that the POS knows.
    void billNumberCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        openWindow(Backend::SQLite);
        FlexGrid &grid = *w().fgList;
        query("2024/01/05");
        // Column 4 becomes editable.
        grid.setFixedCols(4); // the column is fixed on screen; its check holds whenever it is edited
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 4));

        QLineEdit *editor = typeInCell(grid, typed);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        deliverSentKeys();

        // A refused bill leaves the cell empty, as the query listed it.
        QCOMPARE(grid.textMatrix(1, 4), accepted ? typed : QString());
        auto *reopened = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QCOMPARE(reopened && grid.isAncestorOf(reopened), !accepted);
        QCOMPARE(w().elaMsg->caption(),
                 accepted ? QString("V.") + w().lblHead[1]->toolTip().mid(1) : QString("此帳單號不存在"));
        // The only POS statement since tracing began is this lookup; 查詢 itself sent nothing on the
        // POS connection.
        QCOMPARE(gCnn->trace(),
                 QStringList{"SELECT * from OCheck WHERE CheckNo = " + QuotText(typed.trimmed().toUpper())});
    }

    // --------------------------------------------------------- dish page

    void dishPage_data() { fixture::addBackendRows(); }
    void dishPage()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        auto *bar = w().tabPage->findChild<QTabBar *>();
        QVERIFY(bar);
        auto showPage = [&](int page) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
            QCOMPARE(w().tabPage->currentPage(), page);
        };

        // No reservation listed yet: nothing to look up.
        showPage(1);
        showPage(0);
        QVERIFY(w().mRsvCnn->trace().isEmpty());

        query("2024/01/05");
        selectRow(1);
        w().mRsvCnn->clearTrace();
        showPage(1);
        // The current row's dishes are read only when the dish page is shown.
        QCOMPARE(w().mRsvCnn->trace(),
                 QStringList{"Select ItemName , ItemType , ItemCode , KPType From RsvTRItem  Where Rsvcode = 'R0001' "
                             "Order by ItemNo "});
        // The grid shows the dish code before its type, the other way round from the query's
        // column order.
        QCOMPARE(gridRows(*w().fgItemList),
                 (QList<QStringList>{
                     {"鴻運拼盤", "B101", "S1", "2"}, {"蒜蓉龍蝦", "B204", "S2", "1"}, {"壽桃", "B301", "s1", "3"}}));

        showPage(0);
        selectRow(2);
        showPage(1);
        QCOMPARE(gridRows(*w().fgItemList),
                 (QList<QStringList>{{"阿'嬤滷肉", "B210", "S1", "1"}, {"甜湯 50%;加料", "B304", "A1", ""}}));

        showPage(0);
        selectRow(3);
        showPage(1);
        // A booking without dishes leaves only the header row.
        QCOMPARE(w().fgItemList->rows(), 1);
        QVERIFY(seam().messages.isEmpty());
    }

    // ------------------------------------------------------------ faults

    void lostCommitAnswer_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server reachable") << true;
        QTest::newRow("server unreachable") << false;
    }
    // The answer to the first booking's COMMIT is lost on the way back. A
    // server still reachable shows from the record of transfers that the
    // booking went in, and the run goes on; an unreachable one leaves the
    // outcome unknown: the run stops and says what to look for. Once the
    // server is back, the next run finds the carry and asks before repeating it.
    void lostCommitAnswer()
    {
        QFETCH(bool, reachable);
        // The proxy sits between the window and the PostgreSQL test server, so one answer can be
        // dropped and new connections refused.
        fixture::FaultProxy proxy(fixture::pgServer());
        stores = std::make_unique<fixture::TransferStores>(Backend::PostgreSQL);
        // The POS connection goes through the proxy before openWindow, which keeps these stores.
        QVERIFY(ConnectADO(proxy.route(pos().connectionText()), gCnn));
        openWindow(Backend::PostgreSQL);
        prepareTwoBookings();
        // The first COMMIT that passes is R0001's; the server gets it, but its answer never comes
        // back.
        proxy.arm("COMMIT", fixture::FaultProxy::Fault::DropAnswer);
        proxy.setRefusing(!reachable);

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QVERIFY(proxy.fired());
        // When reachable, the window confirms R0001 from the record and goes on to R0002. When
        // unreachable, only R0001 reached the server and R0002 was never started.
        QCOMPARE(pos().column("SELECT RsvCode FROM AutoZEL_Transfer ORDER BY RsvCode"),
                 (reachable ? QStringList{"R0001", "R0002"} : QStringList{"R0001"}));
        if (reachable) {
            QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
            QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
            QCOMPARE(rowColour(*w().fgList, 1), kRed);
            QCOMPARE(w().fgList->rowToolTip(1), QString());
            QCOMPARE(rowColour(*w().fgList, 2), kRed);
            QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("5"));
            return;
        }
        QCOMPARE(seam().messages.size(), 1);
        const QString box = seam().messages[0].text;
        // The box names the lost connection, the failed read of the record, the advice text, and
        // the counts: none carried, one unknown, one not reached.
        QVERIFY2(box.startsWith("訂席 R0001：轉檔中止：結果不明：連線在伺服器回覆前中斷")
                     && box.contains("；無法讀取轉入記錄（")
                     && box.endsWith(" " + kUnknownOutcomeAdvice + "\r\n轉入資料筆數：0，結果不明：1，未轉入：1"),
                 qPrintable(box));
        QCOMPARE(seam().messages[0].icon, platform::Icon::Warning);
        QCOMPARE(rowColour(*w().fgList, 1), kMagenta);
        QVERIFY2(w().fgList->rowToolTip(1).startsWith("結果不明："), qPrintable(w().fgList->rowToolTip(1)));
        QCOMPARE(rowColour(*w().fgList, 2), plainText(*w().fgList));
        QCOMPARE(logLines().last(), QString("轉檔結束：轉入資料筆數：0，結果不明：1，未轉入：1"));
        QCOMPARE(pos().column("SELECT DISTINCT OrderPID FROM ORDERI"), QStringList{"P0001"});

        // The server takes connections again. The next run finds R0001 in the record and asks; No
        // skips it, R0002 is carried, and the items stay three plus two.
        proxy.setRefusing(false);
        seam().messages.clear();
        seam().answers = {platform::Answer::No};
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);
        QCOMPARE(texts(seam().messages),
                 QStringList{"下列訂席已轉入過：\r\nR0001 → P0001（本工作站 WS07，2024/01/05 18:30:12）\r\n"
                             "仍要再轉入一次嗎?"});
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：1，略過：1"));
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("5"));
        QCOMPARE(rowColour(*w().fgList, 2), kRed);
    }

    void posServerStopsMidRun_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::newRow("postgresql") << Backend::PostgreSQL;
        QTest::newRow("postgresql through ODBC") << Backend::PostgreSQLOdbc;
    }
    // The POS server stops, as in a crash, after the first booking of a run,
    // and comes back.
    void posServerStopsMidRun()
    {
        QFETCH(Backend, backend);
        // A non-empty reason means no private cluster can be started here, so the test is skipped.
        const QString unavailable = fixture::PgCluster::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable("no PostgreSQL server of the test's own: " + unavailable));
        // A cluster of the test's own, since stopping the shared server would disturb other tests.
        ownServer = std::make_unique<fixture::PgCluster>();
        stores = std::make_unique<fixture::TransferStores>(backend, ownServer->server());
        openWindow(backend);
        prepareTwoBookings();
        bool stopped = false;
        // The first one-second pause comes right after the first booking is committed, and the
        // server is stopped there once.
        seam().onPause = [&](int ms) {
            if (ms == 1000 && !stopped) {
                ownServer->stopNow();
                stopped = true;
            }
        };

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        // The second booking meets the stopped server: nothing of it is
        // written, the run stops with one box and closes with its counts.
        QVERIFY(stopped);
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages[0].text.startsWith("訂席 R0002：轉檔中止："), qPrintable(seam().messages[0].text));
        // One booking carried, one failed, and the stop reason after the counts.
        QVERIFY(w().elaMsg->caption().startsWith("轉入資料筆數：1，失敗：1，轉檔中止："));
        QCOMPARE(logLines().last(), QString("轉檔結束：轉入資料筆數：1，失敗：1"));
        QCOMPARE(rowColour(*w().fgList, 1), kRed);
        QCOMPARE(rowColour(*w().fgList, 2), kMagenta);
        // The window still takes the operator's clicks after the stop.
        verifyWindowAnswers();

        // The server is back: 確定 again in the same window finishes the job,
        // the carried booking skipped at the question, each dish once.
        ownServer->start();
        // The test's own connection is opened again after the server restarts.
        pos().reopen();
        // Three items, all R0001's, from before the stop; R0002 wrote nothing and set no waiter.
        QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("3"));
        QCOMPARE(servId("P0003"), QString(""));
        seam().messages.clear();
        // No to the repeat question skips R0001, so only R0002 is carried.
        seam().answers = {platform::Answer::No};
        seam().onPause = nullptr;
        QTest::mouseClick(w().cmdExec, Qt::LeftButton);
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages[0].text.startsWith("下列訂席已轉入過：\r\nR0001 → P0001（"),
                 qPrintable(seam().messages[0].text));
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：1，略過：1"));
        QCOMPARE(
            pos().column("SELECT OrderPID || ' ' || ListNo || ' ' || ItemName FROM ORDERI ORDER BY OrderPID, ListNo"),
            (QStringList{"P0001 1 鴻運拼盤", "P0001 2 蒜蓉龍蝦", "P0001 3 壽桃", "P0003 1 阿'嬤滷肉",
                         "P0003 2 甜湯 50%;加料"}));
        QCOMPARE(servId("P0001"), QString("陳美玲"));
        QCOMPARE(servId("P0003"), QString("O'Brien"));
        QCOMPARE(rowColour(*w().fgList, 2), kRed);
    }

    void reservationsGone_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reported");
        // A removed file that the connection still holds open is read to the end; an emptied file
        // or a dropped database is reported.
        QTest::newRow("sqlite: file removed") << Backend::SQLite << "remove" << false;
        QTest::newRow("sqlite: file emptied") << Backend::SQLite << "empty" << true;
        QTest::newRow("postgresql: database dropped") << Backend::PostgreSQL << "drop" << true;
        QTest::newRow("postgresql through ODBC: database dropped") << Backend::PostgreSQLOdbc << "drop" << true;
    }
    // The reservation database goes away between the query and the run.
    void reservationsGone()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, how);
        QFETCH(bool, reported);
        openWindow(backend);
        prepareTwoBookings();
        if (how == "remove") {
            QVERIFY(QFile::remove(rsv().filePath()));
        } else if (how == "empty") {
            QVERIFY(QFile::resize(rsv().filePath(), 0));
        } else {
            const QString text = rsv().connectionText();
            // The database name is taken from the connection text with the separator matched
            // case-insensitively, up to the next semicolon.
            const QString name =
                text.section("Database=", 1, 1, QString::SectionCaseInsensitiveSeps).section(';', 0, 0);
            // WITH (FORCE) ends the sessions still connected to the database, the window's
            // reservation connection among them.
            pos().exec("DROP DATABASE " + name + " WITH (FORCE)");
        }

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        if (!reported) {
            // The file the connection holds open is still read to the end.
            QVERIFY(seam().messages.isEmpty());
            QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
            QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("5"));
        } else {
            // Every booking would fail alike: the run stops at the first, says
            // so once and closes with its counts.
            QCOMPARE(seam().messages.size(), 1);
            QVERIFY2(seam().messages[0].text.startsWith("訂席 R0001：轉檔中止："), qPrintable(seam().messages[0].text));
            QVERIFY2(seam().messages[0].text.endsWith("\r\n轉入資料筆數：0，失敗：1，未轉入：1"),
                     qPrintable(seam().messages[0].text));
            QVERIFY(w().elaMsg->caption().startsWith("轉入資料筆數：0，失敗：1，未轉入：1，轉檔中止："));
            // The failure is also written to the error file under the carry routine's tag.
            QVERIFY(fixture::errFileText().contains("處理程序: (TransferRun_carry)"));
            QCOMPARE(logLines().last(), QString("轉檔結束：轉入資料筆數：0，失敗：1，未轉入：1"));
            QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("0"));
            QCOMPARE(servId("P0001"), QString(""));
            // The first booking fails and the second is not reached, so it stays plain.
            QCOMPARE(rowColour(*w().fgList, 1), kMagenta);
            QCOMPARE(rowColour(*w().fgList, 2), plainText(*w().fgList));
        }
        verifyWindowAnswers();
    }

    void posFileLocked_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("another writer") << "IMMEDIATE";
        QTest::newRow("another writer that keeps readers out") << "EXCLUSIVE";
    }
    // Another program holds the POS file's lock for a while after the first
    // booking: the statements wait for it, and nobody's rows are lost.
    void posFileLocked()
    {
        QFETCH(QString, lock);
        // The sqlite3 command-line program is used as the other writer; without it the test is
        // skipped.
        const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
        if (sqlite3.isEmpty())
            QSKIP("the sqlite3 program is missing (Debian package sqlite3)");
        openWindow(Backend::SQLite);
        prepareTwoBookings();
        const QString taken = station->path("lock-taken");
        QFile::remove(taken);
        QProcess writer;
        bool lockTaken = false;
        // At the first one-second pause after a booking, a sqlite3 process takes the lock, writes
        // a row of its own, creates a marker file, holds the lock two seconds, then commits. The
        // guard starts it only once.
        seam().onPause = [&](int ms) {
            if (ms != 1000 || writer.state() != QProcess::NotRunning || lockTaken)
                return;
            writer.start(sqlite3, {"-bail", pos().filePath()});
            QVERIFY(writer.waitForStarted());
            // The busy timeout of 600000 ms lets the other program wait for the window too. The
            // lock kind comes from the data row.
            writer.write(QString(".timeout 600000\nBEGIN %1;\n"
                                 "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OtherWriter', 'kept');\n"
                                 ".shell touch '%2'\n.shell sleep 2\nCOMMIT;\n")
                             .arg(lock, taken)
                             .toUtf8());
            // Handed over now: the event loop does not run until the run ends.
            QVERIFY(writer.waitForBytesWritten());
            // Closing its input lets sqlite3 exit after COMMIT.
            writer.closeWriteChannel();
            // The run goes on only once the other program holds the lock.
            for (QDeadlineTimer deadline(60000); !lockTaken && !deadline.hasExpired(); QThread::msleep(10))
                lockTaken = QFile::exists(taken);
        };

        QTest::mouseClick(w().cmdExec, Qt::LeftButton);

        QVERIFY(lockTaken);
        // The other program must finish cleanly, its row kept beside the run's five items.
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY2(seam().messages.isEmpty(), qPrintable(texts(seam().messages).join("\n")));
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
        QCOMPARE(pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"),
                 (QStringList{"P0001", "P0001", "P0001", "P0003", "P0003"}));
        QCOMPARE(servId("P0003"), QString("O'Brien"));
        QCOMPARE(pos().scalar("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OtherWriter'"), QString("kept"));
    }

    // ------------------------------------------------------------- exit

    void exitQuestion_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<platform::Answer>("answer");
        QTest::newRow("button, No") << false << platform::Answer::No;
        QTest::newRow("button, Yes") << false << platform::Answer::Yes;
        QTest::newRow("close box, No") << true << platform::Answer::No;
        QTest::newRow("close box, Yes") << true << platform::Answer::Yes;
    }
    void exitQuestion()
    {
        QFETCH(bool, closeBox);
        QFETCH(platform::Answer, answer);
        openWindow(Backend::SQLite);
        // A date being typed is not checked on the way out.
        typeDate("abc");
        seam().answers = {answer};

        if (closeBox)
            QVERIFY(!w().close());
        else
            QTest::mouseClick(w().cmdExit, Qt::LeftButton);

        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, QString("確定要離開嗎?"));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Information);
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNo);
        // The exit question empties the caption.
        QCOMPARE(w().elaMsg->caption(), QString());
        // Only Yes ends the program, once.
        QCOMPARE(seam().programEnds, answer == platform::Answer::Yes ? 1 : 0);
        QVERIFY(w().isVisible());
        QCOMPARE(w().txtBookDate->text(), QString("abc"));
    }

    void exitWhileWaiting_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("how");
        QTest::addColumn<platform::Answer>("answer");
        for (const Backend backend : fixture::databaseBackends()) {
            // Alt+Z is tried with Yes only.
            const QByteArray name = fixture::backendName(backend).toLatin1();
            QTest::newRow(name + ": button, Yes") << backend << "button" << platform::Answer::Yes;
            QTest::newRow(name + ": button, No") << backend << "button" << platform::Answer::No;
            QTest::newRow(name + ": close box, Yes") << backend << "close box" << platform::Answer::Yes;
            QTest::newRow(name + ": Alt+Z, Yes") << backend << "Alt+Z" << platform::Answer::Yes;
        }
    }
    // 結束 while a statement of the run waits for a lock: the program never
    // ends inside the booking's transaction. Yes stops the run once that
    // booking is committed, counts the rest as not reached, closes the run log
    // and only then ends the program; No lets the run go on.
    void exitWhileWaiting()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, how);
        QFETCH(platform::Answer, answer);
        openWindow(backend);
        prepareTwoBookings();
        DeliveringSeam desk;
        QString logAtEnd;
        QString itemsAtEnd;
        // Captures the log's last line and the item count at the moment the program would end.
        desk.onEnd = [&] {
            logAtEnd = logLines().value(logLines().size() - 1);
            itemsAtEnd = pos().scalar("SELECT count(*) FROM ORDERI");
        };

        runWaitingForLock(desk, [&] {
            desk.answers = {answer};
            if (how == "close box") {
                QVERIFY(!w().close());
            } else if (how == "button") {
                QTest::mouseClick(w().cmdExit, Qt::LeftButton);
            } else {
                // The shortcut presses the button a moment later.
                QTest::keyClick(&w(), Qt::Key_Z, Qt::AltModifier);
                // The shortcut presses the button a moment later, so the box is waited for rather
                // than expected at once.
                QTRY_COMPARE(desk.messages.size(), 1);
            }
            QCOMPARE(desk.messages.size(), 1);
            QCOMPARE(desk.messages[0].text, kStopQuestion);
            QCOMPARE(desk.messages[0].icon, platform::Icon::Question);
            QCOMPARE(desk.messages[0].buttons, platform::Buttons::YesNo);
            // The program has not ended yet: the question came while the booking's transaction is
            // still open.
            QCOMPARE(desk.programEnds, 0);
            QVERIFY(w().isVisible());
        });

        // Only the stop question came; no box followed when the run ended.
        QCOMPARE(desk.messages.size(), 1);
        // The waiting booking is committed either way, so row 1 is red.
        QCOMPARE(rowColour(*w().fgList, 1), kRed);
        if (answer == platform::Answer::No) {
            QCOMPARE(desk.programEnds, 0);
            QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：2"));
            QCOMPARE(logLines().last(), QString("轉檔結束：轉入資料筆數：2"));
            QCOMPARE(pos().scalar("SELECT count(*) FROM ORDERI"), QString("5"));
            return;
        }
        QCOMPARE(desk.programEnds, 1);
        // At the end of the program the log is already closed with the counts, and R0001's three
        // items are in; R0002 was not reached.
        QCOMPARE(logAtEnd, QString("轉檔結束：轉入資料筆數：1，未轉入：1"));
        QCOMPARE(itemsAtEnd, QString("3"));
        QCOMPARE(w().elaMsg->caption(), QString("轉入資料筆數：1，未轉入：1"));
        QCOMPARE(rowColour(*w().fgList, 2), plainText(*w().fgList));
        QCOMPARE(servId("P0003"), QString(""));
        QCOMPARE(pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), (QStringList{"P0001", "P0001", "P0001"}));
    }
};

// Generates the test program's main; with the widgets module in use, it runs the tests under a
// QApplication.
QTEST_MAIN(TestFmAutoZEL)
#include "tst_fmAutoZEL.moc"
