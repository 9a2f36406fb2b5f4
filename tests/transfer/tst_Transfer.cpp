// The transfer's work without windows: a store session opened from the
// settings file, the reservation link it leads to, and bookings carried
// into table orders, on real SQLite and PostgreSQL databases, in a program
// that has no display at all.
#include "Fixture.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "session/StoreSession.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"
#include "transfer/Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

Q_DECLARE_METATYPE(fixture::Backend)
Q_DECLARE_METATYPE(CarryResult::Outcome)
Q_DECLARE_METATYPE(CarryResult::Skip)

namespace {

const QDate kDay(2024, 1, 5);

QStringList posRows(Backend backend)
{
    const bool lite = backend == Backend::SQLite;
    const QString text = lite ? "TEXT" : "VARCHAR(40)";
    const QString stamp = lite ? "DATETIME" : "TIMESTAMP";
    const QString key = lite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "SERIAL PRIMARY KEY";
    return {
        fixture::createParamTableSql(backend),
        "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')",
        QString("CREATE TABLE OrderH (OrderPID %1 PRIMARY KEY, CheckNo %1, TblSeq INTEGER, TblName %1, OPDate %2, "
                "OrderDate %2, ServID %1)")
            .arg(text, stamp),
        QString("CREATE TABLE ORDERI (RNo %3, OPDate %2, OrderPID %1, OrderDate %2, OrderTime %1, TblName %1, "
                "TblSeq INTEGER, TypeNo INTEGER, ListNo INTEGER, ItemName %1, ItemType %1, Price NUMERIC, "
                "Qty NUMERIC, Amt NUMERIC, PriceType %1, PriceCap %1, KPort %1, POSID %1, DelMark %1, KPMark %1, "
                "Remark %1, ItemCode %1, OrderUserID %1, RefCheckNo %1, RefKPType %1, ServType %1, KSMark %1, "
                "UpdDate %2, FileDate %2)")
            .arg(text, stamp, key),
        // Two open orders of the day and one of the next day.
        "INSERT INTO OrderH (OrderPID, CheckNo, TblSeq, TblName, OPDate, OrderDate, ServID) VALUES "
        "('P0001', 'A0001', 1, '牡丹廳01', NULL, '2024/01/05 00:00:00', ''), "
        "('P0002', 'A0002', 2, '芙蓉廳02', NULL, '2024/01/05 00:00:00', ''), "
        "('P0004', 'A0004', 4, '大廳04', NULL, '2024/01/06 00:00:00', '')",
    };
}

QStringList reservationRows(Backend backend)
{
    const bool lite = backend == Backend::SQLite;
    const QString text = lite ? "TEXT" : "VARCHAR(40)";
    return {
        QString("CREATE TABLE RsvBook (RsvCode %1 PRIMARY KEY, RsvName %1, TblName %1, RsvCount NUMERIC, "
                "BookDate DATE)")
            .arg(text),
        QString("CREATE TABLE RsvTRItem (Rsvcode %1, ItemNo INTEGER, ItemName %1, ItemType %1, ItemCode %1, "
                "KPType %1, PRIMARY KEY (Rsvcode, ItemNo))")
            .arg(text),
        // R0002 has no dishes; R0009 is a booking of the next day.
        "INSERT INTO RsvBook (RsvCode, RsvName, TblName, RsvCount, BookDate) VALUES "
        "('R0001', 'O''Brien', '牡丹廳', 2.5, '2024/01/05'), "
        "('R0002', '張雅婷', '大廳', 2, '2024/01/05'), "
        "('R0009', '陳美玲', '牡丹廳', 5, '2024/01/06')",
        "INSERT INTO RsvTRItem (Rsvcode, ItemNo, ItemName, ItemType, ItemCode, KPType) VALUES "
        "('R0001', 2, '蒜蓉龍蝦', 'S2', 'B204', '1'), "
        "('R0001', 1, '阿''嬤滷肉', 'S1', 'B210', ''), "
        "('R0009', 1, '清蒸石斑', 'S1', 'B203', '1')",
    };
}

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

    QTemporaryDir folder;
    std::unique_ptr<fixture::SeamScope> scope;
    std::unique_ptr<TestDatabase> pos;
    std::unique_ptr<TestDatabase> rsv;
    std::unique_ptr<TestDatabase> messages;
    std::unique_ptr<Connection> rsvCnn;
    QString dateDelim;

    // The workstation's settings file and its databases, as a store keeps
    // them; then the store session opened from them, and the reservation
    // link that the POS parameter names.
    void openStore(Backend backend)
    {
        pos = std::make_unique<TestDatabase>(backend);
        for (const QString &sql : posRows(backend))
            pos->exec(sql);
        rsv = std::make_unique<TestDatabase>(backend);
        for (const QString &sql : reservationRows(backend))
            rsv->exec(sql);
        messages = std::make_unique<TestDatabase>(Backend::SQLite);
        messages->exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)");

        QStringList settings{
            "[PARAM]", "GCNT=" + pos->connectionText(), "Calendar=YYYY/MM/DD", "DateSep=/",
            "VXMSG=" + QDir(programFolder()).relativeFilePath(messages->connectionText().section("Data Source=", 1))};
        QString source = rsv->connectionText().section("Data Source=", 1);
        if (backend != Backend::SQLite) {
            // A server address: the reservation server's login comes from the settings.
            const QString text = rsv->connectionText();
            source = connectionValue(text, "Host");
            settings << "RsvPgDatabase=" + connectionValue(text, "Database")
                     << "RsvPgPort=" + connectionValue(text, "Port") << "RsvPgUser=" + connectionValue(text, "User ID")
                     << "RsvPgPassword=" + connectionValue(text, "Password");
        }
        pos->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('ZEL_DBSource', '" + source + "')");
        fixture::writeCp950File(folder.filePath("VXPARAM.INI"), settings);

