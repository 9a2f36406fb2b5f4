/*
 * Tests the frmSure confirmation window with Qt Test. Each test gets a fresh workstation fixture
 * in init. cleanup flushes pending events, unloads the window singleton, then drops the
 * connection, the database and the station. showMsg queues a zero-delay timer before the blocking
 * SHOWMSG call; when the timer runs it acts as the operator on the visible window. The layout and
 * answer tests are data-driven. The other tests call AddLine, SetList, PickRST and ClearMsgFrom on
 * the shared instance, then read its widgets and the messages the station's seam captured.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "db/Client.h"
#include "dialogs/ElasticPanel.h"
#include "dialogs/frmSure.h"
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using platform::twips;

namespace {

// Gives one string per column, with an empty string where a cell has no item, so the row's length
// always equals columnCount.
QStringList rowTexts(const QTableWidget &list, int row)
{
    QStringList cells;
    for (int c = 0; c < list.columnCount(); ++c)
        cells.append(list.item(row, c) ? list.item(row, c)->text() : QString());
    return cells;
}

// Collects every row in order, so a test can compare the whole grid with a single QCOMPARE.
QList<QStringList> listTexts(const QTableWidget &list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list.rowCount(); ++r)
        rows.append(rowTexts(list, r));
    return rows;
}

} // namespace

class TestFrmSure : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void answer_data();
    void answer();
    void listStaysUntilCleared();
    void pickRecords();
    void setList();
    void pickFromClosedRecordSet();

private:
    // Calls SHOWMSG and, once the window is shown, acts as the operator. A
    // window the actions leave open is hidden so the call returns.
    bool showMsg(const std::function<void()> &actions, const QString &msg, const QString &title,
                 const QString &pvReturn, Recordset *rs = nullptr, bool shortSize = false);
    // A record set of the query on a fresh SQLite database holding two items.
    Recordset items(const QString &sql);

    // Rebuilt in init for each test; its seam records the messages the window would show, which
    // tests expect to be empty or check directly.
    std::unique_ptr<fixture::Workstation> station;
    // Set only by items(); held as members so the returned record set's database and connection
    // stay alive after items() returns.
    std::unique_ptr<fixture::TestDatabase> db;
    std::unique_ptr<Connection> connection;
    // Set only by showMsg's timer callback, and only when the window is visible, so it proves the
    // window was actually shown.
    bool shown = false;
};

void TestFrmSure::init()
{
    station = std::make_unique<fixture::Workstation>();
    shown = false;
}

void TestFrmSure::cleanup()
{
    // Runs events still queued by the test before the window they target is unloaded.
    QCoreApplication::processEvents();
    // Without unloading, the next test's instance() would keep the list and settings, which
    // persist across SHOWMSG calls as listStaysUntilCleared shows.
    frmSure::unloadInstance();
    connection.reset();
    db.reset();
    station.reset();
}

bool TestFrmSure::showMsg(const std::function<void()> &actions, const QString &msg, const QString &title,
                          const QString &pvReturn, Recordset *rs, bool shortSize)
{
    frmSure &window = frmSure::instance();
    // Queued before SHOWMSG blocks, so it runs during SHOWMSG's wait. If the window is not visible
    // by then, the actions are skipped and shown stays false.
    QTimer::singleShot(0, &window, [this, &window, actions] {
        if (!window.isVisible())
            return;
        shown = true;
        // Lets pending show and layout events finish before the actions read visibility and
        // geometry.
        QCoreApplication::processEvents();
        actions();
        // An open window would keep SHOWMSG waiting and hang the test, so any window the actions
        // leave open is hidden here.
        if (window.isVisible())
            window.hide();
    });
    // The fixed captions "好" and "不要" are what layout expects on the OK and Cancel buttons.
    return window.SHOWMSG(msg, title, pvReturn, rs, "好", "不要", shortSize);
}

Recordset TestFrmSure::items(const QString &sql)
{
    // Each call replaces the database. The second row's NULL Name is read back as an empty cell in
    // pickRecords.
    db = std::make_unique<fixture::TestDatabase>(fixture::Backend::SQLite);
    db->exec("CREATE TABLE Item (Code VARCHAR(10), Name VARCHAR(20), Qty INTEGER)");
    db->exec("INSERT INTO Item VALUES ('A01', '紅茶', 3)");
    db->exec("INSERT INTO Item VALUES ('A02', NULL, 5)");
    connection = std::make_unique<Connection>();
    connection->setConnectionString(db->connectionText());
    connection->open();
    return connection->execute(sql);
}

void TestFrmSure::layout_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("pvReturn");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("shortSize");
    QTest::addColumn<bool>("messageShown");
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<bool>("cancelShown");
    QTest::addColumn<int>("heightTwips");

    // pvReturn "N" or "n" shows one button, while "Y" or "" also shows Cancel. Short rows expect
    // 4200 twips unless AddLine added lines, which keeps 5910.
    QTest::newRow("one button") << "請確認"
                                << "N"
                                << "none" << false << true << false << false << 5910;
    QTest::newRow("one button, lower case n") << "請確認"
                                              << "n"
                                              << "none" << true << true << false << false << 4200;
    QTest::newRow("two buttons") << "請確認"
                                 << "Y"
                                 << "none" << false << true << false << true << 5910;
    QTest::newRow("two buttons, short") << "請確認"
                                        << ""
                                        << "none" << true << true << false << true << 4200;
    QTest::newRow("list of lines") << "清單如下"
                                   << "Y"
                                   << "lines" << true << true << true << true << 5910;
    // Lines without a tab give a single column, and the list stays hidden.
    QTest::newRow("lines without tabs: one column, not shown") << "清單如下"
                                                               << "Y"
                                                               << "one column" << true << true << false << true << 5910;
    // A message of only spaces hides the message area.
    QTest::newRow("blank message with records") << "   "
                                                << "N"
                                                << "records" << false << false << true << false << 5910;
    QTest::newRow("records without a record, short") << "沒有資料"
                                                     << "Y"
                                                     << "no records" << true << true << false << true << 4200;
}

void TestFrmSure::layout()
{
    QFETCH(QString, msg);
    QFETCH(QString, pvReturn);
    QFETCH(QString, list);
    QFETCH(bool, shortSize);
    QFETCH(bool, messageShown);
    QFETCH(bool, listShown);
    QFETCH(bool, cancelShown);
    QFETCH(int, heightTwips);

    frmSure &window = frmSure::instance();
    Recordset rs;
    Recordset *source = nullptr;
    if (list == "lines") {
        window.AddLine("代碼\t名稱");
        window.AddLine("A01\t紅茶");
    } else if (list == "one column") {
        window.AddLine("第一行");
        window.AddLine("第二行");
    } else if (list == "records") {
        rs = items("SELECT Code, Name FROM Item ORDER BY Code");
        source = &rs;
    } else if (list == "no records") {
        rs = items("SELECT Code, Name FROM Item WHERE Code = 'none'");
        source = &rs;
    }

    bool seenMessage = false, seenList = false, seenCancel = false, seenOk = false;
    QString caption, okText, cancelText, message;
    QRect ok, cancel, geometry;
    QSize size;
    int bar = 0;
    showMsg(
        [&] {
            seenMessage = window.ela1->isVisible();
            seenList = window.elaList->isVisible();
            seenCancel = window.cmdCancel->isVisible();
            seenOk = window.cmdOK->isVisible();
            caption = window.windowTitle();
            okText = window.cmdOK->text();
            cancelText = window.cmdCancel->text();
            message = window.elaMsg->text();
            ok = window.cmdOK->geometry();
            cancel = window.cmdCancel->geometry();
            bar = window.elaSure->width();
            geometry = window.frameGeometry();
            size = window.size();
            QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        },
        msg, "測試視窗", pvReturn, source, shortSize);

    QVERIFY(shown);
    QCOMPARE(seenMessage, messageShown);
    QCOMPARE(seenList, listShown);
    QCOMPARE(seenCancel, cancelShown);
    QVERIFY(seenOk);
    QCOMPARE(caption, QString("測試視窗"));
    QCOMPARE(message, msg);
    QCOMPARE(okText, QString("好"));
    QCOMPARE(cancelText, QString("不要"));
    // Width is always 6195 twips; height comes from the data row.
    QCOMPARE(size, QSize(twips(6195), twips(heightTwips)));
    QCOMPARE(bar, size.width());
    QCOMPARE(ok.size(), QSize(twips(1875), twips(615)));
    if (cancelShown) {
        // Three equal gaps: before, between and after the buttons.
        const int gap = ok.left();
        // Example: bar 413 px and two 125 px buttons give gap (413-250)/3 = 54, so cancel.left is
        // 108+125 = 233. The right gap is 413-357-1 = 55, and the tolerance of 2 absorbs the
        // division remainder.
        QCOMPARE(gap, (bar - ok.width() - cancel.width()) / 3);
        QCOMPARE(cancel.left(), 2 * gap + ok.width());
        QVERIFY(qAbs((bar - cancel.right() - 1) - gap) <= 2);
    } else {
        // A lone OK button is centred in the bar.
        QCOMPARE(ok.left(), (bar - ok.width()) / 2);
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame is centred horizontally. Vertically it is centred in the screen height less 375
    // twips.
    QCOMPARE(geometry.left(), (screen.width() - geometry.width()) / 2);
    QCOMPARE(geometry.top(), (screen.height() - geometry.height() - twips(375)) / 2);
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmSure::answer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");

    QTest::newRow("confirm button") << "ok" << true;
    QTest::newRow("cancel button") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestFrmSure::answer()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);

    frmSure &window = frmSure::instance();
    // A first answer of the other kind, so the second one must set it.
    showMsg([&] { QTest::mouseClick(expected ? window.cmdCancel : window.cmdOK, Qt::LeftButton); }, "第一次", "訊息",
            "Y");
    // answer() keeps the last result, so the second call must overwrite it.
    QCOMPARE(window.answer(), !expected);

    // Gives the list one row, so the check after the second call can tell whether the list
    // survived.
    window.AddLine("甲\t乙");
    const bool result = showMsg(
        [&] {
            if (how == "ok")
                QTest::mouseClick(window.cmdOK, Qt::LeftButton);
            else if (how == "cancel")
                QTest::mouseClick(window.cmdCancel, Qt::LeftButton);
            else if (how == "escape")
                QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
            else
                window.windowHandle()->close();
        },
        "第二次", "訊息", "Y");

    // Only the OK button yields true; Cancel, Escape and the close box all yield false.
    QCOMPARE(result, expected);
    QVERIFY(!window.isVisible());
    // The close box unloads the window; the buttons and Escape only hide it.
    QCOMPARE(window.fgList->rowCount(), 1);
    window.AddLine("丙\t丁");
    QCOMPARE(window.fgList->rowCount(), how == "close" ? 1 : 2);
}

void TestFrmSure::listStaysUntilCleared()
{
    frmSure &window = frmSure::instance();
    // Called before any line exists: one fixed row, one fixed column, 14 pt font.
    window.SetList(1, 1, 14);
    window.AddLine("代碼\t名稱\t數量");
    window.AddLine("A01\t紅茶\t3");

    bool firstList = false, secondList = false;
    showMsg(
        [&] {
            firstList = window.elaList->isVisible();
            QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        },
        "一", "訊息", "N");
    showMsg(
        [&] {
            secondList = window.elaList->isVisible();
            QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        },
        "二", "訊息", "N");
    QVERIFY(firstList);
    QVERIFY(secondList);
    // The lines survive two SHOWMSG calls; only ClearMsgFrom removes them.
    QCOMPARE(listTexts(*window.fgList), (QList<QStringList>{{"代碼", "名稱", "數量"}, {"A01", "紅茶", "3"}}));

    // Resets the message, the grid's size, the fixed counts and the font back to 12 pt.
    window.ClearMsgFrom();
    QCOMPARE(window.elaMsg->text(), QString());
    QCOMPARE(window.fgList->rowCount(), 0);
    QCOMPARE(window.fgList->columnCount(), 0);
    QCOMPARE(window.listFixedCols(), 0);
    QCOMPARE(window.listFixedRows(), 0);
    QCOMPARE(window.fgList->font().pointSizeF(), 12.0);

    // Starts true, so the test fails if the callback never ran and never read visibility.
    bool clearedList = true;
    showMsg(
        [&] {
            clearedList = window.elaList->isVisible();
            QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        },
        "三", "訊息", "N");
    QVERIFY(!clearedList);
}

void TestFrmSure::pickRecords()
{
    frmSure &window = frmSure::instance();
    window.AddLine("舊的\t一行");
    Recordset rs = items("SELECT Code, Name, Qty FROM Item ORDER BY Code");
    // Replaces the line added above. Each field becomes a row holding the field name followed by
    // one cell per record, so the grid is transposed.
    window.PickRST(rs);

    QCOMPARE(listTexts(*window.fgList),
             (QList<QStringList>{{"Code", "A01", "A02"}, {"Name", "紅茶", ""}, {"Qty", "3", "5"}}));
    // The field-name column is fixed and not selectable. Data cells are aligned left and
    // vertically centred.
    QCOMPARE(window.listFixedCols(), 1);
    QVERIFY(!(window.fgList->item(0, 0)->flags() & Qt::ItemIsSelectable));
    QCOMPARE(Qt::Alignment(window.fgList->item(1, 2)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);
    // PickRST reads the record set to its end and leaves it at eof.
    QVERIFY(rs.eof());
    QVERIFY(station->seam().messages.isEmpty());
}

void TestFrmSure::setList()
{
    frmSure &window = frmSure::instance();
    window.AddLine("代碼\t名稱");
    window.AddLine("A01\t紅茶");
    // Applied after the lines exist, it marks the first row and the first column of the current
    // cells as fixed.
    window.SetList(1, 1, 9);

    QCOMPARE(window.listFixedCols(), 1);
    QCOMPARE(window.listFixedRows(), 1);
    QCOMPARE(window.fgList->font().pointSizeF(), 9.0);
    // Fixed cells are headers: they cannot be selected; the others can.
    QVERIFY(!(window.fgList->item(0, 1)->flags() & Qt::ItemIsSelectable));
    QVERIFY(!(window.fgList->item(1, 0)->flags() & Qt::ItemIsSelectable));
    QVERIFY(window.fgList->item(1, 1)->flags() & Qt::ItemIsSelectable);
}

void TestFrmSure::pickFromClosedRecordSet()
{
    frmSure &window = frmSure::instance();
    Recordset closed;
    // A default Recordset was never opened from a query.
    window.PickRST(closed);

    // The failure is reported once, as a warning through the seam, and the grid is left with 0
    // rows and 1 column.
    QCOMPARE(station->seam().messages.size(), 1);
    QVERIFY(station->seam().messages[0].text.startsWith("處理程序: (frmSure_PickRST)"));
    QCOMPARE(station->seam().messages[0].icon, platform::Icon::Warning);
    QCOMPARE(window.fgList->rowCount(), 0);
    QCOMPARE(window.fgList->columnCount(), 1);
}

QTEST_MAIN(TestFrmSure)
#include "tst_frmSure.moc"
