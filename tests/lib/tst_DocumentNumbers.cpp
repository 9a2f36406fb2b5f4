// Document numbering and the application log on real SQLite and PostgreSQL
// databases: the statements sent, the numbers drawn, the failure reports,
// and two processes drawing from one series at the same time.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/DocumentNumbers.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

using fixture::Backend;
using fixture::TestDatabase;

// Registers Backend with Qt's meta-type system, which addColumn<Backend> and QFETCH(Backend, ...)
// need in order to carry it through the data tables below.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// Child mode: the connection text of the database to draw from.
const char *kChildMode = "AZ_TEST_NUMBERS_CHILD";
// Child mode: "record set" draws through getNoMDB instead of by the dialect.
const char *kChildMethod = "AZ_TEST_NUMBERS_METHOD";
// Two children draw this many numbers each, so concurrentDraws expects exactly the numbers 1 to
// 400 and a NoNext of 401 at the end.
const int kChildDraws = 200;

// The clock the Workstation fixture is set to in init, so every draw and log stamp written by the
// program is this moment.
const QDateTime kNow(QDate(2024, 5, 1), QTime(13, 45, 10));
// kNowLiteral is the stamp as it appears in statements with the ' date delimiter. kNowText is how
// it reads back from the database. kSqliteNow replaces the "NOW" placeholder in the expected
// WriteAPLog statements on SQLite.
const QString kNowLiteral = "'2024/05/01 13:45:10'";
const QString kNowText = "2024/05/01 13:45:10";
const QString kSqliteNow = "strftime('%Y/%m/%d %H:%M:%S','now','localtime')";

// Child mode: opens its own connection, says READY, waits for GO on its
// input, draws kChildDraws numbers of one series and prints each one.
int drawAsChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    fixture::SeamScope scope;
    QTextStream out(stdout);
    // The connection text comes from the parent through the environment. On failure the first line
    // is not READY, and the parent hands that line back as the only output, so the test fails
    // showing it.
    if (!ConnectADO(qEnvironmentVariable(kChildMode), gCnn)) {
        out << "CONNECT FAILED\n";
        return 1;
    }
    // Sets the dialect from the open connection, which is what makes basADODB_getXXNo choose
    // between the record set and the database function below.
    basADODB_SetDBType();
    out << "READY " << gDBType << "\n";
    out.flush();
    // Blocks until the parent writes GO, which it does only after both children have said READY,
    // so the two draw loops overlap.
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i < kChildDraws; ++i) {
        long number = 0;
        QString text;
        // Both "record set" and "record set, new series" start with "record set" and go to
        // getNoMDB. "dialect" goes to basADODB_getXXNo.
        const bool drawn = qEnvironmentVariable(kChildMethod).startsWith("record set")
                               ? getNoMDB("SO", "C", number, &text)
                               : basADODB_getXXNo("SO", "C", number, text);
        // The parent splits each line on spaces and requires exactly "NUMBER n text", so a FAILED
        // line fails the test.
        if (drawn)
            out << "NUMBER " << number << " " << text << "\n";
        else
            out << "FAILED\n";
    }
    // Replacing CRLF with "|" keeps each message on one line. Because the parent accepts only
    // NUMBER lines, any message box shown in a child fails the test with its text printed.
    for (const auto &message : scope.seam.messages)
        out << "MESSAGE " << QString(message.text).replace("\r\n", "|") << "\n";
    out.flush();
    // The parent treats any exit code but 0 as a failed run.
    releaseDatabases();
    return 0;
}

// The statement that opens the series' row: locked by FOR UPDATE on PostgreSQL.
QString rowSelect(Backend backend, const QString &select)
{
    // For example, "Select * From xxNO Where ..." becomes "Select * From xxNO Where ... FOR
    // UPDATE" on PostgreSQL and stays unchanged on SQLite. The PostgreSQLOdbc backend gets no
    // suffix here.
    return backend == Backend::PostgreSQL ? select + " FOR UPDATE" : select;
}

// SQLite's BEGIN IMMEDIATE takes the write lock when the transaction starts, which the
// transactions test checks. Every other backend expects a plain BEGIN in the trace.
QString beginText(Backend backend) { return backend == Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN"; }

} // namespace

