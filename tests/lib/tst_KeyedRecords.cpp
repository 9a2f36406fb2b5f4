// The keyed record routines: statements, results and failure reports on real
// SQLite and PostgreSQL databases, the table dump's file bytes, the column
// type codes and the database clock.
#include "Fixture.h"
#include "Workstation.h"
#include "db/ColumnTypes.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/KeyedRecords.h"
#include "platform/Cp950.h"

#include <QTest>
#include <functional>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;
using namespace std::chrono_literals;

// Registered so each data row can carry a backend.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// A routine called by a test case, its result written as text; it may use
// the second connection of the test.
using Call = std::function<QString(Connection &other)>;

// Writes a routine's bool result as text, so every case compares a single string.
QString yes(bool value) { return value ? "true" : "false"; }

// The result of a routine that hands back a record set: its first row's Code.
QString rowsResult(bool found, const Recordset &rs)
{
    // A set reported empty must also be open and at its end; otherwise " (rows left)" is added and
    // the case fails. A found set gives "true" and the Code of its first row, such as "true A02"
    // for RNo 2.
    if (!found)
        return "false" + QString(rs.isOpen() && rs.eof() ? "" : " (rows left)");
    return "true " + rs.field("Code");
}

// Every RNo of Goods: the rows expected after a case that deletes nothing.
const QStringList kAllRows{"1", "2", "3", "4", "5"};

} // namespace

// Registered so a routine to call can be a column of the data table.
Q_DECLARE_METATYPE(Call)

class TestKeyedRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // The test database; cleanup drops it after the workstation.
    std::unique_ptr<TestDatabase> db;

    // The workstation's recording seam, with its messages, beeps and fixed clock.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database with the table Goods (five rows, codes with quotes and
    // blanks among them) and the empty table Empty, open as gCnn.
    void openPos(Backend backend, bool withTables = true)
    {
        // Row 3's Code and Name hold a single quote, written doubled in these inserts. Row 5's
        // Code holds quotes around OR 'x'='x, so a key that is not fully quoted would match more
        // rows. SQLite has no timestamp type, so Stamp is text there.
        db = std::make_unique<TestDatabase>(backend);
        if (withTables) {
            const QString stamp = backend == Backend::SQLite ? "VARCHAR(19)" : "TIMESTAMP";
            db->exec("CREATE TABLE Goods (RNo INTEGER PRIMARY KEY, Code VARCHAR(20), Name VARCHAR(40), "
                     "Price NUMERIC, Stamp "
                     + stamp + ")");
            db->exec("INSERT INTO Goods VALUES (1, 'A01', '佛跳牆', 120.5, '2024/05/01 13:45:10')");
            db->exec("INSERT INTO Goods VALUES (2, 'A02', NULL, 2.5, NULL)");
            db->exec("INSERT INTO Goods VALUES (3, 'A''03', '阿''嬤滷肉', 10, NULL)");
            db->exec("INSERT INTO Goods VALUES (4, 'A03', '白飯', 10, NULL)");
            db->exec("INSERT INTO Goods VALUES (5, 'Z'' OR ''x''=''x', '碁盤', 0, NULL)");
            db->exec("CREATE TABLE Empty (RNo INTEGER PRIMARY KEY, Code VARCHAR(20))");
        }
        // Opens the database as gCnn, the global connection the routines use by default.
        QVERIFY(fixture::openPosConnection(*db));
        // From here on, every statement sent on gCnn is recorded; the setup statements above are
        // not.
        gCnn->setTracing(true);
    }

    // The RNo of each remaining row as text, in order, for comparison with left.
    QStringList rowsLeft() { return db->column("SELECT RNo FROM Goods ORDER BY RNo"); }

