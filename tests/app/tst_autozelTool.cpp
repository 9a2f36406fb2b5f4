// autozel-tool as a store's IT person runs it: the built program in a store
// folder of its own (BIN, DAT, LOG), with no display, against real SQLite and
// PostgreSQL databases; what it prints and writes is compared with what the
// library routine it calls gives on the same database.
#include "FaultProxy.h"
#include "Fixture.h"
#include "TransferStores.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/DocumentNumbers.h"
#include "lib/export/OrderFile.h"
#include "lib/export/SalesSummaries.h"
#include "lib/export/basCost.h"
#include "lib/export/fdQN3_Backup.h"
#include "lib/export/fdQN3_Menu.h"
#include "platform/Cp950.h"
#include "store/fdQN3.h"
#include "transfer/Transfer.h"
#include "transfer/TransferRecord.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using fixture::Backend;
using fixture::TestDatabase;

// Registers fixture::Backend with Qt's meta-type system, which QTest::addColumn<Backend> and
// QFETCH(Backend, backend) need in order to carry a backend in each data row.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The business day of fillStore: its xxPARAM OPDATE and the OPDate of its day-closed bills, orders
// and items. It is in slash form because the tool prints dates that way, and the sales and clear
// results are compared with it as text.
const QString kDay = "2024/03/05";

// One finished run of the tool. exit stays -1 when the run timed out or ended abnormally, a value
// no test expects, so such a run always fails the exit comparison. out and err are the two streams
// decoded as UTF-8.
struct Result {
    int exit = -1;
    QString out;
    QString err;
};

// A store's folders with the tool in BIN and its settings file in DAT.
class ToolStore {
public:
    // Lays out one store in its own temporary folder. BIN holds a copy of the built tool, DAT the
    // settings file, LOG what the tool logs, config the per-user settings home, and out the place
    // the tests name for output. The settings are written in code page 950 as a [PARAM] section
    // with GCNT first and any extra lines, such as BackupKeepDays=10, after it. Because each
    // instance owns its folder, a test can run a second store, as the head office ones do, without
    // the two sharing files or logs.
    explicit ToolStore(const QString &gcnt, const QStringList &settings = {})
    {
        // The five folders are made before anything is copied or written into them.
        for (const QString &folder : QStringList{"BIN", "DAT", "LOG", "config", "out"})
            QDir().mkpath(root.filePath(folder));
        // AUTOZEL_TOOL_BINARY is the built program's path, a macro given to the test when it is
        // compiled; the copy runs from this store's BIN folder, next to its DAT.
        QFile::copy(AUTOZEL_TOOL_BINARY, root.filePath("BIN/autozel-tool"));
        fixture::writeCp950File(root.filePath("DAT/VXPARAM.INI"), QStringList{"[PARAM]", "GCNT=" + gcnt} + settings);
    }
    // Resolves a name against the store's root. Since run starts the tool in that root,
    // path("out/day.txt") is the very file the tool writes when it is given "out/day.txt", which
    // is how the tests find its output.
    QString path(const QString &name) const { return root.filePath(name); }
    // The message database beside the program, as the window program finds it.
    void addMessageDatabase() const
    {
        {
            // A connection name of its own keeps this handle apart from Qt's default connection.
            // The file is VXMSG.MDB in BIN, an SQLite file with one table.
            QSqlDatabase messages = QSqlDatabase::addDatabase("QSQLITE", "tool-messages");
            messages.setDatabaseName(path("BIN/VXMSG.MDB"));
            QVERIFY(messages.open());
            // Only the table's shape is made; no message rows are added, and check's "messages"
            // item passes with the empty table.
            QVERIFY(QSqlQuery(messages).exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)"));
        }
        // The handle lives in the inner block so that it is destroyed before removeDatabase;
        // otherwise Qt warns that the connection is still in use.
        QSqlDatabase::removeDatabase("tool-messages");
    }

    // Runs the tool in the store's root folder, without a display.
    Result run(const QStringList &arguments) const
    {
        // The call blocks until the tool ends or two minutes pass, which is why
        // clearCommitAnswerLost calls it from a thread of its own while it tampers with the
        // network.
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these three variables removed, the tool has no display server to reach and no
        // platform plugin forced on it, as when a timer or a remote shell starts it.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        // Qt reads per-user settings under XDG_CONFIG_HOME on Linux, so the tool's per-user
        // settings land in this store's config folder: menuBackups writes config/SYS/SYS.ini
        // there, and the settings of the user running the tests are neither read nor changed.
        env.insert("XDG_CONFIG_HOME", path("config"));
        tool.setProcessEnvironment(env);
        // Relative paths in the arguments, such as out/day.txt or locked/day.txt, are taken from
        // the store's root, the folder the tool is started in.
        tool.setWorkingDirectory(root.path());
        tool.start(path("BIN/autozel-tool"), arguments);
        // 120000 ms is two minutes. A run that takes longer returns exit -1 with a message in err
        // instead of hanging the test.
        if (!tool.waitForFinished(120000))
            return {-1, QString(), "the tool did not finish"};
        // A crash makes exitStatus something other than NormalExit. Mapping that to -1 keeps a
        // crash from passing as exit 0 when the reported code happens to read 0.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }
    // The tool's run log.
    QString runLog() const { return platform::fromCp950(fixture::readFile(path("LOG/autozel-tool.LOG"))); }

private:
    // QTemporaryDir deletes the folder and everything in it when the ToolStore is destroyed.
    // backupRefused gives its locked folder write permission back so that this deletion can go
    // through.
    QTemporaryDir root;
};

// The JSON value the tool printed.
QJsonValue json(const Result &result)
{
    // Output that is not valid JSON gives a null document. isArray is then false and object()
    // gives an empty object, so a failed parse shows up as missing keys rather than as a crash.
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8());
    // check, bookings and transfers print arrays and most other commands print an object, so each
    // caller picks toArray or toObject for the command it ran.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// What is at a path as lstat tells it, with a regular file's bytes and a
// link's target: to see that a refused backup left it as it was.
QString pathState(const QString &path)
{
    struct stat info {};
    // lstat, unlike stat, reports a symbolic link itself rather than the file it points at. A path
    // where nothing exists reads "nothing", so a test can see that a refused backup did not create
    // a file either.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "nothing";
    // A link is described by its target and, recursively, by what is at the target. A link to
    // out/earlier.txt reads "link to …/out/earlier.txt: file " followed by that file's bytes in
    // hex, so a replaced link and a changed target both show.
    if (S_ISLNK(info.st_mode))
        return "link to " + QFile::symLinkTarget(path) + ": " + pathState(QFile::symLinkTarget(path));
    if (S_ISDIR(info.st_mode))
        return "folder";
    if (S_ISFIFO(info.st_mode))
        return "FIFO";
    if (S_ISSOCK(info.st_mode))
        return "socket";
    // A character device is described by its major and minor numbers; the node made in
    // backupTargets gives "device 1,3", so a node recreated with other numbers would compare
    // unequal.
    if (S_ISCHR(info.st_mode))
        return QString("device %1,%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
    // Any other kind, a regular file among them, is described by all its bytes in hex, so even a
    // one-byte change in a refused target shows in the comparison.
    return "file " + QString::fromLatin1(fixture::readFile(path).toHex());
}

// A business day of the POS test schema: its parameters, bills, orders and
// items, an order of the PO tables, materials and table areas.
void fillStore(TestDatabase &db)
{
    // The POS tables come from the fixture. STK is created here with only the four columns its
    // rows below fill.
    fixture::createPosSchema(db);
    fixture::createNumberingTables(db);
    db.exec("CREATE TABLE STK (STKNo VARCHAR(20), STKName VARCHAR(40), AvgPrice NUMERIC, UQty NUMERIC)");
    // The rows give kDay one day close, two bills, two orders and five items, and the next day one
    // of each; clear's counts (M_CHECK 1, ORDERI 5, ORDERH 2, OCHECK 2) and the rows left after it
    // rely on this. The second bill belongs to shift 2, is billed after 22:00 and carries a
    // deduction, so the --shift 2 and --from 22:00 --to 02:00 cuts pick it out. Item A100 uses two
    // materials whose STK prices give cost a non-zero result, and the day close remark holds a
    // doubled quote, which SQL reads as one quote.
    for (const QString &sql : QStringList{
             "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/03/05'), ('StoreID', 'S001')",
             "INSERT INTO M_CHECK (OPDate, UserID, CustTotal, OrderAmt, CheckAmt, POSID, Remark, FileDate) VALUES "
             "('2024/03/05 00:00:00', 'U1', 5, 1500, 1500, 'P1', '日結 O''Neil', '2024/03/05 22:10:00'), "
             "('2024/03/06 00:00:00', 'U1', 1, 90, 90, 'P1', '', '2024/03/06 22:10:00')",
             "INSERT INTO OCHECK (OPDate, CheckDate, ShiftID, CheckNo, BillTime, CheckAmt, Tax, CustTotal, POSID, "
             "DelMark, DeductAmt) VALUES "
             "('2024/03/05 00:00:00', '2024/03/05 00:00:00', '1', 'C01', '12:30', 1000, 50, 3, 'P1', '', 0), "
             "('2024/03/05 00:00:00', '2024/03/05 00:00:00', '2', 'C02', '22:30', 500, 25, 0, 'P2', '', 10), "
             "('2024/03/06 00:00:00', '2024/03/06 00:00:00', '1', 'C03', '11:00', 90, 0, 1, 'P1', '', 0)",
             "INSERT INTO ORDERH (OPDate, OrderPID, TblName, CheckNo) VALUES "
             "('2024/03/05 00:00:00', 'O1', 'T01', 'C01'), ('2024/03/05 00:00:00', 'O2', 'B01', 'C02'), "
             "('2024/03/06 00:00:00', 'O3', 'T01', 'C03')",
             "INSERT INTO ORDERI (OPDate, OrderPID, TblName, TypeNo, ItemName, ItemType, Price, Qty, Amt, "
             "RefCheckNo, RefKPType, ItemCode) VALUES "
             "('2024/03/05 00:00:00', 'O1', 'T01', 1, '牛肉麵', 'S', 200, 1, 200, 'C01', '3', ''), "
             "('2024/03/05 00:00:00', 'O1', 'T01', 1, '禮券', '', 100, 1, 100, 'C01', 'NI', ''), "
             "('2024/03/05 00:00:00', 'O1', 'T01', 1, '折扣', '', -50, 1, -50, 'C01', NULL, ''), "
             "('2024/03/05 00:00:00', 'O2', 'B01', 2, '支出雜支', '', -30, 1, -30, 'C02', NULL, ''), "
             "('2024/03/05 00:00:00', 'O2', 'B01', 2, '酒水', 'NI', 80, 1, 80, 'C02', '2', ''), "
             "('2024/03/06 00:00:00', 'O3', 'T01', 1, '牛肉麵', 'S', 90, 1, 90, 'C03', '3', '')",
             "INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '2', '吧台', '')",
             "INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (1, '大廳', '')",
             "INSERT INTO TBLINFO (AreaNo, TblNo, TblName, TblType) VALUES (1, 1, 'T01', 'A'), (1, 2, 'B01', 'B')",
             "INSERT INTO PO_H (SourceID, OrderType, OrderNo, OrderDate, CustName, Amt, StoreID) VALUES "
             "('W', '1', '0001', '2024/03/05 00:00:00', '王小明', 300, 'S001')",
             "INSERT INTO PO_I (SourceID, OrderType, OrderNo, ListNo, ItemName, Price, Qty, Amt, StoreID) VALUES "
             "('W', '1', '0001', 1, '油飯', 150, 2, 300, 'S001')",
             "INSERT INTO MATUSAGE (STKNo, ItemName, ItemCode, UQty1, UQty2, UQty3, UQty4, UQty5) VALUES "
             "('S1', '紅燒肉', 'A100', 2, 1, 1, 1, 1), ('S2', '紅燒肉', 'A100', 0.5, 1, 1, 1, 1)",
             "INSERT INTO STK (STKNo, AvgPrice, UQty) VALUES ('S1', 34.567, 10), ('S2', 10, 1)",
         })
        db.exec(sql);
}

// The settings that lead the reservation link to the test database: its
// file on SQLite; on PostgreSQL the test server's address, port, database
// and login.
QStringList reservationSettings(fixture::TransferStores &stores)
{
    // On SQLite the reservation database is a file, so its path is the whole source and no extra
    // setting is needed.
    if (stores.rsv().backend() == Backend::SQLite) {
        stores.setReservationSource(stores.rsv().filePath());
        return {};
    }
    // On PostgreSQL the source is the test server's host, and the remaining pieces go into the
    // settings file as RsvPg lines.
    const fixture::PgServer server = fixture::pgServer();
    stores.setReservationSource(server.host);
    // The pattern is static so that it is compiled once. Its capture takes the text after
    // Database= up to the next semicolon: "Host=h;Database=rsv;User ID=u" gives "rsv", and a
    // connection text without Database= gives an empty name.
    static const QRegularExpression database("Database=([^;]*)");
    return {"RsvPgPort=" + QString::number(server.port),
            "RsvPgDatabase=" + database.match(stores.rsv().connectionText()).captured(1), "RsvPgUser=" + server.user,
            "RsvPgPassword=" + server.password};
}

// The shared rows with R0001's table named as its order's (牡丹廳01): tying
// by table name finds P0001 for R0001 and P0003 for R0002 (包廂V1), and no
// order for R0003 (大廳) and R0004 (芙蓉廳). pos and rsv run after them.
fixture::TransferStores::Rows tieRows(const QStringList &pos = {}, const QStringList &rsv = {})
{
    // Every tie test starts from the fixture's shared rows, so all of them see the same bookings
    // and orders before their own changes.
    fixture::TransferStores::Rows rows = fixture::TransferStores::sharedRows();
    // Giving R0001 its order's table name is what lets the table-name tie find an order for R0001.
    rows.rsv << "UPDATE RsvBook SET TblName = '牡丹廳01' WHERE RsvCode = 'R0001'";
    // The caller's statements come after the shared rows and the R0001 update, so they can add
    // orders or change bookings that already exist.
    rows.pos << pos;
    rows.rsv << rsv;
    return rows;
}

// What a carry or an undo may change, as text: every order item, the
// waiters of the orders and the record of transfers as the tool lists it.
QString carriedState(fixture::TransferStores &stores, const ToolStore &tool)
{
    // Items are ordered by RNo and waiters by OrderPID, so the same database always gives the same
    // text. A transfers run is appended so that a change to the record of transfers shows too.
    // Comparing this text before and after a refused run, or a run that only lists, proves that
    // the run wrote nothing.
    return stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo").join(',') + "|"
           + stores.pos().column("SELECT ItemName FROM ORDERI ORDER BY RNo").join(',') + "|"
           + stores.pos().column("SELECT ServID FROM OrderH ORDER BY OrderPID").join(',') + "|"
           + tool.run({"transfers", "2024/01/05"}).out;
}

} // namespace

// Each test runs the built tool as a separate process. Where a command has a library counterpart,
// the test also calls that routine through gCnn on the same database and compares what the tool
// printed or wrote with what the library gives.
class TestAutozelTool : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Released in cleanup only after fixture::resetPosConnection, the reverse of the order in
    // which openStore builds things.
    std::unique_ptr<TestDatabase> db;
    // The store folder whose tool most tests run. cleanup destroys it first, which deletes its
    // temporary folder.
    std::unique_ptr<ToolStore> store;

