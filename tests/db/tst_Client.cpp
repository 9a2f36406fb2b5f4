/*
 * Tests the database client in two layers: pure functions that map connection texts to Qt drivers,
 * mask passwords and list session settings, and real connections to SQLite, native PostgreSQL and
 * PostgreSQL through ODBC. A backend test builds a fixture TestDatabase, opens a Connection on its
 * text through openConnection, runs statements and reads Recordsets. Failures a test expects are
 * caught as Failure by failureOf or codeOf, while setup helpers rethrow a Failure as
 * std::runtime_error so it cannot pass for an expected one. Network faults come from a FaultProxy
 * between client and server. TZ and ODBCSYSINI are changed only inside scope guards or
 * OdbcRegistry objects that put them back.
 */
#include "FaultProxy.h"
#include "Fixture.h"
#include "db/Client.h"
#include "db/ColumnTypes.h"
#include "db/SqlLiterals.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

using fixture::Backend;
using fixture::TestDatabase;

// QTest::addColumn and QFETCH need these types registered with the meta-type system before a data
// function can hold them.
Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(std::optional<fixture::FaultProxy::Fault>)

namespace {

// Every way the program reaches a database that the tests can run here.
const QList<Backend> kBackends = {Backend::SQLite, Backend::PostgreSQL, Backend::PostgreSQLOdbc};

// Runs body once and returns a copy of the Failure it throws, or nullopt when it returns normally;
// any other exception type passes through uncaught.
template <typename Body>
std::optional<Failure> failureOf(Body &&body)
{
    try {
        body();
    } catch (const Failure &failure) {
        return failure;
    }
    return std::nullopt;
}

// The code of the failure the body raises; 0 when it raises none.
template <typename Body>
long codeOf(Body &&body)
{
    const auto failure = failureOf(body);
    // A failure whose own code is 0 reads the same as no failure at all.
    return failure ? failure->code : 0;
}

// Opens with a ten-unit connection time-out and a command time-out of 0, whatever Connection makes
// of that. A Failure on open becomes std::runtime_error, so a broken setup fails the test instead
// of being mistaken for a Failure that failureOf or codeOf expects.
std::unique_ptr<Connection> openConnection(const QString &text)
{
    auto connection = std::make_unique<Connection>();
    connection->setConnectionTimeout(10);
    connection->setCommandTimeout(0);
    connection->setConnectionString(text);
    try {
        connection->open();
    } catch (const Failure &failure) {
        throw std::runtime_error(("open failed: " + failure.description).toStdString());
    }
    return connection;
}

// Same conversion as openConnection: a statement that is only setup cannot throw a Failure into a
// check, and the error names the SQL text. rowsAffected is handed on unchanged, so nullptr means
// the caller wants no count.
Recordset run(Connection &connection, const QString &sql, long *rowsAffected = nullptr)
{
    try {
        return connection.execute(sql, rowsAffected);
    } catch (const Failure &failure) {
        throw std::runtime_error((sql + ": " + failure.description).toStdString());
    }
}

// Runs the command with its single parameter; the runtime_error names the parameter, not the
// statement, because the statement is the same for every call.
Recordset run(Command &command, const QString &parameter)
{
    try {
        return command.execute({parameter});
    } catch (const Failure &failure) {
        throw std::runtime_error((parameter + ": " + failure.description).toStdString());
    }
}

// Sets the database's default as old servers had it: a backslash escapes.
void letBackslashesEscape(TestDatabase &db)
{
    db.exec("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET standard_conforming_strings = off', "
            "current_database()); END $$");
}

void addBackendRowsWithEscapingServers()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("escapingServer");
    for (Backend backend : kBackends)
        QTest::newRow(qPrintable(fixture::backendName(backend))) << backend << false;
    // The escaping rows exist only for the two PostgreSQL backends, since
    // standard_conforming_strings is a PostgreSQL setting; every backend also gets a row with
    // escapingServer false.
    QTest::newRow("postgresql, escaping server") << Backend::PostgreSQL << true;
    QTest::newRow("postgresql-odbc, escaping server") << Backend::PostgreSQLOdbc << true;
}

// A TCP port on the loopback that takes connections and never answers.
class SilentServer {
public:
    // On any failure the port stays 0; failsClearlyWithoutASqlServer checks for that with
    // QVERIFY(port > 0).
    SilentServer() : socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // Value-initialised, so sin_port is 0 and bind lets the kernel choose a free port on the
        // loopback.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // listen with a backlog of 4 lets the kernel complete connections that are never accepted,
        // so a client connects and then waits for bytes that never come.
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(socket, 4) != 0
            || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        // getsockname has written the chosen port back into address, in network byte order.
        listening = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        // socket is negative only when ::socket failed; a socket that failed to bind or listen is
        // still closed here.
        if (socket >= 0)
            ::close(socket);
    }
    int port() const { return listening; }

private:
    // The descriptor from ::socket, or negative when creation failed.
    int socket;
    // The bound port in host byte order, or 0 when any setup step failed.
    int listening = 0;
};

// Points unixODBC's driver registry at another folder while alive.
class OdbcRegistry {
public:
    // folder, declared first, is created before the body runs. qEnvironmentVariableIsSet is read
    // separately because qgetenv alone cannot tell an unset variable from one set to empty.
    explicit OdbcRegistry(const QString &iniText)
        : saved(qgetenv("ODBCSYSINI")), wasSet(qEnvironmentVariableIsSet("ODBCSYSINI"))
    {
        // An empty text leaves the folder without odbcinst.ini, so unixODBC finds no drivers
        // registered at all.
        if (!iniText.isEmpty()) {
            QFile ini(folder.filePath("odbcinst.ini"));
            if (!ini.open(QIODevice::WriteOnly) || ini.write(iniText.toUtf8()) < 0)
                throw std::runtime_error("cannot write odbcinst.ini");
        }
        // The variable is set only after the file is written, so a failed write leaves the
        // environment untouched.
        qputenv("ODBCSYSINI", folder.path().toLocal8Bit());
    }
    ~OdbcRegistry()
    {
        // The destructor body runs before folder is destroyed, so ODBCSYSINI stops pointing at the
        // folder before the folder goes away.
        if (wasSet)
            qputenv("ODBCSYSINI", saved);
        else
            qunsetenv("ODBCSYSINI");
    }

private:
    // Removed with this object, taking the written odbcinst.ini with it.
    QTemporaryDir folder;
    QByteArray saved;
    // True when ODBCSYSINI existed before construction, even if it was empty.
    bool wasSet;
};

} // namespace

// QtTest runs each private slot as a test function. A slot named X_data fills the rows that X
// reads with QFETCH, once per row, and the rows tagged by backend need a reachable PostgreSQL
// server for every backend but SQLite.
class tst_Client : public QObject {
    Q_OBJECT

private slots:
    void mapsConnectionTexts_data();
    void mapsConnectionTexts();
    void mapsOracleOnlyToARegisteredDriver();
    void mapsNativePostgreSql_data();
    void mapsNativePostgreSql();
    void refusesAnUnknownProvider();
    void masksPasswords_data();
    void masksPasswords();

    // The inline data functions leave row building to fixture::addBackendRows over all three
    // backends in kBackends.
    void opensAndReportsTheSource_data() { fixture::addBackendRows(kBackends); }
    void opensAndReportsTheSource();
    void readsRowsForwardByNameOrPosition_data() { fixture::addBackendRows(kBackends); }
    void readsRowsForwardByNameOrPosition();
    void keepsReadingWhileOtherStatementsRun_data() { fixture::addBackendRows(kBackends); }
    void keepsReadingWhileOtherStatementsRun();
    void streamsRowsInOrder_data() { fixture::addBackendRows(kBackends); }
    void streamsRowsInOrder();
    void streamsRowsBeforeALaterFailure_data();
    void streamsRowsBeforeALaterFailure();
    void streamsPostgreSqlValuesAsReadInFull_data();
    void streamsPostgreSqlValuesAsReadInFull();
    void endsAStreamWhenTheNextStatementRuns();
    void countsChangedRows_data();
    void countsChangedRows();
    void readsFieldsAsText_data();
    void readsFieldsAsText();
    void readsDateColumnsAsDates_data();
    void readsDateColumnsAsDates();
    void keepsWallClockInEveryZone_data();
    void keepsWallClockInEveryZone();
    void sendsLeftAsSubstrToSqlite_data();
    void sendsLeftAsSubstrToSqlite();
    void stampsInTheDatabaseTimeZone_data();
    void stampsInTheDatabaseTimeZone();
    void keepsBackslashesInLiterals_data() { addBackendRowsWithEscapingServers(); }
    void keepsBackslashesInLiterals();
    void tracesTheTextsSent_data() { fixture::addBackendRows(kBackends); }
    void tracesTheTextsSent();

    void failsOnAClosedConnection();
    void namesTheSourceOfAConnectionNeverOpened();
    void failsOnANeverFilledRecordset();
    void failsOnRecordsetMisuse_data() { fixture::addBackendRows(kBackends); }
    void failsOnRecordsetMisuse();
    void reportsTheDriverMessageOfABadStatement_data() { fixture::addBackendRows(kBackends); }
    void reportsTheDriverMessageOfABadStatement();
    void refusesAStatementHoldingANul_data() { fixture::addBackendRows(kBackends); }
    void refusesAStatementHoldingANul();
    void neverCreatesAMissingSqliteFile();
    void refusesAFileThatIsNoSqliteDatabase();
    void hidesTheWrongPassword_data();
    void hidesTheWrongPassword();
    void failsClearlyWithoutASqlServer_data();
    void failsClearlyWithoutASqlServer();
    void failsClearlyOnAFileThatIsNoAccessDatabase_data();
    void failsClearlyOnAFileThatIsNoAccessDatabase();