// Each slot gets a fresh Workstation and user in init. cleanup drops the station and the database,
// so no test sees another's connection, rows or recorded messages.
class TestDocumentNumbers : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Replaced by each openPos. Its exec and scalar calls reach the database directly, beside the
    // program's own gCnn.
    std::unique_ptr<TestDatabase> db;

    // Records the message boxes the program shows; verifyReports compares them with the expected
    // loud reports.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database of the backend, with the numbering tables unless told
    // otherwise, open as gCnn with its dialect and traced.
    void openPos(Backend backend, bool withTables = true)
    {
        // Assigning here destroys any database an earlier openPos made in the same test.
        db = std::make_unique<TestDatabase>(backend);
        // failureReports passes false for its "tables" case, so the routines meet a database
        // without xxNO and xxAPLOG.
        if (withTables)
            fixture::createNumberingTables(*db);
        QVERIFY(fixture::openPosConnection(*db));
        // With tracing on, gCnn->trace() lists every statement sent in order, and most tests
        // compare that list word for word.
        gCnn->setTracing(true);
    }

    void addSeries(const QString &code, const QString &by, int next, const QString &type = QString())
    {
        // A stamp that differs from kNow, so seriesRow shows whether a draw rewrote FileDate (kept
        // on update) and UpdDate (always rewritten).
        const QString stamp = "'2024/01/02 03:04:05'";
        // An empty type stores NoType as SQL NULL, not as an empty string.
        db->exec("INSERT INTO xxNO (NoType, NoCode, NoBy, NoNext, FileDate, UpdDate) VALUES ("
                 + (type.isEmpty() ? QString("NULL") : "'" + type + "'") + ", '" + code + "', '" + by + "', "
                 + QString::number(next) + ", " + stamp + ", " + stamp + ")");
    }

    // NoNext, FileDate and UpdDate of a series as the program reads them.
    QStringList seriesRow(const QString &code, const QString &by, const QString &type = QString())
    {
        // COALESCE makes an empty type match a row whose NoType is NULL or empty. Every matching
        // row is returned, so a duplicated series shows up as a second list entry.
        Recordset rs = gCnn->execute("SELECT NoNext, FileDate, UpdDate FROM xxNO WHERE NoCode = '" + code
                                     + "' AND NoBy = '" + by + "' AND COALESCE(NoType, '') = '" + type + "'");
        QStringList rows;
        for (; !rs.eof(); rs.moveNext())
            rows << rs.field(0) + "|" + rs.field(1) + "|" + rs.field(2);
        return rows;
    }

    // The statements of a draw: on PostgreSQL the first draw of a series
    // takes the series' own lock against another first draw and reads again.
    static QStringList drawStatements(Backend backend, const QString &select, const QString &write, bool newSeries)
    {
        // Example: SQLite with an existing row gives BEGIN IMMEDIATE, select, write, COMMIT (four
        // statements). PostgreSQL on a new series gives BEGIN, select FOR UPDATE, advisory lock,
        // select FOR UPDATE, write, COMMIT (six statements).
        QStringList statements{beginText(backend), rowSelect(backend, select)};
        // The advisory-lock text is fixed to 'BILL|A', so this helper fits only draws of code BILL
        // and owner A. The condition also covers PostgreSQLOdbc.
        if (newSeries && backend != Backend::SQLite)
            statements << "Select pg_advisory_xact_lock(hashtext('xxNO'), hashtext('BILL|A'))"
                       << rowSelect(backend, select);
        return statements << write << "COMMIT";
    }

    // The rows of xxAPLOG, stamped or not.
    QStringList logRows()
    {
        // Each row becomes the first six columns joined by "|", with SQL NULL written as "NULL",
        // followed by "stamped" or "unstamped".
        Recordset rs = gCnn->execute("SELECT UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate FROM xxAPLOG");
        QStringList rows;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList values;
            for (int i = 0; i < 6; ++i)
                values << (rs.value(i).isNull() ? QString("NULL") : rs.field(i));
            // FileDate comes from the database's own now function, not from kNow, so only its
            // presence can be compared.
            values << (rs.field(6).isEmpty() ? "unstamped" : "stamped");
            rows << values.join("|");
        }
        return rows;
    }

    // The reports written so far must be exactly these, in order: "tag"
    // reported loudly (also in a warning box), "tag (quiet)" in the file only.
    void verifyReports(const QStringList &expected)
    {
        QStringList fileTags;
        QStringList boxTags;
        for (const QString &report : expected) {
            const bool quiet = report.endsWith(" (quiet)");
            // " (quiet)" is eight characters, so "WriteAPLog (quiet)" becomes "WriteAPLog". That
            // tag is expected in the error file but not in any box.
            const QString tag = quiet ? report.chopped(8) : report;
            fileTags << tag;
            if (!quiet)
                boxTags << tag;
        }
        // The error file must hold every report, loud and quiet, in the order given.
        QCOMPARE(fixture::reportTags(fixture::errFileText()), fileTags);
        QStringList shown;
        for (const auto &message : seam().messages) {
            // Any box the program showed must be a warning, and its tags must match only the loud
            // reports.
            QCOMPARE(message.icon, platform::Icon::Warning);
            shown << fixture::reportTags(message.text);
        }
        QCOMPARE(shown, boxTags);
    }

    // Runs this test program twice in child mode against one database at
    // the same time; the lines each printed.
    QList<QStringList> drawInTwoProcesses(const TestDatabase &database, const QString &method)
    {
        // Children inherit this process's environment. The offscreen platform keeps them from
        // needing a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The presence of this variable is what makes main start a child instead of the test run.
        env.insert(kChildMode, database.connectionText());
        env.insert(kChildMethod, method);
        QProcess children[2];
        for (QProcess &child : children) {
            child.setProcessEnvironment(env);
            // Both children are this same test executable started with no arguments.
            child.start(QCoreApplication::applicationFilePath(), {});
        }
        // Both have their connections open before either draws.
        for (QProcess &child : children) {
            // Waits up to 60 s for each chunk of output. A timeout returns an empty list, which
            // fails the two-list check in concurrentDraws.
            while (!child.canReadLine())
                if (!child.waitForReadyRead(60000))
                    return {};
            const QString ready = QString::fromUtf8(child.readLine());
            // A first line other than READY, such as CONNECT FAILED, is returned alone so the
            // failure shows what the child printed.
            if (!ready.startsWith("READY"))
                return {{ready}};
        }
        // Written out at once: a write waits in QProcess's buffer otherwise.
        for (QProcess &child : children) {
            // GO goes out only after both READY lines have been read, so neither child starts
            // drawing before the other is connected.
            child.write("GO\n");
            if (!child.waitForBytesWritten(60000))
                return {};
        }
        QList<QStringList> lines;
        for (QProcess &child : children) {
            // A child that does not finish within 300 s, or that exits with a nonzero code, makes
            // the whole result empty.
            if (!child.waitForFinished(300000) || child.exitCode() != 0)
                return {};
            // READY has already been read, so only the draw and message lines remain.
            // SkipEmptyParts drops the empty piece after the final newline.
            lines << QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
        return lines;
    }

private slots:
    void init()
    {
        // Workstation is built with kNow, which is why drawn series carry kNowLiteral and
        // kNowText. gUserID and gComputerName become the UserID and LoginWS of every xxAPLOG row.
        station = std::make_unique<fixture::Workstation>(kNow);
        gUserID = "U01";
        gComputerName = "WS-07";
    }
    void cleanup()
    {
        // The station goes first, then the database.
        station.reset();
        db.reset();
    }

    // ------------------------------------------------- record-set method

    void getNoMDB_data()
    {
        QTest::addColumn<Backend>("backend");
        // The expected text is the owner plus a three-digit number with a dash below 1000
        // ("A-007", "A-999") and the owner plus the bare number from 1000 on ("A1000").
        QTest::addColumn<int>("storedNext"); // 0: no row yet
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("text");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ", new series")) << backend << 0 << 1L << "A-001";
            QTest::newRow(qPrintable(name + ", 7")) << backend << 7 << 7L << "A-007";
            QTest::newRow(qPrintable(name + ", 999")) << backend << 999 << 999L << "A-999";
            QTest::newRow(qPrintable(name + ", 1000")) << backend << 1000 << 1000L << "A1000";
        }
    }
    void getNoMDB()
    {
        QFETCH(Backend, backend);
        QFETCH(int, storedNext);
        QFETCH(long, number);
        QFETCH(QString, text);
        // With no stored row, the draw must create the series, hand out 1 and store 2.
        openPos(backend);
        if (storedNext > 0)
            addSeries("BILL", "A", storedNext);
        addSeries("BILL", "B", 500); // another owner's series stays as it is

        // Starting at -1 shows whether the draw really set the number.
        long noNext = -1;
        QString noNextStr;
        QVERIFY(::getNoMDB("BILL", "A", noNext, &noNextStr));
        QCOMPARE(noNext, number);
        QCOMPARE(noNextStr, text);

        // The spacing is compared exactly as the program builds the statement, three spaces before
        // each And included.
        const QString select = "Select * From xxNO Where NoCode = 'BILL'   And NoBy = 'A'";
        // An existing row is updated with NoNext one past the number, and its NoType Is Null
        // condition matches the NULL type addSeries stored. A new series is inserted with NoNext 2
        // because 1 has just been handed out.
        const QString write =
            storedNext > 0 ? "Update xxNO Set UpdDate = " + kNowLiteral + ", NoNext = " + QString::number(number + 1)
                                 + " Where NoCode = 'BILL'   And NoBy = 'A'   And NoType Is Null"
                           : "Insert Into xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate) Values ('BILL', 'A', 2, "
                                 + kNowLiteral + ", " + kNowLiteral + ")";
        QCOMPARE(gCnn->trace(), drawStatements(backend, select, write, storedNext == 0));
        // gSQL holds the select that read the row, not the write that followed.
        QCOMPARE(gSQL, select);
        // On update FileDate keeps the stored stamp; on insert both dates are kNow. Example:
        // storedNext 7 gives "8|2024/01/02 03:04:05|2024/01/02 03:04:05" with UpdDate replaced by
        // kNowText.
        QCOMPARE(seriesRow("BILL", "A"),
                 QStringList{QString::number(number + 1) + "|"
                             + (storedNext > 0 ? QString("2024/01/02 03:04:05") : kNowText) + "|" + kNowText});
        // Owner B's series at 500 must be left exactly as stored.
        QCOMPARE(seriesRow("BILL", "B"), QStringList{"500|2024/01/02 03:04:05|2024/01/02 03:04:05"});
        verifyReports({});
    }

    // Without a text variable only the number is handed out.
    void getNoMDBNumberOnly_data() { fixture::addBackendRows(); }
    void getNoMDBNumberOnly()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        long noNext = 0;
        // No row exists, so the first call creates the series and hands out 1. The second reads
        // NoNext 2.
        QVERIFY(::getNoMDB("BILL", "A", noNext));
        QVERIFY(::getNoMDB("BILL", "A", noNext));
        QCOMPARE(noNext, 2L);
    }

    void getNextNo_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("type");
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("write");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // T2 exists at 50, so the draw hands out 50 and updates NoNext to 51. T3 has no row,
            // so the draw inserts it with its NoType, handing out 1 and storing 2.
            QTest::newRow(qPrintable(name + ", type with a row"))
                << backend << "T2" << 50L << "A-050"
                << "Update xxNO Set UpdDate = " + kNowLiteral
                       + ", NoNext = 51 Where NoCode = 'BILL'   And NoBy = 'A'   And NoType = 'T2'";
            QTest::newRow(qPrintable(name + ", new type"))
                << backend << "T3" << 1L << "A-001"
                << "Insert Into xxNO (NoType, NoCode, NoBy, NoNext, FileDate, UpdDate) Values ('T3', 'BILL', 'A', 2, "
                       + kNowLiteral + ", " + kNowLiteral + ")";
        }
    }
    void getNextNo()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, type);
        QFETCH(long, number);
        QFETCH(QString, text);
        QFETCH(QString, write);
        openPos(backend);
        // The T1 series at 5 must stay untouched whichever type is drawn.
        addSeries("BILL", "A", 5, "T1");
        addSeries("BILL", "A", 50, "T2");
        // This sentinel shows that getNextNo leaves gSQL alone, unlike getNoMDB.
        gSQL = "untouched";

        long noNext = 0;
        QString noNextStr;
        QVERIFY(::getNextNo(type, "BILL", "A", noNext, &noNextStr));
        QCOMPARE(noNext, number);
        QCOMPARE(noNextStr, text);
        const QString select = "Select * From xxNO Where NoCode = 'BILL'   And NoBy = 'A'   And NoType = '" + type
                               + "'";
        // An insert marks a new series, so on PostgreSQL the advisory lock and second read are
        // expected. The lock keys on code and owner only, not on type.
        QCOMPARE(gCnn->trace(), drawStatements(backend, select, write, !write.startsWith("Update")));
        QCOMPARE(gSQL, QString("untouched"));
        QCOMPARE(seriesRow("BILL", "A", type).value(0).section('|', 0, 0), QString::number(number + 1));
        QCOMPARE(seriesRow("BILL", "A", "T1").value(0).section('|', 0, 0), QString("5"));
        verifyReports({});
    }

    // Series that share code and owner and differ by type are separate
    // series: a draw steps only the row it read, so no series hands out a
    // number twice, whichever of them getNoMDB happens to read.
    void sharedCodeAndOwner_data()
    {
        QTest::addColumn<Backend>("backend");
        // "NULL" stands for SQL NULL, while an empty type before the bar is an empty string. These
        // are stored as different rows.
        QTest::addColumn<QStringList>("series"); // type (NULL: none)|NoNext
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL, Backend::PostgreSQLOdbc}) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ", two types")) << backend << QStringList{"T1|5", "T2|50"};
            QTest::newRow(qPrintable(name + ", no type beside a type")) << backend << QStringList{"NULL|7", "T1|5"};
            QTest::newRow(qPrintable(name + ", empty type beside a type")) << backend << QStringList{"|7", "T2|50"};
        }
    }
    void sharedCodeAndOwner()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, series);
        openPos(backend);
        QMap<QString, long> next; // by type as stored; "NULL" for none
        for (const QString &row : series) {
            const QString type = row.section('|', 0, 0);
            next[type] = row.section('|', 1).toLong();
            // These rows are inserted without dates, since only NoNext is compared here.
            db->exec("INSERT INTO xxNO (NoType, NoCode, NoBy, NoNext) VALUES ("
                     + (type == "NULL" ? type : "'" + type + "'") + ", 'BILL', 'A', " + QString::number(next[type])
                     + ")");
        }
        // Reads every BILL/A row, keyed by stored type, so a comparison with next catches both
        // changed values and any extra row.
        auto stored = [&] {
            QMap<QString, long> rows;
            Recordset rs = gCnn->execute("SELECT NoType, NoNext FROM xxNO WHERE NoCode = 'BILL' AND NoBy = 'A'");
            for (; !rs.eof(); rs.moveNext())
                rows[rs.value(0).isNull() ? QString("NULL") : rs.field(0)] = rs.field(1).toLong();
            return rows;
        };

        // getNoMDB draws from the untyped row, NULL or empty; without one it
        // starts the untyped series, and never steps a typed one.
        long noNext = 0;
        QString noNextStr;
        QVERIFY(::getNoMDB("BILL", "A", noNext, &noNextStr));
        // Picks the untyped key: "NULL" if such a row exists, else "" if an empty-type row exists,
        // else "NULL" for the row getNoMDB will insert. Example: {"|7","T2|50"} gives "", so the
        // draw hands out 7 and the "" row becomes 8.
        const QString untyped = next.contains("NULL") ? QString("NULL") : next.contains("") ? QString() : "NULL";
        // Without an untyped row the series starts at 1.
        QCOMPARE(noNext, next.value(untyped, 1));
        next[untyped] = noNext + 1;
        QCOMPARE(stored(), next);
        QVERIFY(::getNoMDB("BILL", "A", noNext, &noNextStr));
        QCOMPARE(noNext, next[untyped]);
        next[untyped] = noNext + 1;
        QCOMPARE(stored(), next);

        // Each typed series goes on from its own row.
        for (const QString &type : next.keys()) {
            if (type == "NULL" || type.isEmpty())
                continue;
            const long expected = next[type];
            QVERIFY(::getNextNo(type, "BILL", "A", noNext, &noNextStr));
            QCOMPARE(noNext, expected);
            next[type] = expected + 1;
            QCOMPARE(stored(), next);
        }
        verifyReports({});
    }

    // A failure after the read: nothing is written back, the transaction
    // ends, no number is handed out, and the row is free again.
    void failedWriteBackIsRolledBack_data() { fixture::addBackendRows(); }
    void failedWriteBackIsRolledBack()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        addSeries("BILL", "A", 7);
        if (backend == Backend::SQLite) {
            // The trigger refuses every update of xxNO, so the read succeeds and only the
            // write-back fails.
            db->exec("CREATE TRIGGER xxNO_refuse BEFORE UPDATE ON xxNO BEGIN SELECT RAISE(ABORT, 'refused'); END");
        } else {
            // PostgreSQL needs the refusal in a function, which the trigger then calls for each
            // row.
            db->exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "RAISE EXCEPTION 'refused'; END $$");
            db->exec("CREATE TRIGGER xxNO_refuse BEFORE UPDATE ON xxNO FOR EACH ROW EXECUTE FUNCTION refuse()");
            // A lock left behind fails the check below instead of hanging it.
            db->exec("SET lock_timeout = '60s'");
        }

        long noNext = 0;
        QString noNextStr = "kept";
        // The draw returns false, and neither output is touched: noNext stays 0 and the text stays
        // "kept".
        QVERIFY(!::getNoMDB("BILL", "A", noNext, &noNextStr));
        QCOMPARE(noNext, 0L);
        QCOMPARE(noNextStr, QString("kept"));
        QCOMPARE(gCnn->trace().last(), QString("ROLLBACK"));
        // BEGIN, select, the refused update and ROLLBACK. The row exists, so no advisory lock is
        // expected.
        QCOMPARE(gCnn->trace().size(), 4);
        verifyReports({"getNoMDB"});
        // The single loud report, tagged getNoMDB, carries the database's own error text.
        QVERIFY(fixture::errFileText().contains("refused"));
        QCOMPARE(seriesRow("BILL", "A").value(0).section('|', 0, 0), QString("7"));
        // PostgreSQL's DROP TRIGGER needs the table named; SQLite's must not have it.
        db->exec("DROP TRIGGER xxNO_refuse" + QString(backend == Backend::SQLite ? "" : " ON xxNO"));
        // This update must wait on any row lock the failed draw left behind. On PostgreSQL the
        // lock_timeout set above makes it fail instead of hanging.
        db->exec("UPDATE xxNO SET NoNext = 8 WHERE NoCode = 'BILL'");
    }

    // ------------------------------------------- by the dialect of gCnn

    // The embedded default draws by the record set, PostgreSQL by its
    // function; both start a series at 1 and cross from 999 to 1000.
    void getXXNo_data() { fixture::addBackendRows(); }
    void getXXNo()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        const QString select = "Select * From xxNO Where NoCode = 'SO'   And NoBy = 'C'";
        // PostgreSQL draws with a single call to its getnonext function, with no explicit
        // transaction in the trace.
        const QString call = "Select * From getnonext( 'SO', 'C' )";

        long noNext = 0;
        QString noNextStr;
        QVERIFY(basADODB_getXXNo("SO", "C", noNext, noNextStr));
        QCOMPARE(noNext, 1L);
        QCOMPARE(noNextStr, QString("C-001"));
        if (backend == Backend::SQLite)
            QCOMPARE(gCnn->trace(),
                     QStringList({"BEGIN IMMEDIATE", select,
                                  "Insert Into xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate) Values ('SO', 'C', 2, "
                                      + kNowLiteral + ", " + kNowLiteral + ")",
                                  "COMMIT"}));
        else
            QCOMPARE(gCnn->trace(), QStringList{call});
        // gSQL holds whichever statement produced the number: the select on SQLite, the function
        // call on PostgreSQL.
        QCOMPARE(gSQL, backend == Backend::SQLite ? select : call);
        QCOMPARE(seriesRow("SO", "C").value(0).section('|', 0, 0), QString("2"));

        // Only the SO/C row exists here, so this sets that series to 998.
        db->exec("UPDATE xxNO SET NoNext = 998");
        const QList<std::pair<long, QString>> expected{
            {998, "C-998"}, {999, "C-999"}, {1000, "C1000"}, {1001, "C1001"}};
        // The draws cross from three to four digits, where the text drops its dash.
        for (const auto &[number, text] : expected) {
            QVERIFY(basADODB_getXXNo("SO", "C", noNext, noNextStr));
            QCOMPARE(noNext, number);
            QCOMPARE(noNextStr, text);
        }
        QCOMPARE(seriesRow("SO", "C").value(0).section('|', 0, 0), QString("1002"));
        // A successful draw writes nothing to the application log.
        QVERIFY(logRows().isEmpty());
        verifyReports({});
    }

    // A function that gives no row: false, the numbering message, one log entry.
    void getXXNoFunctionWithoutRow()
    {
        openPos(Backend::PostgreSQL);
        // The replacement function returns no row, so the draw has no number to hand out.
        db->exec("CREATE OR REPLACE FUNCTION getnonext(pnocode VARCHAR, pnoby VARCHAR) "
                 "RETURNS TABLE (pnonext INTEGER, pnonextstr VARCHAR) LANGUAGE sql AS $$ SELECT 1, 'x' WHERE false $$");
        long noNext = -1;
        QString noNextStr = "kept";
        // The owner contains a quote to check that it is doubled in both statements, while gMsg
        // keeps it single.
        QVERIFY(!basADODB_getXXNo("SO", "C'1", noNext, noNextStr));
        QCOMPARE(noNext, -1L);
        QCOMPARE(noNextStr, QString("kept"));
        QCOMPARE(gMsg, QString("編號程序錯誤-NoCode:SO/NoBy:C'1"));
        // The failure is logged under ActionID getNo_PGSQL with the database's now(). No warning
        // box or error-file report follows, only gMsg and this log row.
        QCOMPARE(
            gCnn->trace(),
            QStringList({"Select * From getnonext( 'SO', 'C''1' )",
                         "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  FileDate  ) "
                         "VALUES ( 'U01', 'WS-07', '"
                             + programBaseName() + "', 'getNo_PGSQL', '編號程序錯誤-NoCode:SO/NoBy:C''1', now()) "}));
        QCOMPARE(logRows(), QStringList{"U01|WS-07|" + programBaseName()
                                        + "|getNo_PGSQL|編號程序錯誤-NoCode:SO/NoBy:C'1|NULL|stamped"});
        verifyReports({});
    }

    // The dialect texts choose the method: "now()" with "#" (Access) the
    // record set, anything but "now()" (SQL Server, or no dialect yet) the
    // stored procedure. A method that fails is logged under its name.
    void getXXNoMethodByDialect_data()
    {
        QTest::addColumn<Backend>("backend");
        // These keys go to applyDialect, which sets the dialect texts that decide the method.
        QTest::addColumn<QString>("dialect"); // detection key; empty: before the dialect is set
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QStringList>("log");

        // The stored-procedure path first reads getNoNext's parameters from this catalog query, so
        // it is the first statement traced.
        const QString catalog = "SELECT PARAMETER_NAME, PARAMETER_MODE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
                                "NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.PARAMETERS "
                                "WHERE SPECIFIC_NAME = 'getNoNext' ORDER BY ORDINAL_POSITION";
        // The now argument is the dialect's now text. With no dialect it is empty, which leaves ",
        // )" at the end of the statement.
        auto logInsert = [](const QString &action, const QString &now) {
            return "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  FileDate  ) VALUES ( "
                   "'U01', 'WS-07', '"
                   + programBaseName() + "', '" + action + "', '編號程序錯誤-NoCode:SO/NoBy:C', " + now + ") ";
        };
        const QString message = "|編號程序錯誤-NoCode:SO/NoBy:C|NULL|stamped";

        // Access texts wrap dates in "#", which PostgreSQL refuses in the insert. The draw rolls
        // back, reports getNoMDB loudly, and logs one row through now().
        QTest::newRow("postgresql, Access texts: record set")
            << Backend::PostgreSQL << "MICROSO"
            << QStringList{"BEGIN", "Select * From xxNO Where NoCode = 'SO'   And NoBy = 'C'",
                           "Insert Into xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate) Values ('SO', 'C', 2, "
                           "#2024/05/01 13:45:10#, #2024/05/01 13:45:10#)",
                           "ROLLBACK", logInsert("getNoMDB", "now()")}
            << QStringList{"getNoMDB"} << QStringList{"U01|WS-07|" + programBaseName() + "|getNoMDB" + message};
        // PostgreSQL has no getNoNext procedure, and the getDate() log insert fails too. That
        // gives a loud getNoNext report, a quiet WriteAPLog report and no log row.
        QTest::newRow("postgresql, SQL Server texts: stored procedure")
            << Backend::PostgreSQL << "SQLOLED" << QStringList{catalog, logInsert("getNoNext", "getDate()")}
            << QStringList{"getNoNext", "WriteAPLog (quiet)"} << QStringList{};
        QTest::newRow("postgresql, no dialect: stored procedure")
            << Backend::PostgreSQL << "" << QStringList{catalog, logInsert("getNoNext", "")}
            << QStringList{"getNoNext", "WriteAPLog (quiet)"} << QStringList{};
        QTest::newRow("sqlite, no dialect: stored procedure")
            << Backend::SQLite << "" << QStringList{catalog, logInsert("getNoNext", "")}
            << QStringList{"getNoNext", "WriteAPLog (quiet)"} << QStringList{};
    }
    void getXXNoMethodByDialect()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, dialect);
        QFETCH(QStringList, trace);
        QFETCH(QStringList, reports);
        QFETCH(QStringList, log);
        openPos(backend);
        // Clearing these globals, with gDateDelim left as "'", stands for the state before any
        // dialect is detected.
        if (dialect.isEmpty()) {
            gDBType.clear();
            gNowFunc.clear();
            gIdentitySQL.clear();
            gWildcard.clear();
            gDateDelim = "'";
        } else {
            applyDialect(dialect);
        }

        long noNext = -1;
        QString noNextStr = "kept";
        QVERIFY(!basADODB_getXXNo("SO", "C", noNext, noNextStr));
        // Every failing row must leave the text unchanged and set the same numbering message in
        // gMsg.
        QCOMPARE(noNextStr, QString("kept"));
        QCOMPARE(gMsg, QString("編號程序錯誤-NoCode:SO/NoBy:C"));
        QCOMPARE(gCnn->trace(), trace);
        verifyReports(reports);
        QCOMPARE(logRows(), log);
    }

    // On SQL Server the series' row is read with lock hints that hold it,
    // or the place of a series without a row, to the end of the draw, so
    // two workstations never draw the same number. No SQL Server runs here:
    // SQLite receives the statement and refuses the hints.
    void getNextNoLocksTheSeriesOnSqlServer()
    {
        openPos(Backend::SQLite);
        applyDialect("SQLOLED");
        long noNext = -1;
        // SQLite refuses the WITH hints, so the draw fails. The second traced statement, after the
        // begin, shows the locking select that SQL Server would receive.
        QVERIFY(!::getNextNo("T", "SO", "C", noNext));
        QCOMPARE(
            gCnn->trace().value(1),
            QString(
                "Select * From xxNO WITH (UPDLOCK, HOLDLOCK) Where NoCode = 'SO'   And NoBy = 'C'   And NoType = 'T'"));
        // The failed read still ends its transaction with a rollback.
        QCOMPARE(gCnn->trace().last(), QString("ROLLBACK"));
    }

    // ------------------------------------------------- stored procedure

    // The call that SQL Server would receive, built from the parameter list
    // of its catalog; a catalog of the same shape attached to SQLite lists
    // the parameters here, and SQLite then refuses the Transact-SQL.
    void getNoNextCall_data()
    {
        // Empty fields become SQL NULL. INOUT parameters are declared and passed as OUTPUT; a
        // length of -1 gives "max"; precision and scale give decimal(10,0). The first two inputs
        // take "?" and a later input takes DEFAULT.
        QTest::addColumn<QStringList>("parameters"); // name|mode|type|length|precision|scale
        QTest::addColumn<QString>("call");
        QTest::newRow("inputs, then the two outputs")
            << QStringList{"@pNoCode|IN|varchar|10||", "@pNoBy|IN|varchar|10||", "@pNoStr|INOUT|varchar|20||",
                           "@pNoNext|INOUT|int||10|0"}
            << "SET NOCOUNT ON; DECLARE @RETURN_VALUE int, @pNoStr varchar(20), @pNoNext int; "
               "EXEC @RETURN_VALUE = getNoNext @pNoCode = ?, @pNoBy = ?, @pNoStr = @pNoStr OUTPUT, "
               "@pNoNext = @pNoNext OUTPUT; "
               "SELECT @RETURN_VALUE AS [@RETURN_VALUE], @pNoStr AS [@pNoStr], @pNoNext AS [@pNoNext]";
        QTest::newRow("decimal and unlimited outputs, an input left to its default")
            << QStringList{"@pNoCode|IN|nvarchar|20||", "@pNoBy|IN|nvarchar|20||", "@pNoNext|INOUT|decimal||10|0",
                           "@pNoStr|INOUT|nvarchar|-1||", "@pStore|IN|varchar|10||"}
            << "SET NOCOUNT ON; DECLARE @RETURN_VALUE int, @pNoNext decimal(10,0), @pNoStr nvarchar(max); "
               "EXEC @RETURN_VALUE = getNoNext @pNoCode = ?, @pNoBy = ?, @pNoNext = @pNoNext OUTPUT, "
               "@pNoStr = @pNoStr OUTPUT, @pStore = DEFAULT; "
               "SELECT @RETURN_VALUE AS [@RETURN_VALUE], @pNoNext AS [@pNoNext], @pNoStr AS [@pNoStr]";
    }
    void getNoNextCall()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, call);
        openPos(Backend::SQLite);
        applyDialect("SQLOLED");
        // The attached catalog file lives in this folder, which is removed when the test returns.
        const QTemporaryDir catalogFolder;
        // Attaching the file under the name INFORMATION_SCHEMA lets the catalog query's
        // INFORMATION_SCHEMA.PARAMETERS resolve on SQLite.
        gCnn->execute("ATTACH DATABASE '" + catalogFolder.filePath("catalog.db") + "' AS INFORMATION_SCHEMA");
        gCnn->execute("CREATE TABLE INFORMATION_SCHEMA.PARAMETERS (SPECIFIC_NAME TEXT, ORDINAL_POSITION INTEGER, "
                      "PARAMETER_NAME TEXT, PARAMETER_MODE TEXT, DATA_TYPE TEXT, CHARACTER_MAXIMUM_LENGTH INTEGER, "
                      "NUMERIC_PRECISION INTEGER, NUMERIC_SCALE INTEGER)");
        // Another procedure's parameters are not taken.
        gCnn->execute("INSERT INTO INFORMATION_SCHEMA.PARAMETERS VALUES ('getNoNextOld', 1, '@x', 'IN', 'int', "
                      "NULL, 10, 0)");
        // Rows are inserted in reverse, so the call's parameter order must come from
        // ORDINAL_POSITION and not from insertion order.
        for (int i = parameters.size() - 1; i >= 0; --i) {
            QStringList values;
            for (const QString &value : parameters[i].split('|'))
                values << (value.isEmpty() ? QString("NULL") : "'" + value + "'");
            gCnn->execute("INSERT INTO INFORMATION_SCHEMA.PARAMETERS VALUES ('getNoNext', " + QString::number(i + 1)
                          + ", " + values.join(", ") + ")");
        }
        // After clearing, the trace holds only getNoNext's own statements: the catalog query and
        // the call.
        gCnn->clearTrace();

        long noNext = -1;
        QString noNextStr = "kept";
        // SQLite refuses the Transact-SQL, so the call fails with both outputs untouched and one
        // loud getNoNext report.
        QVERIFY(!::getNoNext("SO", "C", noNextStr, &noNext));
        QCOMPARE(gCnn->trace().value(1), call);
        QCOMPARE(gCnn->trace().size(), 2);
        QCOMPARE(noNextStr, QString("kept"));
        QCOMPARE(noNext, -1L);
        verifyReports({"getNoNext"});
    }

    // Where no SQL Server procedure can be reached the report says why.
    void getNoNextFailure_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("open");
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("reason");
        // A never-opened connection gives code 3709 with the reason in the box. SQLite with no
        // catalog table gives the database error code and its message. PostgreSQL's catalog lists
        // no parameters for getNoNext, which gives 3265.
        QTest::newRow("connection not open") << Backend::SQLite << false << 3709L << "未連線（連線已關閉或無效）";
        QTest::newRow("sqlite: no catalog")
            << Backend::SQLite << true << FailureCode::DatabaseError << "no such table: INFORMATION_SCHEMA.PARAMETERS";
        QTest::newRow("postgresql: no such procedure")
            << Backend::PostgreSQL << true << 3265L << "no parameters 1 and 2 of the stored procedure getNoNext";
    }
    void getNoNextFailure()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, open);
        QFETCH(long, code);
        QFETCH(QString, reason);
        openPos(backend);
        if (!open) {
            // Replacing gCnn with a fresh, unopened Connection means getNoNext sends nothing, so
            // the trace stays empty.
            gCnn = std::make_unique<Connection>();
            gCnn->setTracing(true);
        }
        QString noNextStr = "kept";
        QVERIFY(!::getNoNext("SO", "C", noNextStr));
        QCOMPARE(noNextStr, QString("kept"));
        QCOMPARE(gCnn->trace().size(), open ? 1 : 0);
        verifyReports({"getNoNext"});
        // The first box must carry the code line, ending in CRLF, and the reason. QVERIFY2 prints
        // the whole box text when the reason is missing.
        QVERIFY(seam().messages.value(0).text.contains("執行錯誤, 代碼: " + QString::number(code) + "\r\n"));
        QVERIFY2(seam().messages.value(0).text.contains(reason), qPrintable(seam().messages.value(0).text));
    }

    // --------------------------------------------------- application log

    void writeAPLog_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("statement"); // "NOW" stands for the dialect's now function
        QTest::addColumn<QString>("row");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // Without a remark the Remark column is left out of the statement and reads back as
            // NULL.
            QTest::newRow(qPrintable(name + ", without remark"))
                << backend << "日結完成"
                << ""
                << "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  FileDate  ) VALUES ( "
                   "'U01', 'WS-07', 'QN3DAY', 'BACKUP', '日結完成', NOW) "
                << "U01|WS-07|QN3DAY|BACKUP|日結完成|NULL|stamped";
            QTest::newRow(qPrintable(name + ", with remark"))
                << backend << "日結完成"
                << "第2次"
                << "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  Remark,  FileDate  ) "
                   "VALUES ( 'U01', 'WS-07', 'QN3DAY', 'BACKUP', '日結完成', '第2次', NOW) "
                << "U01|WS-07|QN3DAY|BACKUP|日結完成|第2次|stamped";
            // Quotes are doubled in the statement and read back single.
            QTest::newRow(qPrintable(name + ", quotes doubled"))
                << backend << "O'Brien's 單"
                << "it's"
                << "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  Remark,  FileDate  ) "
                   "VALUES ( 'U01', 'WS-07', 'QN3DAY', 'BACKUP', 'O''Brien''s 單', 'it''s', NOW) "
                << "U01|WS-07|QN3DAY|BACKUP|O'Brien's 單|it's|stamped";
        }
    }
    void writeAPLog()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, message);
        QFETCH(QString, remark);
        QFETCH(QString, statement);
        QFETCH(QString, row);
        openPos(backend);
        gSQL = "untouched";
        if (remark.isEmpty())
            WriteAPLog("QN3DAY", "BACKUP", message);
        else
            WriteAPLog("QN3DAY", "BACKUP", message, remark);
        // "NOW" becomes SQLite's strftime expression on SQLite and now() on both PostgreSQL
        // backends.
        statement.replace("NOW", backend == Backend::SQLite ? kSqliteNow : "now()");
        QCOMPARE(gCnn->trace(), QStringList{statement});
        // WriteAPLog does not set gSQL.
        QCOMPARE(gSQL, QString("untouched"));
        QCOMPARE(logRows(), QStringList{row});
        verifyReports({});
    }

    // -------------------------------------------------- failure reports

    // Each routine reports under its own tag: the numbering methods loudly,
    // the log quietly; the numbering result is logged only when the method
    // itself returned.
    void failureReports_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("missing"); // "tables", "function" or "connection"
        QTest::addColumn<QStringList>("reports");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // Each row names a routine and what is missing: the tables, the PostgreSQL function or
            // an open connection. It lists the reports expected in order.
            QTest::newRow(qPrintable(name + ": getNoMDB without xxNO")) << backend << "getNoMDB"
                                                                        << "tables" << QStringList{"getNoMDB"};
            QTest::newRow(qPrintable(name + ": getNextNo without xxNO")) << backend << "getNextNo"
                                                                         << "tables" << QStringList{"getNextNo"};
            QTest::newRow(qPrintable(name + ": WriteAPLog without xxAPLOG"))
                << backend << "WriteAPLog"
                << "tables" << QStringList{"WriteAPLog (quiet)"};
            QTest::newRow(qPrintable(name + ": WriteAPLog, connection closed"))
                << backend << "WriteAPLog"
                << "connection" << QStringList{"WriteAPLog (quiet)"};
            QTest::newRow(qPrintable(name + ": getNoMDB, connection closed"))
                << backend << "getNoMDB"
                << "connection" << QStringList{"getNoMDB"};
        }
        // Without tables the SQLite record-set draw fails loudly under getNoMDB. basADODB_getXXNo
        // then tries to log the failure, and that insert fails quietly because xxAPLOG is missing
        // too.
        QTest::newRow("sqlite: basADODB_getXXNo without tables")
            << Backend::SQLite << "basADODB_getXXNo"
            << "tables" << QStringList{"getNoMDB", "WriteAPLog (quiet)"};
        // The missing function makes basADODB_getXXNo report under its own name, and no quiet
        // WriteAPLog report follows.
        QTest::newRow("postgresql: basADODB_getXXNo without function") << Backend::PostgreSQL << "basADODB_getXXNo"
                                                                       << "function" << QStringList{"basADODB_getXXNo"};
        QTest::newRow("postgresql: basADODB_getXXNo, connection closed")
            << Backend::PostgreSQL << "basADODB_getXXNo"
            << "connection" << QStringList{"basADODB_getXXNo"};
    }
    void failureReports()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, routine);
        QFETCH(QString, missing);
        QFETCH(QStringList, reports);
        // The tables are left out only for the "tables" case.
        openPos(backend, missing != "tables");
        if (missing == "function")
            db->exec("DROP FUNCTION getnonext");
        if (missing == "connection")
            gCnn = std::make_unique<Connection>();

        long noNext = 0;
        QString noNextStr;
        // WriteAPLog returns nothing, so result stays true for it, and the check below accepts
        // true only for that routine.
        bool result = true;
        if (routine == "getNoMDB")
            result = ::getNoMDB("BILL", "A", noNext, &noNextStr);
        else if (routine == "getNextNo")
            result = ::getNextNo("T1", "BILL", "A", noNext, &noNextStr);
        else if (routine == "basADODB_getXXNo")
            result = basADODB_getXXNo("BILL", "A", noNext, noNextStr);
        else
            WriteAPLog("QN3DAY", "BACKUP", "日結完成");
        QVERIFY(!result || routine == "WriteAPLog");
        // No failing routine may set the text.
        QCOMPARE(noNextStr, QString());
        verifyReports(reports);
    }

    // ------------------------------------------------------ transactions

    void transactions_data() { fixture::addBackendRows(); }
    void transactions()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        gCnn->beginTrans();
        gCnn->execute("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('X', 'A', 1)");
        gCnn->rollbackTrans();
        // The count is read through db, so it shows what actually reached the database. It is 0
        // after rollback and 1 after commit.
        QCOMPARE(db->scalar("SELECT count(*) FROM xxNO"), QString("0"));
        gCnn->beginTrans();
        gCnn->execute("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('X', 'A', 1)");
        gCnn->commitTrans();
        QCOMPARE(db->scalar("SELECT count(*) FROM xxNO"), QString("1"));
        const QString insert = "INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('X', 'A', 1)";
        // The trace shows each backend's begin text followed by the literal ROLLBACK and COMMIT.
        QCOMPARE(gCnn->trace(),
                 QStringList({beginText(backend), insert, "ROLLBACK", beginText(backend), insert, "COMMIT"}));

        // SQLite's transaction holds the write lock from its start.
        if (backend == Backend::SQLite) {
            // gCnn's transaction has written nothing yet, so the failure below can only come from
            // the lock taken at BEGIN IMMEDIATE.
            gCnn->beginTrans();
            // With no busy wait, db's own BEGIN IMMEDIATE fails at once instead of waiting for
            // gCnn's lock.
            db->exec("PRAGMA busy_timeout = 0");
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->exec("BEGIN IMMEDIATE"));
            gCnn->rollbackTrans();
            // Once gCnn rolls back, the lock is free and db can begin and end its own transaction.
            db->exec("BEGIN IMMEDIATE");
            db->exec("ROLLBACK");
        }

        // On a connection that is not open each call fails at once.
        Connection closed;
        // Each of the three calls must throw Failure with ConnectionClosed. If one throws nothing,
        // code stays 0 and the comparison fails.
        for (auto call : {&Connection::beginTrans, &Connection::commitTrans, &Connection::rollbackTrans}) {
            long code = 0;
            try {
                (closed.*call)();
            } catch (const Failure &failure) {
                code = failure.code;
            }
            QCOMPARE(code, FailureCode::ConnectionClosed);
        }
    }

    // --------------------------------------------------------- concurrency

    // Two processes draw 200 numbers each from one series at the same time:
    // 400 different numbers, each process's in increasing order. By the
    // dialect SQLite draws by the record set, PostgreSQL by its function;
    // PostgreSQL's row lock serves the record set too, and a lock of the
    // table its first draws of a new series.
    void concurrentDraws_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("method");
        // With this false, the test drops xxNO_Series, so only the numbering code's own locking
        // can keep two processes from inserting two rows for a new series.
        QTest::addColumn<bool>("uniqueIndex"); // xxNO holds one row per series by its index
        QTest::newRow("sqlite, by the dialect") << Backend::SQLite << "dialect" << true;
        QTest::newRow("postgresql, by the dialect") << Backend::PostgreSQL << "dialect" << true;
        QTest::newRow("postgresql, record set") << Backend::PostgreSQL << "record set" << true;
        for (const bool index : {true, false}) {
            const QByteArray with = index ? ", unique index" : ", no index";
            QTest::newRow("postgresql, record set, new series" + with)
                << Backend::PostgreSQL << "record set, new series" << index;
            QTest::newRow("sqlite, record set, new series" + with)
                << Backend::SQLite << "record set, new series" << index;
        }
    }
    void concurrentDraws()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, method);
        QFETCH(bool, uniqueIndex);
        db = std::make_unique<TestDatabase>(backend);
        fixture::createNumberingTables(*db);
        if (!uniqueIndex)
            db->exec("DROP INDEX xxNO_Series");
        // A series that exists already, or one that both start at once (with
        // or without the index): one row, no number twice.
        if (method == "record set")
            addSeries("SO", "C", 1);

        const QList<QStringList> lines = drawInTwoProcesses(*db, method);
        // Anything but two lists means a child failed to start, connect, finish or exit with 0.
        QCOMPARE(lines.size(), 2);
        QSet<long> numbers;
        for (const QStringList &childLines : lines) {
            long last = 0;
            for (const QString &line : childLines) {
                const QStringList parts = line.split(' ');
                // Any FAILED or MESSAGE line fails here, and the line itself is printed.
                QVERIFY2(parts.size() == 3 && parts[0] == "NUMBER", qPrintable(line));
                const long number = parts[1].toLong();
                // The three-digit "C-" form holds because no number above 400 is drawn.
                QCOMPARE(parts[2], "C-" + QString("%1").arg(number, 3, 10, QChar('0')));
                // Each child's numbers must rise strictly in the order it drew them.
                QVERIFY(number > last);
                last = number;
                numbers.insert(number);
            }
            QCOMPARE(childLines.size(), kChildDraws);
        }
        // 400 distinct numbers means no number was handed out twice across the two processes.
        QCOMPARE(numbers.size(), 2 * kChildDraws);
        // 400 distinct numbers between 1 and 400 are exactly 1 through 400, with no gap.
        QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1L);
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 2L * kChildDraws);
        // One row means the two first draws of a new series did not both insert one.
        QCOMPARE(db->scalar("SELECT count(*) FROM xxNO WHERE NoCode = 'SO' AND NoBy = 'C'"), QString("1"));
        QCOMPARE(db->scalar("SELECT NoNext FROM xxNO WHERE NoCode = 'SO' AND NoBy = 'C'"),
                 QString::number(2 * kChildDraws + 1));
        // An empty log shows that no draw in either child logged a failure.
        QCOMPARE(db->scalar("SELECT count(*) FROM xxAPLOG"), QString("0"));
    }
};

int main(int argc, char **argv)
{
    // The environment variable set by drawInTwoProcesses sends a child into draw mode before any
    // test runs. drawAsChild builds its own application object.
    if (qEnvironmentVariableIsSet(kChildMode))
        return drawAsChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDocumentNumbers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DocumentNumbers.moc"