    // A store on the backend with the business day of fillStore, and gCnn
    // of this test open on the same database for the library's side.
    void openStore(Backend backend, const QStringList &settings = {})
    {
        // Each test gets a fresh database on the chosen backend, filled with fillStore's day, and
        // then a store whose GCNT is that database's connection text, so the tool and the library
        // read the same rows.
        db = std::make_unique<TestDatabase>(backend);
        fillStore(*db);
        store = std::make_unique<ToolStore>(db->connectionText(), settings);
        // openPosConnection opens the library's side on the same database; the sales, numbers and
        // cost tests call library routines through it.
        QVERIFY(fixture::openPosConnection(*db));
        // The globals are set to the store and the day that fillStore wrote, so library routines
        // that read them work on the same store and business day as the tool.
        gStoreID = "S001";
        gOPDate = kDay;
    }

private slots:
    // A new Workstation for each test, created before any store and destroyed last in cleanup.
    void init() { station = std::make_unique<fixture::Workstation>(); }
    // Tears things down in reverse: the tool's folder first, then the library's POS connection,
    // then the database, then the workstation. Nothing is released while something opened on it is
    // still alive.
    void cleanup()
    {
        store.reset();
        fixture::resetPosConnection();
        db.reset();
        station.reset();
    }

    // Each row names arguments that the tool must refuse before it touches anything, with a piece
    // of the message expected on standard error.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // With no arguments at all, the tool answers with its usage text.
        QTest::newRow("no command") << QStringList{} << "Usage: autozel-tool COMMAND";
        QTest::newRow("unknown command") << QStringList{"restore"} << "unknown command restore";
        // A day the calendar lacks is refused as a bad date, like a date made of words in the next
        // row.
        QTest::newRow("bad date") << QStringList{"backup", "2024/02/30", "x.txt"} << "bad date 2024/02/30";
        QTest::newRow("date of words") << QStringList{"sales", "tomorrow"} << "bad date tomorrow";
        // backup needs both a date and a target file or folder.
        QTest::newRow("missing file") << QStringList{"backup", "today"} << "missing FILE or FOLDER";
        QTest::newRow("extra argument") << QStringList{"bookings", "today", "more"} << "unexpected argument more";
        QTest::newRow("unknown option") << QStringList{"sales", "today", "--room", "1"} << "unknown option --room";
        QTest::newRow("option without value") << QStringList{"sales", "today", "--shift"} << "--shift needs a value";
        // clear deletes a whole day's transactions, so it refuses to run without --yes.
        QTest::newRow("clear without --yes") << QStringList{"clear", "2024/03/05"} << "give --yes";
        // A transfer pair is written CODE=ORDER; a booking code with no equals sign and no order
        // is refused.
        QTest::newRow("booking without order") << QStringList{"transfer", "today", "R0001"} << "bad booking R0001";
        QTest::newRow("no booking") << QStringList{"transfer", "today"} << "missing CODE=ORDER";
        // A booking named in two pairs is refused, even when --auto is given.
        QTest::newRow("booking twice") << QStringList{"transfer", "today", "--auto", "R0001=P0001", "R0001=P0002"}
                                       << "booking R0001 given twice";
        QTest::newRow("undo without booking") << QStringList{"undo", "today", "--yes"} << "missing CODE";
        // Carry numbers count from 1, so 0 is refused.
        QTest::newRow("bad carry number")
            << QStringList{"undo", "today", "R0001", "0", "--yes"} << "bad carry number 0";
        // Two sales cuts together, here --pos and --table-type, are refused; only one may be
        // given.
        QTest::newRow("two kinds of sales")
            << QStringList{"sales", "today", "--pos", "P1", "--table-type", "A"} << "give one of";
        QTest::newRow("half a time window")
            << QStringList{"sales", "today", "--from", "22:00"} << "--from and --to go together";
        // An hour must name a time of day, so 25:00 is refused.
        QTest::newRow("bad time") << QStringList{"sales", "today", "--from", "25:00", "--to", "02:00"}
                                  << "bad time 25:00";
        // A table name that carries an SQL statement is refused as a name.
        QTest::newRow("table name with SQL")
            << QStringList{"load-table", "x.txt", "MATORDER;DROP TABLE xxPARAM"} << "bad table name";
        // The order number goes into the order file's name, so a number that holds a path is
        // refused.
        QTest::newRow("order number with a path")
            << QStringList{"order-file", "out", "../../BIN/x"} << "bad order number";
        QTest::newRow("bad price level") << QStringList{"cost", "A100", "--level", "one"} << "bad price level one";
        // Price levels run from 1 to 5. 0 and 7 fall outside, and the --level=7 row checks the
        // joined form of the option as well.
        QTest::newRow("price level 0") << QStringList{"cost", "A100", "--level", "0"} << "bad price level 0 (1 to 5)";
        QTest::newRow("price level 7") << QStringList{"cost", "A100", "--level=7"} << "bad price level 7 (1 to 5)";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // A store whose database would be made by a connection: nothing may be opened.
        ToolStore quiet("Provider=SQLite;Data Source=../DAT/POS.db");
        // Each row runs in a store whose settings point at an SQLite file that does not exist yet.
        const Result result = quiet.run(arguments);
        // Exit 2 marks a usage error; work that starts and then fails exits 1 in the other tests.
        QCOMPARE(result.exit, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // An empty LOG folder and no database file show that the tool stopped at its arguments:
        // nothing was logged and nothing was opened.
        QCOMPARE(QDir(quiet.path("LOG")).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists(quiet.path("DAT/POS.db")));
    }