    void neverSendsAWriteTwice_data();
    void neverSendsAWriteTwice();
    void boundsAStalledAnswer_data();
    void boundsAStalledAnswer();
    void findsADeadPeer_data();
    void findsADeadPeer();
    void setsUpEachSession_data();
    void setsUpEachSession();

    void looksUpAMessageThroughACommand_data() { addBackendRowsWithEscapingServers(); }
    void looksUpAMessageThroughACommand();
};

// ------------------------------------------------------------ connection texts

void tst_Client::mapsConnectionTexts_data()
{
    // The expected mapping is split into the four ConnectionTarget fields the test compares;
    // databaseName holds the whole ODBC text for ODBC targets and the resolved file for SQLite.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("dataSource");

    // The SQLOLEDB rows all expect this ODBC text: the version suffix is gone from the provider,
    // keys are matched in any case, unknown keys such as PERSIST SECURITY INFO are dropped, and
    // TDS_Version=7.4 is always added.
    const QString sqlServer = "DRIVER={FreeTDS};SERVER=S;DATABASE=C;UID=U;PWD=P;TDS_Version=7.4";
    QTest::newRow("sql server") << "Provider=SQLOLEDB.1;Data Source=S;Initial Catalog=C;User ID=U;Password=P"
                                << "QODBC" << sqlServer << "SQLOLEDB"
                                << "S";
    QTest::newRow("sql server, keys in any case")
        << "provider=sqloledb;PERSIST SECURITY INFO=False;data source=S;INITIAL catalog=C;user id=U;PASSWORD=P;"
        << "QODBC" << sqlServer << "SQLOLEDB"
        << "S";
    // A braced password keeps its braces in the ODBC text, so its semicolon is not read as the end
    // of a pair.
    QTest::newRow("sql server, braced password")
        << "Provider=SQLOLEDB;Data Source=S;Initial Catalog=C;User ID=U;Password={p;w}"
        << "QODBC"
        << "DRIVER={FreeTDS};SERVER=S;DATABASE=C;UID=U;PWD={p;w};TDS_Version=7.4"
        << "SQLOLEDB"
        << "S";
    // The Jet provider becomes a DBQ pair ending in a semicolon, while dataSource keeps the path
    // as written.
    QTest::newRow("access file") << "Provider=Microsoft.Jet.OLEDB.4.0;data source=/opt/Pos/BIN/VXMSG.MDB;"
                                 << "QODBC"
                                 << "DRIVER={MDBTools};DBQ=/opt/Pos/BIN/VXMSG.MDB;"
                                 << "Microsoft.Jet.OLEDB.4.0"
                                 << "/opt/Pos/BIN/VXMSG.MDB";
    // Inside braces a semicolon is part of the value: the braced path goes into DBQ with its
    // braces and into dataSource without them.
    QTest::newRow("access file, braced path with ;")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source={/opt/a;b/VXMSG.MDB}"
        << "QODBC"
        << "DRIVER={MDBTools};DBQ={/opt/a;b/VXMSG.MDB};"
        << "Microsoft.Jet.OLEDB.4.0"
        << "/opt/a;b/VXMSG.MDB";

    // psqlODBC is given keepalives unless the text sets its own.
    const QString odbc = "DRIVER={PostgreSQL Unicode};SERVER=db1;PORT=5432;DATABASE=pos;UID=u;PWD={p;w};";
    // Appended to a PostgreSQL Unicode driver text that has no keepalive key of its own; with 15,
    // 5 and 3 the peer is given up after 15 + 5 × 3 = 30 time units of silence, inside the limit
    // findsADeadPeer checks.
    const QString keepalives = "KeepaliveTime=15;KeepaliveInterval=5;pqopt={keepalives_count=3 tcp_user_timeout=30000}";
    QTest::newRow("odbc driver") << odbc << "QODBC" << odbc + keepalives << "MSDASQL"
                                 << "db1";
    // A Provider=MSDASQL pair, with or without a version suffix and wherever it stands, is removed
    // from the ODBC text and only decides the provider.
    QTest::newRow("odbc driver, provider first")
        << "Provider=MSDASQL.1;" + odbc << "QODBC" << odbc + keepalives << "MSDASQL"
        << "db1";
    QTest::newRow("odbc driver, provider inside")
        << "DRIVER={PostgreSQL Unicode};provider=msdasql;SERVER=db1;PORT=5432;DATABASE=pos;UID=u;PWD={p;w};"
        << "QODBC" << odbc + keepalives << "MSDASQL"
        << "db1";
    // KeepaliveTime in the text stops the defaults being appended, so the text passes through
    // unchanged.
    QTest::newRow("odbc driver, keepalives of its own") << odbc + "KeepaliveTime=60"
                                                        << "QODBC" << odbc + "KeepaliveTime=60"
                                                        << "MSDASQL"
                                                        << "db1";
    // A DSN text names no driver, so no keepalives are added, and the DSN value becomes the
    // dataSource.
    QTest::newRow("odbc data source name") << "DSN=POS;UID=u;PWD=p"
                                           << "QODBC"
                                           << "DSN=POS;UID=u;PWD=p"
                                           << "MSDASQL"
                                           << "POS";
    // Removing a last Provider pair leaves the separator before it, giving the trailing semicolon
    // in the expected text.
    QTest::newRow("odbc data source name, provider last") << "DSN=POS;UID=u;Provider=MSDASQL"
                                                          << "QODBC"
                                                          << "DSN=POS;UID=u;"
                                                          << "MSDASQL"
                                                          << "POS";
    // Provider=y inside braces is part of the password value, not a key; the text has no SERVER or
    // DSN, so dataSource is empty.
    QTest::newRow("odbc, provider look-alike inside braces")
        << "DRIVER={PostgreSQL Unicode};PWD={x;Provider=y};Provider=MSDASQL"
        << "QODBC"
        << "DRIVER={PostgreSQL Unicode};PWD={x;Provider=y};" + keepalives << "MSDASQL"
        << "";

    // A relative Data Source is joined to the base folder passed to mapConnectionText without
    // being normalised: ../DAT/POS.db under the base becomes base/../DAT/POS.db.
    QTest::newRow("sqlite, relative") << "Provider=SQLite;Data Source=../DAT/POS.db"
                                      << "QSQLITE"
                                      << "/opt/Pos/BIN/../DAT/POS.db"
                                      << "SQLite"
                                      << "../DAT/POS.db";
    // Spaces around keys and values are trimmed, and an absolute path is taken as it stands.
    QTest::newRow("sqlite, absolute, keys in any case") << " PROVIDER = sqlite ; DATA SOURCE = /srv/Pos.db ;"
                                                        << "QSQLITE"
                                                        << "/srv/Pos.db"
                                                        << "SQLite"
                                                        << "/srv/Pos.db";
    // The braces are stripped before the file is joined to the base folder, so the semicolon stays
    // in the file name.
    QTest::newRow("sqlite, braced file with ;") << "Provider=SQLite;Data Source={a;b.db}"
                                                << "QSQLITE"
                                                << "/opt/Pos/BIN/a;b.db"
                                                << "SQLite"
                                                << "a;b.db";
}

void tst_Client::mapsConnectionTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, driver);
    QFETCH(QString, databaseName);
    QFETCH(QString, provider);
    QFETCH(QString, dataSource);

    // The same base folder for every row; SQLite rows expect relative files resolved against it.
    const ConnectionTarget target = mapConnectionText(text, "/opt/Pos/BIN");
    QCOMPARE(target.driver, driver);
    QCOMPARE(target.databaseName, databaseName);
    QCOMPARE(target.provider, provider);
    QCOMPARE(target.dataSource, dataSource);
}

void tst_Client::mapsOracleOnlyToARegisteredDriver()
{
    // The MSDAORA provider maps only when the ODBC registry lists a matching driver; each block
    // below installs its own registry and restores ODBCSYSINI when the block closes.
    const QString text = "Provider=MSDAORA.1;Data Source=ORCL;User ID=U;Password=P";
    {
        // A registry with only a PostgreSQL driver, so nothing can serve this provider.
        OdbcRegistry registry("[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n");
        const auto failure = failureOf([&] { mapConnectionText(text, "/opt/Pos/BIN"); });
        QVERIFY(failure);
        QCOMPARE(failure->code, FailureCode::ProviderNotFound);
        // The description is expected to say which kind of driver is missing, so the message tells
        // what to install.
        QVERIFY2(failure->description.contains("Oracle ODBC driver"), qPrintable(failure->description));
    }
    {
        // Adding a matching section makes the mapper name that section, as written, in
        // DRIVER={...}, and take DBQ, UID and PWD from the Data Source, User ID and Password
        // pairs.
        OdbcRegistry registry("[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n\n"
                              "[Oracle 19 ODBC driver]\nDriver=/opt/oracle/libsqora.so.19.1\n");
        const ConnectionTarget target = mapConnectionText(text, "/opt/Pos/BIN");
        QCOMPARE(target.driver, "QODBC");
        QCOMPARE(target.databaseName, "DRIVER={Oracle 19 ODBC driver};DBQ=ORCL;UID=U;PWD=P;");
        QCOMPARE(target.provider, "MSDAORA");
        QCOMPARE(target.dataSource, "ORCL");
    }
}