private slots:
    void init() { station = std::make_unique<fixture::Workstation>(); }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    // ---------------------------------------------------- read, count, delete

    void routines_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QStringList>("statements");      // sent on gCnn
        QTest::addColumn<QStringList>("otherStatements"); // sent on the second connection
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("left"); // RNo of the rows of Goods afterwards

        // Every case runs once per backend and is named with the backend in front.
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // A null sql or otherSql means no statement is expected on that connection, so each
            // expected trace holds zero or one statement. left defaults to all five rows.
            auto row = [&](const char *what, Call call, const QString &sql, const QString &result,
                           const QStringList &left = kAllRows, const QString &otherSql = QString()) {
                QTest::newRow(qPrintable(name + ": " + what))
                    << backend << call << (sql.isNull() ? QStringList() : QStringList{sql})
                    << (otherSql.isNull() ? QStringList() : QStringList{otherSql}) << result << left;
            };

            // The number 2 appears bare in the WHERE clause, and the row found is A02.
            row(
                "QryByKey, numeric key",
                [](Connection &) {
                    Recordset rs;
                    const bool found = QryByKey("Goods", "RNo", 2, rs);
                    return rowsResult(found, rs);
                },
                "SELECT * from Goods WHERE RNo = 2", "true A02");
            // A key passed as text is also written without quotes, so Price = 2.5 compares as a
            // number.
            row(
                "QryByKey, key as text, unquoted",
                [](Connection &) {
                    Recordset rs;
                    const bool found = QryByKey("Goods", "Price", "2.5", rs);
                    return rowsResult(found, rs);
                },
                "SELECT * from Goods WHERE Price = 2.5", "true A02");
            // 9.0 is written as 9; the set comes back empty and at its end.
            row(
                "QryByKey, no row",
                [](Connection &) {
                    Recordset rs;
                    const bool found = QryByKey("Goods", "RNo", 9.0, rs);
                    return rowsResult(found, rs);
                },
                "SELECT * from Goods WHERE RNo = 9", "false");
            // The condition follows WHERE exactly as given, ORDER BY included. Price >= 10 matches
            // RNo 1, 3 and 4, and descending order puts RNo 4 (A03) first. The statement text must
            // match exactly, double blank included.
            row(
                "getRec",
                [](Connection &) {
                    Recordset rs;
                    const bool found = getRec("Goods", "Price >= 10 ORDER BY RNo DESC", rs);
                    return rowsResult(found, rs);
                },
                "Select *  From Goods Where Price >= 10 ORDER BY RNo DESC", "true A03");
            row(
                "getRec, no row",
                [](Connection &) {
                    Recordset rs;
                    const bool found = getRec("Goods", "Price < 0", rs);
                    return rowsResult(found, rs);
                },
                "Select *  From Goods Where Price < 0", "false");
            // The field reads A'03, with the quote single again.
            row(
                "getRecByRNo",
                [](Connection &) {
                    Recordset rs;
                    const bool found = getRecByRNo("Goods", 3, rs);
                    return rowsResult(found, rs);
                },
                "Select *  From Goods Where RNo = 3", "true A'03");
            row(
                "getRecByRNo, no row",
                [](Connection &) {
                    Recordset rs;
                    const bool found = getRecByRNo("Goods", 9, rs);
                    return rowsResult(found, rs);
                },
                "Select *  From Goods Where RNo = 9", "false");
            // Any statement runs as given; here the one row found is RNo 4.
            row(
                "getRst",
                [](Connection &) {
                    Recordset rs;
                    const bool found = getRst("SELECT Code FROM Goods WHERE Name = '白飯'", rs);
                    return rowsResult(found, rs);
                },
                "SELECT Code FROM Goods WHERE Name = '白飯'", "true A03");
            row(
                "getRst, no row",
                [](Connection &) {
                    Recordset rs;
                    const bool found = getRst("SELECT Code FROM Goods WHERE RNo > 5", rs);
                    return rowsResult(found, rs);
                },
                "SELECT Code FROM Goods WHERE RNo > 5", "false");
            // Counts the rows the statement returns: Price > 0 leaves out RNo 5, giving 4.
            row(
                "GetRecCount",
                [](Connection &) {
                    return QString::number(basADODB_GetRecCount("SELECT * FROM Goods WHERE Price > 0"));
                },
                "SELECT * FROM Goods WHERE Price > 0", "4");
            row(
                "GetRecCount, no row",
                [](Connection &) { return QString::number(basADODB_GetRecCount("SELECT * FROM Empty")); },
                "SELECT * FROM Empty", "0");
            // Max(RNo) is 5, so the result is 6, and the statement stays in gSQL afterwards.
            row(
                "GetNextRNo", [](Connection &) { return QString::number(basADODB_GetNextRNo("Goods")) + " " + gSQL; },
                "Select Max(RNo) + 1 NewRNo From Goods", "6 Select Max(RNo) + 1 NewRNo From Goods");
            // On an empty table Max is NULL, and the result is 0.
            row(
                "GetNextRNo, empty table", [](Connection &) { return QString::number(basADODB_GetNextRNo("Empty")); },
                "Select Max(RNo) + 1 NewRNo From Empty", "0");
            // The key is trimmed and quoted, so " A03 " deletes RNo 4 only; RNo 3's code is A'03.
            row("DelByKey, blanks trimmed", [](Connection &) { return yes(DelByKey("Goods", "Code", " A03 ")); },
                "DELETE From Goods WHERE Code = 'A03'", "true", {"1", "2", "3", "5"});
            // The quote is doubled inside the literal, so only RNo 3 is deleted.
            row("DelByKey, quote doubled", [](Connection &) { return yes(DelByKey("Goods", "Code", "A'03")); },
                "DELETE From Goods WHERE Code = 'A''03'", "true", {"1", "2", "4", "5"});
            // DelByKey gives true even when nothing matched.
            row(
                "DelByKey, no row", [](Connection &) { return yes(DelByKey("Goods", "Code", "B01")); },
                "DELETE From Goods WHERE Code = 'B01'", "true");
            // The quotes are doubled, which makes the whole text one literal that only RNo 5
            // equals. The statement ends with a blank.
            row("DelByPKey, a quote deletes only its row",
                [](Connection &) { return yes(DelByPKey("Goods", "Code", "Z' OR 'x'='x")); },
                "DELETE FROM Goods WHERE Code = 'Z'' OR ''x''=''x' ", "true", {"1", "2", "3", "4"});
            // Unlike DelByKey, the key keeps its blank, so " A03" matches no row; the result is
            // still true.
            row(
                "DelByPKey, blanks kept", [](Connection &) { return yes(DelByPKey("Goods", "Code", " A03")); },
                "DELETE FROM Goods WHERE Code = ' A03' ", "true");
            // A number is quoted too, as RNo = '4', and on both backends this deletes RNo 4.
            row("DelByPKey, numeric key", [](Connection &) { return yes(DelByPKey("Goods", "RNo", 4)); },
                "DELETE FROM Goods WHERE RNo = '4' ", "true", {"1", "2", "3", "5"});
            // When a connection is given, the statement goes on it and nothing is sent on gCnn.
            row(
                "DelByPKey, given connection",
                [](Connection &other) { return yes(DelByPKey("Goods", "Code", "A01", &other)); }, QString(), "true",
                {"2", "3", "4", "5"}, "DELETE FROM Goods WHERE Code = 'A01' ");
            // Unlike DelByKey, a DelByRNo that matches no row gives false.
            row("DelByRNo", [](Connection &) { return yes(DelByRNo("Goods", 2)); }, "DELETE FROM Goods WHERE RNo = 2",
                "true", {"1", "3", "4", "5"});
            row(
                "DelByRNo, no row", [](Connection &) { return yes(DelByRNo("Goods", 9)); },
                "DELETE FROM Goods WHERE RNo = 9", "false");
            // Keys of 0 and below give false without sending any statement.
            row(
                "DelByRNo 0 runs nothing", [](Connection &) { return yes(DelByRNo("Goods", 0)); }, QString(), "false");
            row(
                "DelByRNo -1 runs nothing", [](Connection &) { return yes(DelByRNo("Goods", -1)); }, QString(),
                "false");
            // Without a condition no WHERE is added, and every row is deleted.
            row("DelTable, empty condition deletes all", [](Connection &) { return yes(DelTable("Goods")); },
                "DELETE From Goods", "true", {});
            // Price = 10 removes RNo 3 and 4.
            row("DelTable, condition", [](Connection &) { return yes(DelTable("Goods", "Price = 10")); },
                "DELETE From Goods WHERE Price = 10", "true", {"1", "2", "5"});
            row(
                "DelTable, given connection", [](Connection &other) { return yes(DelTable("Goods", "", &other)); },
                QString(), "true", {}, "DELETE From Goods");
        }
    }
    // Each case opens a second connection with the same connection text and traces both, so a
    // routine that uses a given connection can be told apart from one that uses gCnn.
    void routines()
    {
        QFETCH(Backend, backend);
        QFETCH(Call, call);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, otherStatements);
        QFETCH(QString, result);
        QFETCH(QStringList, left);
        openPos(backend);
        std::unique_ptr<Connection> other;
        QVERIFY(ConnectADO(db->connectionText(), other));
        other->setTracing(true);

        // The Call may use the second connection or ignore it.
        QCOMPARE(call(*other), result);
        QCOMPARE(gCnn->trace(), statements);
        QCOMPARE(other->trace(), otherStatements);
        // A routine that succeeds shows no message and writes no error file.
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
        QCOMPARE(rowsLeft(), left);
    }

    // tag is the routine name the warning must carry; the count and next-key routines are expected
    // under their prefixed names.
    void failures_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("result");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            auto row = [&](const QString &tag, Call call, const QString &result) {
                QTest::newRow(qPrintable(name + ": " + tag)) << backend << tag << call << result;
            };
            row(
                "QryByKey",
                [](Connection &) {
                    Recordset rs;
                    return yes(QryByKey("Goods", "RNo", 1, rs));
                },
                "false");
            row(
                "getRec",
                [](Connection &) {
                    Recordset rs;
                    return yes(getRec("Goods", "RNo = 1", rs));
                },
                "false");
            row(
                "getRecByRNo",
                [](Connection &) {
                    Recordset rs;
                    return yes(getRecByRNo("Goods", 1, rs));
                },
                "false");
            row(
                "getRst",
                [](Connection &) {
                    Recordset rs;
                    return yes(getRst("SELECT * FROM Goods", rs));
                },
                "false");
            // When they fail, the count and next-key routines give 0 rather than false.
            row(
                "basADODB_GetRecCount",
                [](Connection &) { return QString::number(basADODB_GetRecCount("SELECT * FROM Goods")); }, "0");
            row(
                "basADODB_GetNextRNo", [](Connection &) { return QString::number(basADODB_GetNextRNo("Goods")); }, "0");
            row(
                "DelByKey", [](Connection &) { return yes(DelByKey("Goods", "Code", "A01")); }, "false");
            row(
                "DelByPKey", [](Connection &) { return yes(DelByPKey("Goods", "Code", "A01")); }, "false");
            row(
                "DelByRNo", [](Connection &) { return yes(DelByRNo("Goods", 1)); }, "false");
            row(
                "DelTable", [](Connection &) { return yes(DelTable("Goods")); }, "false");
        }
    }
    // A table that is not there: the warning box under the routine's name;
    // the next-key routine says nothing and gives 0.
    void failures()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, tag);
        QFETCH(Call, call);
        QFETCH(QString, result);
        // With no tables, each routine's single statement fails.
        openPos(backend, false);

        QCOMPARE(call(*gCnn), result);
        // The routine sends its statement once, with no retry.
        QCOMPARE(gCnn->trace().size(), 1);
        // The next-key routine fails silently: no box, no beep and no error file.
        if (tag == "basADODB_GetNextRNo") {
            QVERIFY(seam().messages.isEmpty());
            QCOMPARE(seam().beeps, 0);
            QVERIFY(!QFile::exists(gErrFile));
            return;
        }
        // Every other routine shows one warning box that starts with its name, beeps once, and
        // writes the same heading to the error file.
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (" + tag + ")\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QCOMPARE(seam().beeps, 1);
        QVERIFY(fixture::errFileText().contains("處理程序: (" + tag + ")\r\n"));
    }

    // --------------------------------------------------------------- dump

    void dump_data() { fixture::addBackendRows(); }
    // Tab-separated lines with CR LF in CP950; timestamps written out, nulls
    // (in the first column too) as nothing; the old file replaced.
    void dump()
    {
        QFETCH(Backend, backend);
        openPos(backend, false);
        const bool lite = backend == Backend::SQLite;
        // On SQLite the timestamp and date columns are text holding the same values.
        db->exec(QString("CREATE TABLE Dump (Code VARCHAR(10), Name VARCHAR(20), Stamp ")
                 + (lite ? "VARCHAR(19)" : "TIMESTAMP") + ", Day " + (lite ? "VARCHAR(10)" : "DATE")
                 + ", Qty NUMERIC, Note VARCHAR(20))");
        db->exec("INSERT INTO Dump VALUES ('A01', '佛跳牆', '2024/05/01 13:45:10', '2024/05/01', 2.5, NULL)");
        // The second row has a null first column and an empty Note; both must be written the same
        // way, as nothing.
        db->exec("INSERT INTO Dump VALUES (NULL, '碁盤', '2024/12/31 23:59:09', NULL, 10, '')");
        // The third row's code has a single quote and its note a blank inside; both are kept as
        // they are.
        db->exec("INSERT INTO Dump VALUES ('C''3', NULL, NULL, NULL, NULL, 'a b')");
        const QString path = station->path("dump.txt");
        // A longer file is left at the path first, so a dump that appended to it or only partly
        // overwrote it would differ from the expected bytes.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write(QByteArray(500, 'x'));
        old.close();
        // With the clock frozen, the elapsed time must come out as 0ms. Starting it at -1ms shows
        // that DumpTable wrote it.
        seam().fixedNow = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10));
        std::chrono::milliseconds elapsed = -1ms;

        QVERIFY(DumpTable(*gCnn, "Dump", path, &elapsed));
        // One statement selects the whole table and is also left in gSQL.
        QCOMPARE(gCnn->trace(), QStringList{"SELECT * FROM Dump"});
        QCOMPARE(gSQL, QString("SELECT * FROM Dump"));
        QCOMPARE(elapsed, 0ms);
        QVERIFY(seam().messages.isEmpty());
        const QByteArray bytes = fixture::readFile(path);
        // Each row holds one field per column joined by tabs, so five tabs and then CR LF. Null
        // and empty fields both leave nothing between their tabs.
        QCOMPARE(bytes, platform::toCp950("A01\t佛跳牆\t2024/05/01 13:45:10\t2024/05/01\t2.5\t\r\n"
                                          "\t碁盤\t2024/12/31 23:59:09\t\t10\t\r\n"
                                          "C'3\t\t\t\t\ta b\r\n"));
        // 碁 is written in its CP950 form, not lost.
        QVERIFY(bytes.contains("\t\xF9\xD6\xBD\x4C\t"));
    }

    void dumpWithoutElapsed()
    {
        // Opened with its tables, so the table Empty exists.
        openPos(Backend::SQLite);
        const QString path = station->path("empty.txt");
        // The elapsed argument can be left out. An empty table still produces the file, with no
        // bytes in it.
        QVERIFY(DumpTable(*gCnn, "Empty", path));
        QVERIFY(QFile::exists(path));
        QCOMPARE(fixture::readFile(path), QByteArray());
    }

    void dumpFailures_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("created");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // created is whether the file should exist afterwards. When the folder is present, the
            // file is made and the query then fails on the missing table.
            QTest::newRow(qPrintable(name + ": no such table")) << backend << "dump.txt" << true;
            QTest::newRow(qPrintable(name + ": no such folder")) << backend << "missing/dump.txt" << false;
        }
    }
    // Reported under DumpTable; false; the elapsed time untouched.
    void dumpFailures()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, file);
        QFETCH(bool, created);
        // Tables are created only for the missing-folder case, so each case fails for its own
        // reason.
        openPos(backend, !created);
        const QString path = station->path(file);
        std::chrono::milliseconds elapsed = -1ms;

        QVERIFY(!DumpTable(*gCnn, "Goods", path, &elapsed));
        // On failure, elapsed keeps its -1ms.
        QCOMPARE(elapsed, -1ms);
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (DumpTable)\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QVERIFY(fixture::errFileText().contains("處理程序: (DumpTable)\r\n"));
        // The file is made before the query runs.
        QCOMPARE(QFile::exists(path), created);
        // A missing folder fails before any statement is sent.
        QCOMPARE(gCnn->trace().size(), created ? 1 : 0);
        if (!created)
            QVERIFY(seam().messages.first().text.contains("代碼: 76\r\n"));
    }

    // ------------------------------------------------------ column types

    void columnTypeCodes_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("code");
        // Each row gives a backend, a declared column type and the code adoTypeCode should give
        // for it.
        auto row = [](Backend backend, const QString &declared, int code) {
            QTest::newRow(qPrintable(fixture::backendName(backend) + ": " + declared)) << backend << declared << code;
        };
        row(Backend::SQLite, "TEXT", 202);
        row(Backend::SQLite, "VARCHAR(19)", 202);
        row(Backend::SQLite, "INTEGER", 3);
        row(Backend::SQLite, "REAL", 5);
        row(Backend::SQLite, "BOOLEAN", 11);
        row(Backend::SQLite, "BLOB", 205);
        row(Backend::PostgreSQL, "VARCHAR(10)", 202);
        row(Backend::PostgreSQL, "INTEGER", 3);
        row(Backend::PostgreSQL, "BIGINT", 20);
        row(Backend::PostgreSQL, "DOUBLE PRECISION", 5);
        row(Backend::PostgreSQL, "NUMERIC(10,2)", 5); // Qt reports exact numbers as double
        row(Backend::PostgreSQL, "DATE", 133);
        row(Backend::PostgreSQL, "TIME", 134);
        row(Backend::PostgreSQL, "TIMESTAMP", 135);
        row(Backend::PostgreSQL, "BOOLEAN", 11);
        row(Backend::PostgreSQL, "BYTEA", 205);
    }
    // The code of a real column of each kind, as the client gives its type.
    void columnTypeCodes()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, declared);
        QFETCH(int, code);
        openPos(backend, false);
        // The table has no rows, but the type is still read from the result's field.
        db->exec("CREATE TABLE Typed (Value " + declared + ")");
        Recordset rs = gCnn->execute("SELECT Value FROM Typed");
        QCOMPARE(adoTypeCode(rs.fieldType(0)), code);
    }

    // ----------------------------------------------------- database clock

    void serverDate_data()
    {
        QTest::addColumn<Backend>("backend");
        for (const Backend backend : fixture::databaseBackends())
            QTest::newRow(qPrintable(fixture::backendName(backend))) << backend;
        // The ODBC connection gets its own row in addition to the usual backends.
        QTest::newRow("postgresql through ODBC") << Backend::PostgreSQLOdbc;
    }
    // ODBC, native PostgreSQL and SQLite: the workstation's clock, no statement.
    void serverDate()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        // The seam's clock is frozen; GetDBServerDate must return exactly that time and send no
        // statement.
        seam().fixedNow = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10));
        QCOMPARE(GetDBServerDate(), seam().fixedNow);
        QVERIFY(gCnn->trace().isEmpty());
        QVERIFY(seam().messages.isEmpty());
    }

    void serverDateWithoutConnection()
    {
        // With no connection at all, the routine gives a null date and reports under its own name,
        // in a box and in the error file.
        gCnn.reset();
        QVERIFY(GetDBServerDate().isNull());
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY(seam().messages.first().text.startsWith("處理程序: (GetDBServerDate)\r\n"));
        QVERIFY(fixture::errFileText().contains("處理程序: (GetDBServerDate)\r\n"));
    }
};

QTEST_MAIN(TestKeyedRecords)
#include "tst_KeyedRecords.moc"