        const StoreSession session = openStoreSession("VXPARAM.INI", folder.path());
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
                b.checkNo = orderId.isEmpty() ? QString() : "A" + orderId.mid(1);
                b.tables = tables;
                return b;
            }
        return {};
    }

private slots:
    void init()
    {
        QVERIFY(folder.isValid());
        scope = std::make_unique<fixture::SeamScope>();
        scope->seam.fixedNow = QDateTime(kDay, QTime(18, 30, 12));
        QFile::remove(folder.filePath(programBaseName() + ".LOG"));
        QFile::remove(folder.filePath(programBaseName() + ".ERR"));
    }
    void cleanup()
    {
        rsvCnn.reset();
        closeStoreSession();
        fixture::resetPosConnection();
        pos.reset();
        rsv.reset();
        messages.reset();
        scope.reset();
    }

    void bookingsOfADate_data() { fixture::addBackendRows(); }
    void bookingsOfADate()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        const QList<Booking> bookings = bookingsOf(rsvCnn, dateDelim, kDay);
        QCOMPARE(codes(bookings), (QStringList{"R0001", "R0002"}));
        for (const Booking &b : bookings)
            QCOMPARE(b.tables, b.code == "R0001" ? 2.5 : 2.0);
        QVERIFY(bookingsOf(rsvCnn, dateDelim, QDate(2024, 1, 7)).isEmpty());

        const QList<Dish> dishes = dishesOf(rsvCnn, "R0001");
        QCOMPARE(dishes.size(), 2);
        QCOMPARE(dishes[0].name, QString("阿'嬤滷肉"));
        QCOMPARE(dishes[1].code, QString("B204"));
        QVERIFY(dishesOf(rsvCnn, "R0002").isEmpty());
    }

    // A session without windows carries one booking: its dishes become items
    // of the order, its waiter goes on the order, the run log keeps it all.
    void carriesABooking_data() { fixture::addBackendRows(); }
    void carriesABooking()
    {
        QFETCH(Backend, backend);
        openStore(backend);
        gCnn->setTracing(true);
        const Booking r0001 = booking("R0001", "P0001", 2.5);
        QVERIFY(!orderHoldsDishes(gCnn, rsvCnn, r0001));
        gCnn->clearTrace();

        TransferRun run(gCnn, rsvCnn, kDay);
        run.start();
        const CarryResult result = run.carry(r0001);
        run.finish();
        const QStringList trace = gCnn->trace();

        QCOMPARE(result.outcome, CarryResult::Outcome::Carried);
        QCOMPARE(result.dishesWritten, 2);
        QCOMPARE(result.dishesFailed, 0);
        QCOMPARE(run.carried(), 1);
        QCOMPARE(run.countsText(), QString("轉入資料筆數：1"));
        QCOMPARE(pos->column("SELECT ListNo || ' ' || ItemCode || ' ' || ItemName || ' ' || Qty || ' ' || Price || ' ' "
                             "|| PriceType || ' ' || KPort || ' ' || TypeNo || ' ' || POSID || ' ' || OrderUserID || "
                             "' ' || RefCheckNo || ' ' || OrderTime FROM ORDERI ORDER BY ListNo"),
                 (QStringList{"1 B210 阿'嬤滷肉 2.5 0 4 G 999 " + gPOSID + " O'Brien A0001 18:30",
                              "2 B204 蒜蓉龍蝦 2.5 0 5 G1 999 " + gPOSID + " O'Brien A0001 18:30"}));
        QCOMPARE(pos->column("SELECT ServID FROM OrderH ORDER BY OrderPID"), (QStringList{"O'Brien", "", ""}));
        QVERIFY(orderHoldsDishes(gCnn, rsvCnn, r0001));

        QCOMPARE(trace.first(), QString("Select * from OrderH  Where OrderPID = 'P0001'   And OrderDate = "
                                        "'2024/01/05 00:00:00'"));
        QCOMPARE(trace.filter("INSERT INTO ORDERI").size(), 2);
        QCOMPARE(trace.last(), QString("Update OrderH set ServID = 'O''Brien'Where orderpid = 'P0001'   And "
                                       "OrderDate = '2024/01/05 00:00:00'"));
        QCOMPARE(logLines(gLogFile),
                 (QStringList{"轉檔開始：訂席日期 2024/01/05，操作員 " + gUserID + "，工作站 " + gPOSID,
                              "轉入：訂席 R0001 → P0001，菜式 2 道，桌數 2.5", "轉檔結束：轉入資料筆數：1"}));
        QVERIFY(scope->seam.messages.isEmpty());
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
                << backend << "R0002"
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

        TransferRun run(gCnn, rsvCnn, kDay);
        const CarryResult result = run.carry(booking(code, orderId, tables));
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.skip, skip);
        QCOMPARE(pos->scalar("SELECT COUNT(*) FROM ORDERI"), QString("0"));
        QCOMPARE(pos->column("SELECT ServID FROM OrderH ORDER BY OrderPID"), (QStringList{"", "", ""}));
        QCOMPARE(run.countsText(), QString("轉入資料筆數：0"));
        if (outcome == CarryResult::Outcome::OrderMissing) {
            QCOMPARE(result.reason, QString("找不到桌次點單 P0004（2024/01/05），轉檔中止"));
            QCOMPARE(logLines(gLogFile), QStringList{"轉檔中止：訂席 R0001，" + result.reason + "；轉入資料筆數：0"});
        }
    }
};

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_Transfer.moc"