void tst_Client::mapsNativePostgreSql_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    // The native PostgreSQL form is not turned into an ODBC text: host, port, database, user and
    // password land in their own ConnectionTarget fields.
    QTest::newRow("native form") << "Provider=PostgreSQL;Host=db1;Port=5433;Database=pos;User ID=u;Password=w"
                                 << "db1" << 5433 << "w";
    // With no Port key the expected port is -1; the braced password arrives without its braces.
    QTest::newRow("keys in any case, braced password, no port")
        << "PROVIDER=postgresql;HOST=db1;database=pos;user id=u;password={w;x}"
        << "db1" << -1 << "w;x";
}

void tst_Client::mapsNativePostgreSql()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, password);

    const ConnectionTarget target = mapConnectionText(text, "/opt/Pos/BIN");
    QCOMPARE(target.driver, "QPSQL");
    QCOMPARE(target.provider, "PostgreSQL");
    QCOMPARE(target.host, host);
    // For this provider dataSource is the host, which is what property("Data Source") later shows.
    QCOMPARE(target.dataSource, host);
    QCOMPARE(target.port, port);
    QCOMPARE(target.databaseName, "pos");
    QCOMPARE(target.user, "u");
    QCOMPARE(target.password, password);
}

void tst_Client::refusesAnUnknownProvider()
{
    // An unknown provider fails at mapping time, before any driver is tried.
    const auto failure = failureOf([&] { mapConnectionText("Provider=Acme.Data.1;Data Source=x", "/opt/Pos/BIN"); });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::ProviderNotFound);
}

void tst_Client::masksPasswords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    // Only the value after a password key is replaced by ****; the key, the other pairs and the
    // separators stay as written.
    QTest::newRow("ado") << "Provider=SQLOLEDB;Data Source=S;User ID=sa;Password=s3cret"
                         << "Provider=SQLOLEDB;Data Source=S;User ID=sa;Password=****";
    QTest::newRow("odbc") << "DRIVER={FreeTDS};UID=sa;PWD=s3cret;TDS_Version=7.4"
                          << "DRIVER={FreeTDS};UID=sa;PWD=****;TDS_Version=7.4";
    // Keys match in any case; spaces around the value stay, so " c d " becomes " **** ", and an
    // empty value such as Pwd= stays empty.
    QTest::newRow("any case, several") << "password=a;X=1;pwd=b; PassWord = c d ;Pwd="
                                       << "password=****;X=1;pwd=****; PassWord = **** ;Pwd=";
    // In a braced value }} stands for one }, so the whole {se;cr}}et} is one value and its
    // semicolon ends nothing.
    QTest::newRow("braced") << "PWD={se;cr}}et};UID=u"
                            << "PWD=****;UID=u";
    QTest::newRow("quoted") << "Password='se;cret';UID=u"
                            << "Password=****;UID=u";
    // Only a key called Password or PWD counts: a value that says Password, or a longer key such
    // as OldPassword, is left alone.
    QTest::newRow("no password") << "DSN=POS;UID=pwd;Data Source=Password;OldPassword=x"
                                 << "DSN=POS;UID=pwd;Data Source=Password;OldPassword=x";
    // A message that uses the word without = is not a pair and comes back unchanged.
    QTest::newRow("driver message") << "password authentication failed for user \"azuser\""
                                    << "password authentication failed for user \"azuser\"";
    // A key whose last word is Password is masked too.
    QTest::newRow("jet database password")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZEL.MDB;Jet OLEDB:Database Password=s3cret;"
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZEL.MDB;Jet OLEDB:Database Password=****;";
    // libpq keyword texts separate pairs with spaces rather than semicolons; the same masking
    // applies.
    QTest::newRow("libpq keywords") << "host=10.0.0.7 port=5432 password=s3cret dbname=ZEL"
                                    << "host=10.0.0.7 port=5432 password=**** dbname=ZEL";
    // A single-quoted libpq value with a backslash-escaped quote is masked up to its closing
    // quote, so the rest of the message survives.
    QTest::newRow("libpq quoted keyword") << "connection to \"host=db password='se cr\\'et' user=pos\" failed"
                                          << "connection to \"host=db password=**** user=pos\" failed";
}

void tst_Client::masksPasswords()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(maskPasswords(text), masked);
}

// ------------------------------------------------------------ real connections

void tst_Client::opensAndReportsTheSource()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());

    QVERIFY(connection->isOpen());
    QCOMPARE(connection->connectionString(), db.connectionText());
    // The provider names reported match what mapConnectionText puts in ConnectionTarget::provider
    // for each backend's text.
    const QString provider = backend == Backend::SQLite       ? "SQLite"
                             : backend == Backend::PostgreSQL ? "PostgreSQL"
                                                              : "MSDASQL";
    QCOMPARE(connection->provider(), provider);
    // For SQLite the source is the Data Source as written in the text, not the resolved file; for
    // the servers it is the server's host.
    const QString source = backend == Backend::SQLite ? db.connectionText().section("Data Source=", 1)
                                                      : fixture::pgServer().host;
    QCOMPARE(connection->property("Data Source"), source);
    // Property names are looked up in any case.
    QCOMPARE(connection->property("data source"), source);
}

void tst_Client::readsRowsForwardByNameOrPosition()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    db.exec("CREATE TABLE Rsv (RsvCode VARCHAR(10), Tables INTEGER)");
    db.exec("INSERT INTO Rsv VALUES ('R2', 5), ('R1', 3), ('R3', 1)");
    const auto connection = openConnection(db.connectionText());

    Recordset rows = run(*connection, "SELECT RsvCode, Tables FROM Rsv ORDER BY RsvCode");
    QVERIFY(rows.isOpen());
    QCOMPARE(rows.fieldCount(), 2);
    QStringList read;
    while (!rows.eof()) {
        // Field names match in any case, and field(0) is the first column, so name and position
        // reach the same value.
        QCOMPARE(rows.field("Rsvcode"), rows.field("RSVCODE"));
        QCOMPARE(rows.field(0), rows.field("rsvcode"));
        // Numbers read back as text, so the INTEGER column reads as "3" and can be concatenated
        // directly.
        read << rows.field("RsvCode") + ":" + rows.field(1);
        rows.moveNext();
    }
    QCOMPARE(read, QStringList({"R1:3", "R2:5", "R3:1"}));
    rows.close();
    QVERIFY(!rows.isOpen());

    // A query with no rows still gives an open recordset, already at its end.
    Recordset none = run(*connection, "SELECT RsvCode FROM Rsv WHERE RsvCode = 'R9'");
    QVERIFY(none.isOpen());
    QVERIFY(none.eof());
}

void tst_Client::keepsReadingWhileOtherStatementsRun()
{
    // Callers walk a record set and write on the same connection row by row.
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    db.exec("CREATE TABLE Src (K INTEGER)");
    db.exec("CREATE TABLE Dst (K INTEGER)");
    db.exec("INSERT INTO Src VALUES (1), (2), (3), (4)");
    const auto connection = openConnection(db.connectionText());

    Recordset rows = run(*connection, "SELECT K FROM Src ORDER BY K");
    QStringList read;
    while (!rows.eof()) {
        read << rows.field("K");
        long changed = -1;
        // The row count comes back through the out parameter; it is preset to -1 so a call that
        // never sets it fails the check.
        run(*connection, "INSERT INTO Dst VALUES (" + rows.field("K") + ")", &changed);
        QCOMPARE(changed, 1L);
        Recordset count = run(*connection, "SELECT COUNT(*) FROM Dst");
        // Each insert is visible to the next statement while the select is still being read, so
        // the open recordset neither blocks nor hides the writes.
        QCOMPARE(count.field(0), QString::number(read.size()));
        rows.moveNext();
    }
    QCOMPARE(read, QStringList({"1", "2", "3", "4"}));
}

using Fault = fixture::FaultProxy::Fault;

// What a statement does when the network loses or holds its answer: a
// query is read again, a write is never sent twice.
void tst_Client::neverSendsAWriteTwice_data()
{
    // Only PostgreSQL backends take part: the FaultProxy stands in front of the PostgreSQL server
    // from the fixture.
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("drawsANumber");          // a query that writes
    QTest::addColumn<std::optional<Fault>>("fault"); // none: the connection drops before the statement
    QTest::addColumn<QString>("failure");            // how the statement fails; empty: it succeeds
    QTest::addColumn<QString>("rows");               // in T afterwards
    // The failure text expected when the client cannot tell whether the server ran the statement;
    // rows compare with startsWith, so driver detail may follow.
    const QString unknown = "結果不明：連線在伺服器回覆前中斷";
    for (const Backend backend : {Backend::PostgreSQL, Backend::PostgreSQLOdbc}) {
        const QByteArray name = fixture::backendName(backend).toLatin1();
        // The answer is dropped after the server ran the insert: the row exists, and the client
        // reports the outcome as unknown instead of resending.
        QTest::newRow(name + ": insert, answer lost")
            << backend << "INSERT INTO T VALUES (1)" << false << std::optional(Fault::DropAnswer) << unknown << "1";
        // Dropping the statement before the server gets it leaves no row, but the client cannot
        // know that, so it still reports the outcome as unknown.
        QTest::newRow(name + ": insert never arrived")
            << backend << "INSERT INTO T VALUES (1)" << false << std::optional(Fault::DropBefore) << unknown << "0";
        // A query is read again on a new connection, so a lost answer gives no failure at all.
        QTest::newRow(name + ": query, answer lost")
            << backend << "SELECT count(*) FROM T" << false << std::optional(Fault::DropAnswer) << ""
            << "0";
    }
    // A SELECT that writes, sent through executeWrite, is treated as a write: its lost answer is
    // reported as unknown, and the one row drawn stays one row.
    QTest::newRow("postgresql: number drawn, answer lost")
        << Backend::PostgreSQL << "SELECT * FROM draw()" << true << std::optional(Fault::DropAnswer) << unknown << "1";
    // With no fault the proxy drops the connection before the statement; the insert then goes out
    // once on a new connection and succeeds.
    QTest::newRow("postgresql: insert on a connection dropped before")
        << Backend::PostgreSQL << "INSERT INTO T VALUES (1)" << false << std::optional<Fault>() << ""
        << "1";
}

