// The transfer's work without windows: a store session opened from the
// settings file, the reservation link it leads to, and bookings carried
// into table orders, on real SQLite and PostgreSQL databases, in a program
// that has no display at all.
#include "FaultProxy.h"
#include "Fixture.h"
#include "TransferStores.h"
#include "Workstation.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/ConnectionText.h"
#include "platform/Cp950.h"
#include "session/StoreSession.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"
#include "transfer/Transfer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

using fixture::Backend;
using fixture::TestDatabase;

Q_DECLARE_METATYPE(fixture::Backend)
Q_DECLARE_METATYPE(CarryResult::Outcome)
Q_DECLARE_METATYPE(CarryResult::Skip)
Q_DECLARE_METATYPE(fixture::FaultProxy::Fault)

namespace {

const QDate kDay(2024, 1, 5);
// The items of booking R0001 carried whole, in serving order.
const QStringList kR0001Items{"1 B101", "2 B204", "3 B301"};

// The value of "name=" in a connection text.
QString connectionValue(const QString &text, const QString &name)
{
    for (const QString &pair : text.split(u';'))
        if (pair.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return pair.section(u'=', 1);
    return QString();
}

QStringList codes(const QList<Booking> &bookings)
{
    QStringList list;
    for (const Booking &booking : bookings)
        list << booking.code;
    list.sort();
    return list;
}

// The lines of the run log without their time stamps.
QStringList logLines(const QString &file)
{
    QStringList lines;
    for (const QString &line : platform::fromCp950(fixture::readFile(file)).split("\r\n", Qt::SkipEmptyParts))
        lines << line.section(" => ", 1);
    return lines;
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<fixture::TransferStores> stores;
    std::unique_ptr<TestDatabase> messages;
    std::unique_ptr<Connection> rsvCnn;
    QString dateDelim;

    TestDatabase &pos() { return stores->pos(); }
    TestDatabase &rsv() { return stores->rsv(); }
    fixture::RecordingSeam &seam() { return station->seam(); }

    // The workstation's settings file and the store's databases, as a store
    // keeps them; then the store session opened from them, and the
    // reservation link that the POS parameter names. With a proxy, the
    // workstation reaches its POS database through it.
    void openStore(Backend backend, const fixture::PgServer *server = nullptr, const QStringList &more = {},
                   const fixture::FaultProxy *proxy = nullptr)
    {
        stores = server ? std::make_unique<fixture::TransferStores>(backend, *server)
                        : std::make_unique<fixture::TransferStores>(backend);
        messages = std::make_unique<TestDatabase>(Backend::SQLite);
        messages->exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)");

        const QString posText = proxy ? proxy->route(pos().connectionText()) : pos().connectionText();
        QStringList settings{"[PARAM]", "GCNT=" + posText, "Calendar=YYYY/MM/DD", "DateSep=/",
                             "VXMSG=" + QDir(programFolder()).relativeFilePath(messages->filePath())};
        QString source = rsv().filePath();
        if (backend != Backend::SQLite) {
            // A server address: the reservation server's login comes from the settings.
            const QString text = rsv().connectionText();
            source = connectionValue(text, "Host");
            settings << "RsvPgDatabase=" + connectionValue(text, "Database")
                     << "RsvPgPort=" + connectionValue(text, "Port") << "RsvPgUser=" + connectionValue(text, "User ID")
                     << "RsvPgPassword=" + connectionValue(text, "Password");
        }
        stores->setReservationSource(source);
        pos().exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        fixture::writeCp950File(station->path("VXPARAM.INI"), settings + more);

        const StoreSession session = openStoreSession("VXPARAM.INI", station->folder());
        QVERIFY2(session.settingsFound && session.messagesOpen && session.posOpen && session.storeLoaded,
                 qPrintable(fixture::errFileText()));
        QVERIFY(session.ready());
        QCOMPARE(gOPDate, QString("2024/01/05"));

        const ReservationSource link = reservationSource(zelDbSource());
        dateDelim = link.dateDelim;
        QVERIFY2(ConnectADO(link.connectionText, rsvCnn), qPrintable(fixture::errFileText()));
    }

    Booking booking(const QString &code, const QString &orderId, double tables)
    {
        for (Booking b : bookingsOf(rsvCnn, dateDelim, kDay))
            if (b.code == code) {
                b.orderId = orderId;
                b.checkNo = pos().scalar("SELECT CheckNo FROM OrderH WHERE OrderPID = '" + orderId + "'");
                b.tables = tables;
                return b;
            }
        return {};
    }

private slots:
    void init() { station = std::make_unique<fixture::Workstation>(QDateTime(kDay, QTime(18, 30, 12))); }
    void cleanup()
    {
        rsvCnn.reset();
        closeStoreSession();
        stores.reset();
        messages.reset();
        station.reset();
    }

    void bookingsOfADate_data() { fixture::addBackendRows(); }
    void bookingsOfADate()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        const QList<Booking> bookings = bookingsOf(rsvCnn, dateDelim, kDay);
        // In the order of the code on every database.
        QCOMPARE(codes(bookings), (QStringList{"R0001", "R0002", "R0003", "R0004"}));
        QCOMPARE(bookings[1].waiter, QString("O'Brien"));
        QCOMPARE(bookings[1].tables, 2.5);
        QCOMPARE(bookings[3].tables, 0.0);
        QVERIFY(bookingsOf(rsvCnn, dateDelim, QDate(2024, 1, 7)).isEmpty());

        const QList<Dish> dishes = dishesOf(rsvCnn, "R0001");
        QCOMPARE(dishes.size(), 3);
        QCOMPARE(dishes[0].name, QString("鴻運拼盤"));
        QCOMPARE(dishes[1].code, QString("B204"));
        QVERIFY(dishesOf(rsvCnn, "R0003").isEmpty());
    }

