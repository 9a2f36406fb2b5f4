/*
 * Tests frmCode, a picker that fills its grid fgCode from an SQL query and writes the code and
 * description of the chosen row into two caller-given widgets. Each data-driven test builds a
 * fresh database per backend through openOrders. showPick posts the operator's actions on a
 * zero-delay timer and then calls the blocking ShowPick, so the actions run inside its event loop
 * once the window is shown. The fixture Workstation's seam collects message boxes: successful
 * paths must show none, and failures show one that starts with the tag of the failing handler.
 * ShowRows with caller rows and the static FGLoad_NoRedraw are covered as well.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "dialogs/frmCode.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using fixture::Backend;

// Lets Backend travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The open table orders, as the main window asks for them (sorted here so
// the rows are certain on every backend).
const QString kOpenOrders = "Select OrderPID , CheckNo from OrderH   Where opdate is null  order by OrderPID";
// A finger needs about 9 mm: 34 pixels at 96 dpi.
constexpr int kFingerPixels = 34;

// Grid row 0 is the header, so rowTexts(grid, 0) gives the column labels.
QStringList rowTexts(const FlexGrid &grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.cols(); ++c)
        cells.append(grid.textMatrix(row, c));
    return cells;
}

// Grid rows count from 1 under the header while model rows count from 0, hence row - 1: grid row
// 1, A001 in the open list, is model row 0.
void clickRow(frmCode &picker, int row)
{
    const FlexGrid &grid = *picker.fgCode;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row - 1, 0)).center());
}

// Clicks the middle of the first section, in header viewport coordinates.
void clickHeader(frmCode &picker)
{
    const QHeaderView *header = picker.fgCode->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
}

// Presses a key on the window, where the keyboard goes while it is shown.
void pressKey(frmCode &picker, Qt::Key key) { QTest::keyClick(picker.windowHandle(), key); }

// The close box.
void closeBox(frmCode &picker) { picker.windowHandle()->close(); }

} // namespace

class TestFrmCode : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void list_data();
    void list();
    void pick_data();
    void pick();
    void noRows_data();
    void noRows();
    void loadFailure_data();
    void loadFailure();
    void headerClick();
    void strayTap_data();
    void strayTap();
    void pickFailure_data();
    void pickFailure();
    void headerLabels();
    void secondCallListsItsOwnRows();
    void rowsGiven_data();
    void rowsGiven();
    void loader_data();
    void loader();

private:
    // Adds one row per backend.
    static void addBackends();
    // Opens gCnn on a fresh database of the backend holding four table orders,
    // three of them open, A002 without a bill number.
    void openOrders(Backend backend);
    // Calls ShowPick and, once the window is shown, acts as the operator. A
    // window the actions leave open is hidden so the call returns; leftOpen
    // tells.
    bool showPick(const QString &sql, QWidget *code, QWidget *description, const std::function<void()> &actions,
                  const std::optional<QString> &label1 = std::nullopt,
                  const std::optional<QString> &label2 = std::nullopt);

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<fixture::TestDatabase> db;
    std::unique_ptr<frmCode> picker;
    // The two targets live as long as the test object; init puts back "old code" and "old bill" so
    // every test can tell an untouched field from a written one.
    QLineEdit txtOrderPID;
    QLineEdit txtCheckNo;
    // Set by the posted action only when it finds the picker visible, which is how noRows and
    // loadFailure tell that the window never showed.
    bool shown = false;
    bool leftOpen = false;
};

void TestFrmCode::init()
{
    station = std::make_unique<fixture::Workstation>();
    // A new picker for each test, so fvCode, labels and grid rows never carry over between tests.
    picker = std::make_unique<frmCode>();
    txtOrderPID.setText("old code");
    txtCheckNo.setText("old bill");
    shown = leftOpen = false;
}

void TestFrmCode::cleanup()
{
    // An action posted for a window that never showed is dropped here.
    QCoreApplication::processEvents();
    // Released in the order picker, station, database.
    picker.reset();
    station.reset();
    db.reset();
}

void TestFrmCode::addBackends()
{
    QTest::addColumn<Backend>("backend");
    for (Backend backend : fixture::databaseBackends())
        QTest::addRow("%s", qPrintable(fixture::backendName(backend))) << backend;
}

void TestFrmCode::openOrders(Backend backend)
{
    db = std::make_unique<fixture::TestDatabase>(backend);
    // OPDate stays NULL for three rows, so kOpenOrders lists A001 to A003 and leaves out A009;
    // A002's NULL CheckNo reads back as empty text.
    db->exec("CREATE TABLE OrderH (OrderPID VARCHAR(20), CheckNo VARCHAR(20), OPDate VARCHAR(10))");
    db->exec("INSERT INTO OrderH VALUES ('A003', 'C03', NULL)");
    db->exec("INSERT INTO OrderH VALUES ('A001', 'C01', NULL)");
    db->exec("INSERT INTO OrderH VALUES ('A009', 'C09', '2024/05/01')");
    db->exec("INSERT INTO OrderH VALUES ('A002', NULL, NULL)");
    QVERIFY(fixture::openPosConnection(*db));
}

bool TestFrmCode::showPick(const QString &sql, QWidget *code, QWidget *description,
                           const std::function<void()> &actions, const std::optional<QString> &label1,
                           const std::optional<QString> &label2)
{
    // The picker is the timer's context, so the action dies with it. If ShowPick returns without
    // showing the window, the action finds it hidden and returns, leaving shown false.
    QTimer::singleShot(0, picker.get(), [this, actions] {
        if (!picker->isVisible())
            return;
        shown = true;
        // The window system's activation of the new window comes first.
        QCoreApplication::processEvents();
        actions();
        // A window still open after the actions is hidden here, since ShowPick blocks until it is.
        leftOpen = picker->isVisible();
        if (leftOpen)
            picker->hide();
    });
    return picker->ShowPick(sql, code, description, label1, label2);
}

void TestFrmCode::list_data() { addBackends(); }

void TestFrmCode::list()
{
    QFETCH(Backend, backend);
    openOrders(backend);

    QList<QStringList> seen;
    QString caption;
    int rowHeight = 0;
    // Reads every grid row, the caption and the height of the first row, then leaves with Escape.
    const bool result = showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, [&] {
        for (int r = 0; r < picker->fgCode->rows(); ++r)
            seen.append(rowTexts(*picker->fgCode, r));
        caption = picker->windowTitle();
        rowHeight = picker->fgCode->rowHeight(0);
        pressKey(*picker, Qt::Key_Escape);
    });

    QVERIFY(result);
    QVERIFY(!leftOpen);
    QCOMPARE(caption, QString("代碼輸入輔助視窗"));
    // Three columns, the third empty; the header row holds the default labels; A002's missing bill
    // is an empty cell.
    QCOMPARE(seen,
             (QList<QStringList>{{"代碼", "說明", ""}, {"A001", "C01", ""}, {"A002", "", ""}, {"A003", "C03", ""}}));
    // Rows must be at least a finger high to be picked by touch.
    QVERIFY(rowHeight >= kFingerPixels);
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmCode::pick_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("withDescription");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");

    for (Backend backend : fixture::databaseBackends()) {
        const QByteArray name = fixture::backendName(backend).toLatin1();
        // Rows are grid rows under the header: 1 is A001, 2 is A002, 3 is A003. Without a
        // description widget the bill field keeps "old bill"; Escape and the close box pick
        // nothing, so fvCode ends empty.
        QTest::addRow("%s: click", name.data()) << backend << "click" << 3 << true << "A003"
                                                << "C03";
        QTest::addRow("%s: click, Null bill", name.data()) << backend << "click" << 2 << true << "A002"
                                                           << "";
        QTest::addRow("%s: Enter", name.data()) << backend << "Enter" << 1 << true << "A001"
                                                << "C01";
        QTest::addRow("%s: keypad Enter", name.data()) << backend << "keypad Enter" << 2 << true << "A002"
                                                       << "";
        QTest::addRow("%s: Space", name.data()) << backend << "Space" << 3 << true << "A003"
                                                << "C03";
        QTest::addRow("%s: code only", name.data()) << backend << "click" << 1 << false << "A001"
                                                    << "old bill";
        QTest::addRow("%s: Escape", name.data()) << backend << "Escape" << 1 << true << ""
                                                 << "old bill";
        QTest::addRow("%s: close box", name.data()) << backend << "close box" << 1 << true << ""
                                                    << "old bill";
    }
}

void TestFrmCode::pick()
{
    QFETCH(Backend, backend);
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(bool, withDescription);
    QFETCH(QString, code);
    QFETCH(QString, description);
    openOrders(backend);
    // Set beforehand to show that every outcome overwrites fvCode, clearing it when nothing is
    // picked.
    picker->fvCode = "from before";

    const bool result = showPick(kOpenOrders, &txtOrderPID, withDescription ? &txtCheckNo : nullptr, [&] {
        if (how == "click") {
            clickRow(*picker, row);
            return;
        }
        // Makes the row current before a key is pressed.
        picker->fgCode->select(row, 1);
        if (how == "Enter")
            pressKey(*picker, Qt::Key_Return);
        else if (how == "keypad Enter")
            pressKey(*picker, Qt::Key_Enter);
        else if (how == "Space")
            pressKey(*picker, Qt::Key_Space);
        else if (how == "Escape")
            pressKey(*picker, Qt::Key_Escape);
        else
            closeBox(*picker);
    });

    QVERIFY(result);
    QVERIFY(!leftOpen);
    QCOMPARE(picker->fvCode, code);
    // The code field is written only on a pick; otherwise it keeps its old text.
    QCOMPARE(txtOrderPID.text(), code.isEmpty() ? QString("old code") : code);
    QCOMPARE(txtCheckNo.text(), description);
    // Only the close box unloads the picker; Escape and a pick merely hide it.
    QCOMPARE(picker->isLoaded(), how != "close box");
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmCode::noRows_data() { addBackends(); }

void TestFrmCode::noRows()
{
    QFETCH(Backend, backend);
    openOrders(backend);
    picker->fvCode = "from before";

    // A query with no rows makes ShowPick return false without showing the window, cut the grid to
    // its header row, clear fvCode and leave both fields and the message list alone.
    QVERIFY(!showPick("Select OrderPID , CheckNo from OrderH   Where opdate is null and OrderPID = 'none'",
                      &txtOrderPID, &txtCheckNo, [] {}));

    QVERIFY(!shown);
    QCOMPARE(picker->fgCode->rows(), 1);
    QCOMPARE(picker->fvCode, QString());
    QCOMPARE(txtOrderPID.text(), QString("old code"));
    QCOMPARE(txtCheckNo.text(), QString("old bill"));
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmCode::loadFailure_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("sql");

    for (Backend backend : fixture::databaseBackends()) {
        const QByteArray name = fixture::backendName(backend).toLatin1();
        QTest::addRow("%s: missing table", name.data()) << backend << "Select OrderPID , CheckNo from NoOrderH";
        // An UPDATE succeeds but yields no result set to read, which counts as a load failure like
        // a missing table.
        QTest::addRow("%s: no rows to read", name.data()) << backend << "UPDATE OrderH SET CheckNo = CheckNo";
    }
}

void TestFrmCode::loadFailure()
{
    QFETCH(Backend, backend);
    QFETCH(QString, sql);
    openOrders(backend);
    // A list from an earlier call is cut away all the same.
    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, [&] { pressKey(*picker, Qt::Key_Escape); }));
    // Reset so the next call's window can be judged on its own.
    shown = false;

    QVERIFY(!showPick(sql, &txtOrderPID, &txtCheckNo, [] {}));

    QVERIFY(!shown);
    QCOMPARE(station->seam().messages.size(), 1);
    const QString text = station->seam().messages[0].text;
    // The message opens with the handler tag and the failing SQL, joined by CRLF line breaks.
    QVERIFY2(text.startsWith("處理程序: (FGLoad_NoRedraw\r\npvSQL:" + sql + ")\r\n"), qPrintable(text));
    QCOMPARE(station->seam().messages[0].icon, platform::Icon::Warning);
    QCOMPARE(picker->fgCode->rows(), 1);
    QCOMPARE(txtOrderPID.text(), QString("old code"));
    QCOMPARE(txtCheckNo.text(), QString("old bill"));
}

// A click on the column header neither picks nor closes; Escape then leaves with nothing picked.
void TestFrmCode::headerClick()
{
    openOrders(Backend::SQLite);

    bool openAfterClick = false;
    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, [&] {
        clickHeader(*picker);
        openAfterClick = picker->isVisible();
        pressKey(*picker, Qt::Key_Escape);
    }));

    QVERIFY(openAfterClick);
    QVERIFY(!leftOpen);
    QCOMPARE(picker->fvCode, QString());
    QCOMPARE(txtOrderPID.text(), QString("old code"));
    QCOMPARE(txtCheckNo.text(), QString("old bill"));
}

void TestFrmCode::strayTap_data()
{
    QTest::addColumn<QList<Qt::Key>>("keys"); // pressed after the tap
    QTest::addColumn<QString>("code");        // picked by the last key; empty: none
    QTest::newRow("tap only") << QList<Qt::Key>{} << "";
    QTest::newRow("then Enter") << QList<Qt::Key>{Qt::Key_Return} << "A001";
    // After a stray tap row 1 is current, so Enter picks A001, while Down then Space moves to row
    // 2 and picks A002.
    QTest::newRow("then Down, Space") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Space} << "A002";
}

// A tap on the empty area below the rows picks nothing; the row that Enter
// and Space pick is always the one shown highlighted.
void TestFrmCode::strayTap()
{
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QString, code);
    openOrders(Backend::SQLite);

    bool openAfterTap = false;
    QList<int> highlighted; // after the tap and after each key that leaves the window open
    QList<int> current;
    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, [&] {
        FlexGrid &grid = *picker->fgCode;
        // rows() counts the header, so rows() - 2 is the model index of the last data row: with
        // four grid rows it is model row 2, A003.
        const QRect last = grid.visualRect(grid.model()->index(grid.rows() - 2, 0));
        // The tap must land inside the viewport, 20 pixels below the last row, or it would not be
        // a tap on empty space.
        QVERIFY(last.bottom() + 20 < grid.viewport()->height());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
        openAfterTap = picker->isVisible();
        for (Qt::Key key : keys) {
            const QModelIndexList rows = grid.selectionModel()->selectedRows();
            // Turns the single selected model row into a grid row, or -1 when not exactly one row
            // is highlighted, to compare with the current row.
            highlighted.append(rows.size() == 1 ? rows.first().row() + 1 : -1);
            current.append(grid.row());
            pressKey(*picker, key);
        }
        if (picker->isVisible())
            pressKey(*picker, Qt::Key_Escape);
    }));

    QVERIFY(openAfterTap);
    QVERIFY(!leftOpen);
    QCOMPARE(highlighted, current);
    // The current row never falls onto the header row 0.
    QVERIFY(!current.contains(0));
    QCOMPARE(picker->fvCode, code);
    QCOMPARE(txtOrderPID.text(), code.isEmpty() ? QString("old code") : code);
}

void TestFrmCode::pickFailure_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("tag");

    QTest::newRow("click") << "click"
                           << "fgCode_Click";
    QTest::newRow("Enter") << "Enter"
                           << "fgCode_KeyDown";
}

void TestFrmCode::pickFailure()
{
    QFETCH(QString, how);
    QFETCH(QString, tag);
    openOrders(Backend::SQLite);
    // A field without a text cannot take the code.
    QWidget noText;

    bool openAfterPick = false;
    QVERIFY(showPick(kOpenOrders, &noText, &txtCheckNo, [&] {
        if (how == "click") {
            clickRow(*picker, 1);
        } else {
            picker->fgCode->select(1, 0);
            pressKey(*picker, Qt::Key_Return);
        }
        openAfterPick = picker->isVisible();
    }));

    // The failed pick leaves the window open; showPick then hides it so ShowPick returns.
    QVERIFY(openAfterPick);
    QCOMPARE(station->seam().messages.size(), 1);
    QVERIFY(station->seam().messages[0].text.startsWith("處理程序: (" + tag + ")\r\n"));
    // The description field keeps its old text after the failure.
    QCOMPARE(txtCheckNo.text(), QString("old bill"));
}

void TestFrmCode::headerLabels()
{
    openOrders(Backend::SQLite);
    QStringList headers;
    // Builds an action that copies the header row and then leaves the window by the given means.
    auto readHeadersAndLeave = [&](const std::function<void()> &leave) {
        return [&headers, leave, this] {
            headers = rowTexts(*picker->fgCode, 0);
            leave();
        };
    };
    auto escape = [this] { pressKey(*picker, Qt::Key_Escape); };

    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, readHeadersAndLeave(escape), "桌次點單", "帳單號"));
    QCOMPARE(headers, (QStringList{"桌次點單", "帳單號", ""}));

    // Labels given to an earlier call stay when a call gives none.
    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, readHeadersAndLeave([this] { closeBox(*picker); })));
    QCOMPARE(headers, (QStringList{"桌次點單", "帳單號", ""}));

    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, readHeadersAndLeave(escape), std::nullopt, "單號"));
    // The close box in the call before unloaded the picker, so the omitted first label falls back
    // to the default while the second takes the one given.
    QCOMPARE(headers, (QStringList{"代碼", "單號", ""}));
    QVERIFY(!leftOpen);
}

void TestFrmCode::secondCallListsItsOwnRows()
{
    openOrders(Backend::SQLite);
    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, [&] { pressKey(*picker, Qt::Key_Escape); }));

    int rows = 0;
    // A009 is listed because this query has no OPDate filter; two grid rows, header and A009, show
    // that the earlier list is replaced.
    QVERIFY(showPick("Select OrderPID , CheckNo from OrderH   Where OrderPID = 'A009'", &txtOrderPID, &txtCheckNo, [&] {
        rows = picker->fgCode->rows();
        clickRow(*picker, 1);
    }));

    QCOMPARE(rows, 2);
    QCOMPARE(txtOrderPID.text(), QString("A009"));
    QCOMPARE(txtCheckNo.text(), QString("C09"));
}

void TestFrmCode::rowsGiven_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    // With the arguments given below, row 2 is current, the code comes from column 1 and the
    // description from column 2: Enter picks P2 and B2, a click on row 1 picks P1 and its empty
    // bill.
    QTest::newRow("Enter on the row made current") << "Enter"
                                                   << "P2"
                                                   << "B2";
    QTest::newRow("click") << "click"
                           << "P1"
                           << "";
    QTest::newRow("Escape") << "Escape"
                            << ""
                            << "old bill";
    QTest::newRow("close box") << "close box"
                               << ""
                               << "old bill";
}

// Rows and headers given by the caller, a row made current, the code and the
// description read from the columns named; afterwards ShowPick lists and
// picks as before, under the labels it was given before.
void TestFrmCode::rowsGiven()
{
    QFETCH(QString, how);
    QFETCH(QString, code);
    QFETCH(QString, description);
    openOrders(Backend::SQLite);
    // Gives the first label on an earlier call, to see afterwards whether ShowRows disturbs it.
    QVERIFY(showPick(
        kOpenOrders, &txtOrderPID, &txtCheckNo, [&] { pressKey(*picker, Qt::Key_Escape); }, "單號"));

    QList<QStringList> seen;
    int current = -1;
    // Posted directly because ShowRows bypasses showPick; processEvents first lets the window
    // system activate the window.
    QTimer::singleShot(0, picker.get(), [&] {
        QCoreApplication::processEvents();
        for (int r = 0; r < picker->fgCode->rows(); ++r)
            seen.append(rowTexts(*picker->fgCode, r));
        current = picker->fgCode->row();
        if (how == "click")
            clickRow(*picker, 1);
        else if (how == "Enter")
            pressKey(*picker, Qt::Key_Return);
        else if (how == "Escape")
            pressKey(*picker, Qt::Key_Escape);
        else
            closeBox(*picker);
    });
    QVERIFY(picker->ShowRows({{"A1", "P1", "", "17:05"}, {"B2", "P2", "B2", "17:06"}},
                             {"桌名", "點單", "帳單號", "時間"}, 1, 2, 2, &txtOrderPID, &txtCheckNo));
    QVERIFY(!picker->isVisible());
    QCOMPARE(seen, (QList<QStringList>{
                       {"桌名", "點單", "帳單號", "時間"}, {"A1", "P1", "", "17:05"}, {"B2", "P2", "B2", "17:06"}}));
    QCOMPARE(current, 2);
    QCOMPARE(picker->fvCode, code);
    QCOMPARE(txtOrderPID.text(), code.isEmpty() ? QString("old code") : code);
    QCOMPARE(txtCheckNo.text(), description);
    // An empty row list makes ShowRows return false.
    QVERIFY(!picker->ShowRows({}, {"桌名", "點單"}, 1, 0, 0, &txtOrderPID, &txtCheckNo));

    QList<QStringList> after;
    QVERIFY(showPick(kOpenOrders, &txtOrderPID, &txtCheckNo, [&] {
        for (int r = 0; r < picker->fgCode->rows(); ++r)
            after.append(rowTexts(*picker->fgCode, r));
        clickRow(*picker, 3);
    }));
    // The label given before survives ShowRows unless the close box unloaded the picker, which
    // restores the default.
    const QString label = how == "close box" ? "代碼" : "單號";
    QCOMPARE(after,
             (QList<QStringList>{{label, "說明", ""}, {"A001", "C01", ""}, {"A002", "", ""}, {"A003", "C03", ""}}));
    QCOMPARE(txtOrderPID.text(), QString("A003"));
    QCOMPARE(txtCheckNo.text(), QString("C03"));
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmCode::loader_data() { addBackends(); }

void TestFrmCode::loader()
{
    QFETCH(Backend, backend);
    openOrders(backend);
    FlexGrid grid;
    // A two-column grid with an old row shows that FGLoad_NoRedraw keeps the columns and replaces
    // the data rows.
    grid.setFormatString("單號|帳單");
    grid.addItem("old\trow");

    QVERIFY(frmCode::FGLoad_NoRedraw(grid, "Select OrderPID, CheckNo, OPDate from OrderH order by OrderPID"));

    // The grid keeps its two columns; the third field finds no cell.
    QCOMPARE(grid.cols(), 2);
    QList<QStringList> rows;
    for (int r = 0; r < grid.rows(); ++r)
        rows.append(rowTexts(grid, r));
    QCOMPARE(rows,
             (QList<QStringList>{{"單號", "帳單"}, {"A001", "C01"}, {"A002", ""}, {"A003", "C03"}, {"A009", "C09"}}));
    // Redraw is on again once the load returns.
    QVERIFY(grid.redraw());

    // A query with no rows returns false and leaves only the header row, without showing a
    // message.
    QVERIFY(!frmCode::FGLoad_NoRedraw(grid, "Select OrderPID from OrderH where 1 = 0"));
    QCOMPARE(grid.rows(), 1);
    QVERIFY(station->seam().messages.isEmpty());
}

QTEST_MAIN(TestFrmCode)
#include "tst_frmCode.moc"