void tst_Client::neverSendsAWriteTwice()
{
    QFETCH(Backend, backend);
    QFETCH(QString, statement);
    QFETCH(bool, drawsANumber);
    QFETCH(std::optional<Fault>, fault);
    QFETCH(QString, failure);
    QFETCH(QString, rows);
    TestDatabase db(backend);
    db.exec("CREATE TABLE T (K INTEGER)");
    // draw() is a SELECT that inserts, so the data can tell whether a query that writes ran twice.
    db.exec("CREATE FUNCTION draw() RETURNS integer AS $$ INSERT INTO T VALUES (1) RETURNING 1 $$ LANGUAGE sql");
    fixture::FaultProxy proxy(fixture::pgServer());
    // proxy.route turns the database's connection text into one that reaches the server through
    // the proxy.
    const auto connection = openConnection(proxy.route(db.connectionText()));
    // Runs a statement first so the connection and its session are fully set up before the fault
    // is armed; the fault then hits only the statement under test.
    run(*connection, "SELECT 1");
    if (fault)
        proxy.arm(statement.toUtf8(), *fault);
    else
        proxy.dropAll();

    // executeWrite tells the client the statement writes, although it reads like a query;
    // everything else goes through execute.
    const auto failed = failureOf([&] {
        if (drawsANumber)
            connection->executeWrite(statement);
        else
            connection->execute(statement);
    });
    // The fault fires only when one was armed; dropAll cuts the connection without arming
    // anything.
    QCOMPARE(proxy.fired(), fault.has_value());
    // With no expected failure the statement must succeed; otherwise its description must start
    // with the expected text.
    QVERIFY2(failure.isEmpty() ? !failed : failed && failed->description.startsWith(failure),
             qPrintable(failed ? failed->description : "no failure"));
    // isOutcomeUnknown must agree with the expected text: it holds exactly for the rows that
    // expect a failure.
    QCOMPARE(failed && isOutcomeUnknown(*failed), !failure.isEmpty());
    // db.scalar reads through the fixture's own connection, so the count is what the server kept,
    // whatever the client saw.
    QCOMPARE(db.scalar("SELECT count(*) FROM T"), rows);
    // The next statement goes out on a new connection.
    QCOMPARE(run(*connection, "SELECT count(*) FROM T").field(0), rows);
}

// A server that does not answer, the network up: the statement fails at the
// limit, and the server, which sees the connection end, keeps nothing.
void tst_Client::boundsAStalledAnswer_data()
{
    // held is the start of the statement whose answer the proxy holds back.
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("rows");
    // An insert outside a transaction commits on its own, so a missing answer leaves its outcome
    // unknown and the row kept.
    QTest::newRow("insert") << "INSERT INTO T" << false << "結果不明：伺服器在 2 秒內沒有回應"
                            << "1";
    // Inside a transaction nothing is committed yet, so the time-out is reported plainly and the
    // row is lost with the session.
    QTest::newRow("insert in a transaction") << "INSERT INTO T" << true << "伺服器在 2 秒內沒有回應"
                                             << "0";
    // Holding the COMMIT's answer is unknown again: the server may have committed, and here it
    // keeps the row.
    QTest::newRow("commit") << "COMMIT" << true << "結果不明：伺服器在 2 秒內沒有回應"
                            << "1";
    // A query changes nothing, so its time-out is reported plainly.
    QTest::newRow("query") << "SELECT count(*)" << false << "伺服器在 2 秒內沒有回應"
                           << "0";
}

void tst_Client::boundsAStalledAnswer()
{
    QFETCH(QString, held);
    QFETCH(bool, inTransaction);
    QFETCH(QString, failure);
    QFETCH(QString, rows);
    TestDatabase db(Backend::PostgreSQL);
    db.exec("CREATE TABLE T (K INTEGER)");
    fixture::FaultProxy proxy(fixture::pgServer());
    const auto connection = openConnection(proxy.route(db.connectionText()));
    // The limit for waiting on an answer; the expected failure texts carry the same number 2.
    connection->setAnswerLimit(2);
    proxy.arm(held.toUtf8(), Fault::HoldAnswer);

    const auto failed = failureOf([&] {
        if (inTransaction)
            connection->beginTrans();
        // The INSERT rows and the COMMIT row all run the insert; only the query row runs the
        // SELECT that the held prefix matches.
        if (held != "SELECT count(*)")
            connection->execute("INSERT INTO T VALUES (1)");
        else
            connection->execute("SELECT count(*) FROM T");
        if (inTransaction)
            connection->commitTrans();
    });
    // A failed insert leaves the transaction open; rollbackTrans is tried and its own failure
    // ignored, because the connection behind it may already be gone. After a held COMMIT the
    // transaction is already over.
    if (inTransaction && held != "COMMIT")
        failureOf([&] { connection->rollbackTrans(); });
    QVERIFY(proxy.fired());
    // The description must equal the expected text exactly, unlike neverSendsAWriteTwice, which
    // only checks its start.
    QVERIFY2(failed && failed->description == failure, qPrintable(failed ? failed->description : "no failure"));

    // The server's session ends with the connection, its locks with it.
    QDeadlineTimer deadline(10000);
    // Polls for up to ten seconds, every 50 ms, until no session of this database but the
    // fixture's own (pg_backend_pid) is left, proving the client closed the stalled connection.
    while (!deadline.hasExpired()
           && db.scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                        "AND pid <> pg_backend_pid()")
                  != "0")
        QThread::msleep(50);
    // The same query once more, so an expired wait fails with the count it saw.
    QCOMPARE(db.scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND pid <> pg_backend_pid()"),
             QString("0"));
    QCOMPARE(db.scalar("SELECT count(*) FROM T"), rows);
    // The connection used again after the time-out answers, with the same count the server kept.
    QCOMPARE(run(*connection, "SELECT count(*) FROM T").field(0), rows);
}

namespace {

// The TCP connections of this process to a port of 127.0.0.1, by socket.
QList<int> socketsTo(int port)
{
    // Checks each descriptor of this process: only a stream socket whose IPv4 peer has the given
    // port is kept.
    QList<int> sockets;
    for (const QString &entry : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System)) {
        // Entries of /proc/self/fd are named by descriptor number.
        const int fd = entry.toInt();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int type = 0;
        socklen_t typeLength = sizeof type;
        // getsockopt fails on a descriptor that is not a socket, which filters out files and pipes
        // before getpeername runs.
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM
            && ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == port)
            sockets << fd;
    }
    return sockets;
}

int socketOption(int fd, int level, int option)
{
    // -1 is returned when getsockopt fails, because the value is preset and the call's result is
    // ignored.
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(fd, level, option, &value, &length);
    return value;
}

} // namespace

// Every connection to a PostgreSQL server finds a dead peer within a
// minute, also while a statement waits: keepalives and a user time-out.
void tst_Client::findsADeadPeer_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::newRow("postgresql") << Backend::PostgreSQL;
    QTest::newRow("postgresql-odbc") << Backend::PostgreSQLOdbc;
}

void tst_Client::findsADeadPeer()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    const int port = fixture::pgServer().port;
    // Taken after TestDatabase is built, so the fixture's own sockets to the server are subtracted
    // and only the client's new socket is left.
    const QList<int> before = socketsTo(port);
    const auto connection = openConnection(db.connectionText());
    QList<int> ours = socketsTo(port);
    for (const int fd : before)
        ours.removeAll(fd);
    // Exactly one new socket is expected: the connection must not hold a second one to the server.
    QCOMPARE(ours.size(), 1);
    const int fd = ours.first();
    QCOMPARE(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    const int idle = socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
    const int interval = socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL);
    const int probes = socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
    // The time to give up on a silent peer is the idle time plus one interval per probe, and it
    // must fit in 60; 15 + 5 × 3 = 30 passes, while 30 + 10 × 4 = 70 would not.
    QVERIFY2(idle > 0 && interval > 0 && probes > 0 && idle + interval * probes <= 60,
             qPrintable(QString("idle %1 s, %2 probes %3 s apart").arg(idle).arg(probes).arg(interval)));
    // TCP_USER_TIMEOUT is in milliseconds on Linux, so 60000 is the minute from the comment; it
    // bounds a statement still waiting for an acknowledgement, where keepalives do not run.
    const int unacknowledged = socketOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT);
    QVERIFY2(unacknowledged > 0 && unacknowledged <= 60000, qPrintable(QString::number(unacknowledged)));
}

