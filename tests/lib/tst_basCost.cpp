// Material cost of a menu item from its bill of materials and the stock
// prices: sums, price levels, the fall-back from item code to item name, the
// statements sent and the failure reports, on SQLite and PostgreSQL.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/basCost.h"
#include "platform/Cp950.h"

#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Registers the backend enum with Qt's meta-type system so it can be a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The exact text the cost routines send, double spaces included, because statements() compares
// traced statements whole; the item code or name is appended as a quoted literal.
const QString kByCode = "Select stkno, UQty1 , UQty2 , Uqty3 , UQty5 , Uqty4 from  MATUSAGE  Where ItemCode = ";
const QString kByName = "Select stkno, UQty1 , UQty2 , Uqty3 , UQty5 , Uqty4 from  MATUSAGE  Where ItemName = ";
// Sent once per material row found, with that row's stock number appended as a quoted literal.
const QString kStock = " Select AvgPrice ,UQty From STK  Where STKNo = ";

} // namespace

class TestBasCost : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<TestDatabase> db;

    // The workstation's recording seam, which collects the messages shown to the user;
    // verifyReports() reads it.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // The POS database with the materials of a few items, open as gCnn.
    //
    //   stock  AvgPrice  UQty  per usage unit
    //   S1     3.456     1     3.45 (cut, not rounded)
    //   S2     100       10    10
    //   S3     7.5       0     7.5  (UQty 0 counts as 1)
    //   S4     -         -     0    (no STK row)
    //   S5     0.29      1     0.29
    //   S6     100       3     33.33
    //
    //   item (code, name)     stock  UQty1 UQty2 UQty3 UQty4 UQty5
    //   A100 紅燒肉           S1     2     1     10    3     4
    //                         S2     0.5   2     1     0     0
    //   B100 滷蛋 (code kept  S3     2     0     0     0     0
    //        on another item) S4     5     0     0     0     0
    //   C300 白飯             S5     1     0     0     0     0
    //                         S6     1     0     0     0     0
    //   (none) 阿'嬤滷肉      S2     1     0     0     0     0
    void openPos(Backend backend, bool withTables = true)
    {
        // Each call builds a new database, so every data row starts from the same tables and
        // prices.
        db = std::make_unique<TestDatabase>(backend);
        if (withTables) {
            db->exec("CREATE TABLE MATUSAGE (STKNo VARCHAR(20), ItemName VARCHAR(60), ItemCode VARCHAR(20), "
                     "UQty1 NUMERIC, UQty2 NUMERIC, UQty3 NUMERIC, UQty4 NUMERIC, UQty5 NUMERIC)");
            db->exec("CREATE TABLE STK (STKNo VARCHAR(20), STKName VARCHAR(40), AvgPrice NUMERIC, UQty NUMERIC)");
            db->exec("INSERT INTO MATUSAGE VALUES ('S1', '紅燒肉', 'A100', 2, 1, 10, 3, 4)");
            db->exec("INSERT INTO MATUSAGE VALUES ('S2', '紅燒肉', 'A100', 0.5, 2, 1, 0, 0)");
            db->exec("INSERT INTO MATUSAGE VALUES ('S3', '滷蛋', 'B100', 2, 0, 0, 0, 0)");
            db->exec("INSERT INTO MATUSAGE VALUES ('S4', '滷蛋', 'B100', 5, 0, 0, 0, 0)");
            db->exec("INSERT INTO MATUSAGE VALUES ('S5', '白飯', 'C300', 1, 0, 0, 0, 0)");
            db->exec("INSERT INTO MATUSAGE VALUES ('S6', '白飯', 'C300', 1, 0, 0, 0, 0)");
            // The doubled quote stores the name 阿'嬤滷肉, and the NULL ItemCode means only a search
            // by name can reach this row.
            db->exec("INSERT INTO MATUSAGE VALUES ('S2', '阿''嬤滷肉', NULL, 1, 0, 0, 0, 0)");
            // S4 gets no STK row on purpose, so its material costs 0 rather than failing the
            // look-up.
            db->exec("INSERT INTO STK VALUES ('S1', '五花肉', 3.456, 1)");
            db->exec("INSERT INTO STK VALUES ('S2', '醬油', 100, 10)");
            db->exec("INSERT INTO STK VALUES ('S3', '雞蛋', 7.5, 0)");
            db->exec("INSERT INTO STK VALUES ('S5', '米', 0.29, 1)");
            db->exec("INSERT INTO STK VALUES ('S6', '米酒', 100, 3)");
        }
        // Opens the global gCnn on this database; the routines under test receive *gCnn.
        QVERIFY(fixture::openPosConnection(*db));
        // Tracing records every statement sent, which statements() compares and which verifies
        // that nothing unexpected was sent.
        gCnn->setTracing(true);
    }

    // Checks the same tags twice: once in the error file and once in the messages shown. An empty
    // list means that nothing was reported in either place.
    void verifyReports(const QStringList &expected)
    {
        QCOMPARE(fixture::reportTags(fixture::errFileText()), expected);
        QStringList shown;
        for (const auto &message : seam().messages)
            shown << fixture::reportTags(message.text);
        QCOMPARE(shown, expected);
    }