    // The number of tables as the reservation database stores it: a number
    // as it is, a text by its leading number; the day's rows taken one at a
    // time give what the list gives.
    void tablesOfAStoredCount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("tables");
        QTest::newRow("whole number") << "12" << 12.0;
        QTest::newRow("fraction") << "2.5" << 2.5;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("large") << "1e20" << 1e20;
        QTest::newRow("text after the number") << "'3桌'" << 3.0;
        QTest::newRow("text without a number") << "'兩桌'" << 0.0;
        QTest::newRow("empty text") << "''" << 0.0;
        QTest::newRow("null") << "NULL" << 0.0;
    }
    void tablesOfAStoredCount()
    {
        QFETCH(QString, stored);
        QFETCH(double, tables);
        openStore(Backend::SQLite);
        rsv().exec("DELETE FROM RsvBook");
        rsv().exec(
            "INSERT INTO RsvBook (RsvCode, RsvName, TblName, RsvCount, BookDate) VALUES ('R0009', '王小明', 'A5', "
            + stored + ", '2024/01/05')");
        const QList<Booking> listed = bookingsOf(rsvCnn, dateDelim, kDay);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].tables, tables);
        BookingRows rows(rsvCnn, dateDelim, kDay);
        QVERIFY(!rows.atEnd());
        const Booking taken = rows.next();
        QVERIFY(rows.atEnd());
        QCOMPARE(taken.code, QString("R0009"));
        QCOMPARE(taken.table, QString("A5"));
        QCOMPARE(taken.tables, tables);
    }

    // A session without windows carries one booking: its dishes become items
    // of the order, its waiter goes on the order and the carry into the
    // record of transfers, in one transaction; the run log keeps it all.
    void carriesABooking_data() { fixture::addBackendRows(); }
    void carriesABooking()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QString reason;
        QVERIFY2(ensureTransferRecord(*gCnn, &reason), qPrintable(reason));
        QList<Booking> bookings{booking("R0002", "P0001", 2.5)};
        QVERIFY(earlierCarries(gCnn, rsvCnn, kDay, bookings).isEmpty());
        gCnn->setTracing(true);

        TransferRun run(gCnn, rsvCnn, kDay);
        run.start();
        const CarryResult result = run.carry(bookings[0]);
        run.finish();
        const QStringList trace = gCnn->trace();

        QCOMPARE(result.outcome, CarryResult::Outcome::Carried);
        QCOMPARE(result.dishes, 2);
        QCOMPARE(run.carried(), 1);
        QCOMPARE(run.countsText(), QString("轉入資料筆數：1"));
        QCOMPARE(
            pos().column("SELECT ListNo || ' ' || ItemCode || ' ' || ItemName || ' ' || Qty || ' ' || Price || ' ' "
                         "|| PriceType || ' ' || KPort || ' ' || TypeNo || ' ' || POSID || ' ' || OrderUserID || "
                         "' ' || RefCheckNo || ' ' || OrderTime FROM ORDERI ORDER BY ListNo"),
            (QStringList{"1 B210 阿'嬤滷肉 2.5 0 4 G1 999 " + gPOSID + " O'Brien A0001 18:30",
                         "2 B304 甜湯 50%;加料 2.5 0 4 G 999 " + gPOSID + " O'Brien A0001 18:30"}));
        QCOMPARE(pos().column("SELECT ServID FROM OrderH ORDER BY OrderPID"),
                 (QStringList{"O'Brien", "", "", "", "B02"}));
        const QList<TransferEntry> record = transfersOf(*gCnn, kDay);
        QCOMPARE(record.size(), 1);
        QCOMPARE(carryText(record[0]), "R0002 → P0001（工作站 " + gPOSID + "，2024/01/05 18:30:12）");
        QCOMPARE(record[0].dishes, 2);
        QCOMPARE(record[0].tables, 2.5);
        QCOMPARE(record[0].userId, gUserID);
        QVERIFY(!record[0].repeat);

        // The statements of one booking: the dishes' own, between the
        // transaction and the record of the carry.
        const QString insert = orderItemInsertSql(OrderIRec{}).section("VALUES", 0, 0);
        QStringList shapes;
        for (const QString &sql : trace)
            shapes << (sql.startsWith(insert) ? QStringLiteral("<insert>") : sql.section(" VALUES", 0, 0));
        const QString begin = backend == Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN";
        QCOMPARE(shapes, (QStringList{begin,
                                      "Select RsvCode , CarryNo , OrderPID , CheckNo , Dishes , TblCount , POSID , "
                                      "UserID , CarriedAt , IsRepeat , ServIDBefore , UndoneAt , UndoneBy , "
                                      "UndonePOSID From AutoZEL_Transfer Where BookDate = "
                                      "'2024/01/05' And RsvCode = 'R0002' Order by RsvCode , CarryNo",
                                      "Select * from OrderH  Where OrderPID = 'P0001'   And OrderDate = "
                                      "'2024/01/05 00:00:00'",
                                      "INSERT INTO AutoZEL_Transfer (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, "
                                      "Dishes, TblCount, POSID, UserID, CarriedAt, IsRepeat, ServIDBefore)",
                                      "<insert>", gIdentitySQL, "<insert>", gIdentitySQL,
                                      "INSERT INTO AutoZEL_TransferItem (BookDate, RsvCode, CarryNo, RNo, ItemName, "
                                      "Qty, Price)",
                                      "Update OrderH set ServID = 'O''Brien'Where orderpid = 'P0001'   And "
                                      "OrderDate = '2024/01/05 00:00:00'",
                                      "COMMIT"}));
        QCOMPARE(logLines(gLogFile),
                 (QStringList{"轉檔開始：訂席日期 2024/01/05，操作員 " + gUserID + "，工作站 " + gPOSID,
                              "轉入：訂席 R0002 → P0001，菜式 2 道，桌數 2.5", "轉檔結束：轉入資料筆數：1"}));
        QVERIFY(seam().messages.isEmpty());

        // Asked again, the record names it, whatever order it is tied to now,
        // as this workstation's.
        bookings = {booking("R0002", "P0002", 2)};
        const QList<EarlierCarry> earlier = earlierCarries(gCnn, rsvCnn, kDay, bookings);
        QCOMPARE(earlier.size(), 1);
        QCOMPARE(bookings[0].knownCarries, 1);
        QCOMPARE(earlier[0].text(bookings[0]), carryText(record[0], gPOSID));
        QVERIFY(earlier[0].text(bookings[0]).contains("（本工作站 " + gPOSID + "，"));
    }

    // A run log that cannot be written (a full or missing LOG folder) is
    // said once by the run; the record in the database holds the carry.
    void runLogUnwritable()
    {
        openStore(Backend::SQLite);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        gLogFile = station->path("gone/AutoZEL.LOG");
        TransferRun run(gCnn, rsvCnn, kDay);
        run.start();
        QCOMPARE(run.carry(booking("R0001", "P0001", 3)).outcome, CarryResult::Outcome::Carried);
        run.finish();
        QVERIFY(!run.logComplete());
        QCOMPARE(transfersOf(*gCnn, kDay).size(), 1);
        QVERIFY(seam().messages.isEmpty());
    }

    // A reservation login whose name and password hold ";", "=", braces,
    // quotes and blanks connects, through the settings, as any other.
    void awkwardReservationLogin()
    {
        stores = std::make_unique<fixture::TransferStores>(Backend::PostgreSQL);
        const QString user = "az rsv;user " + QString::number(QCoreApplication::applicationPid());
        const QString password = "p;a=s{s}}w' o ";
        stores->pos().exec("CREATE ROLE \"" + user + "\" LOGIN PASSWORD '" + QString(password).replace("'", "''")
                           + "'");
        stores->rsv().exec("GRANT SELECT ON RsvBook, RsvTRItem TO \"" + user + "\"");
        const QString text = stores->rsv().connectionText();
        fixture::writeCp950File(station->path("VXPARAM.INI"),
                                {"[PARAM]", "RsvPgDatabase=" + connectionValue(text, "Database"),
                                 "RsvPgPort=" + connectionValue(text, "Port"), "RsvPgUser=" + user,
                                 "RsvPgPassword=\"" + password + "\""});
        gIniFile = station->path("VXPARAM.INI");
        QCOMPARE(GetIniValue(gIniFile, "PARAM", "RsvPgPassword"), password);

        const ReservationSource link = reservationSource(connectionValue(text, "Host"));
        const bool connected = ConnectADO(link.connectionText, rsvCnn);
        const int listed = connected ? static_cast<int>(bookingsOf(rsvCnn, link.dateDelim, kDay).size()) : -1;
        rsvCnn.reset();
        stores->rsv().exec("DROP OWNED BY \"" + user + "\"");
        stores->pos().exec("DROP ROLE \"" + user + "\"");
        QVERIFY2(connected, qPrintable(maskPasswords(link.connectionText) + "\n" + logLines(gLogFile).join('\n')));
        QCOMPARE(listed, 4);
        QVERIFY(!maskPasswords(link.connectionText).contains("s{s"));
    }

    // A dish the database refuses takes the whole booking back: no dish, no
    // waiter, no record; once the cause is gone the booking is carried whole.
    void refusedDishTakesTheBookingBack_data() { fixture::addBackendRows(); }
    void refusedDishTakesTheBookingBack()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        if (backend == Backend::SQLite)
            pos().exec("CREATE TRIGGER refuse BEFORE INSERT ON ORDERI WHEN NEW.ItemCode = 'B204' "
                       "BEGIN SELECT RAISE(ABORT, 'dish refused'); END");
        else
            pos().exec("ALTER TABLE ORDERI ADD CONSTRAINT refuse CHECK (ItemCode <> 'B204')");

        TransferRun run(gCnn, rsvCnn, kDay);
        CarryResult result = run.carry(booking("R0001", "P0001", 3));
        QCOMPARE(result.outcome, CarryResult::Outcome::Failed);
        QVERIFY2(result.reason.contains(backend == Backend::SQLite ? "dish refused" : "refuse"),
                 qPrintable(result.reason));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString(""));
        QVERIFY(transfersOf(*gCnn, kDay).isEmpty());
        QCOMPARE(run.countsText(), QString("轉入資料筆數：0，失敗：1"));
        // One report for the booking, as the insert reports a refused dish.
        QCOMPARE(fixture::reportedTags(), QStringList{"ADD_ORDERI"});
        QVERIFY2(logLines(gLogFile).contains("轉入失敗：訂席 R0001 → P0001，菜式 B204 蒜蓉龍蝦："
                                             + QString(result.reason).replace(QRegularExpression("[\\r\\n]+"), " ")),
                 qPrintable(logLines(gLogFile).join('\n')));

        pos().exec(backend == Backend::SQLite ? "DROP TRIGGER refuse" : "ALTER TABLE ORDERI DROP CONSTRAINT refuse");
        QList<Booking> again{booking("R0001", "P0001", 3)};
        QVERIFY(earlierCarries(gCnn, rsvCnn, kDay, again).isEmpty());
        result = run.carry(again[0]);
        QCOMPARE(result.outcome, CarryResult::Outcome::Carried);
        QCOMPARE(pos().column("SELECT ListNo || ' ' || ItemCode FROM ORDERI ORDER BY ListNo"), kR0001Items);
    }

    // A booking that another workstation carried after this run was decided
    // is not written, and the result says by whom and when.
    void carriedMeanwhileElsewhere_data() { fixture::addBackendRows(); }
    void carriedMeanwhileElsewhere()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        QList<Booking> bookings{booking("R0001", "P0001", 3)};
        QVERIFY(earlierCarries(gCnn, rsvCnn, kDay, bookings).isEmpty());
        pos().exec("INSERT INTO AutoZEL_Transfer (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, Dishes, TblCount, "
                   "POSID, UserID, CarriedAt, IsRepeat) VALUES ('2024/01/05', 'R0001', 1, 'P0002', 'A0002', 2, 3, "
                   "'WS02', 'B01', '2024/01/05 18:29:58', 'N')");

        TransferRun run(gCnn, rsvCnn, kDay);
        const CarryResult result = run.carry(bookings[0]);
        QCOMPARE(result.outcome, CarryResult::Outcome::Skipped);
        QCOMPARE(result.skip, CarryResult::Skip::CarriedElsewhere);
        QCOMPARE(result.reason, QString("已轉入：R0001 → P0002（工作站 WS02，2024/01/05 18:29:58）"));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(run.countsText(), QString("轉入資料筆數：0，略過：1"));
    }

    // An order that holds a booking's dishes from before the record counts as
    // carried only when it holds every one of them.
    void orderHoldingTheDishes_data() { fixture::addBackendRows(); }
    void orderHoldingTheDishes()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        const QString item = "INSERT INTO ORDERI (OrderPID, TypeNo, ItemCode, ItemName) VALUES ('P0001', 999, ";
        pos().exec(item + "'B101', '鴻運拼盤')");
        pos().exec(item + "'B204', '蒜蓉龍蝦')");
        QList<Booking> bookings{booking("R0001", "P0001", 3)};
        QVERIFY(earlierCarries(gCnn, rsvCnn, kDay, bookings).isEmpty());
        pos().exec(item + "'B301', '壽桃')");
        const QList<EarlierCarry> earlier = earlierCarries(gCnn, rsvCnn, kDay, bookings);
        QCOMPARE(earlier.size(), 1);
        QVERIFY(earlier[0].heldByOrder);
        QCOMPARE(earlier[0].text(bookings[0]), QString("R0001 → P0001（點單已有全部菜式）"));
    }

    // Two workstations carry the same booking at the same moment, each in a
    // process of its own: exactly one writes it.
    void twoWorkstationsAtOnce_data() { fixture::addBackendRows(); }
    void twoWorkstationsAtOnce()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        const QString go = station->path("go");
        QFile::remove(go);
        QList<std::shared_ptr<QProcess>> workstations;
        for (const char *posId : {"WS02", "WS03"}) {
            auto child = std::make_shared<QProcess>();
            child->start(QCoreApplication::applicationFilePath(),
                         {"--carry", pos().connectionText(), rsv().connectionText(), "R0001", "P0001", posId, go});
            QVERIFY(child->waitForStarted());
            workstations << child;
        }
        // Both have read the record (nothing carried) before either carries.
        for (const auto &child : workstations)
            QVERIFY2(child->waitForReadyRead(20000) && child->readLine().trimmed() == "ready",
                     child->readAllStandardError().constData());
        QFile(go).open(QIODevice::WriteOnly);
        QStringList outcomes;
        for (const auto &child : workstations) {
            QVERIFY(child->waitForFinished(30000));
            outcomes << QString::fromUtf8(child->readAllStandardOutput()).trimmed();
        }
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList{"carried", "carried elsewhere"}));
        QCOMPARE(pos().column("SELECT ListNo || ' ' || ItemCode FROM ORDERI ORDER BY ListNo"), kR0001Items);
        QCOMPARE(transfersOf(*gCnn, kDay).size(), 1);
    }

    // A workstation killed in the middle of a booking leaves nothing of it:
    // no dish, no waiter, no record.
    void killedInTheMiddle_data() { fixture::addBackendRows(); }
    void killedInTheMiddle()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        // The second dish takes a few seconds to write.
        if (backend == Backend::SQLite) {
            pos().exec("CREATE TABLE slowness AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                       "WHERE x < 4000) SELECT x FROM c");
            pos().exec("CREATE TRIGGER slow BEFORE INSERT ON ORDERI WHEN NEW.ItemCode = 'B204' "
                       "BEGIN SELECT count(*) FROM slowness a, slowness b, slowness c WHERE a.x + b.x = c.x; END");
        } else {
            pos().exec("CREATE FUNCTION slow() RETURNS trigger AS $$ BEGIN IF NEW.ItemCode = 'B204' THEN "
                       "PERFORM pg_sleep(2); END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
            pos().exec("CREATE TRIGGER slow BEFORE INSERT ON ORDERI FOR EACH ROW EXECUTE FUNCTION slow()");
        }
        const QString go = station->path("go");
        QFile(go).open(QIODevice::WriteOnly);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {"--carry", pos().connectionText(), rsv().connectionText(), "R0001", "P0001", "WS02", go});
        QVERIFY(child.waitForStarted());
        // In the middle: the second dish is being written.
        const QString journal = pos().filePath() + "-journal";
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()
               && !(backend == Backend::SQLite
                        ? QFileInfo(journal).size() > 0
                        : pos().scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE query LIKE 'INSERT INTO ORDERI%' "
                                       "AND state = 'active'")
                              == "1"))
            QThread::msleep(20);
        QVERIFY(!deadline.hasExpired());
        QThread::msleep(200);
        QVERIFY(child.state() == QProcess::Running);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        if (backend == Backend::PostgreSQL) {
            // The server ends the dead client's transaction once its
            // statement is over.
            deadline.setRemainingTime(20000);
            while (!deadline.hasExpired()
                   && pos().scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE query LIKE 'INSERT INTO ORDERI%' OR "
                                   "state LIKE 'idle in transaction%'")
                          != "0")
                QThread::msleep(50);
        }
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString(""));
        QVERIFY(transfersOf(*gCnn, kDay).isEmpty());
    }

    // The server stops in the middle of a booking (as in a crash) and comes
    // back: the booking is not there at all, the run stops at once, and the
    // next run, on the same connections, carries it whole, each dish once.
    void serverStopsInTheMiddle()
    {
        const QString unavailable = fixture::PgCluster::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable("no PostgreSQL server of the test's own: " + unavailable));
        fixture::PgCluster cluster;
        const fixture::PgServer server = cluster.server();
        openStore(Backend::PostgreSQL, &server);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        pos().exec("CREATE FUNCTION slow() RETURNS trigger AS $$ BEGIN IF NEW.ItemCode = 'B204' THEN "
                   "PERFORM pg_sleep(1); END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        pos().exec("CREATE TRIGGER slow BEFORE INSERT ON ORDERI FOR EACH ROW EXECUTE FUNCTION slow()");

        // The server stops while the second dish is being written.
        std::thread stopper([&] {
            QThread::msleep(400);
            cluster.stopNow();
        });
        TransferRun run(gCnn, rsvCnn, kDay);
        CarryResult result = run.carry(booking("R0001", "P0001", 3));
        stopper.join();
        QCOMPARE(result.outcome, CarryResult::Outcome::Stopped);
        QVERIFY(!result.reason.isEmpty());
        QVERIFY(fixture::reportedTags().isEmpty());

        cluster.start();
        pos().reopen();
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString(""));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer"), QString("0"));

        TransferRun again(gCnn, rsvCnn, kDay);
        result = again.carry(booking("R0001", "P0001", 3));
        QCOMPARE(result.outcome, CarryResult::Outcome::Carried);
        QCOMPARE(pos().column("SELECT ListNo || ' ' || ItemCode FROM ORDERI ORDER BY ListNo"), kR0001Items);
        QCOMPARE(transfersOf(*gCnn, kDay).size(), 1);
    }

    // The answer to the booking's COMMIT is lost on the way back. The run
    // reads the record of transfers on a new connection and says what
    // happened; with no server to ask, it says the outcome is unknown, and
    // the next run's question names the carry as this workstation's.
    void lostCommitAnswer_data()
    {
        QTest::addColumn<fixture::FaultProxy::Fault>("fault");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<CarryResult::Outcome>("outcome");
        QTest::addColumn<QString>("dishes");
        QTest::newRow("committed, record read")
            << fixture::FaultProxy::Fault::DropAnswer << true << CarryResult::Outcome::Carried << "3";
        QTest::newRow("never committed, record read")
            << fixture::FaultProxy::Fault::DropBefore << true << CarryResult::Outcome::Stopped << "0";
        QTest::newRow("committed, server unreachable")
            << fixture::FaultProxy::Fault::DropAnswer << false << CarryResult::Outcome::Unknown << "3";
    }
    void lostCommitAnswer()
    {
        QFETCH(fixture::FaultProxy::Fault, fault);
        QFETCH(bool, reachable);
        QFETCH(CarryResult::Outcome, outcome);
        QFETCH(QString, dishes);
        fixture::FaultProxy proxy(fixture::pgServer());
        openStore(Backend::PostgreSQL, nullptr, {}, &proxy);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        proxy.arm("COMMIT", fault);
        proxy.setRefusing(!reachable);

        TransferRun run(gCnn, rsvCnn, kDay);
        const CarryResult result = run.carry(booking("R0001", "P0001", 3));
        QVERIFY(proxy.fired());
        QVERIFY2(result.outcome == outcome, qPrintable(result.reason));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), dishes);
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer"), QString(dishes == "0" ? "0" : "1"));
        const QString lastLine = logLines(gLogFile).value(logLines(gLogFile).size() - 1);
        switch (outcome) {
        case CarryResult::Outcome::Carried:
            QCOMPARE(result.dishes, 3);
            QCOMPARE(lastLine, QString("轉入：訂席 R0001 → P0001，菜式 3 道，桌數 3"));
            break;
        case CarryResult::Outcome::Stopped:
            QVERIFY2(result.reason.endsWith("轉入記錄沒有這次轉入，未轉入"), qPrintable(result.reason));
            break;
        default:
            QVERIFY2(result.reason.startsWith("結果不明：連線在伺服器回覆前中斷"), qPrintable(result.reason));
            QCOMPARE(run.countsText(), QString("轉入資料筆數：0，結果不明：1"));
            QVERIFY2(lastLine.startsWith("結果不明：訂席 R0001 → P0001："), qPrintable(lastLine));
        }

        // The next run asks before carrying it again, naming this workstation.
        proxy.setRefusing(false);
        QList<Booking> again{booking("R0001", "P0001", 3)};
        const QList<EarlierCarry> earlier = earlierCarries(gCnn, rsvCnn, kDay, again);
        QCOMPARE(earlier.size(), dishes == "0" ? 0 : 1);
        if (!earlier.isEmpty())
            QCOMPARE(earlier[0].text(again[0]),
                     QString("R0001 → P0001（本工作站 " + gPOSID + "，2024/01/05 18:30:12）"));
    }

    // The network holds the answer to the booking's record: the run waits
    // no longer than its lock limit and 30 seconds, and the booking fails,
    // undone on the server, which no longer holds its locks.
    void stalledAnswer()
    {
        fixture::FaultProxy proxy(fixture::pgServer());
        openStore(Backend::PostgreSQL, nullptr, {"LockWait=1"}, &proxy);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        proxy.arm("INSERT INTO AutoZEL_Transfer", fixture::FaultProxy::Fault::HoldAnswer);

        TransferRun run(gCnn, rsvCnn, kDay);
        CarryResult result = run.carry(booking("R0001", "P0001", 3));
        QVERIFY(proxy.fired());
        QCOMPARE(result.outcome, CarryResult::Outcome::Failed);
        QCOMPARE(result.reason, QString("伺服器在 31 秒內沒有回應"));
        QDeadlineTimer deadline(10000);
        const QString sessions = "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND state LIKE 'idle in transaction%'";
        while (!deadline.hasExpired() && pos().scalar(sessions) != "0")
            QThread::msleep(50);
        QCOMPARE(pos().scalar(sessions), QString("0"));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer"), QString("0"));

        // The network back, the next booking goes in on a new connection.
        proxy.releaseHeld();
        result = run.carry(booking("R0002", "P0002", 2));
        QVERIFY2(result.outcome == CarryResult::Outcome::Carried, qPrintable(result.reason));
    }

    // An order settled at the register after it was picked takes nothing
    // more: the booking fails inside its transaction, nothing written.
    void settledOrderRefused_data() { fixture::addBackendRows(); }
    void settledOrderRefused()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        const Booking picked = booking("R0001", "P0001", 3);
        QCOMPARE(orderRefusal(gCnn, kDay, "P0001"), QString());
        pos().exec("UPDATE OrderH SET OPDate = '2024/01/05 21:40:00' WHERE OrderPID = 'P0001'");
        QCOMPARE(orderRefusal(gCnn, kDay, "P0001"), QString("點單 P0001 已結帳，未轉入"));

        TransferRun run(gCnn, rsvCnn, kDay);
        const CarryResult result = run.carry(picked);
        QCOMPARE(result.outcome, CarryResult::Outcome::Failed);
        QCOMPARE(result.reason, QString("點單 P0001 已結帳，未轉入"));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer"), QString("0"));
        QCOMPARE(pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString(""));
    }

    // The picker of 指定桌次 lists the open orders of the booking date only,
    // by table name (blanks around it aside) and order id, the booking's own
    // table first; an order tied to another booking names it.
    void openOrdersOfTheDate_data() { fixture::addBackendRows(); }
    void openOrdersOfTheDate()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        pos().exec("INSERT INTO OrderH (OrderPID, CheckNo, TblSeq, TblName, OPDate, OrderDate, ServID, OrderTime) "
                   "VALUES ('P0005', 'A0005', 5, ' 芙蓉廳 ', NULL, '2024/01/05 00:00:00', '', '2024/01/05 18:00:00'), "
                   "('P0006', 'A0006', 6, '芙蓉廳', '2024/01/05 00:00:00', '2024/01/05 00:00:00', '', "
                   "'2024/01/05 12:00:00')");
        QList<Booking> bookings = bookingsOf(rsvCnn, dateDelim, kDay);
        QCOMPARE(bookings[3].table, QString("芙蓉廳"));
        bookings[0].orderId = "P0001";
        const auto rows = [](const QList<OpenOrder> &orders) {
            QList<QStringList> list;
            for (const OpenOrder &order : orders)
                list.append({order.table, order.orderId, order.checkNo, order.opened, order.tiedTo,
                             order.ownTable ? "own" : ""});
            return list;
        };

        // R0004 of 芙蓉廳: its table first; P0001 is R0001's.
        QCOMPARE(rows(openOrdersFor(gCnn, kDay, bookings, 3)),
                 (QList<QStringList>{{" 芙蓉廳 ", "P0005", "A0005", "2024/01/05 18:00:00", "", "own"},
                                     {"包廂V1", "P0003", "", "2024/01/05 17:45:00", "", ""},
                                     {"牡丹廳01", "P0001", "A0001", "2024/01/05 17:05:00", "R0001", ""},
                                     {"芙蓉廳02", "P0002", "A0002", "2024/01/05 17:06:00", "", ""}}));
        QCOMPARE(gSQL, QString("Select TblName , OrderPID , CheckNo , OrderTime from OrderH  Where OPDate is null "
                               "And OrderDate = '2024/01/05 00:00:00'"));
        // R0001's own order is not another's; no order of its table 牡丹廳.
        QCOMPARE(rows(openOrdersFor(gCnn, kDay, bookings, 0)),
                 (QList<QStringList>{{"包廂V1", "P0003", "", "2024/01/05 17:45:00", "", ""},
                                     {"牡丹廳01", "P0001", "A0001", "2024/01/05 17:05:00", "", ""},
                                     {" 芙蓉廳 ", "P0005", "A0005", "2024/01/05 18:00:00", "", ""},
                                     {"芙蓉廳02", "P0002", "A0002", "2024/01/05 17:06:00", "", ""}}));
        QVERIFY(openOrdersFor(gCnn, QDate(2024, 1, 7), bookings, 0).isEmpty());
    }

    // Bookings that share an order: every other one of the list, in order.
    void bookingsSharingAnOrder()
    {
        QList<Booking> bookings(4);
        const QStringList orders{"P0001", "P0003", "P0001", ""};
        for (int i = 0; i < 4; ++i) {
            bookings[i].code = QString("R000%1").arg(i + 1);
            bookings[i].orderId = orders[i];
        }
        QCOMPARE(bookingsTiedTo(bookings, 0, "P0001"), QStringList{"R0003"});
        QCOMPARE(bookingsTiedTo(bookings, 3, "P0001"), (QStringList{"R0001", "R0003"}));
        QCOMPARE(bookingsTiedTo(bookings, 1, "P0003"), QStringList());
        QCOMPARE(bookingsTiedTo(bookings, 0, ""), QStringList());
    }

    // The orders a run would fill with two bookings' dishes, each named with
    // its bookings; bookings the run passes over (no tables, no dishes) do
    // not count.
    void sharedOrdersOfARun_data() { fixture::addBackendRows(); }
    void sharedOrdersOfARun()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QList<Booking> bookings{booking("R0001", "P0001", 3), booking("R0002", "P0001", 2),
                                booking("R0003", "P0001", 2), booking("R0004", "P0001", 0)};
        QCOMPARE(sharedOrders(rsvCnn, bookings), QStringList{"P0001：R0001、R0002"});
        bookings[3].tables = 1;
        bookings[1].orderId = "P0002";
        QCOMPARE(sharedOrders(rsvCnn, bookings), QStringList{"P0001：R0001、R0004"});
        bookings[3].orderId = "P0003";
        QCOMPARE(sharedOrders(rsvCnn, bookings), QStringList{});
    }

    // A booking code stored with spaces at its end keeps its dishes.
    void codeStoredWithSpaces_data() { fixture::addBackendRows(); }
    void codeStoredWithSpaces()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        rsv().exec("INSERT INTO RsvBook (RsvCode, RsvName, TblName, RsvCount, BookDate) VALUES "
                   "('R0005 ', '王小明', '芙蓉廳', 2, '2024/01/05')");
        rsv().exec("INSERT INTO RsvTRItem (Rsvcode, ItemNo, ItemName, ItemType, ItemCode, KPType) VALUES "
                   "('R0005 ', 1, '紅燒蹄膀', 'S1', 'B220', '1'), ('R0005 ', 2, '炒米粉', 'S1', 'B230', '2')");

        TransferRun run(gCnn, rsvCnn, kDay);
        const CarryResult result = run.carry(booking("R0005 ", "P0002", 2));
        QVERIFY2(result.outcome == CarryResult::Outcome::Carried, qPrintable(result.reason));
        QCOMPARE(result.dishes, 2);
        QCOMPARE(pos().column("SELECT ItemCode FROM ORDERI ORDER BY ListNo"), (QStringList{"B220", "B230"}));
    }

    // A lock that another workstation holds longer than the set limit fails
    // the booking, naming the table, and is told while it is waited for.
    void lockHeldElsewhere_data() { fixture::addBackendRows(); }
    void lockHeldElsewhere()
    {
        QFETCH(Backend, backend);
        openStore(backend, nullptr, {"LockWait=3"});
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        // The test's own connection is the other workstation.
        pos().exec("BEGIN");
        if (backend == Backend::SQLite)
            pos().exec("UPDATE OrderH SET ServID = '' WHERE OrderPID = 'P0004'");
        else
            pos().scalar("SELECT OrderPID FROM OrderH WHERE OrderPID = 'P0001' FOR UPDATE");

        TransferRun run(gCnn, rsvCnn, kDay);
        QStringList notices;
        run.setWaitNotice([&](const QString &text) { notices << text; });
        const CarryResult result = run.carry(booking("R0001", "P0001", 3));
        pos().exec("ROLLBACK");

        QCOMPARE(result.outcome, CarryResult::Outcome::Failed);
        const QString table = backend == Backend::SQLite ? "POS 資料庫" : "OrderH";
        QVERIFY2(result.reason.startsWith("等候 " + table + " 的鎖定超過 3 秒："), qPrintable(result.reason));
        QVERIFY2(!notices.isEmpty() && notices.last().startsWith("等候 " + table + " 的鎖定（"),
                 qPrintable(notices.join('|')));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer"), QString("0"));
    }

    // 自動指定: a booking without an order is tied to the one open order of
    // its table (full-width letters and digits as half-width ones); none,
    // several, or one another booking holds leave it untied, with the reason.
    void tieByTableName_data() { fixture::addBackendRows(); }
    void tieByTableName()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        pos().exec("INSERT INTO OrderH (OrderPID, CheckNo, TblSeq, TblName, OPDate, OrderDate, ServID, OrderTime) "
                   "VALUES ('P0005', 'A0005', 5, 'Ａ５', NULL, '2024/01/05 00:00:00', '', '18:00'), "
                   "('P0006', 'A0006', 6, '大廳', NULL, '2024/01/05 00:00:00', '', '18:01'), "
                   "('P0007', 'A0007', 7, '大廳 ', NULL, '2024/01/05 00:00:00', '', '18:02'), "
                   "('P0008', 'A0008', 8, 'A5', '2024/01/05 00:00:00', '2024/01/05 00:00:00', '', '12:00'), "
                   "('P0009', 'A0009', 9, '芙蓉廳', NULL, '2024/01/05 00:00:00', '', '18:03')");
        rsv().exec("INSERT INTO RsvBook (RsvCode, RsvName, TblName, RsvCount, BookDate) VALUES "
                   "('R0005', '王小明', ' A5', 2, '2024/01/05'), ('R0006', '李大同', '包廂Ｖ1', 1, '2024/01/05'), "
                   "('R0007', '吳明', '', 1, '2024/01/05')");
        QList<Booking> bookings = bookingsOf(rsvCnn, dateDelim, kDay);
        QCOMPARE(codes(bookings), (QStringList{"R0001", "R0002", "R0003", "R0004", "R0005", "R0006", "R0007"}));
        bookings[3].orderId = "P0002"; // R0004 of 芙蓉廳, tied by the operator to another table's order
        bookings[3].checkNo = "A0002";

        const AutoTie tie = tieByTable(gCnn, kDay, bookings);
        QStringList ties;
        for (const Booking &b : bookings)
            ties << b.code + "=" + b.orderId + "/" + b.checkNo;
        QCOMPARE(ties, (QStringList{"R0001=/", "R0002=P0003/", "R0003=/", "R0004=P0002/A0002", "R0005=P0005/A0005",
                                    "R0006=/", "R0007=/"}));
        QCOMPARE(tie.tied, 2);
        QCOMPARE(tie.untiedRows, (QList<int>{0, 2, 5, 6}));
        QCOMPARE(tie.text(), QString("已自動指定 2 筆；未指定 4 筆：R0001 找不到桌名 牡丹廳 的點單，R0003 有 2 張 大廳 "
                                     "的點單，R0006 桌名 包廂Ｖ1 的點單 P0003 已指定 R0002，R0007 沒有桌名"));

        // Once more: nothing left to tie, nothing tied twice.
        const AutoTie again = tieByTable(gCnn, kDay, bookings);
        QCOMPARE(again.tied, 0);
        QCOMPARE(again.untiedRows, (QList<int>{0, 2, 5, 6}));
        QCOMPARE(bookings[1].orderId, QString("P0003"));
    }

    // 撤銷轉入: exactly the items the carry wrote go, the waiter the order held
    // before comes back and the record keeps the carry as undone; the
    // booking is then carried as a new one, without the repeat question.
    void undoACarry_data() { fixture::addBackendRows(); }
    void undoACarry()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        pos().exec("UPDATE OrderH SET ServID = 'B07' WHERE OrderPID = 'P0001'");
        pos().exec("INSERT INTO ORDERI (OrderPID, TypeNo, ItemCode, ItemName, Qty, Price) VALUES "
                   "('P0001', 1, 'D001', '可樂', 2, 30)");
        TransferRun run(gCnn, rsvCnn, kDay);
        QCOMPARE(run.carry(booking("R0001", "P0001", 3)).outcome, CarryResult::Outcome::Carried);
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("4"));

        seam().fixedNow = QDateTime(kDay, QTime(19, 2, 40));
        const UndoResult undo = undoCarry(gCnn, kDay, "R0001");
        QVERIFY2(undo.done, qPrintable(undo.reason));
        QCOMPARE(undo.dishes, 3);
        QCOMPARE(undo.entry.orderId, QString("P0001"));
        QCOMPARE(pos().column("SELECT ItemName FROM ORDERI"), QStringList{"可樂"});
        QCOMPARE(pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString("B07"));
        QList<TransferEntry> record = transfersOf(*gCnn, kDay);
        QCOMPARE(record.size(), 1);
        QVERIFY(record[0].undone());
        QCOMPARE(record[0].undoneAt, QString("2024/01/05 19:02:40"));
        QCOMPARE(record[0].undoneBy, gUserID);
        QCOMPARE(record[0].undonePosId, gPOSID);
        QCOMPARE(carryText(record[0]),
                 "R0001 → P0001（工作站 " + gPOSID + "，2024/01/05 18:30:12，已撤銷 2024/01/05 19:02:40）");
        QCOMPARE(logLines(gLogFile).last(),
                 "撤銷轉入：訂席 R0001 第 1 次 → P0001，菜式 3 道，操作員 " + gUserID + "，工作站 " + gPOSID);
        QCOMPARE(undoCarry(gCnn, kDay, "R0001").reason, QString("訂席 R0001 的轉入都已撤銷，未撤銷"));

        // Carried again: no question, a new carry; a later question names the undone one as such.
        QList<Booking> bookings{booking("R0001", "P0002", 2)};
        QVERIFY(earlierCarries(gCnn, rsvCnn, kDay, bookings).isEmpty());
        QCOMPARE(bookings[0].knownCarries, 1);
        const CarryResult again = run.carry(bookings[0]);
        QCOMPARE(again.outcome, CarryResult::Outcome::Carried);
        record = transfersOf(*gCnn, kDay);
        QCOMPARE(record.size(), 2);
        QCOMPARE(record[1].carryNo, 2);
        QVERIFY(!record[1].repeat && !record[1].undone());
        const QList<EarlierCarry> earlier = earlierCarries(gCnn, rsvCnn, kDay, bookings);
        QCOMPARE(earlier.size(), 1);
        QVERIFY(earlier[0].text(bookings[0]).split("\r\n").first().contains("已撤銷"));
    }

    // An undo is refused, nothing changed, when the order or its items are no
    // longer as the carry left them, or the carry is not the one to take back.
    void undoRefused_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("change"); // SQL run on the POS database after the carries
        QTest::addColumn<int>("carryNo");
        QTest::addColumn<QString>("reason");
        for (const Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            QTest::newRow(name + ": settled order")
                << backend << "UPDATE OrderH SET OPDate = '2024/01/05 21:40:00' WHERE OrderPID = 'P0001'" << 0
                << "點單 P0001 已結帳，未撤銷";
            QTest::newRow(name + ": price changed")
                << backend << "UPDATE ORDERI SET Price = 100 WHERE ItemCode = 'B204'" << 0
                << "點單 P0001 的菜式 蒜蓉龍蝦 的價格已修改，未撤銷";
            QTest::newRow(name + ": quantity and name changed")
                << backend << "UPDATE ORDERI SET Qty = 4, ItemName = '龍蝦' WHERE ItemCode = 'B204'" << 0
                << "點單 P0001 的菜式 蒜蓉龍蝦 的名稱、數量已修改，未撤銷";
            QTest::newRow(name + ": item gone") << backend << "DELETE FROM ORDERI WHERE ItemCode = 'B301'" << 0
                                                << "點單 P0001 的菜式 壽桃 已刪除，未撤銷";
            QTest::newRow(name + ": item voided")
                << backend << "UPDATE ORDERI SET DelMark = 'X' WHERE ItemCode = 'B101'" << 0
                << "點單 P0001 的菜式 鴻運拼盤 已作廢，未撤銷";
            QTest::newRow(name + ": older carry")
                << backend << "" << 1 << "訂席 R0001 的第 1 次轉入不是最新的一次（第 2 次），未撤銷";
            QTest::newRow(name + ": no such carry") << backend << "" << 3 << "訂席 R0001 沒有第 3 次轉入，未撤銷";
        }
    }
    void undoRefused()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, change);
        QFETCH(int, carryNo);
        QFETCH(QString, reason);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        TransferRun run(gCnn, rsvCnn, kDay);
        QCOMPARE(run.carry(booking("R0001", "P0002", 3)).outcome, CarryResult::Outcome::Carried);
        Booking again = booking("R0001", "P0001", 3);
        again.knownCarries = 1;
        again.repeat = true;
        QCOMPARE(run.carry(again).outcome, CarryResult::Outcome::Carried);
        if (!change.isEmpty())
            pos().exec(change);
        const QString items = "SELECT OrderPID || ItemName || Qty || Price || COALESCE(DelMark, '') FROM ORDERI "
                              "ORDER BY RNo";
        const QStringList before = pos().column(items);

        const UndoResult undo = undoCarry(gCnn, kDay, "R0001", carryNo);
        QVERIFY(!undo.done);
        QCOMPARE(undo.reason, reason);
        QCOMPARE(pos().column(items), before);
        QCOMPARE(pos().column("SELECT ServID FROM OrderH WHERE OrderPID IN ('P0001', 'P0002') ORDER BY OrderPID"),
                 (QStringList{"陳美玲", "陳美玲"}));
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer WHERE UndoneAt IS NOT NULL"), QString("0"));
        QCOMPARE(logLines(gLogFile).last(), "撤銷失敗：訂席 R0001：" + reason);
    }

    // Another workstation undoes the carry, or carries the booking again, in
    // a transaction still open when this one undoes: this one waits for it
    // and then refuses, so no carry is both undone and present and no item
    // is deleted twice.
    void undoWhileAnotherWrites_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("other"); // the other workstation's statements
        QTest::addColumn<QString>("reason");
        const QString carry2 =
            "INSERT INTO AutoZEL_Transfer (BookDate, RsvCode, CarryNo, OrderPID, Dishes, POSID, "
            "CarriedAt) VALUES ('2024/01/05', 'R0001', 2, 'P0001', 3, 'WS02', '2024/01/05 18:31:00')";
        const QString waiter = "UPDATE OrderH SET ServID = '陳美玲' WHERE OrderPID = 'P0001'";
        const QString undone = "UPDATE AutoZEL_Transfer SET UndoneAt = '2024/01/05 18:31:00', UndonePOSID = 'WS02' "
                               "WHERE RsvCode = 'R0001' AND CarryNo = 1";
        for (const Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            const bool lite = backend == Backend::SQLite;
            // SQLite lets one writer in at a time: the undo reads the record after the other's commit.
            QTest::newRow(name + ": carried again")
                << backend << QStringList{carry2, waiter}
                << (lite ? "訂席 R0001 的第 1 次轉入不是最新的一次（第 2 次），未撤銷"
                         : "訂席 R0001 剛由其他工作站再轉入，未撤銷");
            QTest::newRow(name + ": undone") << backend << QStringList{undone}
                                             << (lite ? "訂席 R0001 的第 1 次轉入已於 2024/01/05 18:31:00 撤銷，未撤銷"
                                                      : "訂席 R0001 的第 1 次轉入已由其他工作站撤銷，未撤銷");
        }
    }
    void undoWhileAnotherWrites()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, other);
        QFETCH(QString, reason);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));
        TransferRun run(gCnn, rsvCnn, kDay);
        QCOMPARE(run.carry(booking("R0001", "P0001", 3)).outcome, CarryResult::Outcome::Carried);

        QProcess workstation;
        workstation.start(QCoreApplication::applicationFilePath(),
                          QStringList{"--hold", pos().connectionText()} + other);
        QVERIFY(workstation.waitForStarted());
        QVERIFY2(workstation.waitForReadyRead(20000) && workstation.readLine().trimmed() == "ready",
                 workstation.readAllStandardError().constData());
        const UndoResult undo = undoCarry(gCnn, kDay, "R0001", 1);
        QVERIFY(workstation.waitForFinished(20000));
        QCOMPARE(workstation.exitCode(), 0);

        QVERIFY(!undo.done);
        QCOMPARE(undo.reason, reason);
        QCOMPARE(pos().column("SELECT ItemCode FROM ORDERI ORDER BY ListNo"), (QStringList{"B101", "B204", "B301"}));
        QCOMPARE(pos().scalar("SELECT ServID FROM OrderH WHERE OrderPID = 'P0001'"), QString("陳美玲"));
    }

    // A record made before carries could be undone gains its columns and
    // item table; its carries have no items to take back.
    void recordOfBefore_data() { fixture::addBackendRows(); }
    void recordOfBefore()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        pos().exec("CREATE TABLE AutoZEL_Transfer (BookDate VARCHAR(10) NOT NULL, RsvCode VARCHAR(60) NOT NULL, "
                   "CarryNo INTEGER NOT NULL, OrderPID VARCHAR(40), CheckNo VARCHAR(40), Dishes INTEGER, "
                   "TblCount NUMERIC(12,2), POSID VARCHAR(20), UserID VARCHAR(40), CarriedAt VARCHAR(19), "
                   "IsRepeat CHAR(1), PRIMARY KEY (BookDate, RsvCode, CarryNo))");
        pos().exec("INSERT INTO AutoZEL_Transfer VALUES ('2024/01/05', 'R0001', 1, 'P0001', 'A0001', 3, 3, 'WS02', "
                   "'B01', '2024/01/05 17:59:00', 'N')");
        // Read as it is, by a login that may not add the columns.
        QCOMPARE(transfersOf(*gCnn, kDay).value(0).carriedAt, QString("2024/01/05 17:59:00"));
        QString reason;
        QVERIFY2(ensureTransferRecord(*gCnn, &reason), qPrintable(reason));
        QVERIFY2(ensureTransferRecord(*gCnn, &reason), qPrintable(reason));
        const QList<TransferEntry> record = transfersOf(*gCnn, kDay);
        QCOMPARE(record.size(), 1);
        QVERIFY(!record[0].undone());
        QVERIFY(record[0].servIdBefore.isNull());
        QCOMPARE(undoCarry(gCnn, kDay, "R0001").reason,
                 QString("訂席 R0001 的第 1 次轉入沒有菜式記錄，無法撤銷，未撤銷"));
        QCOMPARE(transferColumnsSql("MSDAORA").first(), transferColumnsSql("SQLOLEDB").first());
        QCOMPARE(transferColumnsSql("SQLOLEDB").first(),
                 QString("ALTER TABLE AutoZEL_Transfer ADD ServIDBefore VARCHAR(40)"));
        QCOMPARE(transferColumnsSql().last(),
                 QString("ALTER TABLE AutoZEL_Transfer ADD COLUMN UndonePOSID VARCHAR(20)"));
    }

    // What the run does with a booking it cannot carry: nothing written, and
    // the reason.
    void bookingNotCarried_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<double>("tables");
        QTest::addColumn<CarryResult::Outcome>("outcome");
        QTest::addColumn<CarryResult::Skip>("skip");
        for (const Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            QTest::newRow(name + ": no order")
                << backend << "R0001"
                << "" << 2.0 << CarryResult::Outcome::Skipped << CarryResult::Skip::NoOrder;
            QTest::newRow(name + ": no tables")
                << backend << "R0001"
                << "P0001" << 0.0 << CarryResult::Outcome::Skipped << CarryResult::Skip::NoTables;
            QTest::newRow(name + ": no dishes")
                << backend << "R0003"
                << "P0002" << 2.0 << CarryResult::Outcome::Skipped << CarryResult::Skip::NoDishes;
            QTest::newRow(name + ": order of another day")
                << backend << "R0001"
                << "P0004" << 2.0 << CarryResult::Outcome::OrderMissing << CarryResult::Skip::None;
        }
    }
    void bookingNotCarried()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, code);
        QFETCH(QString, orderId);
        QFETCH(double, tables);
        QFETCH(CarryResult::Outcome, outcome);
        QFETCH(CarryResult::Skip, skip);
        openStore(backend);
        QVERIFY(ensureTransferRecord(*gCnn, nullptr));

        TransferRun run(gCnn, rsvCnn, kDay);
        const CarryResult result = run.carry(booking(code, orderId, tables));
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.skip, skip);
        QCOMPARE(pos().scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos().column("SELECT ServID FROM OrderH WHERE OrderPID <> 'P0901' ORDER BY OrderPID"),
                 (QStringList{"", "", "", ""}));
        QCOMPARE(run.countsText(),
                 QString(skip == CarryResult::Skip::NoDishes ? "轉入資料筆數：0，略過：1" : "轉入資料筆數：0"));
        if (outcome == CarryResult::Outcome::OrderMissing) {
            QCOMPARE(result.reason, QString("找不到桌次點單 P0004（2024/01/05），轉檔中止"));
            QCOMPARE(logLines(gLogFile), QStringList{"轉檔中止：訂席 R0001，" + result.reason + "；轉入資料筆數：0"});
            QCOMPARE(pos().scalar("SELECT COUNT(*) FROM AutoZEL_Transfer"), QString("0"));
        }
    }
};