// The statements that set up a new session: the lock limit reaches SQL
// Server as its own statement (no SQL Server runs here: the texts are shown).
void tst_Client::setsUpEachSession_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("lockWait");
    QTest::addColumn<QStringList>("statements");
    // The lock wait is given in seconds and sent in milliseconds: 5 becomes LOCK_TIMEOUT 5000.
    QTest::newRow("sql server") << "SQLOLEDB" << 5 << QStringList{"SET LOCK_TIMEOUT 5000"};
    // A lock wait of 0 sends nothing, leaving the server's default.
    QTest::newRow("sql server, no limit") << "SQLOLEDB" << 0 << QStringList{};
    // PostgreSQL always gets standard_conforming_strings on first, which is what keeps backslashes
    // literal on servers that default to escaping them.
    QTest::newRow("postgresql") << "PostgreSQL" << 5
                                << QStringList{"SET standard_conforming_strings = on", "SET lock_timeout = 5000"};
    // SQLite takes its lock wait as the busy time-out, not as a statement, so its list is empty.
    QTest::newRow("sqlite (its busy time-out)") << "SQLite" << 5 << QStringList{};
}

void tst_Client::setsUpEachSession()
{
    QFETCH(QString, provider);
    QFETCH(int, lockWait);
    QFETCH(QStringList, statements);
    // The second argument is passed as 0 for every row, so only the provider and lock wait vary.
    QCOMPARE(sessionSettings(provider, 0, lockWait), statements);
}

void tst_Client::countsChangedRows_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<long>("changed");
    // Each statement runs on the same three rows K = 1..3; for example, K < 3 updates 2 of them,
    // and K = 99 matches none and counts 0.
    const QList<std::tuple<const char *, QString, long>> cases = {
        {"insert", "INSERT INTO T VALUES (4, 'd')", 1},
        {"update", "UPDATE T SET V = 'x' WHERE K < 3", 2},
        {"update nothing", "UPDATE T SET V = 'x' WHERE K = 99", 0},
        {"delete", "DELETE FROM T WHERE K = 3", 1},
        {"delete nothing", "DELETE FROM T WHERE K = 99", 0},
    };
    // Every case runs on every backend, giving rows such as "sqlite, update".
    for (Backend backend : kBackends)
        for (const auto &[name, sql, changed] : cases)
            QTest::addRow("%s, %s", qPrintable(fixture::backendName(backend)), name) << backend << sql << changed;
}

void tst_Client::countsChangedRows()
{
    QFETCH(Backend, backend);
    QFETCH(QString, sql);
    QFETCH(long, changed);
    TestDatabase db(backend);
    db.exec("CREATE TABLE T (K INTEGER, V VARCHAR(10))");
    db.exec("INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    const auto connection = openConnection(db.connectionText());

    long rowsAffected = -1;
    Recordset result = run(*connection, sql, &rowsAffected);
    QCOMPARE(rowsAffected, changed);
    // A statement that returns no rows gives a recordset that is not open.
    QVERIFY(!result.isOpen());
}

void tst_Client::readsFieldsAsText_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("text");
    // Our SQLite databases keep dates as text already in the form read back.
    const QList<std::tuple<const char *, QString, QString, QString>> cases = {
        {"null", "VARCHAR(10)", "NULL", ""},
        {"null number", "NUMERIC(10,2)", "NULL", ""},
        {"date", "DATE", "'2024/03/05'", "2024/03/05"},
        {"date-time", "TIMESTAMP", "'2024/03/05 07:08:09'", "2024/03/05 07:08:09"},
        {"numeric", "NUMERIC(10,2)", "12.50", "12.5"},
        {"numeric whole", "NUMERIC(10,2)", "-3.00", "-3"},
        {"numeric zero", "NUMERIC(10,2)", "0", "0"},
        {"integer", "INTEGER", "-42", "-42"},
        {"bigint", "BIGINT", "9007199254740993", "9007199254740993"},
        {"double", "DOUBLE PRECISION", "0.1", "0.1"},
        {"large double", "DOUBLE PRECISION", "1e20", "100000000000000000000"},
        {"small double", "DOUBLE PRECISION", "2.5e-7", "0.00000025"},
        {"chinese", "VARCHAR(20)", "'訂席資料轉入（碁）'", "訂席資料轉入（碁）"},
    };
    for (Backend backend : kBackends)
        for (const auto &[name, type, literal, text] : cases)
            QTest::addRow("%s, %s", qPrintable(fixture::backendName(backend)), name)
                << backend << type << literal << text;
}

void tst_Client::readsFieldsAsText()
{
    QFETCH(Backend, backend);
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QString, text);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());
    // The table is made through the connection under test, so the literal takes the same path as
    // the later read.
    run(*connection, "CREATE TABLE T (V " + type + ")");
    run(*connection, "INSERT INTO T VALUES (" + literal + ")");

    Recordset rows = run(*connection, "SELECT V FROM T");
    QCOMPARE(rows.field("V"), text);
}

void tst_Client::readsDateColumnsAsDates_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<QString>("text");
    // SQLite keeps dates as text: what the column is declared as decides
    // whether it reads as a date, as the same column of a server would.
    const QList<std::tuple<const char *, QString, QString, int, QString>> sqlite = {
        {"day at midnight", "DATE", "'2024/03/05 00:00:00'", AdoType::DBDate, "2024/03/05"},
        {"day alone", "DATE", "'2024/03/05'", AdoType::DBDate, "2024/03/05"},
        {"day with a time of day", "DATE", "'2024/03/05 13:45:00'", AdoType::DBDate, "2024/03/05 13:45:00"},
        {"stamp", "DATETIME", "'2024/03/05 07:08:09'", AdoType::DBTimeStamp, "2024/03/05 07:08:09"},
        {"stamp of a day", "DATETIME", "'2024-03-05'", AdoType::DBTimeStamp, "2024/03/05 00:00:00"},
        {"timestamp", "TIMESTAMP", "'2024/03/05 07:08:09'", AdoType::DBTimeStamp, "2024/03/05 07:08:09"},
        {"null", "DATETIME", "NULL", AdoType::DBTimeStamp, ""},
        {"empty text", "DATE", "''", AdoType::DBDate, ""},
        {"no date", "DATE", "'soon'", AdoType::DBDate, "soon"},
        {"text column", "VARCHAR(19)", "'2024/03/05 07:08:09'", AdoType::VarWChar, "2024/03/05 07:08:09"},
    };
    for (const auto &[name, type, literal, code, text] : sqlite)
        QTest::addRow("sqlite, %s", name) << Backend::SQLite << type << literal << code << text;
    for (Backend backend : {Backend::PostgreSQL, Backend::PostgreSQLOdbc}) {
        const QString name = fixture::backendName(backend);
        // AdoType values are cast to int here because the column is declared int; the tuple above
        // converts implicitly.
        QTest::addRow("%s, day", qPrintable(name)) << backend << "DATE"
                                                   << "'2024/03/05 00:00:00'" << int(AdoType::DBDate) << "2024/03/05";
        QTest::addRow("%s, stamp", qPrintable(name))
            << backend << "TIMESTAMP"
            << "'2024/03/05 07:08:09'" << int(AdoType::DBTimeStamp) << "2024/03/05 07:08:09";
    }
}

void tst_Client::keepsWallClockInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stamp");
    // Midnights Taipei skipped for summer time, Berlin's skipped 02:30, and
    // the same texts in a zone without gaps.
    for (const char *zone : {"Asia/Taipei", "Europe/Berlin", "UTC"})
        for (const char *stamp : {"1979/07/01 00:00:00", "1974/04/01 00:30:00", "2024/03/31 02:30:00"})
            QTest::addRow("%s, %s", zone, stamp) << QByteArray(zone) << QString(stamp);
}

// A date-time read from SQLite keeps its wall-clock value in every time
// zone, also one that the zone skipped; so does a typed one.
void tst_Client::keepsWallClockInEveryZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stamp);
    const QByteArray before = qgetenv("TZ");
    // tzset makes the C library take the new TZ at once; the guard restores it after the test.
    qputenv("TZ", zone);
    ::tzset();
    // Declared before db and connection, so the zone is restored only after both are destroyed. An
    // empty saved TZ is restored by unsetting it.
    const auto restore = qScopeGuard([&] {
        before.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", before);
        ::tzset();
    });
    TestDatabase db(Backend::SQLite);
    const auto connection = openConnection(db.connectionText());
    run(*connection, "CREATE TABLE T (V DATETIME)");
    run(*connection, "INSERT INTO T VALUES ('" + stamp + "')");
    QCOMPARE(run(*connection, "SELECT V FROM T").field(0), stamp);
    // readAsDate parses the same text into a QDateTime, which must print back the same wall-clock
    // value in this zone.
    const std::optional<QDateTime> typed = readAsDate(stamp);
    QVERIFY(typed);
    QCOMPARE(typed->toString("yyyy/MM/dd HH:mm:ss"), stamp);
}

void tst_Client::readsDateColumnsAsDates()
{
    QFETCH(Backend, backend);
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(int, typeCode);
    QFETCH(QString, text);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());
    run(*connection, "CREATE TABLE T (V " + type + ")");
    run(*connection, "INSERT INTO T VALUES (" + literal + ")");

    Recordset rows = run(*connection, "SELECT V FROM T");
    // adoTypeCode turns the column's Qt type into an ADO type number compared with the row's
    // expected code.
    QCOMPARE(adoTypeCode(rows.fieldType(0)), typeCode);
    QCOMPARE(rows.field(0), text);
    // Only NULL and the empty text count as null; 'soon' keeps a value although it is no date.
    QCOMPARE(rows.value(0).isNull(), literal == "NULL" || literal == "''");
    // The streamed path is checked too: it must give the same type and the same text as the read
    // in full.
    Recordset streamed = connection->executeStreaming("SELECT V FROM T");
    QCOMPARE(adoTypeCode(streamed.fieldType(0)), typeCode);
    QCOMPARE(streamed.field(0), text);
}