private slots:
    // A fresh workstation for each test function and data row, so messages, beeps and the error
    // file do not carry over.
    void init() { station = std::make_unique<fixture::Workstation>(); }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    void cost_data()
    {
        QTest::addColumn<Backend>("backend");
        // Picks which of the three entry points cost() calls.
        QTest::addColumn<QString>("routine"); // "code and name", "code" or "name"
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // A QVariant so that one row can pass the level as text ("2") instead of a number.
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("result");
        QTest::addColumn<double>("cost");
        // Every case runs once per backend, and the backend name prefixes the row name so the
        // names stay unique.
        for (const Backend backend : fixture::databaseBackends()) {
            const QString b = fixture::backendName(backend) + ": ";
            // Returns the new row with the backend already streamed, so each case only appends the
            // remaining columns.
            auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(b + what)) << backend; };
            // 2 x 3.45 + 0.5 x 10 = 11.9, and 10 % on top.
            row("two materials with rate 0.1") << "code and name"
                                               << "A100"
                                               << "紅燒肉" << QVariant(1) << 0.1 << true << 13.09;
            // With rate 0 the sum is returned unchanged: 2 x 3.45 + 0.5 x 10 = 11.9.
            row("two materials without rate") << "code"
                                              << "A100"
                                              << "" << QVariant(1) << 0.0 << true << 11.9;
            // 1 x 3.45 + 2 x 10
            row("level 2 given as text") << "code"
                                         << "A100"
                                         << "" << QVariant("2") << 0.0 << true << 23.45;
            // 10 x 3.45 + 1 x 10
            row("level 3") << "code"
                           << "A100"
                           << "" << QVariant(3) << 0.0 << true << 44.5;
            // The query lists UQty5 before Uqty4; each level still takes its own column.
            row("level 4") << "code"
                           << "A100"
                           << "" << QVariant(4) << 0.0 << true << 10.35;
            // Takes UQty5: 4 x 3.45 + 0 x 10 = 13.8.
            row("level 5") << "code"
                           << "A100"
                           << "" << QVariant(5) << 0.0 << true << 13.8;
            // A level outside 1 to 5 still counts as found (true) but prices nothing, so the rate
            // multiplies 0.
            row("level 6 costs nothing") << "code and name"
                                         << "A100"
                                         << "紅燒肉" << QVariant(6) << 0.1 << true << 0.0;
            row("level 0 costs nothing") << "code"
                                         << "A100"
                                         << "" << QVariant(0) << 0.0 << true << 0.0;
            // 2 x 7.5 (UQty 0 as 1) + 5 x 0 (no stock row) = 15, and 20 % on top.
            row("found by name only") << "code and name"
                                      << "B200"
                                      << "滷蛋" << QVariant(1) << 0.2 << true << 18.0;
            row("by name") << "name"
                           << ""
                           << "滷蛋" << QVariant(1) << 0.0 << true << 15.0;
            // The code-only routine does not fall back to the name; it returns false and sets the
            // cost to 0.
            row("by code, unknown code") << "code"
                                         << "B200"
                                         << "" << QVariant(1) << 0.0 << false << 0.0;
            // Neither half matches, so the result is false and the cost is 0, with no report,
            // because not finding an item is not an error.
            row("found by neither") << "code and name"
                                    << "Z9"
                                    << "不存在" << QVariant(1) << 0.1 << false << 0.0;
            // 0.29 keeps its two decimals; 100 / 3 is cut to 33.33.
            row("prices cut to two decimals") << "code"
                                              << "C300"
                                              << "" << QVariant(1) << 0.0 << true << 33.62;
            // 1 x 10; shows that the quote in the name does not break the statement.
            row("quote in the item name") << "name"
                                          << ""
                                          << "阿'嬤滷肉" << QVariant(1) << 0.0 << true << 10.0;
        }
    }
    void cost()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, routine);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QVariant, level);
        QFETCH(double, rate);
        QFETCH(bool, result);
        QFETCH(double, cost);
        openPos(backend);
        // Starts at -1 so that a routine which never writes the cost fails the comparison, even
        // where 0 is expected.
        double actual = -1;
        bool found = false;
        if (routine == "code and name")
            found = basCost_QryCost(code, name, level, *gCnn, actual, rate);
        else if (routine == "code")
            found = basCost_QryCostByItemCode(code, level, *gCnn, actual, rate);
        else
            found = basCost_QryCostByItemName(name, level, *gCnn, actual, rate);
        QCOMPARE(found, result);
        QCOMPARE(actual, cost);
        // None of these rows, including the not-found ones, may report anything.
        verifyReports({});
    }

    void statements_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("statements");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString b = fixture::backendName(backend) + ": ";
            // Found by code, so there is no name query; then one stock query per material, in
            // MATUSAGE order.
            QTest::newRow(qPrintable(b + "by code"))
                << backend << "A100"
                << "紅燒肉" << QStringList{kByCode + "'A100'", kStock + "'S1'", kStock + "'S2'"};
            // Code B200 matches nothing, so the name query follows, and only its materials S3 and
            // S4 are priced.
            QTest::newRow(qPrintable(b + "code, then name"))
                << backend << "B200"
                << "滷蛋" << QStringList{kByCode + "'B200'", kByName + "'滷蛋'", kStock + "'S3'", kStock + "'S4'"};
            // The code is trimmed and its quote doubled ('Z''9'); with no materials found, no
            // stock query is sent.
            QTest::newRow(qPrintable(b + "neither"))
                << backend << "Z'9 "
                << "不存在" << QStringList{kByCode + "'Z''9'", kByName + "'不存在'"};
        }
    }
    void statements()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, statements);
        openPos(backend);
        double cost = 0;
        // Level 6 still reads every stock row.
        basCost_QryCost(code, name, 6, *gCnn, cost, 0);
        // The whole trace must match, so any extra or reordered statement fails.
        QCOMPARE(gCnn->trace(), statements);
    }

    // Each half of the look-up reports under its own tag; the search by name
    // reports as the whole look-up.
    void failureReports_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("broken"); // "connection" or "stock table"
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QStringList>("reports");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString b = fixture::backendName(backend) + ": ";
            // The code half fails and reports under its own tag, the name half is still tried and
            // reports as basCost_QryCost, giving two reports.
            QTest::newRow(qPrintable(b + "connection closed, code and name"))
                << backend << "connection"
                << "code and name" << QStringList{"basCost_QryCostByItemCode", "basCost_QryCost"};
            // Called directly, the by-name routine reports under basCost_QryCost as well.
            QTest::newRow(qPrintable(b + "connection closed, name")) << backend << "connection"
                                                                     << "name" << QStringList{"basCost_QryCost"};
            // MATUSAGE still answers, but the first stock query fails, giving one report under the
            // by-code tag.
            QTest::newRow(qPrintable(b + "no stock table, code")) << backend << "stock table"
                                                                  << "code" << QStringList{"basCost_QryCostByItemCode"};
        }
    }
    void failureReports()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, broken);
        QFETCH(QString, routine);
        QFETCH(QStringList, reports);
        openPos(backend);
        // A default-constructed Connection that was never opened, standing in for the broken link.
        Connection closed;
        Connection &cnn = broken == "connection" ? closed : *gCnn;
        if (broken == "stock table")
            db->exec("DROP TABLE STK");
        double cost = -1;
        // Starts at true, with the cost at -1, so both must be overwritten on failure.
        bool found = true;
        if (routine == "code and name")
            found = basCost_QryCost("A100", "紅燒肉", 1, cnn, cost, 0.1);
        else if (routine == "code")
            found = basCost_QryCostByItemCode("A100", 1, cnn, cost, 0.1);
        else
            found = basCost_QryCostByItemName("紅燒肉", 1, cnn, cost, 0.1);
        QVERIFY(!found);
        // A failure still leaves the cost at 0 instead of the starting -1.
        QCOMPARE(cost, 0.0);
        verifyReports(reports);
    }
};

// Supplies main(), which runs every private slot with its _data rows.
QTEST_MAIN(TestBasCost)
#include "tst_basCost.moc"
