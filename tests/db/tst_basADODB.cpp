// The POS connection and its dialect, the parameter table, keyed lookups and
// the message database, on real SQLite and PostgreSQL databases.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Tests the POS database layer against real SQLite and PostgreSQL databases: choosing the SQL
// dialect from the connection text, opening gCnn with or without a password prompt, reading and
// writing xxPARAM, keyed lookups, and opening the message database. Before each test, init builds
// a fresh Workstation, and its recording seam collects message boxes, input prompts and beeps;
// cleanup drops the Workstation and any test database. Most tests create tables through a
// TestDatabase and then open gCnn over the same database, so the code under test and the checks
// see the same rows. With tracing on, gCnn keeps the exact SQL it sent for comparison. QTest runs
// the slots in declaration order, which is why the ODBC driver test comes first.
Q_DECLARE_METATYPE(fixture::Backend)

class TestBasADODB : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // The current test's own database, or null when the test only needs gCnn or the message
    // database; cleanup drops it after each test.
    std::unique_ptr<TestDatabase> db;
    // unixODBC remembers the folder it first read its driver list from and
    // reads the list there for the rest of the process: it stays till the end.
    QTemporaryDir odbcFolder;

    // Valid only between init and cleanup, since station exists only then.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database of the backend with an xxPARAM table, open as gCnn.
    void openPos(Backend backend)
    {
        // The table is created before gCnn opens, so the code under test finds xxPARAM already
        // there.
        db = std::make_unique<TestDatabase>(backend);
        db->exec(fixture::createParamTableSql(backend));
        QVERIFY(fixture::openPosConnection(*db));
        // Tracing makes gCnn keep every statement it runs, so tests can compare exact SQL text
        // through trace().
        gCnn->setTracing(true);
    }

    // The settings file of a test, in CP950 with CR LF.
    void writeSettings(const QStringList &lines) { fixture::writeCp950File(gIniFile, QStringList{"[PARAM]"} + lines); }