void tst_Client::sendsLeftAsSubstrToSqlite_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sent");
    // The last column: a statement only SQLite takes (its quoted names).
    const QList<std::tuple<const char *, QString, QString, QString, bool>> cases = {
        {"two characters", "SELECT left('支出費用', 2) AS v", "支出", "SELECT substr('支出費用', 1, 2) AS v", false},
        {"upper case, spaces", "SELECT LEFT ( 'abc' , 1 ) AS v", "a", "SELECT substr( 'abc' , 1, 1 ) AS v", false},
        {"nested", "SELECT left(left('abcdef', 4), 2) AS v", "ab", "SELECT substr(substr('abcdef', 1, 4), 1, 2) AS v",
         false},
        {"quoted text kept", "SELECT 'left(x, 1)' || left('b,c', 2) AS v", "left(x, 1)b,",
         "SELECT 'left(x, 1)' || substr('b,c', 1, 2) AS v", false},
        {"names kept", "SELECT leftover AS v FROM (SELECT 'x' AS leftover) t", "x",
         "SELECT leftover AS v FROM (SELECT 'x' AS leftover) t", false},
        // An apostrophe in a comment or a quoted name starts no text.
        {"block comment", "SELECT /* it's the first two */ left('abc', 2) AS v", "ab",
         "SELECT /* it's the first two */ substr('abc', 1, 2) AS v", false},
        {"line comment", "SELECT -- it's the first two\n left('abc', 2) AS v", "ab",
         "SELECT -- it's the first two\n substr('abc', 1, 2) AS v", false},
        {"left in a comment kept", "SELECT /* left(x, 1) */ 'a' AS v", "a", "SELECT /* left(x, 1) */ 'a' AS v", false},
        {"name in backquotes", "SELECT `it's` AS v FROM (SELECT left('xy', 1) AS `it's`) t", "x",
         "SELECT `it's` AS v FROM (SELECT substr('xy', 1, 1) AS `it's`) t", true},
        {"name in brackets", "SELECT [it's] AS v FROM (SELECT left('xy', 1) AS [it's]) t", "x",
         "SELECT [it's] AS v FROM (SELECT substr('xy', 1, 1) AS [it's]) t", true},
    };
    // Servers expect the statement unchanged; the rows marked SQLite only are skipped for them.
    for (Backend backend : kBackends)
        for (const auto &[name, sql, value, sqliteText, sqliteOnly] : cases)
            if (!sqliteOnly || backend == Backend::SQLite)
                QTest::addRow("%s, %s", qPrintable(fixture::backendName(backend)), name)
                    << backend << sql << value << (backend == Backend::SQLite ? sqliteText : sql);
}

void tst_Client::sendsLeftAsSubstrToSqlite()
{
    // SQLite has no left(): the statements of the sales summaries use it.
    QFETCH(Backend, backend);
    QFETCH(QString, sql);
    QFETCH(QString, value);
    QFETCH(QString, sent);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());
    // Tracing is turned on so the test can see the text actually sent after the rewrite.
    connection->setTracing(true);

    QCOMPARE(run(*connection, sql).field("v"), value);
    // The trace holds exactly one text, so the rewrite happens once and sends nothing else.
    QCOMPARE(connection->trace(), QStringList{sent});
}

void tst_Client::stampsInTheDatabaseTimeZone_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::newRow("postgresql") << Backend::PostgreSQL;
    QTest::newRow("postgresql-odbc") << Backend::PostgreSQLOdbc;
}

void tst_Client::stampsInTheDatabaseTimeZone()
{
    // Rows are stamped with now() into TIMESTAMP columns: the stamp is the
    // wall-clock time of the database's own zone, whatever the client.
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    // Sets the database's default zone, which only sessions started later take, so the connection
    // is opened afterwards.
    db.exec("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET timezone = %L', current_database(), 'Asia/Taipei'); "
            "END $$");
    db.exec("CREATE TABLE T (Stamp TIMESTAMP)");
    const auto connection = openConnection(db.connectionText());

    // The stamp is given with a +08 offset and stored in a TIMESTAMP column, so the server
    // converts it to its own zone first; Asia/Taipei is also +08, so the wall-clock reads
    // unchanged.
    run(*connection, "INSERT INTO T VALUES (TIMESTAMPTZ '2024-03-05 07:08:09+08')");
    QCOMPARE(run(*connection, "SELECT Stamp FROM T").field("Stamp"), "2024/03/05 07:08:09");
}

void tst_Client::keepsBackslashesInLiterals()
{
    QFETCH(Backend, backend);
    QFETCH(bool, escapingServer);
    TestDatabase db(backend);
    if (escapingServer)
        letBackslashesEscape(db);
    // Opened after letBackslashesEscape, so an escaping server's default is already in force for
    // this session.
    const auto connection = openConnection(db.connectionText());

    // The "?" after the literal must stay text, not become a parameter.
    Recordset rows = run(*connection, "SELECT 'a\\' AS x, 'b?' AS y");
    QCOMPARE(rows.field("x"), "a\\");
    QCOMPARE(rows.field("y"), "b?");
}

void tst_Client::tracesTheTextsSent()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());
    const QString create = "CREATE TABLE T (K INTEGER)";
    run(*connection, create);
    // Statements run while tracing is off are not recorded.
    QVERIFY(connection->trace().isEmpty());

    connection->setTracing(true);
    // The texts have trailing spaces, a CRLF and a comment with a backslash, to show the trace
    // keeps them exactly as given.
    const QString insert = "INSERT INTO T VALUES (1)  -- 'x\\'";
    const QString select = "  SELECT K\r\n FROM T WHERE K = 1 ";
    run(*connection, insert);
    run(*connection, select);
    // A statement that fails is traced too, because it was sent.
    QVERIFY(failureOf([&] { connection->execute("SELEC 1"); }));
    QCOMPARE(connection->trace(), QStringList({insert, select, "SELEC 1"}));

    if (backend != Backend::SQLite) {
        // The server saw the text exactly as the program wrote it.
        const QString self = "SELECT query FROM pg_stat_activity WHERE pid = pg_backend_pid() /* 訂席 */";
        Recordset rows = run(*connection, self);
        QCOMPARE(rows.field("query"), self);
    }
    connection->clearTrace();
    QVERIFY(connection->trace().isEmpty());
}

// ------------------------------------------------------------ failures

void tst_Client::failsOnAClosedConnection()
{
    Connection connection;
    // The file is never touched: the connection is never opened.
    connection.setConnectionString("Provider=SQLite;Data Source=/nonexistent/pos.db");
    QVERIFY(!connection.isOpen());
    const auto failure = failureOf([&] { connection.execute("SELECT 1"); });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::ConnectionClosed);
    QVERIFY(!failure->description.isEmpty());
    // provider() also needs an open connection, unlike property(), which reads from the connection
    // text alone.
    QCOMPARE(codeOf([&] { connection.provider(); }), FailureCode::ConnectionClosed);
}

void tst_Client::streamsRowsInOrder()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    db.exec("CREATE TABLE T (K INTEGER, V VARCHAR(20), N NUMERIC(10,2))");
    // A recursive CTE makes 3000 rows; 'r''' is the text r', so V holds r' followed by the number,
    // and N is k × 0.5.
    db.exec("INSERT INTO T (K, V, N) WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
            "SELECT k, 'r''' || k, k * 0.5 FROM n");
    const auto connection = openConnection(db.connectionText());
    connection->setTracing(true);

    const QString sql = "SELECT K, V, N FROM T ORDER BY K DESC";
    Recordset rows = connection->executeStreaming(sql);
    // Streaming sends only the statement itself; the trace would show any other text sent for it.
    QCOMPARE(connection->trace(), QStringList{sql});
    QVERIFY(rows.isOpen());
    QCOMPARE(rows.fieldCount(), 3);
    // Drivers report name case differently, so the name is compared in upper case.
    QCOMPARE(rows.fieldName(1).toUpper(), "V");
    QCOMPARE(rows.fieldType(1).id(), QMetaType::QString);
    // Rows come in descending order, so expected counts down from 3000 and reaches 0 after the
    // last row; N for 3000 reads as 1500 because trailing zeros are dropped.
    int expected = 3000;
    bool inOrder = true;
    for (; !rows.eof(); rows.moveNext(), --expected) {
        inOrder = inOrder && rows.field("k") == QString::number(expected)
                  && rows.field(1) == "r'" + QString::number(expected)
                  && rows.field(2) == QString::number(expected * 0.5);
        // Stops at the first wrong row and names it, instead of failing silently for all 3000.
        if (!inOrder)
            QFAIL(qPrintable(
                QString("row %1 reads %2, %3, %4").arg(expected).arg(rows.field(0), rows.field(1), rows.field(2))));
    }
    QCOMPARE(expected, 0);
    // Past the end, both reading a field and moving on fail with NoCurrentRecord.
    QCOMPARE(codeOf([&] { rows.field(0); }), FailureCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rows.moveNext(); }), FailureCode::NoCurrentRecord);
    rows.close();
    QVERIFY(!rows.isOpen());

    // The connection serves the next statement; an empty result is at its end at once.
    Recordset none = connection->executeStreaming("SELECT K FROM T WHERE K > 3000");
    QVERIFY(none.isOpen());
    QVERIFY(none.eof());
    // A streamed statement that returns no rows gives a recordset that is not open; K > 10 leaves
    // 10 of the 3000 rows.
    Recordset changed = connection->executeStreaming("DELETE FROM T WHERE K > 10");
    QVERIFY(!changed.isOpen());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM T"), "10");
}