    // An argument pasted by mistake is shown shortened in every message.
    void longArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // The word starts with digits and goes on with 100000 x's, far past the 1000-character
        // bound checked below, so echoing it whole would fail the test.
        const QString word = "2024" + QString(100000, u'x');
        QTest::newRow("command") << QStringList{word} << 2 << "unknown command";
        QTest::newRow("date") << QStringList{"sales", word} << 2 << "bad date";
        QTest::newRow("option") << QStringList{"sales", "today", "--" + word} << 2 << "unknown option";
        QTest::newRow("booking") << QStringList{"transfer", "today", word} << 2 << "bad booking";
        QTest::newRow("level") << QStringList{"cost", "A100", "--level", word} << 2 << "bad price level";
        QTest::newRow("level=") << QStringList{"cost", "A100", "--level=" + word} << 2 << "bad price level";
        // The last two rows pass the argument checks and fail at work, so they exit 1 rather than
        // 2; their messages must be shortened too.
        QTest::newRow("file") << QStringList{"load", word} << 1 << "load";
        QTest::newRow("item") << QStringList{"cost", word} << 1 << "找不到品項";
    }
    void longArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // A real store is opened because the file and item rows reach the file system and the
        // database.
        openStore(Backend::SQLite);
        const Result result = store->run(arguments);
        QCOMPARE(result.exit, exit);
        // Only the first 300 characters of standard error go into a failure message, so a failing
        // run does not print the whole argument.
        QVERIFY2(result.err.contains(message), qPrintable(result.err.left(300)));
        // Under 1000 characters, the 100004-character argument cannot have been printed whole.
        QVERIFY2(result.err.size() < 1000, qPrintable(result.err.left(300)));
        // Fifty x's followed by an ellipsis is the shortened form: the start of the argument, then
        // "…".
        QVERIFY2(result.err.contains(QString(50, u'x') + "…"), qPrintable(result.err.left(300)));
        QCOMPARE(result.out, QString());
    }

    // The packaged bash completion, run by bash as it completes a line typed
    // in a folder with a file and a folder.
    void bashCompletion_data()
    {
        // Each row is a command line as typed so far, paired with the words the completion must
        // offer, which are compared after sorting.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("offered");
        // After the date, sales offers exactly its options. Days are the three words business,
        // today and yesterday, offered wherever a date is expected.
        const QStringList salesOptions{"--from", "--help", "--json", "--pos", "--shift", "--table-type", "--to"};
        const QStringList days{"business", "today", "yesterday"};
        QTest::newRow("command") << "autozel-tool sal" << QStringList{"sales"};
        QTest::newRow("date") << "autozel-tool sales " << days;
        QTest::newRow("after the date") << "autozel-tool sales today " << salesOptions;
        QTest::newRow("date after an option") << "autozel-tool sales --shift 2 " << days;
        // An option that takes a value is followed by no suggestion, so nothing is offered for the
        // shift number.
        QTest::newRow("option value") << "autozel-tool sales today --shift " << QStringList{};
        QTest::newRow("clear after the date") << "autozel-tool clear 2024/03/05 " << QStringList{"--help", "--yes"};
        QTest::newRow("clear option") << "autozel-tool clear 2024/03/05 --y" << QStringList{"--yes"};
        QTest::newRow("second date") << "autozel-tool repair-item-codes today " << days;
        // Where a folder is expected only out is offered. Where a file is expected, day.txt and
        // out both appear, since the test folder holds exactly those two.
        QTest::newRow("folder") << "autozel-tool order-file " << QStringList{"out"};
        QTest::newRow("order number") << "autozel-tool order-file out " << QStringList{};
        QTest::newRow("file") << "autozel-tool load-table " << QStringList{"day.txt", "out"};
        QTest::newRow("table") << "autozel-tool load-table day.txt " << QStringList{};
        QTest::newRow("backup file") << "autozel-tool backup today " << QStringList{"day.txt", "out"};
        QTest::newRow("booking") << "autozel-tool transfer today R0001=P0001 " << QStringList{};
        QTest::newRow("transfer option") << "autozel-tool transfer today --"
                                         << QStringList{"--auto", "--help", "--json", "--repeat", "--shared"};
        QTest::newRow("undo date") << "autozel-tool undo " << days;
        QTest::newRow("undo carry") << "autozel-tool undo today R0001 " << QStringList{};
        QTest::newRow("undo option") << "autozel-tool undo today R0001 --" << QStringList{"--help", "--json", "--yes"};
        QTest::newRow("item") << "autozel-tool cost " << QStringList{};
    }
    void bashCompletion()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, offered);
        // A folder made for each row holds one subfolder and one file, which the file and folder
        // rows list.
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath("out"));
        fixture::writeCp950File(folder.filePath("day.txt"), {"x"});
        // The completion script is found relative to this source file, in the packaging folder two
        // levels up, so the test runs the packaged file itself.
        const QString completion = QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                                   + "/../../packaging/autozel-tool.bash-completion";
        QVERIFY(QFile::exists(completion));
        // COMP_WORDS as bash splits the line, but at blanks only: enough for these lines.
        const QString script = "source \"$1\"; COMP_LINE=$2; COMP_POINT=${#2}; read -ra COMP_WORDS <<<\"$2\"; "
                               "[[ $2 == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                               "_autozel_tool; printf '%s\\n' \"${COMPREPLY[@]}\"";
        // The script sources the completion file passed as $1, puts the typed line from $2 into
        // COMP_LINE, and sets COMP_POINT to the line's length so the cursor sits at the end. It
        // splits the line at blanks into COMP_WORDS and adds an empty word when the line ends in a
        // blank, so that a new word is being completed. COMP_CWORD is then the last index:
        // "autozel-tool sales " gives three words and COMP_CWORD 2, so _autozel_tool is asked for
        // the date. COMPREPLY is printed one word per line.
        QProcess bash;
        bash.setWorkingDirectory(folder.path());
        // --norc and --noprofile keep start-up files from defining or changing completions. After
        // -c and the script, "bash" becomes $0, the completion file $1 and the line $2.
        bash.start("bash", {"--norc", "--noprofile", "-c", script, "bash", completion, line});
        QVERIFY(bash.waitForFinished(10000));
        // An empty standard error shows that the script ran without bash reporting an error.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardError()), QString());
        QStringList words = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // COMPREPLY's order is not compared, only which words it offers.
        words.sort();
        QCOMPARE(words, offered);
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: autozel-tool COMMAND";
        // AUTOZEL_VERSION is a string literal that the compiler joins to its neighbours, so the
        // expected text is the program name, the suite name and the version, ending in a newline.
        QTest::newRow("--version") << QStringList{"--version"} << "autozel-tool (AutoZEL) " AUTOZEL_VERSION "\n";
        // Every command must answer --help with a usage line that names that command.
        for (const QString &command : QStringList{"check", "bookings", "transfer", "transfers", "undo", "backup",
                                                  "backup-menu", "backup-menu-system", "load", "load-table", "clear",
                                                  "sales", "order-file", "repair-item-codes", "cost", "next-number"})
            QTest::newRow(qPrintable(command)) << QStringList{command, "--help"} << "Usage: autozel-tool " + command;
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // Help and the version need no database, so the store points at a source that does not
        // exist.
        ToolStore quiet("Provider=SQLite;Data Source=../DAT/POS.db");
        const Result result = quiet.run(arguments);
        QCOMPARE(result.exit, 0);
        QVERIFY2(result.out.startsWith(expected), qPrintable(result.out));
        // Answering --help or --version writes no log file.
        QCOMPARE(QDir(quiet.path("LOG")).entryList(QDir::Files), QStringList());
    }

    // One row for each backend.
    void check_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void check()
    {
        QFETCH(Backend, backend);
        // TransferStores provides the POS and reservation databases; OPDATE is set to the
        // bookings' day so that the "business" item has a date.
        fixture::TransferStores stores(backend);
        stores.pos().exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        const QStringList settings = reservationSettings(stores);
        ToolStore good(stores.pos().connectionText(), settings);
        // check's "messages" item looks for the message database, so this store gets one.
        good.addMessageDatabase();
        Result result = good.run({"check", "--json"});
        QVERIFY2(result.exit == 0, qPrintable(result.out + result.err));
        QStringList items;
        // Each element of the JSON array has item, ok and detail. A failing item names itself and
        // its detail in the failure message.
        for (const QJsonValue &line : json(result).toArray()) {
            QVERIFY2(line["ok"].toBool(), qPrintable(line["item"].toString() + ": " + line["detail"].toString()));
            items << line["item"].toString();
        }
        // Eight items in this fixed order: an item that is added, missing or moved fails here.
        QCOMPARE(items,
                 QStringList({"settings", "messages", "pos", "business", "reservations", "write", "record", "log"}));
        // The text form says the same, one line each.
        result = good.run({"check"});
        QCOMPARE(result.exit, 0);
        // The text form pads the status to a fixed width, as in "ok     " before the item's name.
        QVERIFY(result.out.startsWith("ok     settings"));

        // Without the settings file.
        QFile::remove(good.path("DAT/VXPARAM.INI"));
        // Without the settings file, the first line fails and the exit is 1.
        result = good.run({"check"});
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.out.startsWith("FAILED settings     找不到設定檔 "), qPrintable(result.out));

        // Without a POS database: the cause on its line, and exit 1.
        ToolStore broken("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=pos;User ID=u;Password=secret");
        // Nothing listens on port 1 of the local host, so the pos item fails with its cause.
        result = broken.run({"check"});
        QCOMPARE(result.exit, 1);
        // The failed pos line is preceded by a newline, so it is a line of its own after the
        // settings line.
        QVERIFY2(result.out.contains(QRegularExpression("\nFAILED pos ")), qPrintable(result.out));
        // The password in the connection text must appear on neither stream, though the failed
        // connection's cause is reported.
        QVERIFY(!result.out.contains("secret"));
        QVERIFY(!result.err.contains("secret"));
    }

    // A business date that is no date: the tool neither repairs it nor takes
    // today for it; check fails on it and "business" fails with the reason.
    void businessDateNotDate_data()
    {
        // Three stored values per backend: words, a day the calendar lacks, and an empty text;
        // none can be read as a date.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("stored");
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL}) {
            const QString name = fixture::backendName(backend);
            QTest::addRow("%s words", qPrintable(name)) << backend << "abc";
            QTest::addRow("%s 30 February", qPrintable(name)) << backend << "2024/02/30";
            QTest::addRow("%s empty", qPrintable(name)) << backend << "";
        }
    }
    void businessDateNotDate()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, stored);
        openStore(backend);
        // QuotText makes the stored value an SQL text literal, so each row's value is stored as it
        // is written.
        db->exec("UPDATE xxPARAM SET ParamValue = " + QuotText(stored) + " WHERE ParamID = 'OPDATE'");
        const QString opDate = "SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'";

        Result result = store->run({"check", "--json"});
        QCOMPARE(result.exit, 1);
        QJsonObject business;
        // The business item is found by name, so its place in the array does not matter.
        for (const QJsonValue &line : json(result).toArray())
            if (line["item"].toString() == "business")
                business = line.toObject();
        QVERIFY2(!business.isEmpty(), qPrintable(result.out));
        QVERIFY(!business["ok"].toBool());
        // The detail names OPDATE as the setting at fault.
        QVERIFY2(business["detail"].toString().contains("OPDATE"), qPrintable(business["detail"].toString()));
        result = store->run({"check"});
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.out.contains("\nFAILED business "), qPrintable(result.out));
        // The stored value is unchanged, so the check reported the bad date without repairing it.
        QCOMPARE(db->scalar(opDate), stored);

        // Each command given "business" as its date needs OPDATE. Each must exit 1 with the
        // message and print nothing on standard output.
        for (const QStringList &arguments : QList<QStringList>{
                 {"sales", "business"}, {"backup", "business", "out/day.txt"}, {"clear", "business", "--yes"}}) {
            result = store->run(arguments);
            QCOMPARE(result.exit, 1);
            QVERIFY2(result.err.contains("營業日期 OPDATE 不是日期"), qPrintable(result.err));
            QCOMPARE(result.out, QString());
        }
        // A date given in full works as before; nothing of the store changed.
        result = store->run({"sales", kDay, "--json"});
        // A date given in full does not read OPDATE, so sales succeeds on the same store.
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QCOMPARE(json(result).toObject()["date"].toString(), kDay);
        QCOMPARE(db->scalar(opDate), stored);
        // OCHECK still holds all three bills, so the refused clear deleted nothing.
        QCOMPARE(db->column("SELECT CheckNo FROM OCHECK ORDER BY CheckNo"), QStringList({"C01", "C02", "C03"}));
    }

    // Work refused with --json: the reason as JSON on standard output too.
    void refusedJson_data()
    {
        QTest::addColumn<bool>("posReachable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // A booking of another day leaves the run with no booking carried, which is refused.
        QTest::newRow("booking of another day")
            << true << QStringList{"transfer", "2024/01/05", "R0009=P0004", "--json"} << "未轉入任何訂席";
        QTest::newRow("carried before") << true << QStringList{"transfer", "2024/01/05", "R0001=P0001", "--json"}
                                        << "下列訂席已轉入過";
        // Two bookings into one order: the reason names the order and both codes.
        QTest::newRow("two bookings, one order")
            << true << QStringList{"transfer", "2024/01/05", "R0001=P0002", "R0002=P0002", "--json"}
            << "P0002：R0001、R0002";
        QTest::newRow("nothing to undo") << true << QStringList{"undo", "2024/01/05", "R0002", "--yes", "--json"}
                                         << "訂席 R0002 沒有 2024/01/05 的轉入記錄";
        // Nothing listens on port 1, so the POS connection fails before any work.
        QTest::newRow("no POS database") << false << QStringList{"transfer", "2024/01/05", "R0001=P0001", "--json"}
                                         << "POS 資料庫連線失敗";
        QTest::newRow("no POS database, sales")
            << false << QStringList{"sales", "2024/01/05", "--json"} << "POS 資料庫連線失敗";
    }
    void refusedJson()
    {
        QFETCH(bool, posReachable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        // All rows use SQLite stores; for the two rows that need it, the POS side is an address
        // where nothing listens.
        fixture::TransferStores stores(Backend::SQLite);
        const QStringList settings = reservationSettings(stores);
        ToolStore tool(posReachable ? stores.pos().connectionText()
                                    : "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=pos;User ID=u;Password=pw",
                       settings);
        // The "carried before" row needs R0001 carried once first. The rows with no POS database
        // skip this, since no carry could succeed there.
        if (arguments.contains("R0001=P0001") && posReachable)
            QCOMPARE(tool.run({"transfer", "2024/01/05", "R0001=P0001"}).exit, 0);
        // ORDERI's order ids are read before the refused run and compared after it, so any item
        // written would show.
        const QStringList before = stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo");
        const Result result = tool.run(arguments);
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
        const QJsonObject answer = json(result).toObject();
        // The object holds one key, error, and nothing else.
        QCOMPARE(answer.keys(), QStringList{"error"});
        QVERIFY2(answer["error"].toString().contains(reason), qPrintable(result.out));
        // The whole answer is one line: the JSON object and its newline.
        QCOMPARE(result.out.count('\n'), 1);
        QCOMPARE(stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), before);
    }

    void backup_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void backup()
    {
        QFETCH(Backend, backend);
        // BackupKeepDays=10 bounds which dated backups the run into a folder deletes.
        openStore(backend, {"BackupKeepDays=10"});
        // A relative path is taken from the folder the tool was started in.
        Result result = store->run({"backup", "2024-03-05", "out/day.txt"});
        // kDay written with dashes is accepted as the same day.
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The tool prints the absolute path of the file it wrote, on one line.
        QCOMPARE(result.out, store->path("out/day.txt") + "\n");
        // The library backs up the same day into another file of the store, and the tool's file
        // must match it byte for byte.
        QVERIFY(fdQN3_DailTXNbackup(kDay, store->path("library.txt")));
        const QByteArray expected = fixture::readFile(store->path("library.txt"));
        // TABLECSV_ORDERI shows that the library's file holds an order-items section, so the
        // comparison is not between two empty files.
        QVERIFY(expected.contains("TABLECSV_ORDERI"));
        QCOMPARE(fixture::readFile(store->path("out/day.txt")), expected);

        // Into a folder: a dated name, and dated backups past the days kept go.
        const QDate today = QDate::currentDate();
        // Ages count from today, not from the business day. With 10 days kept, a dated backup from
        // 11 days ago is past the limit and goes, one from 9 days ago stays, and notes.TXT, which
        // has no date in its name, is never a candidate.
        const QString old = "TXN_" + today.addDays(-11).toString("yyyyMMdd") + ".TXT";
        const QString recent = "TXN_" + today.addDays(-9).toString("yyyyMMdd") + ".TXT";
        for (const QString &name : {old, recent, QStringLiteral("notes.TXT")})
            fixture::writeCp950File(store->path("out/" + name), {"x"});
        // Given a folder, the tool names the file TXN_ followed by the day as yyyyMMdd and .TXT.
        result = store->run({"backup", "business", "out"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // Quiet when standard error is no terminal, as in a timer.
        QCOMPARE(result.err, QString());
        // With standard error captured by QProcess rather than a terminal, the run says nothing
        // there, so err was compared with empty above.
        QCOMPARE(result.out, store->path("out/TXN_20240305.TXT") + "\n");
        QCOMPARE(fixture::readFile(store->path("out/TXN_20240305.TXT")), expected);
        // The old backup is gone, while the recent one and the undated file stay.
        QVERIFY(!QFile::exists(store->path("out/" + old)));
        QVERIFY(QFile::exists(store->path("out/" + recent)));
        QVERIFY(QFile::exists(store->path("out/notes.TXT")));
        // The log line names the day, the file written and each backup deleted.
        QVERIFY2(store->runLog().contains("交易備份：2024/03/05 → " + store->path("out/TXN_20240305.TXT")
                                          + "，刪除超過 10 天的備份：" + old),
                 qPrintable(store->runLog()));
    }

    // Work that cannot start: its exit status, its message, nothing written.
    void backupRefused_data()
    {
        QTest::addColumn<QString>("gcnt");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // "GOOD" is only a marker; the test swaps it for the database's connection text, which
        // does not exist yet when the rows are made.
        const QString good = "GOOD";
        QTest::newRow("folder missing") << good << QStringList{"backup", kDay, "none/day.txt"} << 1 << "找不到資料夾";
        QTest::newRow("dated folder missing") << good << QStringList{"backup", kDay, "none/"} << 1 << "找不到資料夾";
        // The test makes locked read-only, so writing a file into it fails.
        QTest::newRow("read-only folder") << good << QStringList{"backup", kDay, "locked/day.txt"} << 1 << "不能寫入";
        // Refused before the backup, or by it as root: the file named either way.
        QTest::newRow("file system that takes no file")
            << good << QStringList{"backup", kDay, "/sys/az-backup.txt"} << 1 << "/sys/az-backup.txt";
        QTest::newRow("no POS database")
            << "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=pos;User ID=u;Password=pw"
            << QStringList{"backup", kDay, "out/day.txt"} << 1 << "POS 資料庫連線失敗";
        // A day without transactions is no failure: exit 0, a message on standard error, and no
        // file.
        QTest::newRow("day without transactions")
            << good << QStringList{"backup", "2024/03/07", "out/day.txt"} << 0 << "沒有交易：2024/03/07";
        // The test makes unreadable.txt write-only, so loading it fails at reading.
        QTest::newRow("unreadable load file")
            << good << QStringList{"load", "locked/unreadable.txt"} << 1 << "不能讀取";
        QTest::newRow("menu into a missing folder")
            << good << QStringList{"backup-menu", "none/menu.txt"} << 1 << "找不到資料夾";
    }
    void backupRefused()
    {
        QFETCH(QString, gcnt);
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        openStore(Backend::SQLite);
        // A second store next to the one openStore made, so that its out folder starts empty and
        // its own locked folder can be set up.
        ToolStore other(gcnt == "GOOD" ? db->connectionText() : gcnt);
        QDir().mkpath(other.path("locked"));
        fixture::writeCp950File(other.path("locked/unreadable.txt"), {"TABLECSV:MATLIST", "MatNo", "'K1'"});
        // With write permission only, the load cannot read the file.
        QFile::setPermissions(other.path("locked/unreadable.txt"), QFile::WriteOwner);
        // Read and search but no write: the folder can be listed, but no file can be created in
        // it.
        QFile::setPermissions(other.path("locked"), QFile::ReadOwner | QFile::ExeOwner);
        // Root ignores these permissions, so the rows that rely on them are skipped when the test
        // runs as root.
        if (::geteuid() == 0 && arguments.last().startsWith("locked"))
            QSKIP("file permissions do not stop root");
        const Result result = other.run(arguments);
        QCOMPARE(result.exit, exit);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // out stays empty and locked still holds only unreadable.txt, so no partial file was left
        // behind.
        QCOMPARE(QDir(other.path("out")).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(other.path("locked")).entryList(QDir::Files), QStringList({"unreadable.txt"}));
        // MATLIST stays empty, so the refused load put nothing in.
        QCOMPARE(db->column("SELECT MatNo FROM MATLIST"), QStringList());
        // Write permission comes back so that the temporary folder can be deleted.
        QFile::setPermissions(other.path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A backup replaces only an earlier backup file or an empty file; a
    // database, the settings file, a device, a FIFO, a socket, a symbolic
    // link or a folder at the path is refused and left as it was.
    void backupTargets_data()
    {
        QTest::addColumn<QStringList>("command"); // the path follows
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("why");
        // Both backup commands follow the same rules. backup takes a date before the path;
        // backup-menu takes only the path.
        const QList<QStringList> commands{{"backup", kDay}, {"backup-menu"}};
        for (const QStringList &command : commands) {
            const QByteArray name = command.first().toUtf8();
            // An earlier backup, an empty file and a UTF-8 backup with a byte-order mark may be
            // replaced; every other kind is refused, with the reason in the row.
            QTest::addRow("%s: earlier backup", name.constData()) << command << "earlier backup" << 0 << QString();
            QTest::addRow("%s: empty file", name.constData()) << command << "empty file" << 0 << QString();
            QTest::addRow("%s: earlier backup saved as UTF-8", name.constData())
                << command << "UTF-8 backup" << 0 << QString();
            QTest::addRow("%s: POS database", name.constData()) << command << "POS database" << 1 << "是 SQLite 資料庫";
            QTest::addRow("%s: settings file", name.constData()) << command << "settings file" << 1 << "不是備份檔";
            QTest::addRow("%s: FIFO", name.constData()) << command << "FIFO" << 1 << "是具名管道（FIFO）";
            QTest::addRow("%s: socket", name.constData()) << command << "socket" << 1 << "是 socket";
            QTest::addRow("%s: device", name.constData()) << command << "device" << 1 << "是裝置檔";
            QTest::addRow("%s: symbolic link", name.constData()) << command << "symbolic link" << 1 << "是符號連結";
        }
        // A folder path is refused for backup-menu. For backup, a folder means a dated file inside
        // it, so the last row makes that dated file a FIFO.
        QTest::newRow("backup-menu: folder") << QStringList{"backup-menu"} << "folder" << 1 << "是資料夾";
        QTest::newRow("backup: dated file a FIFO")
            << QStringList{"backup", kDay} << "dated FIFO" << 1 << "是具名管道（FIFO）";
    }
    void backupTargets()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, kind);
        QFETCH(int, exit);
        QFETCH(QString, why);
        openStore(Backend::SQLite);
        // target is the path passed to the tool, and refused is where the tool would write. They
        // are the same path except for the dated FIFO, where the tool writes into the folder.
        QString target = store->path("out/target.txt");
        QString refused = target; // what the message names
        const QByteArray name = QFile::encodeName(target);
        if (kind == "earlier backup") {
            // An earlier backup begins with a TABLECSV_ section line, as the tool's own backups
            // do.
            fixture::writeCp950File(target, {"TABLECSV_M_CHECK", "StoreID", "'S001'"});
        } else if (kind == "empty file") {
            fixture::writeCp950File(target, {});
        } else if (kind == "UTF-8 backup") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file begins with a UTF-8 byte-order mark and then holds the same section as the
            // earlier backup.
            file.write("\xEF\xBB\xBFTABLECSV_M_CHECK\r\nStoreID\r\n'S001'\r\n");
        } else if (kind == "POS database") {
            // The POS database file itself is the target; M_CHECK's count at the end proves it was
            // not overwritten.
            target = refused = db->filePath();
        } else if (kind == "settings file") {
            target = refused = store->path("DAT/VXPARAM.INI");
        } else if (kind == "FIFO") {
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
        } else if (kind == "dated FIFO") {
            target = store->path("out/");
            // The folder is passed, but the path refused is the business day's dated file inside
            // it.
            refused = target + "TXN_20240305.TXT";
            QCOMPARE(::mkfifo(QFile::encodeName(refused).constData(), 0666), 0);
        } else if (kind == "socket") {
            // Binding a Unix socket creates a socket file at the path, and closing the descriptor
            // leaves that file in place.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // qstrncpy copies the path into sun_path with a terminating null.
            qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            ::close(fd);
        } else if (kind == "device") {
            // A node of the null device of our own: /dev/null itself is not risked.
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("device nodes need root");
        } else if (kind == "symbolic link") {
            // The link points at a valid earlier backup, so the refusal comes from the link itself
            // and not from what it points at.
            fixture::writeCp950File(store->path("out/earlier.txt"), {"TABLECSV_M_CHECK", "StoreID", "'S001'"});
            QVERIFY(QFile::link(store->path("out/earlier.txt"), target));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(target));
        }
        // The state before the run, to be compared with the state after a refusal.
        const QString before = pathState(refused);

        // The path goes last, after the command and its date, if any.
        const Result result = store->run(command + QStringList{target});
        QCOMPARE(result.exit, exit);
        if (exit == 0) {
            QCOMPARE(result.out, refused + "\n");
            // A replaced target must hold a new backup: the day's backup starts with M_CHECK's
            // section and the menu backup with TBLAREA's.
            QVERIFY(fixture::readFile(refused).startsWith(command.first() == "backup" ? "TABLECSV_M_CHECK\r\n"
                                                                                      : "TABLECSV_TBLAREA\r\n"));
            return;
        }
        QVERIFY2(result.err.contains(refused) && result.err.contains(why), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // A refused target is left exactly as it was: its kind, its bytes and its link target.
        QCOMPARE(pathState(refused), before);
        // M_CHECK still holds both rows, so the database behind the POS-database target is intact.
        QCOMPARE(db->scalar("SELECT count(*) FROM M_CHECK"), QString("2"));
    }

    // A day with bills but no day close is no day without transactions: the
    // backup fails, so the nightly unit does too.
    void backupDayClose_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message"); // none: the file is written
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL}) {
            const QByteArray name = fixture::backendName(backend).toUtf8();
            // kDay has bills and a day close, so the dated file is written and the exit is 0.
            QTest::addRow("%s: closed day", name.constData()) << backend << kDay << 0 << QString();
            // A day with a bill and no day close fails with exit 1 and the day-close message.
            QTest::addRow("%s: bills without day close", name.constData())
                << backend << "2024/03/07" << 1 << "日結未完成";
            // A day with an order and no bill exits 0 but writes no file, with a message on
            // standard error and in the log.
            QTest::addRow("%s: no bill", name.constData()) << backend << "2024/03/08" << 0 << "沒有交易";
        }
    }
    void backupDayClose()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, day);
        QFETCH(int, exit);
        QFETCH(QString, message);
        openStore(backend);
        // 03/07: a bill and no day close; 03/08: an order and no bill.
        db->exec("INSERT INTO OCHECK (OPDate, CheckDate, CheckNo, BillTime, CheckAmt) VALUES "
                 "('2024/03/07 00:00:00', '2024/03/07 00:00:00', 'C07', '12:00', 300)");
        // The order of that last day has no bill, so the day holds no transactions to back up.
        db->exec("INSERT INTO ORDERH (OPDate, OrderPID, TblName) VALUES ('2024/03/08 00:00:00', 'O8', 'T01')");
        const Result result = store->run({"backup", day, "out/"});
        QCOMPARE(result.exit, exit);
        // The dated name is TXN_ plus the day with its slashes removed: a day written yyyy/MM/dd
        // becomes TXN_yyyyMMdd.TXT.
        const QString file = store->path("out/TXN_" + QString(day).remove('/') + ".TXT");
        // The file exists exactly when no message is expected.
        QCOMPARE(QFile::exists(file), message.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(result.out, file + "\n");
            return;
        }
        QVERIFY2(result.err.contains(message) && result.err.contains(day), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // The message goes to the run log too.
        QVERIFY2(store->runLog().contains(message), qPrintable(store->runLog()));
    }

    // The nightly run catches up: every closed day after the newest dated
    // backup (at most BackupKeepDays back) that has no file gets one. Days
    // are counted back from today: -1 is yesterday.
    void backupMissing_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<int>("keep");            // BackupKeepDays
        QTest::addColumn<QList<int>>("files");    // dated backups there before
        QTest::addColumn<QList<int>>("closed");   // days with bills and a day close
        QTest::addColumn<QList<int>>("unclosed"); // days with bills and no day close
        QTest::addColumn<QList<int>>("written");
        QTest::addColumn<int>("exit");
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL}) {
            const QByteArray name = fixture::backendName(backend).toUtf8();
            // With 60 days kept and a backup from five days ago, the closed days at -7, -3 and -1
            // give files only for -3 and -1, the two after the newest backup.
            QTest::addRow("%s: after the newest backup", name.constData())
                << backend << 60 << QList<int>{-5} << QList<int>{-7, -3, -1} << QList<int>{} << QList<int>{-3, -1} << 0;
            // With no backup yet and two days kept, only the last two of the four closed days are
            // written.
            QTest::addRow("%s: no backup yet, the days kept", name.constData())
                << backend << 2 << QList<int>{} << QList<int>{-4, -3, -2, -1} << QList<int>{} << QList<int>{-2, -1}
                << 0;
            // Day -2 has bills and no close. It is named and makes the exit 1, but -3 and -1 are
            // still written.
            QTest::addRow("%s: a day never closed", name.constData())
                << backend << 60 << QList<int>{-4} << QList<int>{-3, -1} << QList<int>{-2} << QList<int>{-3, -1} << 1;
            // Today's bills with no day close are no failure; only yesterday is written.
            QTest::addRow("%s: today still open", name.constData())
                << backend << 60 << QList<int>{-2} << QList<int>{-1} << QList<int>{0} << QList<int>{-1} << 0;
            // The newest backup is yesterday's, so nothing is written and nothing is printed.
            QTest::addRow("%s: nothing missing", name.constData())
                << backend << 60 << QList<int>{-1} << QList<int>{-1} << QList<int>{} << QList<int>{} << 0;
        }
    }
    void backupMissing()
    {
        QFETCH(Backend, backend);
        QFETCH(int, keep);
        QFETCH(QList<int>, files);
        QFETCH(QList<int>, closed);
        QFETCH(QList<int>, unclosed);
        QFETCH(QList<int>, written);
        QFETCH(int, exit);
        openStore(backend, {"BackupKeepDays=" + QString::number(keep)});
        const QDate today = QDate::currentDate();
        // day gives a date in the database's form and dated the backup file's name: offset -3
        // gives TXN_, the date three days back as yyyyMMdd, and .TXT.
        const auto day = [&](int offset) { return today.addDays(offset).toString("yyyy/MM/dd"); };
        const auto dated = [&](int offset) { return "TXN_" + today.addDays(offset).toString("yyyyMMdd") + ".TXT"; };
        // OPDATE is today, so the run counts back from today.
        db->exec("UPDATE xxPARAM SET ParamValue = '" + day(0) + "' WHERE ParamID = 'OPDATE'");
        // Every day with bills gets one bill, numbered C and the day's distance from today: -3
        // gives C3 and today C0, so check numbers do not repeat across days.
        for (const int offset : closed + unclosed)
            db->exec("INSERT INTO OCHECK (OPDate, CheckDate, CheckNo, BillTime, CheckAmt) VALUES ('" + day(offset)
                     + " 00:00:00', '" + day(offset) + " 00:00:00', 'C" + QString::number(-offset)
                     + "', '12:00', 100)");
        // Only the closed days get a day close.
        for (const int offset : closed)
            db->exec("INSERT INTO M_CHECK (OPDate, UserID, CheckAmt) VALUES ('" + day(offset)
                     + " 00:00:00', 'U1', 100)");
        QStringList expected;
        // Each earlier backup holds a marker line, and expected collects every file that the
        // folder must hold afterwards.
        for (const int offset : files) {
            fixture::writeCp950File(store->path("out/" + dated(offset)), {"TABLECSV_M_CHECK", "earlier"});
            expected << dated(offset);
        }

        // --missing takes only the folder; no date is given.
        const Result result = store->run({"backup", "--missing", "out"});
        QCOMPARE(result.exit, exit);
        QString out;
        // The written days are listed oldest first, and the tool must print their paths in that
        // order.
        for (const int offset : written) {
            out += store->path("out/" + dated(offset)) + "\n";
            expected << dated(offset);
            // Each written file holds the day it covers as a quoted value.
            QVERIFY(platform::fromCp950(fixture::readFile(store->path("out/" + dated(offset))))
                        .contains("'" + day(offset) + "'"));
        }
        QCOMPARE(result.out, out);
        expected.sort();
        // The folder holds exactly the earlier files and the written ones. QDir sorts entries by
        // name by default, so expected is sorted to match. A day left unclosed before today must
        // be named on standard error; otherwise neither the day-close message nor a failure may
        // appear.
        QCOMPARE(QDir(store->path("out")).entryList(QDir::Files), expected);
        // The earlier files stay as they were.
        for (const int offset : files)
            QCOMPARE(fixture::readFile(store->path("out/" + dated(offset))),
                     fixture::cp950Lines({"TABLECSV_M_CHECK", "earlier"}));
        // A day never closed is named; today, still open, is no failure.
        if (!unclosed.isEmpty() && unclosed.first() < 0)
            QVERIFY2(result.err.contains("日結未完成：" + day(unclosed.first())), qPrintable(result.err));
        else
            QVERIFY2(!result.err.contains("日結未完成") && !store->runLog().contains("失敗"), qPrintable(result.err));
    }

    // The day's deletions are all done or none: a table missing, or a
    // DELETE the database refuses, leaves every row of the day in place.
    void clearAllOrNothing_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("fault");
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL}) {
            const QByteArray name = fixture::backendName(backend).toUtf8();
            QTest::addRow("%s: whole day", name.constData()) << backend << QString();
            // Dropping MATRPT makes the deletion from that table fail.
            QTest::addRow("%s: MATRPT missing", name.constData()) << backend << "MATRPT missing";
            QTest::addRow("%s: DELETE refused on OCHECK", name.constData()) << backend << "DELETE refused";
        }
    }
    void clearAllOrNothing()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, fault);
        openStore(backend);
        db->exec("INSERT INTO M_SLIP (SlipDate, SlipNo, Amt) VALUES ('2024/03/05 00:00:00', 'S1', 100)");
        if (fault == "MATRPT missing") {
            db->exec("DROP TABLE MATRPT");
        } else if (fault == "DELETE refused" && backend == Backend::SQLite) {
            // On SQLite, RAISE(ABORT) in a BEFORE DELETE trigger fails the DELETE on OCHECK.
            db->exec("CREATE TRIGGER keep_bills BEFORE DELETE ON OCHECK BEGIN SELECT RAISE(ABORT, 'bills are kept'); "
                     "END");
        } else if (fault == "DELETE refused") {
            // PostgreSQL needs a trigger function. An exception raised in it fails the DELETE, and
            // a statement-level trigger fires even when no row matches.
            db->exec("CREATE FUNCTION keep_bills() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'bills are kept'; END $$");
            db->exec("CREATE TRIGGER keep_bills BEFORE DELETE ON OCHECK FOR EACH STATEMENT EXECUTE FUNCTION "
                     "keep_bills()");
        }
        const QStringList tables{"M_CHECK", "ORDERI", "ORDERH", "OCHECK"};
        // Counts the kDay rows of the four tables and every M_SLIP row, in that order.
        const auto rowsOfDay = [&] {
            QStringList counts;
            for (const QString &table : tables)
                counts << db->scalar("SELECT count(*) FROM " + table + " WHERE OPDate = '2024/03/05 00:00:00'");
            counts << db->scalar("SELECT count(*) FROM M_SLIP");
            return counts;
        };
        const QStringList before = rowsOfDay();
        // Before the run: 1 day close, 5 items, 2 orders, 2 bills and the 1 slip, which is
        // fillStore's day plus the slip added above.
        QCOMPARE(before, QStringList({"1", "5", "2", "2", "1"}));

        const Result result = store->run({"clear", kDay, "--yes"});
        if (fault.isEmpty()) {
            QVERIFY2(result.exit == 0, qPrintable(result.err));
            // The text output has one table and its count per line, separated by a tab and in a
            // fixed order, and tables without rows of the day are listed with 0.
            QCOMPARE(result.out,
                     QString("M_CHECK\t1\nORDERI\t5\nORDERH\t2\nINVOICE\t0\nOCHECK\t2\nM_SLIP\t1\nMATRPT\t0\n"
                             "MATORDER\t0\n"));
            QCOMPARE(rowsOfDay(), QStringList({"0", "0", "0", "0", "0"}));
            QVERIFY2(store->runLog().contains("刪除交易資料：2024/03/05，M_CHECK 1 筆、ORDERI 5 筆"),
                     qPrintable(store->runLog()));
            // The same in JSON; the next day is there still.
            const Result again = store->run({"clear", "2024/03/06", "--yes", "--json"});
            // A second clear, of the next day and in JSON, finds that day's single item, so the
            // first clear left it in place.
            QCOMPARE(again.exit, 0);
            QCOMPARE(json(again).toObject()["deleted"].toObject()["ORDERI"].toInt(), 1);
            QCOMPARE(json(again).toObject()["date"].toString(), QString("2024/03/06"));
            return;
        }
        QCOMPARE(result.exit, 1);
        // Every count is unchanged, so no table lost a row.
        QCOMPARE(rowsOfDay(), before);
        QVERIFY2(result.err.contains("沒有刪除任何資料"), qPrintable(result.err));
        QCOMPARE(result.out, QString());
    }

    // The answer to clear's COMMIT is lost: the tool counts the day's rows
    // again. All gone: the deletion went through and is reported done; the
    // server out of reach: the outcome is unknown, never "nothing deleted".
    void clearCommitAnswerLost_data()
    {
        QTest::addColumn<bool>("reachable");
        // The server stays reachable, so the tool can count again after the answer is lost.
        QTest::newRow("answer lost, server reachable") << true;
        // The network is cut once the COMMIT reaches the server, so the tool cannot count again.
        QTest::newRow("answer lost, server out of reach") << false;
    }
    void clearCommitAnswerLost()
    {
        QFETCH(bool, reachable);
        openStore(Backend::PostgreSQL);
        // The proxy sits between the tool and the PostgreSQL test server and interferes with the
        // statement it is armed for.
        fixture::FaultProxy proxy(fixture::pgServer());
        // Only this store's connection text is routed through the proxy; db and the library still
        // connect directly.
        const ToolStore through(proxy.route(db->connectionText()));
        // When the server stays reachable, the COMMIT's answer is dropped; otherwise the answer is
        // held back while the test cuts the network below.
        proxy.arm("COMMIT",
                  reachable ? fixture::FaultProxy::Fault::DropAnswer : fixture::FaultProxy::Fault::HoldAnswer);
        Result result;
        // run blocks until the tool ends, so it runs on a thread while this thread watches the
        // proxy. result is read only after join.
        std::thread tool([&] { result = through.run({"clear", kDay, "--yes"}); });
        if (!reachable) {
            // The COMMIT reached the server; then the network goes, and stays gone.
            QDeadlineTimer deadline(20000);
            // Polls every 20 ms, for at most 20 seconds, until the COMMIT has reached the proxy.
            while (!proxy.fired() && !deadline.hasExpired())
                QThread::msleep(20);
            // Refusing new connections and dropping the open ones leaves the tool no way to reach
            // the server again.
            proxy.setRefusing(true);
            proxy.dropAll();
        }
        tool.join();
        QVERIFY(proxy.fired());
        // In both cases the day's items are gone, so the COMMIT took effect on the server.
        QCOMPARE(db->scalar("SELECT count(*) FROM ORDERI WHERE OPDate = '2024/03/05 00:00:00'"), QString("0"));
        // Saying that nothing was deleted would be false in both cases.
        QVERIFY2(!result.err.contains("沒有刪除任何資料"), qPrintable(result.err));
        if (reachable) {
            QCOMPARE(result.exit, 0);
            // The second count finds the day empty, so the tool reports the deletion as done and
            // prints the counts.
            QVERIFY2(result.err.contains("刪除已完成"), qPrintable(result.err));
            QVERIFY2(result.out.startsWith("M_CHECK\t1\nORDERI\t5\n"), qPrintable(result.out));
        } else {
            QCOMPARE(result.exit, 1);
            // Unable to count again, the tool reports an unknown outcome and prints no counts.
            QVERIFY2(result.err.contains("結果不明"), qPrintable(result.err));
            QCOMPARE(result.out, QString());
        }
    }

    void sales_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("options");
        // Five sales cuts per backend, each row named by its backend and options, or "day" for the
        // whole day.
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL})
            for (const QStringList &options : QList<QStringList>{{},
                                                                 {"--shift", "2"},
                                                                 {"--table-type", "A"},
                                                                 {"--from", "22:00", "--to", "02:00"},
                                                                 {"--pos", "P1"}})
                QTest::addRow("%s %s", qPrintable(fixture::backendName(backend)),
                              options.isEmpty() ? "day" : qPrintable(options.join(' ')))
                    << backend << options;
    }
    void sales()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, options);
        openStore(backend);
        // "business" resolves to OPDATE, which is kDay here.
        const Result result = store->run(QStringList{"sales", "business", "--json"} + options);
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        const QJsonObject figures = json(result).toObject();
        QCOMPARE(figures["date"].toString(), kDay);

        // The library's figures on the same database.
        double check = 0, tax = 0, ni = 0, expense = 0, discount = 0, deduct = 0, net = 0, guests = 0;
        QMap<QString, double> extra;
        // The first option picks the library routine; it is empty for the whole day.
        const QString option = options.value(0);
        if (option == "--table-type") {
            long orders = 0;
            double service = 0;
            // Table type A covers T01, so O1's bill C01 is counted.
            QVERIFY(CalcTblSales(kDay, QString(), "A", check, tax, ni, expense, discount, deduct, net, &guests, &orders,
                                 &service));
            extra = {{"orders", double(orders)}, {"service", service}};
        } else if (option == "--from") {
            long checks = 0;
            // The window runs past midnight, from 22:00 to 02:00, so the 22:30 bill falls inside
            // it.
            QVERIFY(CalcTimeSales(kDay, "22:00", "02:00", check, tax, ni, expense, discount, deduct, net, &guests,
                                  &checks));
            extra = {{"checks", double(checks)}};
        } else if (option == "--pos") {
            QVERIFY(CalcPOSSales(kDay, "P1", check, tax, ni, expense, discount, deduct, net, &guests));
        } else {
            double perGuest = 0;
            // CalcDailySales takes the shift as its second argument: "2" for the --shift row and
            // empty for the whole day. It returns its figures in another argument order, which the
            // variable names here follow.
            QVERIFY(CalcDailySales(kDay, options.value(1), check, expense, discount, ni, deduct, net, guests, perGuest,
                                   &tax));
            extra = {{"netPerGuest", perGuest}};
        }
        // A non-zero check amount shows that the cut picked at least one bill.
        QVERIFY(check > 0);
        QMap<QString, double> expected{{"checkAmt", check},  {"tax", tax},           {"nonIncome", ni},
                                       {"expense", expense}, {"discount", discount}, {"deduction", deduct},
                                       {"netSales", net},    {"guests", guests}};
        // The figures of the cut join the common eight; every key must be in the tool's JSON with
        // the library's value.
        expected.insert(extra);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(figures.contains(it.key()), qPrintable(it.key()));
            // QCOMPARE on doubles compares with a tolerance, so figures summed along another path
            // still match.
            QCOMPARE(figures[it.key()].toDouble(), it.value());
        }
        // The text form: one figure a line, in plain decimal.
        const Result text = store->run(QStringList{"sales", kDay} + options);
        // The text form of the same cut must succeed too.
        QCOMPARE(text.exit, 0);
        // The net line is "netSales", a tab, and the number as numberText writes it.
        QVERIFY2(text.out.contains("netSales\t" + numberText(net) + "\n"), qPrintable(text.out));
    }

    void numbers_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void numbers()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // The first number of a new series for owner A reads A-001, followed by a tab and 1.
        Result result = store->run({"next-number", "INV", "--owner", "A"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QCOMPARE(result.out, QString("A-001\t1\n"));
        result = store->run({"next-number", "INV", "--owner", "A", "--json"});
        QCOMPARE(json(result).toObject()["text"].toString(), QString("A-002"));
        QCOMPARE(json(result).toObject()["number"].toInt(), 2);
        // The library draws the next of the same series.
        long next = 0;
        QString text;
        // The library draws from the series after the tool's two draws, so it gets the third,
        // A-003.
        QVERIFY(basADODB_getXXNo("INV", "A", next, text));
        QCOMPARE(text, QString("A-003"));
        // A series keyed by its type too.
        result = store->run({"next-number", "INV", "--owner", "B", "--type", "T1"});
        // A series keyed by type T1 and owner B starts at 1 of its own, apart from A's.
        QCOMPARE(result.out, QString("B-001\t1\n"));
        // getNextNo takes the type first and draws B's second number.
        QVERIFY(getNextNo("T1", "INV", "B", next, &text));
        QCOMPARE(text, QString("B-002"));
    }

    void cost_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("rate");
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL}) {
            const QString name = fixture::backendName(backend);
            // By code at level 1 with no rate, and by name at level 2 with rate 0.1.
            QTest::addRow("%s by code", qPrintable(name)) << backend << QStringList{"A100"} << "A100" << 1 << 0.0;
            QTest::addRow("%s by name, level and rate", qPrintable(name))
                << backend << QStringList{"紅燒肉", "--level", "2", "--rate", "0.1"} << "紅燒肉" << 2 << 0.1;
        }
    }
    void cost()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, arguments);
        QFETCH(QString, item);
        QFETCH(int, level);
        QFETCH(double, rate);
        openStore(backend);
        // --json comes before the item and its options.
        const Result result = store->run(QStringList{"cost", "--json"} + arguments);
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        double expected = 0;
        // The same text goes in as both the item code and the item name, with the level, the
        // store's connection and the rate.
        QVERIFY(basCost_QryCost(item, item, level, *gCnn, expected, rate));
        // A positive cost shows that the item's materials were found and priced.
        QVERIFY(expected > 0);
        QCOMPARE(json(result).toObject()["cost"].toDouble(), expected);
        // An item without materials.
        const Result missing = store->run({"cost", "X999"});
        // X999 has no MATUSAGE row, so cost fails with exit 1 and names the item.
        QCOMPARE(missing.exit, 1);
        QVERIFY(missing.err.contains("找不到品項 X999"));
        const Result missingJson = store->run({"cost", "X999", "--json"});
        QCOMPARE(missingJson.exit, 1);
        // With --json, the same failure comes as an error object.
        QVERIFY(json(missingJson).toObject()["error"].toString().contains("找不到品項 X999"));
    }

    void orderFile_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void orderFile()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        Result result = store->run({"order-file", "out", "0001"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The file is named PO, the order number, an underscore and the store id from xxPARAM:
        // PO0001_S001.txt.
        QCOMPARE(result.out, store->path("out/PO0001_S001.txt") + "\n");
        QDir().mkpath(store->path("library"));
        // The library writes the same order into another folder, and the two files must match byte
        // for byte.
        QVERIFY(GenPOFile(store->path("library"), "0001"));
        const QByteArray expected = fixture::readFile(store->path("library/PO0001_S001.txt"));
        // TABLECSV_PO_I shows that the file holds the order's items.
        QVERIFY(expected.contains("TABLECSV_PO_I"));
        QCOMPARE(fixture::readFile(store->path("out/PO0001_S001.txt")), expected);
        // An order that is gone: the file that tells the receiver.
        result = store->run({"order-file", "out", "0009"});
        // 0009 has no PO_H row. The run still exits 0, and its file holds only TABLECSV_DELETE and
        // a CRLF.
        QCOMPARE(result.exit, 0);
        QCOMPARE(fixture::readFile(store->path("out/PO0009_S001.txt")), QByteArray("TABLECSV_DELETE\r\n"));
        // A folder that is not there.
        result = store->run({"order-file", "none", "0001"});
        // A folder that does not exist fails with exit 1.
        QCOMPARE(result.exit, 1);
        QVERIFY(result.err.contains("找不到資料夾"));
    }

    void menuBackups_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void menuBackups()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // backup-menu into a file, compared with the library's menu backup of the same database.
        Result result = store->run({"backup-menu", "out/menu.txt"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QVERIFY(fdQN3_DailyMenuBackup(QVariant(), store->path("library.txt")));
        QCOMPARE(fixture::readFile(store->path("out/menu.txt")), fixture::readFile(store->path("library.txt")));

        // The menu system database, named in the per-user settings of the suite.
        TestDatabase menu(backend);
        fixture::createPosSchema(menu);
        fixture::createMenuSystemTables(menu);
        // The second database stands in for the menu system, with one menu row and an xxPARAM row
        // that also fills ParamName.
        menu.exec("INSERT INTO VX_MENU (APID, MenuNo, Caption, Remark) VALUES ('POS', 1, '前台', '')");
        menu.exec("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue) VALUES ('OPDATE', '營業日', '2024/03/05')");
        // Without the setting, the tool fails and names the missing key.
        result = store->run({"backup-menu-system", "out/vx"});
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("VXMENUCNTSTR"), qPrintable(result.err));
        // The key is written through QSettings into config/SYS/SYS.ini, under the XDG config home
        // that run sets.
        QSettings(store->path("config/SYS/SYS.ini"), QSettings::IniFormat)
            .setValue("VX/VXMENUCNTSTR", menu.connectionText());
        result = store->run({"backup-menu-system", "out/vx"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The library reads the menu system's connection from gMenuCntStr, so the test sets it for
        // this call and clears it afterwards, leaving no later test to see it.
        gMenuCntStr = menu.connectionText();
        QVERIFY(fdQN3_DailyVXMenuBackup(store->path("library-vx")));
        gMenuCntStr.clear();
        const QStringList files = QDir(store->path("library-vx")).entryList(QDir::Files);
        QVERIFY(files.contains("VX_MENU.TXT"));
        // Both folders hold the same file names with byte-identical contents.
        QCOMPARE(QDir(store->path("out/vx")).entryList(QDir::Files), files);
        for (const QString &file : files)
            QCOMPARE(fixture::readFile(store->path("out/vx/" + file)),
                     fixture::readFile(store->path("library-vx/" + file)));
    }

    // Everyday texts go into the backups whole: a remark with a comma stays
    // in its row, a character that code page 950 lacks goes in as its
    // character reference, and a line break as a space, named in a warning
    // on standard error and in the error file; the backups succeed.
    void backupKeepsEveryRow_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void backupKeepsEveryRow()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // Three more items of kDay: a remark with a comma, a remark with an emoji that code page
        // 950 lacks, and a remark with a CRLF line break.
        db->exec("INSERT INTO ORDERI (OPDate, OrderPID, TblName, ItemName, Remark) VALUES "
                 "('2024/03/05 00:00:00', 'O1', 'T01', '牛肉麵', '少辣, 不要香菜'), "
                 "('2024/03/05 00:00:00', 'O1', 'T01', '蛋糕', '生日快樂😀'), "
                 "('2024/03/05 00:00:00', 'O1', 'T01', '紅茶', 'first line\r\nsecond line')");
        // A menu item whose remark holds a comma, for backup-menu.
        db->exec("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, Remark) VALUES (1, 1, '牛肉麵', '大碗, 加辣')");

        Result result = store->run({"backup", kDay, "out/day.txt"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QCOMPARE(result.out, store->path("out/day.txt") + "\n");
        const QByteArray day = fixture::readFile(store->path("out/day.txt"));
        // The values are compared as code page 950 bytes because the backup is written in that
        // code page. The emoji becomes &#128512;, its code point in decimal.
        for (const QString &value : QStringList{"'少辣, 不要香菜'", "'生日快樂&#128512;'", "'first line second line'"})
            QVERIFY2(day.contains(platform::toCp950(value)), qPrintable(value));
        // The warning names the line break and quotes the text as written.
        QVERIFY2(result.err.contains("line break") && result.err.contains("first line second line"),
                 qPrintable(result.err));
        // The same warning reaches the error file in LOG.
        QVERIFY(fixture::readFile(store->path("LOG/autozel-tool.ERR")).contains("first line second line"));
        // No row is reported as not written.
        QVERIFY(!result.err.contains("未寫入"));

        result = store->run({"backup-menu", "out/menu.txt"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QVERIFY(fixture::readFile(store->path("out/menu.txt")).contains(platform::toCp950("'大碗, 加辣'")));
    }

    // A load that fails prints no count of lines: only its reason, and that
    // as JSON with --json.
    void loadTableFailed_data()
    {
        QTest::addColumn<bool>("asJson");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void loadTableFailed()
    {
        QFETCH(bool, asJson);
        openStore(Backend::SQLite);
        // The header names a column that MATORDER lacks, so the insert fails.
        fixture::writeCp950File(store->path("out/orders.txt"),
                                {"OrderDate,OrderNo,NoSuchColumn", "#2024/03/05#,'M1','麵粉'"});
        QStringList arguments{"load-table", "out/orders.txt", "MATORDER"};
        if (asJson)
            arguments << "--json";
        const Result result = store->run(arguments);
        // The failed load exits 1 with the load-failure message on standard error.
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("載入失敗"), qPrintable(result.err));
        // With --json the reason appears as an error object; without it, standard output stays
        // empty.
        if (asJson)
            QVERIFY2(json(result).toObject()["error"].toString().contains("載入失敗"), qPrintable(result.out));
        else
            QCOMPARE(result.out, QString());
    }

    // A settings file saved as UTF-8 by an editor, without a byte-order
    // mark: check calls it UTF-8 and its values are read as such.
    void settingsUtf8WithoutMark()
    {
        openStore(Backend::SQLite);
        // With StoreID gone from xxPARAM, the order file is named after the store's name from the
        // settings file; the orderFile test, with StoreID present, gets S001.
        db->exec("DELETE FROM xxPARAM WHERE ParamID = 'StoreID'");
        QFile settings(store->path("DAT/VXPARAM.INI"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The settings are written as UTF-8 with CRLF line ends and no byte-order mark. The
        // store's name is Chinese, so reading its bytes as code page 950 would garble it.
        settings.write(("[PARAM]\r\nGCNT=" + db->connectionText() + "\r\nCustName=示範餐廳\r\n").toUtf8());
        settings.close();
        Result result = store->run({"check", "--json"});
        // settings is the first item that check prints.
        QJsonObject line = json(result).toArray().at(0).toObject();
        QCOMPARE(line["item"].toString(), QString("settings"));
        QVERIFY2(line["ok"].toBool() && line["detail"].toString().contains("UTF-8"), qPrintable(result.out));
        // The store's name, read from the file, names the order file.
        result = store->run({"order-file", "out", "0001"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The name, read correctly from the file, appears in the order file's name.
        QCOMPARE(result.out, store->path("out/PO0001_示範餐廳.txt") + "\n");
    }

    // The menu system's connection text written by hand into the per-user
    // settings, without the quotes QSettings would write: taken as it stands.
    void menuSystemUnquoted()
    {
        openStore(Backend::SQLite);
        TestDatabase menu(Backend::SQLite);
        fixture::createPosSchema(menu);
        fixture::createMenuSystemTables(menu);
        menu.exec("INSERT INTO VX_MENU (APID, MenuNo, Caption, Remark) VALUES ('POS', 1, '前台', '')");
        QDir().mkpath(store->path("config/SYS"));
        // The file is written by hand with LF line ends and the value unquoted, unlike the form
        // QSettings writes in menuBackups.
        QFile settings(store->path("config/SYS/SYS.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(("[VX]\nVXMENUCNTSTR=" + menu.connectionText() + "\n").toUtf8());
        settings.close();
        // The check ensures the unquoted value in the file carries a semicolon.
        QVERIFY(menu.connectionText().contains(';'));
        const Result result = store->run({"backup-menu-system", "out/vx"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The backup found the menu system through the hand-written value.
        QVERIFY(QFile::exists(store->path("out/vx/VX_MENU.TXT")));
    }

    // A load file saved as UTF-8 by a text editor, with or without its
    // byte-order mark, is read as UTF-8; one in code page 950 as that; a
    // file that is neither is refused before anything is loaded.
    void loadFileEncodings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("encoding");
        // Each of the two load commands meets each of four encodings.
        for (const char *command : {"load", "load-table"})
            for (const char *encoding : {"CP950", "UTF-8", "UTF-8 with mark", "neither"})
                QTest::newRow(qPrintable(QString(command) + ", " + encoding)) << QString(command) << QString(encoding);
    }
    void loadFileEncodings()
    {
        QFETCH(QString, command);
        QFETCH(QString, encoding);
        openStore(Backend::SQLite);
        // load reads a file of TABLECSV sections; load-table reads a header line and rows for one
        // named table.
        const bool sections = command == "load";
        // Both texts hold a quoted value with a comma in it, which must stay one field.
        const QString text = sections
                                 ? "TABLECSV:MATLIST\r\nMatNo,MatName,MatPrice\r\n'K1','鹽, 粗',12\r\n'K2','碁',30\r\n"
                                 : "OrderDate,OrderNo,MatName,Qty\r\n#2024/03/05#,'K1','鹽, 粗',2\r\n"
                                   "#2024/03/05#,'K2','碁',1\r\n";
        // The code page 950 row encodes the text through toCp950; both UTF-8 rows start from the
        // same UTF-8 bytes.
        QByteArray bytes = encoding == "CP950" ? platform::toCp950(text) : text.toUtf8();
        // The only difference from the plain UTF-8 row is the byte-order mark in front.
        if (encoding == "UTF-8 with mark")
            bytes.prepend("\xEF\xBB\xBF");
        if (encoding == "neither")
            bytes = platform::toCp950(text) + "'K3','\xA4',1\r\n"; // a character cut off
        QFile file(store->path("out/load.txt"));
        // The write must put out every byte, or the test stops here.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();

        // load takes only the file; load-table also names MATORDER as the table.
        const Result result = store->run(sections ? QStringList{"load", "out/load.txt"}
                                                  : QStringList{"load-table", "out/load.txt", "MATORDER"});
        const QString table = sections ? "SELECT MatName FROM MATLIST ORDER BY MatNo"
                                       : "SELECT MatName FROM MATORDER ORDER BY OrderNo";
        if (encoding == "neither") {
            QCOMPARE(result.exit, 1);
            QVERIFY2(result.err.contains("neither UTF-8 nor code page 950"), qPrintable(result.err));
            // A refused file loads nothing, not even the valid lines before the bad one.
            QCOMPARE(db->column(table), QStringList());
            return;
        }
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // Both rows are loaded in order, with the comma value whole.
        QCOMPARE(db->column(table), (QStringList{"鹽, 粗", "碁"}));
    }

    // A load goes in whole or not at all, and a day of a store goes in once:
    // loaded again it is refused, naming what the database holds of it,
    // unless --replace puts the file's rows in their place. Another store's
    // rows of the day are no conflict. The backup loads as it is written,
    // with the same rows: commas, quotes and an emoji included.
    void loadDayOnce_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void loadDayOnce()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // Three more items of kDay: a remark with a comma, one with an emoji, and one with quotes,
        // a doubled quote and quoted commas, with Amt values 200, 0 and 80.5.
        db->exec("INSERT INTO ORDERI (OPDate, OrderPID, TblName, ItemName, Amt, Remark) VALUES "
                 "('2024/03/05 00:00:00', 'O1', 'T01', '牛肉麵', 200, '少辣, 不要香菜'), "
                 "('2024/03/05 00:00:00', 'O1', 'T01', '蛋糕', 0, '生日快樂😀'), "
                 "('2024/03/05 00:00:00', 'O2', 'B01', '酒水', 80.5, 'O''Neil 說 \"好\", '',''')");
        // Every row of the four tables is stamped S001, so the day's rows all belong to this
        // store.
        for (const QString &table : QStringList{"M_CHECK", "OCHECK", "ORDERH", "ORDERI"})
            db->exec("UPDATE " + table + " SET StoreID = 'S001'");
        Result result = store->run({"backup", kDay, "out/day.txt"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // Counts each table's S001 rows of kDay, as "TABLE:count".
        auto dayRows = [](TestDatabase &base) {
            QStringList rows;
            for (const QString &table : QStringList{"M_CHECK", "OCHECK", "ORDERH", "ORDERI"})
                rows << table + ":"
                            + base.scalar("SELECT count(*) FROM " + table
                                          + " WHERE StoreID = 'S001' AND OPDate = '2024/03/05 00:00:00'");
            return rows;
        };
        const QStringList day = dayRows(*db);
        // ORDERI's 8 are fillStore's five items plus the three above.
        QCOMPARE(day, (QStringList{"M_CHECK:1", "OCHECK:2", "ORDERH:2", "ORDERI:8"}));
        // || joins text on both SQLite and PostgreSQL. The CAST lets Amt join as text, and
        // COALESCE keeps a null remark from making the whole row null.
        const QString items = "SELECT OrderPID || '|' || ItemName || '|' || COALESCE(Remark, '') || '|' || "
                              "CAST(Amt AS VARCHAR(20)) FROM ORDERI WHERE StoreID = 'S001' AND OPDate = "
                              "'2024/03/05 00:00:00' ORDER BY RNo";

        // Into the store's own database again: refused, nothing loaded.
        result = store->run({"load", "out/day.txt"});
        // Loading the backup into the database it came from finds the day already there, so the
        // load is refused.
        QCOMPARE(result.exit, 1);
        // The refusal names each table's count and the --replace option.
        QVERIFY2(result.err.contains("M_CHECK 1 筆") && result.err.contains("ORDERI 8 筆")
                     && result.err.contains("--replace"),
                 qPrintable(result.err));
        // No row was added by the refused load.
        QCOMPARE(dayRows(*db), day);

        // Head office: another store's rows of the day stay, the day goes in
        // once, and in place of itself with --replace.
        TestDatabase office(backend);
        fixture::createPosSchema(office);
        office.exec("INSERT INTO M_CHECK (StoreID, OPDate, UserID) VALUES ('S002', '2024/03/05 00:00:00', 'U9')");
        office.exec("INSERT INTO ORDERI (StoreID, OPDate, OrderPID) VALUES ('S002', '2024/03/05 00:00:00', 'X1')");
        // A head office store on a database that already holds another store's rows of kDay.
        const ToolStore head(office.connectionText());
        QVERIFY(QFile::copy(store->path("out/day.txt"), head.path("out/day.txt")));
        // The other store's rows are no conflict, so the load succeeds.
        result = head.run({"load", "out/day.txt"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QCOMPARE(dayRows(office), day);
        const QStringList stored = db->column(items);
        // Each remark arrives exactly once, unchanged.
        for (const char *remark : {"|少辣, 不要香菜|", "|生日快樂😀|", "|O'Neil 說 \"好\", ','|"})
            QCOMPARE(stored.filter(QString::fromUtf8(remark)).size(), 1);
        // The office's items of the day equal the store's, field for field.
        QCOMPARE(office.column(items), stored);
        // Loading the same day again is refused, and the counts stay.
        result = head.run({"load", "out/day.txt"});
        QCOMPARE(result.exit, 1);
        QCOMPARE(dayRows(office), day);
        // --replace puts the file's rows in place of the day's rows and reports the count it
        // replaced.
        result = head.run({"load", "out/day.txt", "--replace"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QVERIFY2(result.err.contains("ORDERI 8 筆"), qPrintable(result.err));
        QCOMPARE(dayRows(office), day);
        // The other store's rows are still there after the replace.
        QCOMPARE(office.column("SELECT StoreID || UserID FROM M_CHECK WHERE StoreID = 'S002'"), QStringList{"S002U9"});
        QCOMPARE(office.column("SELECT OrderPID FROM ORDERI WHERE StoreID = 'S002'"), QStringList{"X1"});

        // A line that fails undoes the whole file, --replace included.
        QFile file(head.path("out/day.txt"));
        QVERIFY(file.open(QIODevice::Append));
        // A last line that is no valid row. It fails, and the whole file is undone, replace
        // included.
        file.write("'S001','2024/03/05',1); DROP TABLE ORDERI; --\r\n");
        file.close();
        result = head.run({"load", "out/day.txt", "--replace"});
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("未載入任何資料"), qPrintable(result.err));
        // The counts are as before, so the replace's deletions were undone with everything else.
        QCOMPARE(dayRows(office), day);
    }

    // A day backed up and loaded at head office gives the same rows and the
    // same sales figures by every cut, a voided bill and texts with commas,
    // quotes and an emoji included.
    void roundTripKeepsTheFigures_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void roundTripKeepsTheFigures()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // A voided bill, DelMark X, whose order has a negative discount item; a cake at 0 with a
        // remark holding quotes, an emoji and a comma is added to O1.
        db->exec("INSERT INTO OCHECK (OPDate, CheckDate, ShiftID, CheckNo, BillTime, CheckAmt, Tax, CustTotal, POSID, "
                 "DelMark, DeductAmt) VALUES "
                 "('2024/03/05 00:00:00', '2024/03/05 00:00:00', '1', 'C09', '13:10', 999, 9, 4, 'P1', 'X', 0)");
        db->exec("INSERT INTO ORDERH (OPDate, OrderPID, TblName, CheckNo) VALUES "
                 "('2024/03/05 00:00:00', 'O9', 'T01', 'C09')");
        db->exec("INSERT INTO ORDERI (OPDate, OrderPID, TblName, TypeNo, ItemName, ItemType, Price, Qty, Amt, "
                 "RefCheckNo, RefKPType, ItemCode, Remark) VALUES "
                 "('2024/03/05 00:00:00', 'O9', 'T01', 1, '折扣', '', -99, 1, -99, 'C09', NULL, '', '作廢, 重開'), "
                 "('2024/03/05 00:00:00', 'O1', 'T01', 1, '蛋糕', 'S', 0, 1, 0, 'C01', '3', '', "
                 "'O''Neil 說 \"生日快樂😀\", 少糖')");
        // The day is backed up with the voided bill and the new items.
        const Result backup = store->run({"backup", kDay, "out/day.txt"});
        QVERIFY2(backup.exit == 0, qPrintable(backup.err));

        TestDatabase office(backend);
        fixture::createPosSchema(office);
        // The office gets what the sales cuts read besides the loaded day: OPDATE, StoreID, and
        // the tables with the types that the table-type cut needs.
        office.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/03/05'), ('StoreID', 'S001')");
        office.exec("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (1, '大廳', '')");
        office.exec(
            "INSERT INTO TBLINFO (AreaNo, TblNo, TblName, TblType) VALUES (1, 1, 'T01', 'A'), (1, 2, 'B01', 'B')");
        const ToolStore head(office.connectionText());
        QVERIFY(QFile::copy(store->path("out/day.txt"), head.path("out/day.txt")));
        const Result load = head.run({"load", "out/day.txt"});
        // The office database already has its schema, so the file loads without the day being
        // there before.
        QVERIFY2(load.exit == 0, qPrintable(load.err));

        // Rows are ordered by order, name and remark rather than RNo, so it does not matter how
        // each database numbers rows.
        const QString items = "SELECT OrderPID || '|' || ItemName || '|' || COALESCE(Remark, '') || '|' || "
                              "CAST(Amt AS VARCHAR(20)) FROM ORDERI WHERE OPDate = '2024/03/05 00:00:00' "
                              "ORDER BY OrderPID, ItemName, Remark";
        // The office holds the same items as the store.
        QCOMPARE(office.column(items), db->column(items));
        // Each cut runs on both sides, and the whole JSON must match.
        for (const QStringList &cut : QList<QStringList>{
                 {}, {"--shift", "1"}, {"--table-type", "A"}, {"--from", "11:00", "--to", "14:00"}, {"--pos", "P1"}}) {
            const Result here = store->run(QStringList{"sales", kDay, "--json"} + cut);
            const Result there = head.run(QStringList{"sales", kDay, "--json"} + cut);
            QVERIFY2(here.exit == 0 && there.exit == 0, qPrintable(here.err + there.err));
            QCOMPARE(json(there), json(here));
        }
    }

    // A file of one table's lines goes in whole or not at all.
    void loadTableAllOrNothing_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void loadTableAllOrNothing()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // The second data row has five values for four columns.
        fixture::writeCp950File(store->path("out/orders.txt"),
                                {"OrderDate,OrderNo,MatName,Qty", "#2024/03/05#,'M1','麵粉',2",
                                 "#2024/03/05#,'M2','醬油',1,9", "#2024/03/05#,'M3','糖',1"});
        const Result result = store->run({"load-table", "out/orders.txt", "MATORDER"});
        // The bad row fails the whole file with exit 1.
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("未載入任何資料"), qPrintable(result.err));
        // The first and third rows are not loaded either.
        QCOMPARE(db->column("SELECT MatName FROM MATORDER"), QStringList());
    }

    // What is no load file is refused, saying what it is.
    void loadRefused_data()
    {
        // A null QByteArray stands for a folder, while an empty but non-null one writes an empty
        // file: QByteArray() is null and QByteArray("") is not.
        QTest::addColumn<QByteArray>("content"); // empty: a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder") << QByteArray() << "是資料夾";
        QTest::newRow("an empty file") << QByteArray("") << "is empty";
        QTest::newRow("no section") << QByteArray("MatNo,MatName\r\n'K1','鹽'\r\n") << "holds no table section";
        QTest::newRow("a line before the first section")
            << QByteArray("'K0','糖'\r\nTABLECSV:MATLIST\r\nMatNo,MatName\r\n'K1','鹽'\r\n")
            << "data line before the first table section";
    }
    void loadRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        openStore(Backend::SQLite);
        const QString path = store->path("out/load.txt");
        // isNull, not isEmpty, tells the two rows apart.
        if (content.isNull()) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const Result result = store->run({"load", "out/load.txt"});
        QCOMPARE(result.exit, 1);
        // Each kind is refused with exit 1 and a message saying what it is.
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
    }

    // The network loses the server's answer to a row's INSERT: the load's
    // transaction goes with the connection, so nothing is loaded.
    void loadTableAnswerLost()
    {
        openStore(Backend::PostgreSQL);
        fixture::FaultProxy proxy(fixture::pgServer());
        const ToolStore through(proxy.route(db->connectionText()));
        fixture::writeCp950File(through.path("out/orders.txt"),
                                {"OrderDate,OrderNo,MatName,Qty", "#2024/03/05#,'M1','麵粉',2"});
        // Only the answer to the INSERT is lost, so the tool never learns whether the INSERT
        // succeeded.
        proxy.arm("INSERT INTO MATORDER", fixture::FaultProxy::Fault::DropAnswer);
        const Result result = through.run({"load-table", "out/orders.txt", "MATORDER"});
        // The proxy did meet the INSERT, so the fault was exercised.
        QVERIFY(proxy.fired());
        QCOMPARE(result.exit, 1);
        // The transaction was never committed, so the tool reports that nothing was loaded rather
        // than an unknown outcome.
        QVERIFY2(result.err.contains("未載入任何資料") && !result.err.contains("結果不明"), qPrintable(result.err));
        // MATORDER is empty on the server too.
        QCOMPARE(db->column("SELECT MatName FROM MATORDER"), QStringList());
    }

    void loadAndClear_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void loadAndClear()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // A file of one table's lines, and one of table sections.
        fixture::writeCp950File(store->path("out/orders.txt"),
                                {"OrderDate,OrderNo,MatName,Qty", "#2024/03/05#,'M1','麵粉',2",
                                 "#2024/03/05#,'M2','醬油',", "#2024/03/06#,'M3','糖',1"});
        // The second row leaves Qty empty and still loads; the tool prints the count of rows
        // loaded, 3.
        Result result = store->run({"load-table", "out/orders.txt", "MATORDER"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QCOMPARE(result.out, QString("3\n"));
        // Ordered by OrderNo: M1, M2, M3.
        QCOMPARE(db->column("SELECT MatName FROM MATORDER ORDER BY OrderNo"), QStringList({"麵粉", "醬油", "糖"}));
        fixture::writeCp950File(store->path("out/sections.txt"),
                                {"TABLECSV:MATLIST", "MatNo,MatName,MatPrice", "'K1','鹽',12", "'K2','糖',30"});
        result = store->run({"load", "out/sections.txt"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QCOMPARE(db->column("SELECT MatName FROM MATLIST ORDER BY MatNo"), QStringList({"鹽", "糖"}));
        // The run log names the file that was loaded.
        QVERIFY(store->runLog().contains("載入完成：" + store->path("out/sections.txt")));

        // A file that is not there changes nothing.
        result = store->run({"load", "out/none.txt"});
        // A file that does not exist fails with exit 1.
        QCOMPARE(result.exit, 1);
        QVERIFY(result.err.contains("找不到檔案"));
        // Nor does a folder.
        result = store->run({"load", "out"});
        // A folder given as the file fails with exit 1.
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("是資料夾"), qPrintable(result.err));

        // The day's transactions go; the next day's stay.
        result = store->run({"clear", "2024/03/05", "--yes"});
        // The day cleared is kDay; the next day is left alone.
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // Each of the four tables keeps only the next day's row.
        for (const QString &table : QStringList{"M_CHECK", "OCHECK", "ORDERH", "ORDERI"})
            QCOMPARE(db->column("SELECT OPDate FROM " + table).size(), 1);
        // MATORDER's rows of kDay are gone too, and M3, of the next day, stays.
        QCOMPARE(db->column("SELECT OrderNo FROM MATORDER ORDER BY OrderNo"), QStringList({"M3"}));
        QVERIFY(store->runLog().contains("刪除交易資料：2024/03/05"));
    }

    void repairItemCodes_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void repairItemCodes()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        // From and to dates, in the two date forms. In RNo order, the first item's kitchen type 3
        // has no xxCODE row, so its code becomes 部門3. The second's type NI and the null types of
        // the third and fourth leave empty codes. The fifth's type 2 has a KPTYPE row, whose Dscp
        // it gets, and the sixth, of the next day, keeps its empty code.
        const Result result = store->run({"repair-item-codes", "2024/03/05", "2024-03-05"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The kitchen code's text, 部門 and the code without a row; NI and other days keep theirs.
        QCOMPARE(db->column("SELECT ItemCode FROM ORDERI ORDER BY RNo"),
                 QStringList({"部門3", "", "", "", "吧台", ""}));
    }

    void transfer_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void transfer()
    {
        QFETCH(Backend, backend);
        fixture::TransferStores stores(backend);
        // OPDATE is the bookings' day, so "business" below resolves to it.
        stores.pos().exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));

        // The bookings as the library reads them.
        Result result = tool.run({"bookings", "business", "--json"});
        // Lists the day's bookings as JSON for comparison with the library.
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        std::unique_ptr<Connection> rsv;
        QVERIFY(ConnectADO(stores.rsv().connectionText(), rsv));
        // The library reads the same day's bookings with a single quote as the date delimiter. The
        // tool's list must match it element by element, in order.
        const QList<Booking> bookings = bookingsOf(rsv, "'", QDate(2024, 1, 5));
        const QJsonArray listed = json(result).toArray();
        QCOMPARE(listed.size(), bookings.size());
        for (qsizetype i = 0; i < bookings.size(); ++i) {
            QCOMPARE(listed[i]["code"].toString(), bookings[i].code);
            QCOMPARE(listed[i]["name"].toString(), bookings[i].waiter);
            // Table counts are compared as doubles because they can be fractional, as R0002's 2.5
            // below.
            QCOMPARE(listed[i]["tables"].toDouble(), bookings[i].tables);
            QStringList dishes;
            // The dishes are compared by name, in the library's order.
            for (const Dish &dish : dishesOf(rsv, bookings[i].code))
                dishes << dish.name;
            QStringList shown;
            for (const QJsonValue &dish : listed[i]["dishes"].toArray())
                shown << dish["name"].toString();
            QCOMPARE(shown, dishes);
        }

        const QString items = "SELECT ItemName FROM ORDERI WHERE OrderPID = 'P0001' ORDER BY RNo";
        // Two pairs are carried in one run.
        result = tool.run({"transfer", "2024/01/05", "R0001=P0001", "R0002=P0002"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // Each line gives the pair, the number of dishes carried and the table count, with R0002's
        // 2.5 tables printed as 2.5.
        QCOMPARE(result.out, QString("R0001 → P0001\t轉入 3 道菜式，桌數 3\nR0002 → P0002\t轉入 2 道菜式，桌數 2.5\n"));
        QCOMPARE(stores.pos().column(items), QStringList({"鴻運拼盤", "蒜蓉龍蝦", "壽桃"}));
        // The order's waiter becomes the booking's.
        QCOMPARE(stores.pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString("陳美玲"));
        // The run log records each carry with its dishes and table count.
        QVERIFY(tool.runLog().contains("轉入：訂席 R0001 → P0001，菜式 3 道，桌數 3"));

        // The record of transfers, as the library reads it.
        result = tool.run({"transfers", "2024/01/05", "--json"});
        QCOMPARE(result.exit, 0);
        // transfersOf reads the record through the library's connection. The tool's list has the
        // same length, and its first entry has the same code and order P0001.
        const QList<TransferEntry> record = transfersOf(*gCnn, QDate(2024, 1, 5));
        QCOMPARE(json(result).toArray().size(), record.size());
        QCOMPARE(json(result).toArray().at(0)["code"].toString(), record[0].code);
        QCOMPARE(json(result).toArray().at(0)["order"].toString(), QString("P0001"));

        // A booking carried before is refused, and nothing of the run is written.
        const QStringList before = stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo");
        // R0004=P0003 is valid on its own, but R0001 was carried before, so the whole run is
        // refused and R0004's items are not written either.
        result = tool.run({"transfer", "2024/01/05", "R0004=P0003", "R0001=P0001"});
        QCOMPARE(result.exit, 1);
        // The refusal names --repeat as the way to carry again.
        QVERIFY2(result.err.contains("下列訂席已轉入過") && result.err.contains("--repeat"), qPrintable(result.err));
        QCOMPARE(stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), before);
        // An order that is settled or of another day, or a booking of another
        // day: nothing written either.
        for (const QString &pair :
             {QStringLiteral("R0003=P0901"), QStringLiteral("R0003=P0004"), QStringLiteral("R0009=P0004")}) {
            // Each of the three faulty pairs, one for each case above, comes with the valid R0004
            // pair, and the whole run is refused with nothing written.
            result = tool.run({"transfer", "2024/01/05", "R0004=P0003", pair});
            QCOMPARE(result.exit, 1);
            QVERIFY2(result.err.contains("未轉入任何訂席"), qPrintable(result.err));
            QCOMPARE(stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), before);
        }
        // With --repeat it is carried again.
        result = tool.run({"transfer", "2024/01/05", "R0001=P0001", "--repeat"});
        // With --repeat, R0001 is carried again.
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The same three items are added a second time in the same order, six in all.
        QCOMPARE(stores.pos().column(items),
                 QStringList({"鴻運拼盤", "蒜蓉龍蝦", "壽桃", "鴻運拼盤", "蒜蓉龍蝦", "壽桃"}));
        // The log marks the carry as a repeat.
        QVERIFY(tool.runLog().contains("再轉入"));
    }

    // --auto: the pairs given first, every other booking by its table name;
    // those left untied are listed, not carried, and make the exit 1.
    void autoTransfer_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("posRows");
        QTest::addColumn<QStringList>("rsvRows");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("run");    // booking → order, as the run took them
        QTest::addColumn<QStringList>("untied"); // booking and reason
        QTest::addColumn<QStringList>("items");  // the order of every item written
        QTest::addColumn<int>("exit");
        // The untied reasons for R0003 and R0004 name the tables that the table-name tie found no
        // order for.
        const QStringList untied{"R0003 找不到桌名 大廳 的點單", "R0004 找不到桌名 芙蓉廳 的點單"};
        // R0001's three dishes go into P0001 and R0002's two into P0003.
        const QStringList items{"P0001", "P0001", "P0001", "P0003", "P0003"};
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL})
            QTest::newRow(qPrintable("by table name, " + fixture::backendName(backend)))
                << backend << QStringList() << QStringList() << QStringList{"--auto"}
                << QStringList{"R0001 → P0001", "R0002 → P0003"} << untied << items << 1;
        QTest::newRow("json") << Backend::SQLite << QStringList() << QStringList() << QStringList{"--auto", "--json"}
                              << QStringList{"R0001 → P0001", "R0002 → P0003"} << untied << items << 1;
        // R0002's order is taken by the pair: tying gives it to no second booking.
        QTest::newRow("a pair first") << Backend::SQLite << QStringList() << QStringList()
                                      << QStringList{"--auto", "R0003=P0003"}
                                      << QStringList{"R0001 → P0001", "R0003 → P0003"}
                                      << QStringList{"R0002 桌名 包廂V1 的點單 P0003 已指定 R0003",
                                                     "R0004 找不到桌名 芙蓉廳 的點單"}
                                      << QStringList{"P0001", "P0001", "P0001"} << 1;
        // Orders P0005 and P0006, with the tables of R0003 and R0004, are added, and R0004's count
        // is set to 1. Every booking is then tied, the items gain one more for P0006, and the exit
        // is 0.
        QTest::newRow("every booking tied")
            << Backend::SQLite
            << QStringList{"INSERT INTO OrderH (OrderPID, CheckNo, TblSeq, TblName, OPDate, OrderDate, ServID, "
                           "OrderTime) VALUES ('P0005', 'A0005', 5, '大廳', NULL, '2024/01/05 00:00:00', '', "
                           "'2024/01/05 18:00:00'), ('P0006', 'A0006', 6, '芙蓉廳', NULL, '2024/01/05 00:00:00', "
                           "'', '2024/01/05 18:01:00')"}
            << QStringList{"UPDATE RsvBook SET RsvCount = 1 WHERE RsvCode = 'R0004'"} << QStringList{"--auto"}
            << QStringList{"R0001 → P0001", "R0002 → P0003", "R0003 → P0005", "R0004 → P0006"} << QStringList()
            << items + QStringList{"P0006"} << 0;
    }
    void autoTransfer()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, posRows);
        QFETCH(QStringList, rsvRows);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, run);
        QFETCH(QStringList, untied);
        QFETCH(QStringList, items);
        QFETCH(int, exit);
        fixture::TransferStores stores(backend, tieRows(posRows, rsvRows));
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));
        // Every row carries the bookings' day, followed by its own arguments.
        const Result result = tool.run(QStringList{"transfer", "2024/01/05"} + arguments);
        QVERIFY2(result.exit == exit, qPrintable(result.err));
        QStringList took;
        QStringList left;
        // In JSON, an untied element gives a code and a reason, and any other element gives a code
        // and an order.
        if (arguments.contains("--json")) {
            for (const QJsonValue &line : json(result).toArray()) {
                if (line["outcome"].toString() == "untied")
                    left << line["code"].toString() + " " + line["reason"].toString();
                else
                    took << line["code"].toString() + " → " + line["order"].toString();
            }
        } else {
            // In text, the first tab-separated field of each standard output line is the pair, as
            // "R0001 → P0001".
            for (const QString &line : result.out.split('\n', Qt::SkipEmptyParts))
                took << line.section('\t', 0, 0);
            // Untied lines go to standard error and start with the four-character prefix 未指定：,
            // which mid(4) drops, leaving the code and the reason.
            for (const QString &line : result.err.split('\n'))
                if (line.startsWith("未指定："))
                    left << line.mid(4);
        }
        QCOMPARE(took, run);
        QCOMPARE(left, untied);
        // ORDERI's order ids in RNo order show which orders received items.
        QCOMPARE(stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), items);
    }

    // Two bookings whose dishes would go into one order: refused, nothing
    // written, unless --shared.
    void sharedOrder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QStringList>("items");
        // Refused, so no item is written.
        QTest::newRow("refused") << QStringList{"R0001=P0001", "R0002=P0001"} << 1 << QStringList();
        // With --shared, all five dishes go into P0001: R0001's three and R0002's two.
        QTest::newRow("--shared") << QStringList{"R0001=P0001", "R0002=P0001", "--shared"} << 0
                                  << QStringList(5, "P0001");
    }
    void sharedOrder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QStringList, items);
        fixture::TransferStores stores(Backend::SQLite);
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));
        const Result result = tool.run(QStringList{"transfer", "2024/01/05"} + arguments);
        QVERIFY2(result.exit == exit, qPrintable(result.err));
        QCOMPARE(stores.pos().column("SELECT OrderPID FROM ORDERI ORDER BY RNo"), items);
        // The refusal names the order with both bookings and the --shared option, and prints
        // nothing on standard output; the run that goes ahead records this in the log.
        if (exit == 1)
            QVERIFY2(result.err.contains("P0001：R0001、R0002") && result.err.contains("--shared")
                         && result.out.isEmpty(),
                     qPrintable(result.err));
        else
            QVERIFY(tool.runLog().contains("同一張點單的訂席仍要轉入：P0001：R0001、R0002"));
    }

    // bookings shows the order each booking would be tied to by its table
    // name, or why none, and ties nothing.
    void bookingsTie_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void bookingsTie()
    {
        QFETCH(Backend, backend);
        fixture::TransferStores stores(backend, tieRows());
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));
        // The state before listing, compared again at the end.
        const QString before = carriedState(stores, tool);
        Result result = tool.run({"bookings", "2024/01/05"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        QStringList shown;
        // Keeps the code from field 0 and everything from field 5 onwards, the tie column.
        for (const QString &line : result.out.split('\n', Qt::SkipEmptyParts))
            shown << line.section('\t', 0, 0) + " " + line.section('\t', 5);
        QCOMPARE(shown,
                 QStringList({"R0001 → P0001（帳單號 A0001）", "R0002 → P0003", "R0003 未指定：找不到桌名 大廳 的點單",
                              "R0004 未指定：找不到桌名 芙蓉廳 的點單"}));

        // The JSON keys, as the library ties the same bookings.
        result = tool.run({"bookings", "2024/01/05", "--json"});
        // The JSON list is compared with the library's tie of the same bookings.
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        std::unique_ptr<Connection> rsv;
        QVERIFY(ConnectADO(stores.rsv().connectionText(), rsv));
        QList<Booking> bookings = bookingsOf(rsv, "'", QDate(2024, 1, 5));
        // The library ties the same bookings by table name; the comparisons below read orderId and
        // checkNo from the bookings after this call.
        const AutoTie tie = tieByTable(gCnn, QDate(2024, 1, 5), bookings);
        const QJsonArray listed = json(result).toArray();
        QCOMPARE(listed.size(), bookings.size());
        QStringList untied;
        for (qsizetype i = 0; i < bookings.size(); ++i) {
            QCOMPARE(listed[i]["order"].toString(), bookings[i].orderId);
            QCOMPARE(listed[i]["checkNo"].toString(), bookings[i].checkNo);
            // An untied text is present exactly when the booking has no order.
            QCOMPARE(listed[i]["untied"].toString().isEmpty(), !bookings[i].orderId.isEmpty());
            if (bookings[i].orderId.isEmpty())
                untied << bookings[i].code + " " + listed[i]["untied"].toString();
        }
        // The untied codes and reasons match the library's list, in the same order.
        QCOMPARE(untied, tie.untied);
        // Listing the bookings wrote nothing.
        QCOMPARE(carriedState(stores, tool), before);
    }

    // undo: without --yes it names the carry and changes nothing; with it the
    // carry's items are gone, the waiter is back and transfers shows it undone.
    void undo_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("asJson");
        QTest::newRow("SQLite") << Backend::SQLite << false;
        QTest::newRow("PostgreSQL, json") << Backend::PostgreSQL << true;
    }
    void undo()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, asJson);
        fixture::TransferStores stores(backend);
        // P0001's waiter is set to B07 first, so that the undo's restore can be seen.
        stores.pos().exec("UPDATE OrderH SET ServID = 'B07' WHERE OrderPID = 'P0001'");
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));
        const QString waiter = "SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'";
        const QString p0002 = "SELECT ItemName FROM ORDERI WHERE OrderPID = 'P0002' ORDER BY RNo";
        Result result = tool.run({"transfer", "2024/01/05", "R0001=P0001", "R0002=P0002"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // P0002's items after the carry, to show that undoing R0001 leaves them alone.
        const QStringList carriedToP0002 = stores.pos().column(p0002);
        QCOMPARE(stores.pos().scalar(waiter), QString("陳美玲"));

        const QString carried = carriedState(stores, tool);
        result = tool.run({"undo", "2024/01/05", "R0001"});
        // Without --yes the undo is a usage error (exit 2) that names the carry and asks for
        // --yes.
        QCOMPARE(result.exit, 2);
        QVERIFY2(result.err.contains("R0001 → P0001") && result.err.contains("give --yes"), qPrintable(result.err));
        QCOMPARE(carriedState(stores, tool), carried);

        QStringList arguments{"undo", "2024/01/05", "R0001", "--yes"};
        if (asJson)
            arguments << "--json";
        result = tool.run(arguments);
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        // The JSON is exact: carry 1 into P0001 with its bill number, 3 dishes removed, and waiter
        // B07 restored.
        if (asJson)
            QCOMPARE(json(result).toObject(), QJsonObject({{"date", "2024/01/05"},
                                                           {"code", "R0001"},
                                                           {"carry", 1},
                                                           {"order", "P0001"},
                                                           {"checkNo", "A0001"},
                                                           {"dishes", 3},
                                                           {"waiter", "B07"}}));
        else
            QCOMPARE(result.out, QString("R0001 → P0001\t撤銷第 1 次轉入：刪除 3 道菜式，服務員改回 B07\n"));
        // P0001 holds no items after the undo.
        QCOMPARE(stores.pos().column("SELECT ItemName FROM ORDERI WHERE OrderPID = 'P0001'"), QStringList());
        // The waiter is back to B07.
        QCOMPARE(stores.pos().scalar(waiter), QString("B07"));
        // P0002's carry is untouched.
        QCOMPARE(stores.pos().column(p0002), carriedToP0002);

        // The record keeps the carry, undone, as the library reads it.
        const QList<TransferEntry> record = transfersOf(*gCnn, QDate(2024, 1, 5));
        // The record keeps both carries, and only the first is undone.
        QCOMPARE(record.size(), 2);
        QVERIFY(record[0].undone() && !record[1].undone());
        result = tool.run({"transfers", "2024/01/05"});
        QVERIFY2(result.exit == 0, qPrintable(result.err));
        const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // An undone carry's line ends with a tab, the undone marker and the time of the undo.
        QVERIFY2(lines[0].endsWith("\t已撤銷 " + record[0].undoneAt), qPrintable(lines[0]));
        // A carry that was never undone ends with a tab, its undo column empty.
        QVERIFY2(lines[1].endsWith("\t"), qPrintable(lines[1]));
        result = tool.run({"transfers", "2024/01/05", "--json"});
        const QJsonArray entries = json(result).toArray();
        QCOMPARE(entries[0]["undone"].toBool(), true);
        QCOMPARE(entries[0]["undoneAt"].toString(), record[0].undoneAt);
        QCOMPARE(entries[0]["undoneBy"].toString(), record[0].undoneBy);
        // The record names who undid the carry.
        QVERIFY(!record[0].undoneBy.isEmpty());
        QCOMPARE(entries[1]["undone"].toBool(), false);
        QVERIFY(tool.runLog().contains("撤銷轉入：訂席 R0001 第 1 次 → P0001"));

        // Taken back once: a second undo finds none and changes nothing.
        const QString undone = carriedState(stores, tool);
        // A second undo finds no carry left to undo and exits 1.
        result = tool.run({"undo", "2024/01/05", "R0001", "--yes"});
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("訂席 R0001 的轉入都已撤銷"), qPrintable(result.err));
        // Nothing changed by the second attempt.
        QCOMPARE(carriedState(stores, tool), undone);
    }

    // An undo that is refused says why and changes nothing.
    void undoRefused_data()
    {
        QTest::addColumn<QStringList>("change"); // run on the POS database after the carries
        QTest::addColumn<bool>("twice");         // R0001 carried a second time
        QTest::addColumn<QString>("carry");
        QTest::addColumn<QString>("reason");
        // Giving P0001 an OPDate makes it settled, and a settled order's carry is not undone.
        QTest::newRow("settled order") << QStringList{"UPDATE OrderH SET OPDate = '2024/01/05 00:00:00' WHERE "
                                                      "OrderPID = 'P0001'"}
                                       << false << QString() << "點單 P0001 已結帳，未撤銷";
        // Carried twice: asking for carry 1 is refused, because carry 2 is the newest.
        QTest::newRow("older carry") << QStringList() << true << "1"
                                     << "訂席 R0001 的第 1 次轉入不是最新的一次（第 2 次），未撤銷";
        // A carried item's quantity is changed, so the carry no longer matches its record.
        QTest::newRow("item changed") << QStringList{"UPDATE ORDERI SET Qty = 9 WHERE ItemName = '壽桃'"} << false
                                      << QString() << "點單 P0001 的菜式 壽桃 的數量已修改，未撤銷";
    }
    void undoRefused()
    {
        QFETCH(QStringList, change);
        QFETCH(bool, twice);
        QFETCH(QString, carry);
        QFETCH(QString, reason);
        fixture::TransferStores stores(Backend::SQLite);
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));
        // The carry that the undo is asked to take back.
        QCOMPARE(tool.run({"transfer", "2024/01/05", "R0001=P0001"}).exit, 0);
        // The second carry, for the older-carry row.
        if (twice)
            QCOMPARE(tool.run({"transfer", "2024/01/05", "R0001=P0001", "--repeat"}).exit, 0);
        for (const QString &sql : change)
            stores.pos().exec(sql);
        // The state after the setup, before the undo.
        const QString before = carriedState(stores, tool);
        QStringList arguments{"undo", "2024/01/05", "R0001", "--yes"};
        // The carry number goes after --yes when the row gives one.
        if (!carry.isEmpty())
            arguments << carry;
        const Result result = tool.run(arguments);
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QCOMPARE(carriedState(stores, tool), before);
        // The run log records the failed undo.
        QVERIFY(tool.runLog().contains("撤銷失敗：訂席 R0001"));
    }

    // A record of transfers made by an earlier version: check names what it
    // lacks; the first undo (or transfer) adds it, and the older carries
    // stay listed, though without their items none of them can be undone.
    void upgradedRecord_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void upgradedRecord()
    {
        QFETCH(Backend, backend);
        fixture::TransferStores stores(backend);
        // transferTableSql creates the record table AutoZEL_Transfer without the item table.
        stores.pos().exec(transferTableSql());
        // One carry of R0002, with only the columns this table has and no item rows.
        stores.pos().exec("INSERT INTO AutoZEL_Transfer (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, Dishes, "
                          "TblCount, POSID, UserID, CarriedAt, IsRepeat) VALUES ('2024/01/05', 'R0002', 1, 'P0002', "
                          "'A0002', 2, 2.5, 'WS09', 'maria', '2024/01/05 17:30:00', 'N')");
        ToolStore tool(stores.pos().connectionText(), reservationSettings(stores));
        // Returns check's detail for the record item, with " FAILED" appended when the item is not
        // ok, or empty when check printed no such item.
        const auto recordLine = [&] {
            for (const QJsonValue &line : json(tool.run({"check", "--json"})).toArray())
                if (line["item"].toString() == "record")
                    return line["detail"].toString() + (line["ok"].toBool() ? "" : " FAILED");
            return QString();
        };
        // The detail names what the record lacks and says it is added at the first carry or undo;
        // the item is ok, so no FAILED is appended.
        QCOMPARE(recordLine(), QString("AutoZEL_Transfer 已建立，缺少撤銷轉入用的欄位或 AutoZEL_TransferItem"
                                       "（第一次轉入或撤銷時加上）"));

        // The carry has no dish record, so the undo exits 1.
        const Result result = tool.run({"undo", "2024/01/05", "R0002", "--yes"});
        QCOMPARE(result.exit, 1);
        QVERIFY2(result.err.contains("訂席 R0002 的第 1 次轉入沒有菜式記錄，無法撤銷"), qPrintable(result.err));
        // The undo attempt added what the record lacked, so check now reports the record as
        // complete.
        QCOMPARE(recordLine(), QString("AutoZEL_Transfer 已建立"));
        // The carry is still listed, with its two undo columns empty.
        QCOMPARE(tool.run({"transfers", "2024/01/05"}).out,
                 QString("2024/01/05\tR0002\t1\tP0002\tA0002\t2\t2.5\tWS09\tmaria\t2024/01/05 17:30:00\t\t\n"));
    }
};

// QTEST_GUILESS_MAIN builds main on QCoreApplication, with no GUI, as the tool itself runs without
// a display.
QTEST_GUILESS_MAIN(TestAutozelTool)
#include "tst_autozelTool.moc"