private slots:
    // A new Workstation per test means seam().messages, inputs and beeps start empty, and an
    // earlier test's error file does not leak into this one.
    void init() { station = std::make_unique<fixture::Workstation>(); }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    // ------------------------------------------------------------ dialect

    // Any ODBC data source gets the PostgreSQL row, whatever its driver is called.
    // First of all tests: unixODBC reads its driver list once per process.
    void dialectOfOtherOdbcDriver()
    {
        // The PostgreSQL test database must exist before the settings are written, because its
        // name is read from it below.
        TestDatabase target(Backend::PostgreSQL);
        const fixture::PgServer server = fixture::pgServer();
        // The PostgreSQL driver registered once more under a name of the
        // test's own, beside the system's drivers (which later tests use).
        QFile registry(odbcFolder.filePath("odbcinst.ini"));
        // The driver list is built in the temporary folder: the system list first, with a new
        // section appended that points at the PostgreSQL ODBC library.
        QVERIFY(registry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray previous = qgetenv("ODBCSYSINI");
        // When ODBCSYSINI is unset, the system list is read from /etc.
        const QString system = previous.isEmpty() ? QString("/etc") : QString::fromLocal8Bit(previous);
        registry.write(fixture::readFile(system + "/odbcinst.ini") + "\n[PosDriver]\nDriver=psqlodbcw.so\nCommLog=0\n");
        registry.close();
        // From here on, ODBC reads its driver list from the temporary folder.
        qputenv("ODBCSYSINI", odbcFolder.path().toLocal8Bit());
        writeSettings({QString("GCNT=Provider=MSDASQL;DRIVER={PosDriver};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;")
                           .arg(server.host)
                           .arg(server.port)
                           .arg(target.scalar("SELECT current_database()"), server.user, server.password)});
        const bool opened = basADODB_InitINIgCNT();
        // The environment is restored before the check that can end the test early, so a failed
        // open still leaves ODBCSYSINI as it was.
        if (previous.isEmpty())
            qunsetenv("ODBCSYSINI");
        else
            qputenv("ODBCSYSINI", previous);
        QVERIFY2(opened, qPrintable(fixture::errFileText()));
        // The provider stays MSDASQL, yet the dialect is PostgreSQL's, as in the ODBC row of
        // dialectTable.
        QCOMPARE(gCnn->provider(), QString("MSDASQL"));
        QCOMPARE(gDBType, QString("PG_SQL"));
        QCOMPARE(gIdentitySQL, QString(" SELECT lastval() AS NewRNo "));
    }

    void dialectTable_data()
    {
        // key is the detection key passed to applyDialect; the other columns are the expected
        // gDBType, gNowFunc, gDateDelim and gIdentitySQL.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("nowFunc");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("identity");
        QTest::newRow("SQL Server") << "SQLOLED"
                                    << "MS_SQL"
                                    << "getDate()"
                                    << "'"
                                    << " SELECT @@IDENTITY AS 'NewRNo' ";
        // Oracle dates are written through TO_DATE, not a quote character.
        QTest::newRow("Oracle") << "MSDAORA"
                                << "ORACLE"
                                << "SYSDATE"
                                << "TO_DATE"
                                << " SELECT @@IDENTITY AS 'NewRNo' ";
        QTest::newRow("ODBC") << "MSDASQL"
                              << "PG_SQL"
                              << "now()"
                              << "'"
                              << " SELECT lastval() AS NewRNo ";
        // Access writes date literals between # signs.
        QTest::newRow("Access") << "MICROSO"
                                << "ACCESS"
                                << "now()"
                                << "#"
                                << " SELECT @@IDENTITY AS 'NewRNo' ";
        QTest::newRow("PostgreSQL") << "POSTGRE"
                                    << "PG_SQL"
                                    << "now()"
                                    << "'"
                                    << " SELECT lastval() AS NewRNo ";
        QTest::newRow("SQLite") << "SQLITE"
                                << "SQLITE"
                                << "strftime('%Y/%m/%d %H:%M:%S','now','localtime')"
                                << "'"
                                << " SELECT last_insert_rowid() AS NewRNo ";
        // A key with no row of its own gets SQL_DB with SQL Server's now function and identity
        // statement.
        QTest::newRow("other") << "SQLNCLI"
                               << "SQL_DB"
                               << "getDate()"
                               << "'"
                               << " SELECT @@IDENTITY AS 'NewRNo' ";
        // The comparison is exact: a lower-case key misses the SQL Server row and falls through to
        // SQL_DB, like SQLNCLI.
        QTest::newRow("case matters") << "sqlole"
                                      << "SQL_DB"
                                      << "getDate()"
                                      << "'"
                                      << " SELECT @@IDENTITY AS 'NewRNo' ";
    }
    void dialectTable()
    {
        QFETCH(QString, key);
        applyDialect(key);
        QTEST(gDBType, "type");
        QTEST(gNowFunc, "nowFunc");
        QTEST(gDateDelim, "delimiter");
        QTEST(gIdentitySQL, "identity");
        // The wildcard is the same for every dialect.
        QCOMPARE(gWildcard, QString("%"));
    }

    void detectionKey_data()
    {
        // provider and text go to dialectKey; key is the expected result. The rows expect the
        // provider's first seven characters in upper case, for example Microsoft.Jet.OLEDB.4.0
        // gives MICROSO, unless the text names PostgreSQL.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("SQL Server") << "SQLOLEDB"
                                    << "Provider=SQLOLEDB;Data Source=s"
                                    << "SQLOLED";
        QTest::newRow("Oracle") << "MSDAORA"
                                << "Provider=MSDAORA;Data Source=o"
                                << "MSDAORA";
        QTest::newRow("Jet") << "Microsoft.Jet.OLEDB.4.0"
                             << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"
                             << "MICROSO";
        QTest::newRow("ODBC") << "MSDASQL"
                              << "DSN=pos"
                              << "MSDASQL";
        QTest::newRow("ODBC naming PostgreSQL") << "MSDASQL"
                                                << "DRIVER={PostgreSQL Unicode};SERVER=h"
                                                << "POSTGRE";
        // PostgreSQL is matched in any case, anywhere in the text, even inside a data source name,
        // and it overrides the provider.
        QTest::newRow("PostgreSQL in any case") << "SQLOLEDB"
                                                << "Provider=SQLOLEDB;Data Source=postgresql1"
                                                << "POSTGRE";
        // When PostgreSQL opens the text at its very first character, it is not matched, and the
        // provider's key stays.
        QTest::newRow("PostgreSQL first is not enough") << "MSDASQL"
                                                        << "PostgreSQL=1"
                                                        << "MSDASQL";
        // A provider shorter than seven characters is kept whole and upper-cased: SQLite gives
        // SQLITE.
        QTest::newRow("short provider") << "SQLite"
                                        << "Provider=SQLite;Data Source=p.db"
                                        << "SQLITE";
    }
    void detectionKey()
    {
        QFETCH(QString, provider);
        QFETCH(QString, text);
        QTEST(dialectKey(provider, text), "key");
    }

    // The open connection fixes its own dialect.
    void dialectOfOpenConnection_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("type");
        QTest::newRow("sqlite") << Backend::SQLite << "SQLITE";
        QTest::newRow("postgresql") << Backend::PostgreSQL << "PG_SQL";
        QTest::newRow("postgresql-odbc") << Backend::PostgreSQLOdbc << "PG_SQL";
    }
    void dialectOfOpenConnection()
    {
        QFETCH(Backend, backend);
        TestDatabase target(backend);
        // The connection text comes from the database itself, so each backend opens through the
        // same start-up path.
        writeSettings({"GCNT=" + target.connectionText()});
        QVERIFY(basADODB_InitINIgCNT());
        QTEST(gDBType, "type");
        // A good open shows no box and asks for no password.
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(seam().inputs.isEmpty());
        // The identity statement returns the key of the last row inserted.
        const bool sqlite = backend == Backend::SQLite;
        // Each backend needs its own syntax for an auto-numbered key.
        gCnn->execute(sqlite ? "CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"
                             : "CREATE TABLE t (RNo SERIAL PRIMARY KEY, v TEXT)");
        gCnn->execute("INSERT INTO t (v) VALUES ('a')");
        gCnn->execute("INSERT INTO t (v) VALUES ('b')");
        // After two inserts the last key is 2. The result must be readable both by position and
        // under the alias NewRNo, because callers may use either.
        Recordset rs = gCnn->execute(gIdentitySQL);
        QCOMPARE(rs.field(0), QString("2"));
        QCOMPARE(rs.field("NewRNo"), QString("2"));
    }

    // ------------------------------------------------ connection and prompt

    void passwordPromptRule_data()
    {
        // text is a GCNT connection text; prompt says whether it should ask for a password.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("SQL Server without password") << "Provider=SQLOLEDB;Data Source=s;User ID=sa" << true;
        QTest::newRow("lower-case provider") << "provider=sqloledb.1;Data Source=s" << true;
        // A Password key in any case counts as given, even with an empty value, so no prompt
        // follows.
        QTest::newRow("password given") << "Provider=SQLOLEDB;Data Source=s;Password=x" << false;
        QTest::newRow("password in lower case") << "Provider=SQLOLEDB;Data Source=s;password=x" << false;
        QTest::newRow("empty password") << "Provider=SQLOLEDB;Data Source=s;Password=" << false;
        // PWD is not read as a password key, so the prompt still comes.
        QTest::newRow("PWD only") << "Provider=SQLOLEDB;Data Source=s;PWD=x" << true;
        // Without the Provider= key before SQLOLEDB, no prompt is asked.
        QTest::newRow("provider at the very start") << "SQLOLEDB;Data Source=s" << false;
        QTest::newRow("Access") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb" << false;
        // Only SQL Server texts prompt; other providers without a password open as they are.
        QTest::newRow("PostgreSQL without password") << "Provider=PostgreSQL;Host=h;Database=d" << false;
        QTest::newRow("empty") << "" << false;
    }
    void passwordPromptRule()
    {
        QFETCH(QString, text);
        QTEST(needsPasswordPrompt(text), "prompt");
    }

    // The prompt masks what is typed, its default answer is a setting, and
    // the password never reaches the screen or the error file. The failed
    // connection keeps its cause for the start-up's box and shows nothing.
    void passwordPromptAndFailedConnection_data()
    {
        // answer is what the recorded prompt returns, with an empty optional standing for cancel;
        // defaultAnswer is the text the prompt must offer first.
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("defaultAnswer");
        // The connection is to port 1 on the local host, so the open always fails after the
        // prompt.
        const QString gcnt = "GCNT=Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=POS;User ID=sa";
        QTest::newRow("typed") << QStringList{gcnt} << std::optional<QString>("s3cret") << "mmmm";
        // DefDBPassword replaces the built-in default that the other rows expect.
        QTest::newRow("default from settings")
            << QStringList{gcnt, "DefDBPassword=other"} << std::optional<QString>() << "other";
        QTest::newRow("cancelled") << QStringList{gcnt} << std::optional<QString>() << "mmmm";
    }
    void passwordPromptAndFailedConnection()
    {
        QFETCH(QStringList, settings);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, defaultAnswer);
        writeSettings(settings);
        // The seam returns the queued answers one per prompt, in order.
        seam().inputAnswers = {answer};
        QVERIFY(!basADODB_InitINIgCNT());

        QCOMPARE(seam().inputs.size(), 1);
        const auto &input = seam().inputs.first();
        QCOMPARE(input.title, QString("資料庫連線密碼"));
        // The prompt shows the connection text as it was before any password was added.
        QCOMPARE(input.prompt, QString("Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=POS;User ID=sa"));
        QCOMPARE(input.defaultText, defaultAnswer);
        QVERIFY(input.masked);

        // The failure shows no box of its own; its cause waits in openProblem for the start-up to
        // show.
        QVERIFY(seam().messages.isEmpty());
        QVERIFY2(gCnn->openProblem().startsWith("資料庫伺服器 127.0.0.1"), qPrintable(gCnn->openProblem()));
        QVERIFY(!gCnn->openProblem().contains("s3cret"));
        // The answer is appended as a Password key; cancelling, whatever the default, appends an
        // empty one.
        QVERIFY(gCnnStr.endsWith(";Password=" + answer.value_or(QString()) + ";"));
        // The connection's own failure was logged quietly, without the password.
        const QString report = fixture::errFileText();
        QVERIFY(report.contains("處理程序: (ConnectADO)"));
        QVERIFY(!report.contains("s3cret"));
        QVERIFY(gCnn && !gCnn->isOpen());
    }

    void missingConnectionText()
    {
        // A settings file with a PARAM section but no GCNT key.
        writeSettings({"CustName=x"});
        QVERIFY(!basADODB_InitINIgCNT());
        QVERIFY(seam().inputs.isEmpty());
        QVERIFY(seam().messages.isEmpty());
        // The problem names the settings file that was read, and no prompt comes before it.
        QCOMPARE(gCnn->openProblem(), "設定檔 " + gIniFile + " 沒有 GCNT（POS 資料庫的連線設定）");
        // The dialect stays as it was; date literals keep the single quote.
        QCOMPARE(gDateDelim, QString("'"));
        QVERIFY(gDBType.isEmpty());
    }

    void passwordOfOtherProviderIsMasked()
    {
        // A PostgreSQL text with its password already given: no prompt, yet the password must
        // still stay out of the error file.
        writeSettings({"GCNT=Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=u;Password=Top5ecret"});
        QVERIFY(!basADODB_InitINIgCNT());
        QVERIFY(seam().messages.isEmpty());
        // The problem names the host and port taken from the connection text.
        QCOMPARE(gCnn->openProblem(), QString("資料庫伺服器 127.0.0.1:1 沒有回應"));
        QVERIFY(!fixture::errFileText().contains("Top5ecret"));
    }

    // ---------------------------------------------------- parameter table

    void getParamValue_data() { fixture::addBackendRows(); }
    void getParamValue()
    {
        // addBackendRows supplies the backend column, so the test runs once per backend.
        QFETCH(Backend, backend);
        openPos(backend);
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('StoreID', ' S001 ')");
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Empty', '')");
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Null', NULL)");

        QString value = "before";
        // The key is trimmed before the query, but the stored value comes back untrimmed, spaces
        // and all.
        QVERIFY(::getParamValue(" StoreID ", value));
        QCOMPARE(value, QString(" S001 "));
        QCOMPARE(gCnn->trace().last(), QString("Select *  from xxPARAM WHERE ParamID = 'StoreID'"));
        // gSQL holds the same statement that was last sent.
        QCOMPARE(gSQL, gCnn->trace().last());

        value = "before";
        // A missing row returns false and leaves value untouched.
        QVERIFY(!::getParamValue("Missing", value));
        QCOMPARE(value, QString("before"));
        // An empty or NULL value also returns false, but clears value to an empty string.
        QVERIFY(!::getParamValue("Empty", value));
        QCOMPARE(value, QString(""));
        value = "before";
        QVERIFY(!::getParamValue("Null", value));
        QCOMPARE(value, QString(""));
        QVERIFY(seam().messages.isEmpty());
        // Missing, empty and NULL values are normal outcomes: no box and no error file.
        QVERIFY(!QFile::exists(gErrFile));
    }

    // A value that cannot be read is logged and reads as missing.
    void getParamValueUnreadable()
    {
        db = std::make_unique<TestDatabase>(Backend::SQLite);
        // The table has Value rather than ParamValue, so the row is found but its value column
        // cannot be read.
        db->exec("CREATE TABLE xxPARAM (ParamID TEXT, Value TEXT)");
        db->exec("INSERT INTO xxPARAM VALUES ('OPDATE', 'x')");
        QVERIFY(fixture::openPosConnection(*db));
        QString value = "kept";
        // The read failure is logged and returns false, and value stays as it was.
        QVERIFY(!::getParamValue("OPDATE", value));
        QCOMPARE(value, QString("kept"));
        QVERIFY(fixture::errFileText().contains("處理程序: (getParamValue)"));
        QVERIFY(seam().messages.isEmpty());
    }

    // A query that cannot run is logged, then reaches the caller as a failure.
    void getParamValueOnClosedConnection()
    {
        // A Connection that was never opened, so running the query fails at once.
        gCnn = std::make_unique<Connection>();
        QString value = "kept";
        try {
            ::getParamValue("OPDATE", value);
            QFAIL("the failure did not reach the caller");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code, FailureCode::ObjectClosed);
        }
        QCOMPARE(value, QString("kept"));
        const QString report = fixture::errFileText();
        QVERIFY(report.contains("處理程序: (getParamValue)\r\n執行錯誤, 代碼: 3709\r\n"));
        QVERIFY(seam().messages.isEmpty());
    }

    void setParamValue_data() { fixture::addBackendRows(); }
    void setParamValue()
    {
        QFETCH(Backend, backend);
        // Each backend gets its own now function in gNowFunc, which the expected SQL is built
        // from.
        openPos(backend);
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('OPDATE', '2024/01/01', NULL)");

        // The value is trimmed; when the update finds the row, no insert follows, UpdDate is set
        // and FileDate stays NULL.
        QVERIFY(SetParamValue("OPDATE", " 2024/05/01 "));
        QCOMPARE(gCnn->trace(), QStringList{"Update xxPARAM  Set ParamValue = '2024/05/01' , UpdDate = " + gNowFunc
                                            + " WHERE ParamID = 'OPDATE'"});
        QCOMPARE(db->scalar("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"), QString("2024/05/01"));
        QVERIFY(!db->scalar("SELECT UpdDate FROM xxPARAM WHERE ParamID = 'OPDATE'").isEmpty());
        QVERIFY(db->scalar("SELECT FileDate FROM xxPARAM WHERE ParamID = 'OPDATE'").isEmpty());

        gCnn->clearTrace();
        // No Remark row exists, so the update changes nothing and an insert follows. Single quotes
        // are doubled in both statements.
        QVERIFY(SetParamValue("Remark", "O'Neil's"));
        QCOMPARE(gCnn->trace(),
                 (QStringList{"Update xxPARAM  Set ParamValue = 'O''Neil''s' , UpdDate = " + gNowFunc
                                  + " WHERE ParamID = 'Remark'",
                              "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate)  VALUES ( 'Remark' , 'O''Neil''s' , "
                                  + gNowFunc + ")"}));
        QCOMPARE(db->scalar("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'Remark'"), QString("O'Neil's"));
        // An inserted row gets FileDate, not UpdDate.
        QVERIFY(db->scalar("SELECT UpdDate FROM xxPARAM WHERE ParamID = 'Remark'").isEmpty());
        QVERIFY(!db->scalar("SELECT FileDate FROM xxPARAM WHERE ParamID = 'Remark'").isEmpty());
        QCOMPARE(db->scalar("SELECT count(*) FROM xxPARAM"), QString("2"));
    }

    // A failing update is reported and not followed by the insert.
    void setParamValueFailure()
    {
        db = std::make_unique<TestDatabase>(Backend::SQLite);
        // The database has no xxPARAM table, so the update itself fails.
        db->exec("CREATE TABLE other (x TEXT)");
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);
        // The failed update shows a warning box, returns false, and stops before any insert.
        QVERIFY(!SetParamValue("OPDATE", "2024/05/01"));
        QCOMPARE(gCnn->trace().size(), 1);
        QVERIFY(gCnn->trace().first().startsWith("Update xxPARAM"));
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY(seam().messages.first().text.startsWith("處理程序: (SetParamValue)\r\n"));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
    }

    void qryByKeyText_data() { fixture::addBackendRows(); }
    void qryByKeyText()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        // NUMERIC(10,2) tests that the amount reads back as 120.5.
        db->exec("CREATE TABLE OCheck (CheckNo VARCHAR(20), Amount NUMERIC(10,2))");
        db->exec("INSERT INTO OCheck VALUES ('A0001', 120.5)");
        Recordset rs;
        QVERIFY(QryByKeyText("OCheck", "CheckNo", "A0001", rs));
        QCOMPARE(gCnn->trace().last(), QString("SELECT * from OCheck WHERE CheckNo = 'A0001'"));
        // Field names are matched regardless of case.
        QCOMPARE(rs.field("amount"), QString("120.5"));
        rs.close();
        // The quotes in the key are doubled, so the text is compared as one literal key, matches
        // no row, and the lookup returns false.
        QVERIFY(!QryByKeyText("OCheck", "CheckNo", "A0001' OR '1'='1", rs));
        QCOMPARE(gCnn->trace().last(), QString("SELECT * from OCheck WHERE CheckNo = 'A0001'' OR ''1''=''1'"));
        QVERIFY(seam().messages.isEmpty());
    }

    void qryByKeyTextOnClosedConnection()
    {
        // A Connection that was never opened.
        gCnn = std::make_unique<Connection>();
        Recordset rs;
        QVERIFY(!QryByKeyText("OCheck", "CheckNo", "A0001", rs));
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY(seam().messages.first().text.startsWith("處理程序: (QryByKeyText)\r\n"));
        // A failed lookup both shows a box and beeps once.
        QCOMPARE(seam().beeps, 1);
    }

    // ----------------------------------------------------- message database

    void messageDatabaseMissing_data()
    {
        // asFolder puts a folder where the message database file should be.
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("no file") << false;
        QTest::newRow("a folder") << true;
    }
    void messageDatabaseMissing()
    {
        QFETCH(bool, asFolder);
        const QString target = station->path("msgdb");
        // Start from no file and no folder at the path.
        QDir(target).removeRecursively();
        if (asFolder)
            QVERIFY(QDir().mkpath(target));
        // VXMSG is given relative to the application folder, and the message expects it joined to
        // that folder with a slash.
        const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(target);
        writeSettings({"VXMSG=" + relative});
        QVERIFY(!InitMsgDB());
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text,
                 "Error Open MSGDB:" + QCoreApplication::applicationDirPath() + "/" + relative);
        // A missing message database is only an information box and is not logged.
        QCOMPARE(seam().messages.first().icon, platform::Icon::Information);
        QVERIFY(!QFile::exists(gErrFile));
        // On failure the message connection and command stay unset.
        QVERIFY(!gMsgCnn);
        QVERIFY(!gMsgCmd);
    }

    void messageDatabaseDefaultName()
    {
        // With no VXMSG key, the file looked for is VXMSG.MDB beside the application.
        writeSettings({});
        QVERIFY(!InitMsgDB());
        QCOMPARE(seam().messages.first().text,
                 "Error Open MSGDB:" + QCoreApplication::applicationDirPath() + "/VXMSG.MDB");
    }

    void messageDatabaseNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row is a file that exists but cannot be opened as a database.
        QTest::newRow("text") << QByteArray("this is no database\r\n");
        // The explicit length keeps the embedded zero bytes, which would otherwise end the literal
        // early.
        QTest::newRow("damaged SQLite") << QByteArray("SQLite format 3\0garbage garbage garbage", 40);
        QTest::newRow("damaged Access") << QByteArray("\0\1\0\0Standard Jet DB\0 garbage", 29);
    }
    void messageDatabaseNotADatabase()
    {
        QFETCH(QByteArray, content);
        const QString path = station->path("VXMSG.MDB");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        writeSettings({"VXMSG=" + QDir(QCoreApplication::applicationDirPath()).relativeFilePath(path)});
        QVERIFY(!InitMsgDB());
        QCOMPARE(seam().messages.size(), 1);
        // Unlike a missing file, this failure is a warning box and is also written to the error
        // file.
        QVERIFY(seam().messages.first().text.startsWith("處理程序: (InitMsgDB)\r\n"));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QVERIFY(fixture::errFileText().contains("處理程序: (InitMsgDB)"));
    }

    // An SQLite message database opens by its content, whatever its name.
    void messageDatabaseSqlite()
    {
        const QString path = station->path("VXMSG.MDB");
        // Remove any file left by an earlier run, so the new database starts empty.
        QFile::remove(path);
        {
            // The inner block ends maker and the query before removeDatabase, since Qt warns when
            // a connection is removed while still in use.
            QSqlDatabase maker = QSqlDatabase::addDatabase("QSQLITE", "maker");
            maker.setDatabaseName(path);
            QVERIFY(maker.open());
            QSqlQuery query(maker);
            QVERIFY(query.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)"));
            QVERIFY(query.exec("INSERT INTO Msg VALUES ('E001', '資料已存檔')"));
            maker.close();
        }
        QSqlDatabase::removeDatabase("maker");
        writeSettings({"VXMSG=" + QDir(QCoreApplication::applicationDirPath()).relativeFilePath(path)});
        // The file is still named VXMSG.MDB, yet it opens as SQLite.
        QVERIFY(InitMsgDB());
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(gMsgCnn && gMsgCnn->isOpen());
        // The message recordset is created but left closed until a message is looked up.
        QVERIFY(gMsgRs && !gMsgRs->isOpen());
        // The message command takes the message ID as a bound parameter, with a five-second
        // timeout.
        QCOMPARE(gMsgCmd->commandText, QString("Select * From Msg Where MsgID = ?"));
        QCOMPARE(gMsgCmd->commandTimeout, 5);
        // The bound ID selects the single row inserted above.
        Recordset rs = gMsgCmd->execute({"E001"});
        QCOMPARE(rs.field("MsgText"), QString("資料已存檔"));
    }
};

// QTEST_MAIN runs every private slot in declaration order, calling init before and cleanup after
// each, and once per row in the data-driven ones.
QTEST_MAIN(TestBasADODB)
#include "tst_basADODB.moc"