void tst_Client::streamsRowsBeforeALaterFailure_data()
{
    // psqlODBC reads the whole result when the statement runs, so only the
    // drivers that fetch as they go are asked for the rows before the failure.
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("failingValue"); // fails for the row where k is 2000
    // For SQLite, -9223372036854775807 - 1 is the smallest 64-bit integer; at k = 2000 the offset
    // is 0 and abs overflows, while for later rows the value is larger and abs works. The CASE
    // keeps rows before 2000 at 0.
    QTest::newRow("sqlite") << Backend::SQLite << "abs(-9223372036854775807 - 1 + (k - 2000))";
    // For PostgreSQL, k = 2000 divides by zero.
    QTest::newRow("postgresql") << Backend::PostgreSQL << "1 / (k - 2000)";
}

void tst_Client::streamsRowsBeforeALaterFailure()
{
    QFETCH(Backend, backend);
    QFETCH(QString, failingValue);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());
    const QString sql = "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
                        "SELECT k, CASE WHEN k >= 2000 THEN "
                        + failingValue + " ELSE 0 END AS x FROM n";
    // Read in full, the statement fails at once.
    QCOMPARE(codeOf([&] { connection->execute(sql); }), FailureCode::DatabaseError);

    // Streamed, the rows before the failing one arrive first and the failure comes from a later
    // moveNext or field read.
    Recordset rows = connection->executeStreaming(sql);
    int read = 0;
    const auto failure = failureOf([&] {
        // read keeps the last k seen, so after the failure it shows how far the stream got.
        for (; !rows.eof(); rows.moveNext())
            read = rows.field(0).toInt();
    });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::DatabaseError);
    // At least one row must have arrived, and none past the failing one.
    QVERIFY2(read >= 1 && read < 2000, qPrintable(QString::number(read)));
    // A failed stream reads as ended, and the connection serves the next statement.
    QVERIFY(rows.eof());
    QCOMPARE(run(*connection, "SELECT 7 AS N").field("N"), "7");
}

void tst_Client::streamsPostgreSqlValuesAsReadInFull_data()
{
    // PostgreSQL rows are streamed from libpq as text and turned into values
    // by the client itself: each must read as Qt's driver reads it in full.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("zone"); // the database session's time zone
    // Each expression runs once per session zone, covering limits, NaN and infinity, zone-carrying
    // times, bytes, non-ASCII text, padded CHAR and typed NULLs.
    const QStringList expressions = {"true",
                                     "false",
                                     "CAST(-32768 AS SMALLINT)",
                                     "2147483647",
                                     "CAST(-9223372036854775808 AS BIGINT)",
                                     "CAST(9223372036854775807 AS BIGINT)",
                                     "CAST(12.50 AS NUMERIC(10,2))",
                                     "CAST(-0.000100 AS NUMERIC(12,6))",
                                     "CAST(123456789012345678901234.5 AS NUMERIC)",
                                     "CAST('NaN' AS NUMERIC)",
                                     "CAST(0.1 AS REAL)",
                                     "CAST(0.1 AS DOUBLE PRECISION)",
                                     "CAST(1e300 AS DOUBLE PRECISION)",
                                     "CAST('NaN' AS DOUBLE PRECISION)",
                                     "CAST('-Infinity' AS DOUBLE PRECISION)",
                                     "DATE '2024-02-29'",
                                     "DATE '0099-01-01'",
                                     "TIME '23:59:59.5'",
                                     "CAST('07:08:09+08' AS TIMETZ)",
                                     "TIMESTAMP '2024-03-05 07:08:09.123456'",
                                     "TIMESTAMP 'infinity'",
                                     "CAST('2024-03-05 07:08:09+00' AS TIMESTAMPTZ)",
                                     "CAST('1900-01-01 00:00:00+00' AS TIMESTAMPTZ)",
                                     "decode('00ff2741', 'hex')",
                                     "'  訂席 ''x'' 😀 '",
                                     "CAST('ab' AS CHAR(5))",
                                     "CAST('x' AS VARCHAR(3))",
                                     "CAST('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' AS UUID)",
                                     "CAST(NULL AS INTEGER)",
                                     "CAST(NULL AS NUMERIC)",
                                     "CAST(NULL AS TIMESTAMP)",
                                     "CAST(NULL AS TEXT)",
                                     "CAST(NULL AS BOOLEAN)"};
    for (const QString &zone : {QString("UTC"), QString("Asia/Kolkata")})
        for (const QString &expression : expressions)
            QTest::newRow(qPrintable(zone + ": " + expression)) << expression << zone;
}

void tst_Client::streamsPostgreSqlValuesAsReadInFull()
{
    QFETCH(QString, expression);
    QFETCH(QString, zone);
    // The workstation is in Taipei, so that zone conversions show.
    const QByteArray oldZone = qgetenv("TZ");
    // A client zone other than both session zones, so a conversion done on the wrong side changes
    // the text.
    qputenv("TZ", "Asia/Taipei");
    tzset();
    // Restores TZ after the test, unsetting it when it was not set before.
    auto restoreZone = qScopeGuard([&] {
        oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
        tzset();
    });
    TestDatabase db(Backend::PostgreSQL);
    const auto connection = openConnection(db.connectionText());
    // SET TIME ZONE acts on this session only, so it is sent through the connection under test.
    run(*connection, "SET TIME ZONE '" + zone + "'");

    const QString sql = "SELECT " + expression + " AS v, 1 AS n";
    Recordset full = run(*connection, sql);
    const QVariant expected = full.value(0);
    const QString expectedText = full.field(0);
    const QMetaType expectedType = full.fieldType(0);
    // The full result is closed before the streamed one runs, so the stream is not ending a
    // recordset that is still open.
    full.close();

    Recordset streamed = connection->executeStreaming(sql);
    QVERIFY(!streamed.eof());
    QCOMPARE(streamed.fieldName(0), "v");
    // Type, null state and text of the streamed value are each compared with what the read in full
    // gave.
    QCOMPARE(streamed.fieldType(0), expectedType);
    const QVariant value = streamed.value(0);
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value.isNull(), expected.isNull());
    QCOMPARE(value.toString(), expected.toString());
    // A date-time's text carries its kind of time: no zone for local time, Z for UTC.
    if (value.typeId() == QMetaType::QDateTime)
        QCOMPARE(value.toDateTime().toString(Qt::ISODateWithMs), expected.toDateTime().toString(Qt::ISODateWithMs));
    QCOMPARE(streamed.field(0), expectedText);
    // databaseText gives the value as the database sent it; only its null state is checked against
    // the full read.
    const std::optional<DatabaseText> raw = streamed.databaseText(0);
    QVERIFY(raw);
    QCOMPARE(raw->isNull, expected.isNull());
    streamed.moveNext();
    // The single row is followed by the end of the stream.
    QVERIFY(streamed.eof());
}

void tst_Client::endsAStreamWhenTheNextStatementRuns()
{
    TestDatabase db(Backend::PostgreSQL);
    const auto connection = openConnection(db.connectionText());
    // 5000 rows, so a stream is still mid-way when the next step runs.
    const QString rows = "SELECT k FROM generate_series(1, 5000) AS k";
    Recordset first = connection->executeStreaming(rows);
    QCOMPARE(first.field(0), "1");
    first.moveNext();

    // Another statement, a transaction, another stream: each ends the one
    // still reading, and the connection serves them.
    QCOMPARE(run(*connection, "SELECT 7 AS N").field("N"), "7");
    QVERIFY(first.eof());
    Recordset second = connection->executeStreaming(rows);
    // Starting a transaction ends the stream as well.
    connection->beginTrans();
    QVERIFY(second.eof());
    Recordset third = connection->executeStreaming(rows);
    QCOMPARE(third.field(0), "1");
    // Ending the transaction ends the stream opened inside it.
    connection->commitTrans();
    QVERIFY(third.eof());
    Recordset fourth = connection->executeStreaming(rows);
    // A statement that fails still ends the open stream first.
    QCOMPARE(codeOf([&] { connection->execute("SELECT * FROM NoSuchTable"); }), FailureCode::DatabaseError);
    QVERIFY(fourth.eof());

    // A stream left open when the connection goes away reads as ended.
    Recordset last = connection->executeStreaming(rows);
    // Opening the connection again ends the last stream; the connection then answers the next
    // statement.
    connection->open();
    QVERIFY(last.eof());
    QCOMPARE(run(*connection, "SELECT 8 AS N").field("N"), "8");
}

void tst_Client::failsOnANeverFilledRecordset()
{
    // A default-built Recordset was never filled by any statement.
    Recordset never;
    const auto failure = failureOf([&] { never.close(); });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::ObjectClosed);
    QVERIFY(!failure->description.isEmpty());
}

void tst_Client::failsOnRecordsetMisuse()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    db.exec("CREATE TABLE T (K INTEGER)");
    db.exec("INSERT INTO T VALUES (1)");
    const auto connection = openConnection(db.connectionText());

    Recordset rows = run(*connection, "SELECT K FROM T");
    // Asked while a row is current, so an unknown name and an index past the single column both
    // give ItemNotFound rather than NoCurrentRecord.
    QCOMPARE(codeOf([&] { rows.field("NoSuchColumn"); }), FailureCode::ItemNotFound);
    QCOMPARE(codeOf([&] { rows.field(1); }), FailureCode::ItemNotFound);
    // One row, so one moveNext reaches the end.
    rows.moveNext();
    QVERIFY(rows.eof());
    QCOMPARE(codeOf([&] { rows.field("K"); }), FailureCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rows.field(0); }), FailureCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rows.moveNext(); }), FailureCode::NoCurrentRecord);
}