// A second workstation, in a process of its own: carries a booking into an
// order once the file go exists, and says how it went.
//   --carry POS RESERVATIONS CODE ORDER POSID GO
int carryAsAnotherWorkstation(const QStringList &args)
{
    fixture::SeamScope scope;
    gPOSID = args[6];
    gUserID = "B02";
    std::unique_ptr<Connection> rsv;
    if (!ConnectADO(args[2], gCnn) || !ConnectADO(args[3], rsv))
        return 3;
    basADODB_SetDBType();
    QList<Booking> bookings;
    for (Booking booking : bookingsOf(rsv, "'", kDay))
        if (booking.code == args[4]) {
            booking.orderId = args[5];
            booking.tables = 3;
            bookings << booking;
        }
    earlierCarries(gCnn, rsv, kDay, bookings);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFile::exists(args[7]))
        QThread::msleep(2);
    TransferRun run(gCnn, rsv, kDay);
    const CarryResult result = run.carry(bookings.value(0));
    std::printf("%s\n", result.outcome == CarryResult::Outcome::Carried      ? "carried"
                        : result.skip == CarryResult::Skip::CarriedElsewhere ? "carried elsewhere"
                                                                             : qPrintable(result.reason));
    rsv.reset();
    gCnn.reset();
    return 0;
}

// A second workstation, in a process of its own: runs statements on the POS
// database in a transaction, says "ready", and commits a second later.
//   --hold POS SQL...
int holdAsAnotherWorkstation(const QStringList &args)
{
    fixture::SeamScope scope;
    std::unique_ptr<Connection> pos;
    if (!ConnectADO(args[2], pos))
        return 3;
    try {
        pos->beginTrans();
        for (const QString &sql : args.mid(3))
            pos->execute(sql);
        std::printf("ready\n");
        std::fflush(stdout);
        QThread::msleep(1500);
        pos->commitTrans();
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.description));
        return 4;
    }
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--carry") == 0)
        return carryAsAnotherWorkstation(app.arguments());
    if (argc > 1 && qstrcmp(argv[1], "--hold") == 0)
        return holdAsAnotherWorkstation(app.arguments());
    TestTransfer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Transfer.moc"