void tst_Client::reportsTheDriverMessageOfABadStatement()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    const auto connection = openConnection(db.connectionText());

    const auto failure = failureOf([&] { connection->execute("SELECT K FROM NoSuchTable"); });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::DatabaseError);
    // Compared in any case because PostgreSQL folds the unquoted name to lower case in its
    // message.
    QVERIFY2(failure->description.contains("nosuchtable", Qt::CaseInsensitive), qPrintable(failure->description));
    // The connection stays usable.
    QCOMPARE(run(*connection, "SELECT 7 AS N").field("N"), "7");
}

// The drivers end a statement text at a NUL character and would run the
// part before it, here an update of a row the whole statement leaves alone.
void tst_Client::refusesAStatementHoldingANul()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    db.exec("CREATE TABLE T (K INTEGER, V VARCHAR(20))");
    db.exec("INSERT INTO T (K, V) VALUES (1, 'a')");
    const auto connection = openConnection(db.connectionText());
    connection->setTracing(true);

    // QString(QChar(0)) puts a NUL in the middle; cut there, the statement would update K = 1,
    // which the whole statement, needing K = 2 too, never touches.
    const QString sql = "UPDATE T SET V = 'b' WHERE K = 1" + QString(QChar(0)) + " AND K = 2";
    const auto failure = failureOf([&] { connection->execute(sql); });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::DatabaseError);
    QVERIFY2(failure->description.contains("NUL character"), qPrintable(failure->description));
    QCOMPARE(db.scalar("SELECT V FROM T WHERE K = 1"), "a");
    // The statement is refused before it is sent, so it never reaches the trace, unlike a
    // statement the server rejects.
    QVERIFY(connection->trace().isEmpty());
    QCOMPARE(run(*connection, "SELECT 7 AS N").field("N"), "7");
}

void tst_Client::neverCreatesAMissingSqliteFile()
{
    QTemporaryDir folder;
    // The folder exists and is empty, so only the missing file can make the open fail.
    const QString file = folder.filePath("missing.db");
    Connection connection;
    connection.setConnectionString("Provider=SQLite;Data Source=" + file);
    const auto failure = failureOf([&] { connection.open(); });
    QVERIFY(failure);
    QVERIFY2(failure->description.contains(file), qPrintable(failure->description));
    QVERIFY(!connection.isOpen());
    // The file must still not exist after the failed open.
    QVERIFY(!QFile::exists(file));
}

void tst_Client::refusesAFileThatIsNoSqliteDatabase()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("pos.db");
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Twenty copies of an ini-like text give a file that exists but is not SQLite.
    text.write(QByteArray("[PARAM]\r\nGCNT=Provider=SQLite;Data Source=POS.db\r\n").repeated(20));
    text.close();

    Connection connection;
    connection.setConnectionString("Provider=SQLite;Data Source=" + file);
    const auto failure = failureOf([&] { connection.open(); });
    QVERIFY(failure);
    QCOMPARE(failure->code, FailureCode::DatabaseError);
    // The open itself must read the file and fail with the SQLite text, rather than leaving the
    // failure to the first statement.
    QVERIFY2(failure->description.contains("not a database"), qPrintable(failure->description));
    QVERIFY(!connection.isOpen());
}

void tst_Client::hidesTheWrongPassword_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::newRow("postgresql") << Backend::PostgreSQL;
    QTest::newRow("postgresql-odbc") << Backend::PostgreSQLOdbc;
}

void tst_Client::hidesTheWrongPassword()
{
    QFETCH(Backend, backend);
    TestDatabase db(backend);
    const QString real = fixture::pgServer().password;
    const QString wrong = "Wr0ngPassw0rd";
    QString text = db.connectionText();
    // The real password appears as Password= or PWD= depending on the backend's text form; both
    // are replaced, and the QVERIFY proves one of them matched.
    text.replace("Password=" + real, "Password=" + wrong).replace("PWD=" + real, "PWD=" + wrong);
    QVERIFY(text.contains(wrong));

    Connection connection;
    connection.setConnectionTimeout(10);
    connection.setConnectionString(text);
    const auto failure = failureOf([&] { connection.open(); });
    QVERIFY(failure);
    QVERIFY(!connection.isOpen());
    // The message must still say that the password was at fault, while the wrong value never
    // appears in it.
    QVERIFY2(failure->description.contains("password", Qt::CaseInsensitive), qPrintable(failure->description));
    QVERIFY2(!failure->description.contains(wrong), qPrintable(failure->description));
}

void tst_Client::failsClearlyWithoutASqlServer_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("closed port") << false;
    QTest::newRow("server that never answers") << true;
}

void tst_Client::failsClearlyWithoutASqlServer()
{
    QFETCH(bool, silent);
    // Port 1 of the loopback is closed; a listening socket that is never
    // served takes the connection and then says nothing.
    SilentServer server;
    // The closed-port row uses port 1; the SilentServer is built in both rows but used only in the
    // silent one.
    const int port = silent ? server.port() : 1;
    QVERIFY(port > 0);

    Connection connection;
    // A short time-out, so the silent server, which never answers, fails the open quickly.
    connection.setConnectionTimeout(3);
    // host,port is the Data Source form for a server with a port; %1 takes the chosen port.
    connection.setConnectionString(QString("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=POS;"
                                           "User ID=sa;Password=Sa5ecret")
                                       .arg(port));
    const auto failure = failureOf([&] { connection.open(); });
    QVERIFY(failure);
    QVERIFY(!connection.isOpen());
    QVERIFY2(failure->description.contains("connect", Qt::CaseInsensitive), qPrintable(failure->description));
    // The password must not leak into the message, whether connecting failed at once or timed out.
    QVERIFY2(!failure->description.contains("Sa5ecret"), qPrintable(failure->description));
}

void tst_Client::failsClearlyOnAFileThatIsNoAccessDatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    // Two hundred lines of text: no header of any kind.
    QTest::newRow("text") << QByteArray("not an Access database\r\n").repeated(200);
    // The header of an Access 2000 file, which the driver opens by, then no catalogue.
    QTest::newRow("Access header, then noise")
        << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) + QByteArray("\x5a\xc3\x0f\x96").repeated(1024);
}

void tst_Client::failsClearlyOnAFileThatIsNoAccessDatabase()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    const QString file = folder.filePath("VXMSG.MDB");
    QFile junk(file);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(content);
    junk.close();

    Connection connection;
    // The Jet provider maps to an ODBC text naming this file, as in mapsConnectionTexts.
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;data source=" + file + ";");
    const auto failure = failureOf([&] { connection.open(); });
    QVERIFY(failure);
    QVERIFY(!connection.isOpen());
    QCOMPARE(failure->code, FailureCode::DatabaseError);
    // The message names the file, so the user knows which file is damaged.
    QVERIFY2(failure->description.contains(file), qPrintable(failure->description));
}

// ------------------------------------------------------------ prepared command

void tst_Client::looksUpAMessageThroughACommand()
{
    QFETCH(Backend, backend);
    QFETCH(bool, escapingServer);
    TestDatabase db(backend);
    if (escapingServer)
        letBackslashesEscape(db);
    db.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText VARCHAR(255))");
    db.exec("INSERT INTO Msg VALUES ('SAVE_OK', '存檔完成'), ('訂席', '訂席資料'), ('C:\\POS\\', 'folder')");
    const auto connection = openConnection(db.connectionText());

    Command command;
    // The command only borrows the connection; connection still owns it and outlives every run
    // below.
    command.activeConnection = connection.get();
    // The ? is a parameter; each run binds one text to it.
    command.commandText = "Select * From Msg Where MsgID = ?";
    command.commandTimeout = 5;
    // One size per parameter; 30 matches the MsgID column.
    command.parameterSizes.append(30);

    Recordset found = run(command, "SAVE_OK");
    QCOMPARE(found.field("msgtext"), "存檔完成");
    found.moveNext();
    QVERIFY(found.eof());
    // A non-ASCII key is matched as text like any other.
    QCOMPARE(run(command, "訂席").field("MsgText"), "訂席資料");
    QCOMPARE(run(command, "C:\\POS\\").field("MsgText"), "folder");
    // The key is bound as text, never spliced into the statement.
    QVERIFY(run(command, "x' OR '1'='1").eof());
    QVERIFY(run(command, "NO_SUCH_KEY").eof());
}

// The window shows where the POS data lives even when it could not be reached.
void tst_Client::namesTheSourceOfAConnectionNeverOpened()
{
    Connection cnn;
    cnn.setConnectionString("Provider=PostgreSQL;Host=10.0.0.7;Port=1;Database=POS;User ID=u;Password=p");
    // property reads the source from the connection text alone, so a connection never opened still
    // names its host.
    QCOMPARE(cnn.property("Data Source"), QString("10.0.0.7"));
    cnn.setConnectionString("Provider=Acme.Data.1;Data Source=x");
    // A provider the mapper does not know gives an empty source instead of a failure.
    QCOMPARE(cnn.property("data source"), QString());
}

// Builds main with a QCoreApplication, with no GUI, and runs tst_Client; the moc include below is
// needed because the class with Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_Client)
#include "tst_Client.moc"
