// The daily transaction backup, the clearing of a day and the loaders, on
// real SQLite and PostgreSQL databases with the POS test schema: the file
// bytes (CP950, CR LF), the statements sent and the failure reports.
#include "Fixture.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Backup.h"
#include "lib/export/fdQN3_Load.h"
#include "platform/Cp950.h"
#include "store/fdQN3.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

using fixture::Backend;
using fixture::TestDatabase;

// Registers Backend so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The day in the text form the backup and the clearing take.
const QString kDay = "2024/03/05";
// The same day as the date literal that the statements send and that date columns show in the
// file.
const QString kDayLiteral = "'2024/03/05 00:00:00'";

// The columns of the sections, as the statements name them, with the kind of
// literal each is written as on the test schema: t text, n number, d date.
const QMap<QString, QString> kSectionColumns = {
    {"M_CHECK", "StoreID:t OPDate:t UserID:t CustTotal:n OrderAmt:n Service:n Tax:n Discount:n CheckAmt:n "
                "CashAmt:n CardAmt:n SignAmt:n PPayAmt:n OtherAmt:n POSID:t Remark:t FileDate:d UpdDate:d"},
    {"OCHECK", "StoreID:t OPDate:t CheckDate:d ShiftID:t ShiftName:t CheckNo:t BillTime:t OrderAmt:n Service:n "
               "Discount:n Tax:n CheckAmt:n CashAmt:n PayType:t PayAmt1:n PayAmt2:n PayAmt3:n PayAmt4:n CustNo:t "
               "VIPNo:t CustTotal:n CustCount01:n CustCount02:n CustCount03:n CustCount04:n ServID:t UserID:t "
               "POSID:t DeductAmt:n DelMark:t Remark:t FileDate:d UpdDate:d"},
    {"ORDERH", "StoreID:t OPDate:t OrderPID:t OrderDate:d AreaNo:n TblNo:n TblName:t TblSeq:n OrderAmt:n "
               "CheckNo:t BillTime:t CustTotal:n CustCount01:t CustCount02:t CustCount03:t CustCount04:t ServID:t "
               "UserID:t Remark:t POSID:t FileDate:d UpdDate:d"},
    {"VCardLog", "TxnDept:t TxnType:t CardNo:t TxnDate:d TxnAmt:n TxnPoint:n RefCheckNo:t POSID:t UserID:t "
                 "Remark:t FileDate:d"},
    {"TK_H", "CSNO:t TKBatch:t TKType:t TKDscp:t TKNoB:t TKNoE:t TKDateS:d StoreID:t TKValidDate:d TKCount:n "
             "TKPrice:n TKAmt:n TKCust:t TEL1:t TEL2:t Mobile:t Zip:t ADDR1:t ADDR2:t Remark:t FileDate:d UpdDate:d"},
    {"TK_I", "TKNo:t CSNO:t TKBatch:t TKType:t TKDateS:d StoreID:t TKDateU:d UStoreID:t TKPrice:n CheckNo:t "
             "DelMark:t TKDateE:d EStoreID:t TKRemark:t"},
};

// PostgreSQL gives unquoted names back in lower case.
QString columnName(const QString &name, Backend backend) { return backend == Backend::SQLite ? name : name.toLower(); }

// The header line of a section.
QString header(const QString &section, Backend backend)
{
    // Each column's name is its text before the colon. On PostgreSQL the names are lowercased,
    // because the server returns unquoted names that way.
    QStringList names;
    for (const QString &column : kSectionColumns.value(section).split(' '))
        names << columnName(column.section(':', 0, 0), backend);
    // The names are joined by a bare comma with no spaces, as the header line of the file is
    // written.
    return names.join(',');
}

// A data line of a section: the given literals, and for every other column
// what a null gives: '' for a text, 0 for a number, NULL for a date.
QString line(const QString &section, const QMap<QString, QString> &values)
{
    // Walks the section's columns in order, so a case names only its non-null values. For VCardLog
    // with only TxnAmt 500, the line is '','','',NULL,500,0,'','','','',NULL.
    QStringList literals;
    for (const QString &column : kSectionColumns.value(section).split(' ')) {
        const QString name = column.section(':', 0, 0);
        // section(':', 1) is the kind letter after the colon: t, n or d.
        const QString kind = column.section(':', 1);
        if (values.contains(name))
            literals << values.value(name);
        else if (kind == "n")
            literals << "0";
        else if (kind == "d")
            literals << "NULL";
        else
            literals << "''";
    }
    return literals.join(',');
}

// The sections of a day of the cases, each as its rows of INSERT statements.
const QString kCheckOfDay = "INSERT INTO M_CHECK (OPDate, UserID, CustTotal, OrderAmt, CheckAmt, CashAmt, POSID, "
                            "Remark, FileDate, UpdDate) VALUES ('2024/03/05 00:00:00', 'U1', 4, 1200, 1320, 1320, "
                            "'P1', '日結', '2024/03/05 22:10:00', '2024/03/05 22:10:00')";
// The line of kCheckOfDay in the file. StoreID comes from gStoreID, and OPDate is the day text
// given to the backup, without a time. FileDate and UpdDate are the stored date-times, and the
// unset number columns show as 0.
const QMap<QString, QString> kCheckOfDayLine = {{"StoreID", "'S001'"},
                                                {"OPDate", "'2024/03/05'"},
                                                {"UserID", "'U1'"},
                                                {"CustTotal", "4"},
                                                {"OrderAmt", "1200"},
                                                {"CheckAmt", "1320"},
                                                {"CashAmt", "1320"},
                                                {"POSID", "'P1'"},
                                                {"Remark", "'日結'"},
                                                {"FileDate", "'2024/03/05 22:10:00'"},
                                                {"UpdDate", "'2024/03/05 22:10:00'"}};

// A bill dated day at midnight in both OPDate and CheckDate, with 2 guests and an amount given as
// number text.
QString bill(const QString &checkNo, const QString &day, const QString &amount)
{
    return "INSERT INTO OCHECK (OPDate, CheckDate, CheckNo, BillTime, CheckAmt, CustTotal, POSID) VALUES ('" + day
           + " 00:00:00', '" + day + " 00:00:00', '" + checkNo + "', '12:30', " + amount + ", 2, 'P1')";
}
// The bill's line. OPDate is the day text the backup was given, because the statements select that
// text as OPDate. CheckDate is read from the column, so it shows as the date literal.
QMap<QString, QString> billLine(const QString &checkNo, const QString &amount)
{
    return {{"StoreID", "'S001'"},      {"OPDate", "'2024/03/05'"},
            {"CheckDate", kDayLiteral}, {"CheckNo", "'" + checkNo + "'"},
            {"BillTime", "'12:30'"},    {"CheckAmt", amount},
            {"CustTotal", "2"},         {"POSID", "'P1'"}};
}

// The statements of the backup of a day, as they are sent: s the store id
// literal, dq the date text literal and dd the date literal.
QStringList statementsOfBackup(const QString &s, const QString &dq, const QString &dd)
{
    // Fourteen statements in the order sent. Each takes the store id s; M_CHECK through PRODI also
    // take the day text dq. Every one filters on a date with dd. The last three read the table's
    // own columns. TK_I matches tickets sold at the store that day or used there that day.
    return {
        "SELECT " + s + " as StoreID, " + dq
            + " as OPDate,  UserID, CustTotal,  OrderAmt, Service, Tax, Discount,  "
              "CheckAmt, CashAmt, CardAmt, SignAmt,  PPayAmt, OtherAmt, POSID, Remark, FileDate, UpdDate  From M_CHECK "
              "WHERE OPDate = "
            + dd,
        "SELECT " + s + " as StoreID, " + dq
            + " as OPDate,  CheckDate, ShiftID, ShiftName, CheckNo, BillTime, "
              "OrderAmt, Service, Discount, Tax, CheckAmt, CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4,  CustNo, "
              "VIPNo, CustTotal,  CustCount01, CustCount02, CustCount03, CustCount04,  ServID, UserID, POSID, DeductAmt,  "
              "DelMark , Remark, FileDate, UpdDate  From OCHECK WHERE OPDate = "
            + dd + " ORDER BY CheckNo",
        "SELECT " + s + " as StoreID, " + dq
            + " as OPDate,  OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, "
              "OrderAmt, CheckNo, BillTime, CustTotal, CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, "
              "Remark, POSID,  FileDate, UpdDate  From ORDERH WHERE OPDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s + " as StoreID, " + dq
            + " as OPDate,  OrderDate, OrderPID, OrderTime, TblName, TblSeq, "
              "TypeNo, ListNo, ItemName, ItemType, Price, Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, "
              "Remark, RefCheckNo, OrderUserID, ItemCode,  KSMark, ServType, RefKPType,  FileDate, UpdDate From ORDERI "
              "WHERE OPDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s + " as StoreID, " + dq
            + " as OPDate,  CheckNo, InvMonth, InvDate, InvType,  InvNo, BNo, "
              "SCharge,  InvAmt, DelMark, UserID, POSID, Remark, CardType, FileDate, UpdDate From INVOICE "
              "WHERE OPDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s
            + " as StoreID,  SCDate, SCFlag, MatName,  BBDate, BBQty, InQty, ScrapQty, SaleQty, SCQty, "
              "Remark, AdjustQty, SOQty,  FileDate, UpdDate FROM MATRPT WHERE SCDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s
            + " as StoreID,  OrderDate, OrderNo, MatName,  Qty, Remark, FileDate, UpdDate FROM MATORDER "
              "WHERE OrderDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s
            + " as StoreID,  SlipDate, SlipType, SlipNo,  SlipItem, SlipCode, Amt, UserID,  UPdUserID, "
              "Remark, FileDate, UpdDate  From M_SLIP  WHERE SlipDate = "
            + dd + " ORDER BY RNo ",
        "SELECT " + s
            + " as StoreID,  ProdDate, ItemName, BBQty, Qty,  InQty, OutQty, TQty, ODQty,  GQty, SaleQty, "
              "PCQty, PCAmt, Remark, AdjustQty, Price, SaleAmt, FileDate, UpdDate FROM PRODRPT  WHERE PRODDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s
            + " as StoreID,  OPDate, MatIONo, MatNo,  MatName, InQty, SInQty, SOutQty,  ScrapQty, Remark, "
              "FileDate, UpdDate  FROM MATIO  WHERE OPDate = "
            + dd + " ORDER BY RNo",
        "SELECT " + s
            + " as StoreID,  OPDate, ProdID, ProdTime,    ListNo, ItemName, TypeNo, ItemCode,   ItemType, "
              "Price, Qty, Amt,    PriceType, PriceCap, Remark, POSID,   FileDate, UpdDate  FROM PRODI  WHERE OPDate = "
            + dd + " ORDER BY RNo",
        "Select RNo , TxnDept , TxnType , CardNo , TxnDate , TxnAmt , TxnPoint , RefCheckNo , POSID , UserID , "
        "Remark , FileDate From VCardLog  WHERE TxnDate = "
            + dd,
        "Select CSNO ,TKBatch, TKType, TKDscp, TKNoB, TKNoE, TKDateS, StoreID , TKValidDate,TKCount, TKPrice, TKAmt, "
        "TKCust, TEL1 ,TEL2, Mobile, Zip, ADDR1,ADDR2 , Remark,FileDate, UpdDate From TK_H  WHERE TKDateS = "
            + dd,
        "Select TKNo ,CSNO ,TKBatch, TKType,TKDateS, StoreID, TKDateU,UStoreID, TKPrice,CheckNo, DelMark,TKDateE, "
        "EStoreID,TKRemark From TK_I  WHERE ( TKDateS = "
            + dd + "   and StoreID = " + s + ")  or ( TKDateU = " + dd + "   and UStoreID = " + s + ")",
    };
}

// Child mode: the day's backup of a POS database into a file, as another
// program on the workstation runs it.
int backupAsChild(const QStringList &arguments)
{
    // Run as a separate process by killWhileWriting. The arguments are the program, --backup, the
    // connection text, the day and the path. The exit code is 3 with no connection, 1 for a failed
    // backup and 0 for a written one.
    fixture::Workstation station;
    // The child has no init(), so the store id is set here to match the parent's.
    gStoreID = "S001";
    if (!ConnectADO(arguments.value(2), gCnn))
        return 3;
    // Called once the connection is open and before the backup, as the parent's setup does before
    // it.
    basADODB_SetDBType();
    return fdQN3_DailTXNbackup(arguments.value(3), arguments.value(4)) ? 0 : 1;
}

} // namespace

// Drives the daily backup, the clearing of a day and the two loaders against real databases,
// through the workstation's recording seam.
class TestFdQN3Backup : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // The test database, rebuilt by openPos and released in cleanup after the workstation.
    std::unique_ptr<TestDatabase> db;

    // The message boxes recorded during a call, which the cases read for tags and texts.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database with the test schema, open as gCnn with tracing on.
    void openPos(Backend backend)
    {
        // Each call gives a fresh database with the whole test schema, so the cases start from
        // empty tables.
        db = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*db);
        QVERIFY(fixture::openPosConnection(*db));
        // Tracing starts only after the schema is built, so gCnn->trace() holds only what the
        // procedures send.
        gCnn->setTracing(true);
    }

private slots:
    // A new workstation for each test function. The store id S001 is the 'S001' that every
    // expected StoreID shows.
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        gStoreID = "S001";
    }
    // The workstation goes first, then the database.
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    // ----------------------------------------------------------- backup

    void backup_data()
    {
        // Each case runs the setup statements, backs up kDay into a file, and compares the result,
        // the reported tags and the file's exact bytes.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("setup"); // statements run on the fresh schema
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("lines");   // of the file; none: no file
        QTest::addColumn<QStringList>("reports"); // tags

        // Every case runs on each database backend.
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            const bool lite = backend == Backend::SQLite;

            // Only rows of the day are written. Bill B2 was inserted before B1 but comes after it,
            // since OCHECK is ordered by CheckNo. The bill, order and order item of other days
            // give no section: a table with no rows of the day writes no marker either.
            QTest::newRow(qPrintable(name + "checks but no orders"))
                << backend
                << QStringList{kCheckOfDay,
                               bill("B2", kDay, "700"),
                               bill("B1", kDay, "620"),
                               bill("B3", "2024/03/04", "1"),
                               "INSERT INTO ORDERH (OPDate, OrderPID) VALUES ('2024/03/04 00:00:00', 'P1')",
                               "INSERT INTO ORDERI (OPDate, OrderPID) VALUES ('2024/03/06 00:00:00', 'P2')"}
                << true
                << QStringList{"TABLECSV_M_CHECK",
                               header("M_CHECK", backend),
                               line("M_CHECK", kCheckOfDayLine),
                               "TABLECSV_OCHECK",
                               header("OCHECK", backend),
                               line("OCHECK", billLine("B1", "620")),
                               line("OCHECK", billLine("B2", "700"))}
                << QStringList();

            // Without an M_CHECK row of the day there is no day to back up. The result is false
            // with no file and no report, though a bill and an order item of the day exist.
            QTest::newRow(qPrintable(name + "no M_CHECK row: no file"))
                << backend
                << QStringList{bill("B1", kDay, "620"),
                               "INSERT INTO ORDERI (OPDate, OrderPID) VALUES ('2024/03/05 00:00:00', 'P1')",
                               "INSERT INTO M_CHECK (OPDate, UserID) VALUES ('2024/03/04 00:00:00', 'U1')"}
                << false << QStringList() << QStringList();

            // Quotes doubled and spaces trimmed in texts (a tab or a full-width
            // space at the end stays), decimals and signs in
            // numbers, date-times written out; nulls as '', 0 and NULL.
            QTest::newRow(qPrintable(name + "quotes, nulls and dates"))
                << backend
                << QStringList{"INSERT INTO M_CHECK (OPDate, UserID, CustTotal, OrderAmt, Service, Discount, "
                               "CheckAmt, POSID, Remark, FileDate) VALUES ('2024/03/05 00:00:00', NULL, NULL, "
                               "1200.5, 0.25, -30, 1170.75, '  P''1 ', '  O''Neil 說 \"好\" 碁\t　  ', "
                               "'2024/03/05 09:08:07')",
                               "INSERT INTO OCHECK (OPDate, CheckDate, CheckNo, ShiftName, BillTime, OrderAmt, "
                               "CustCount01, DelMark, Remark, UpdDate) VALUES ('2024/03/05 00:00:00', "
                               "'2024/03/05 00:00:00', 'B''1', '', NULL, 99.9, 3, 'X', '''', '2024/03/06 00:00:01')"}
                << true
                << QStringList{"TABLECSV_M_CHECK",
                               header("M_CHECK", backend),
                               line("M_CHECK", {{"StoreID", "'S001'"},
                                                {"OPDate", "'2024/03/05'"},
                                                {"OrderAmt", "1200.5"},
                                                {"Service", "0.25"},
                                                {"Discount", "-30"},
                                                {"CheckAmt", "1170.75"},
                                                {"POSID", "'P''1'"},
                                                {"Remark", "'O''Neil 說 \"好\" 碁\t　'"},
                                                {"FileDate", "'2024/03/05 09:08:07'"}}),
                               "TABLECSV_OCHECK",
                               header("OCHECK", backend),
                               line("OCHECK", {{"StoreID", "'S001'"},
                                               {"OPDate", "'2024/03/05'"},
                                               {"CheckDate", kDayLiteral},
                                               {"CheckNo", "'B''1'"},
                                               {"OrderAmt", "99.9"},
                                               {"CustCount01", "3"},
                                               {"DelMark", "'X'"},
                                               {"Remark", "''''"},
                                               {"UpdDate", "'2024/03/06 00:00:01'"}})}
                << QStringList();

            // The row was stored with RNo 77, but its line has no RNo. The VCardLog statement
            // selects RNo first, and a leading RNo column is not written.
            QTest::newRow(qPrintable(name + "VCardLog without RNo"))
                << backend
                << QStringList{kCheckOfDay,
                               "INSERT INTO VCardLog (RNo, TxnDept, TxnType, CardNo, TxnDate, TxnAmt, RefCheckNo, "
                               "FileDate) VALUES (77, 'D1', '儲值', 'C01', '2024/03/05 00:00:00', 500, 'B1', "
                               "'2024/03/05 12:00:00')"}
                << true
                << QStringList{"TABLECSV_M_CHECK",
                               header("M_CHECK", backend),
                               line("M_CHECK", kCheckOfDayLine),
                               "TABLECSV_VCardLog",
                               header("VCardLog", backend),
                               line("VCardLog", {{"TxnDept", "'D1'"},
                                                 {"TxnType", "'儲值'"},
                                                 {"CardNo", "'C01'"},
                                                 {"TxnDate", kDayLiteral},
                                                 {"TxnAmt", "500"},
                                                 {"RefCheckNo", "'B1'"},
                                                 {"FileDate", "'2024/03/05 12:00:00'"}})}
                << QStringList();

            // Tickets sold here that day, and used here that day; not those
            // sold that day by another store.
            QTest::newRow(qPrintable(name + "tickets"))
                << backend
                << QStringList{kCheckOfDay,
                               "INSERT INTO TK_H (CSNO, TKBatch, TKDateS, StoreID, TKCount) VALUES ('CS1', 'T24', "
                               "'2024/03/05 00:00:00', 'S001', 10)",
                               "INSERT INTO TK_I (TKNo, TKDateS, StoreID) VALUES ('K1', '2024/03/05 00:00:00', 'S001')",
                               "INSERT INTO TK_I (TKNo, TKDateS, StoreID) VALUES ('K2', '2024/03/05 00:00:00', 'S9')",
                               "INSERT INTO TK_I (TKNo, TKDateS, StoreID, TKDateU, UStoreID) VALUES ('K3', "
                               "'2024/01/02 00:00:00', 'S9', '2024/03/05 00:00:00', 'S001')"}
                << true
                << QStringList{"TABLECSV_M_CHECK",
                               header("M_CHECK", backend),
                               line("M_CHECK", kCheckOfDayLine),
                               "TABLECSV_TK_H",
                               header("TK_H", backend),
                               line("TK_H", {{"CSNO", "'CS1'"},
                                             {"TKBatch", "'T24'"},
                                             {"TKDateS", kDayLiteral},
                                             {"StoreID", "'S001'"},
                                             {"TKCount", "10"}}),
                               "TABLECSV_TK_I",
                               header("TK_I", backend),
                               line("TK_I", {{"TKNo", "'K1'"}, {"TKDateS", kDayLiteral}, {"StoreID", "'S001'"}}),
                               line("TK_I", {{"TKNo", "'K3'"},
                                             {"TKDateS", "'2024/01/02 00:00:00'"},
                                             {"StoreID", "'S9'"},
                                             {"TKDateU", kDayLiteral},
                                             {"UStoreID", "'S001'"}})}
                << QStringList();

            // Dropping both ticket tables still gives a whole backup, silently, ending after
            // M_CHECK. Only these two tables may be missing.
            QTest::newRow(qPrintable(name + "ticket tables missing"))
                << backend << QStringList{kCheckOfDay, "DROP TABLE TK_H", "DROP TABLE TK_I"} << true
                << QStringList{"TABLECSV_M_CHECK", header("M_CHECK", backend), line("M_CHECK", kCheckOfDayLine)}
                << QStringList();

            // A table of the first twelve that fails ends the backup, and no
            // file is left: a backup is whole or absent.
            QTest::newRow(qPrintable(name + "order items missing"))
                << backend
                << QStringList{kCheckOfDay,
                               "INSERT INTO ORDERH (OPDate, OrderPID, OrderDate, TblName, CustCount01) VALUES "
                               "('2024/03/05 00:00:00', 'P1', '2024/03/05 18:00:00', '牡丹01', '4')",
                               "DROP TABLE ORDERI",
                               "INSERT INTO INVOICE (OPDate, CheckNo) VALUES ('2024/03/05 00:00:00', 'B1')"}
                << false << QStringList{} << QStringList{"fdQN3_DailTXNbackup"};
            Q_UNUSED(lite)
        }
    }
    // No file must mean an empty list of lines, and the bytes must be those lines in code page 950
    // joined by CR LF.
    void backup()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, setup);
        QFETCH(bool, result);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, reports);
        openPos(backend);
        // Setup runs on the fresh schema outside the traced calls of the backup.
        for (const QString &sql : setup)
            db->exec(sql);
        const QString path = station->path("TXN20240305.TXT");

        QCOMPARE(fdQN3_DailTXNbackup(kDay, path), result);
        QCOMPARE(fixture::reportedTags(), reports);
        QCOMPARE(QFile::exists(path), !lines.isEmpty());
        const QByteArray bytes = fixture::readFile(path);
        // On a mismatch, the file is printed as text first, so the failure shows readable lines
        // and not only bytes.
        if (bytes != fixture::cp950Lines(lines))
            qWarning().noquote() << platform::fromCp950(bytes);
        QCOMPARE(bytes, fixture::cp950Lines(lines));
        // 碁 in its CP950 form, not lost as in some encoders' "CP950".
        QCOMPARE(bytes.contains("\xF9\xD6"), lines.join(QString()).contains("碁"));
    }

    // One row for each backend.
    void backupStatements_data() { fixture::addBackendRows(); }
    // Every statement in order, the store id and the date text quoted as
    // given, the date as a date literal; M_CHECK is read once.
    void backupStatements()
    {
        // A store id holding a quote, and a day text without leading zeros, show how each is sent.
        QFETCH(Backend, backend);
        openPos(backend);
        db->exec(kCheckOfDay);
        // Sent as 'S''01': the quote is doubled inside the literal.
        gStoreID = "S'01";
        const QString path = station->path("txn.txt");

        // The short day text is echoed as given in the OPDate column text, while the WHERE clauses
        // use the full date literal.
        QVERIFY(fdQN3_DailTXNbackup("2024/3/5", path));
        const QStringList expected = statementsOfBackup("'S''01'", "'2024/3/5'", kDayLiteral);
        // Exactly the fourteen statements of statementsOfBackup, with no second read of M_CHECK
        // and no statement for a missing table.
        QCOMPARE(gCnn->trace(), expected);
        // gSQL is left holding the last statement sent.
        QCOMPARE(gSQL, expected.last());
        QVERIFY(platform::fromCp950(fixture::readFile(path)).startsWith("TABLECSV_M_CHECK\r\n"));
    }

    // A file the backup wrote, with its tags made markers, loads back after
    // the day was cleared.
    void backupLoadsBack_data() { fixture::addBackendRows(); }
    // A round trip on each backend: back up, turn the tags into markers, clear the day, load the
    // file, and back up again to get the same bytes.
    void backupLoadsBack()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        // A remark with spaces at both ends and a quote, and a decimal amount, to see how trimming
        // and number text survive the trip.
        db->exec("INSERT INTO M_CHECK (OPDate, UserID, OrderAmt, Remark, FileDate) VALUES ('2024/03/05 00:00:00', "
                 "'U1', 12.5, '  O''Neil 說 碁  ', '2024/03/05 09:08:07')");
        // A remark that is one single quote, which the file writes as four quotes.
        db->exec("INSERT INTO OCHECK (OPDate, CheckNo, Remark) VALUES ('2024/03/05 00:00:00', 'B1', '''')");
        // A negative amount on a table that the clearing does not touch.
        db->exec("INSERT INTO VCardLog (TxnDept, TxnDate, TxnAmt) VALUES ('D1', '2024/03/05 00:00:00', -5)");
        const QString path = station->path("txn.txt");
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QString text = platform::fromCp950(fixture::readFile(path));
        // Only "TABLECSV_" at the start of the text or of a line is changed, so a value holding
        // that text stays as it is.
        text.replace(QRegularExpression("(^|\n)TABLECSV_"), "\\1TABLECSV:");
        const QString loadPath = station->path("load.txt");
        {
            QFile load(loadPath);
            QVERIFY(load.open(QIODevice::WriteOnly));
            // Written back in code page 950, as the backup wrote it.
            load.write(platform::toCp950(text));
        }
        // The clearing deletes eight tables and leaves VCardLog, so its row is deleted by hand
        // before the load.
        QVERIFY(fdQN3_ClearTxnData(kDay));
        db->exec("DELETE FROM VCardLog");

        // The load must succeed without any report.
        QVERIFY(LoadCSVtables(loadPath, *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList());
        // The remark comes back trimmed, and StoreID comes from the file. A null UpdDate stays
        // null. The amount's text differs by backend, 12.5 and 12.50, so the PostgreSQL text gets
        // the extra 0.
        QCOMPARE(db->column("SELECT StoreID || '|' || UserID || '|' || Remark || '|' || CAST(OrderAmt AS VARCHAR(20)) "
                            "|| '|' || COALESCE(CAST(UpdDate AS VARCHAR(30)), 'null') FROM M_CHECK"),
                 QStringList{"S001|U1|O'Neil 說 碁|12.5" + QString(backend == Backend::SQLite ? "|null" : "0|null")});
        // The rows are found by their day again, so a second backup of the
        // reloaded day is the first one.
        for (const char *table : {"M_CHECK", "OCHECK"})
            QCOMPARE(db->scalar("SELECT count(*) FROM " + QString(table) + " WHERE OPDate = " + QuotDate(kDay)), "1");
        // The reloaded rows back up to the same bytes as the first file.
        const QString again = station->path("again.txt");
        QVERIFY(fdQN3_DailTXNbackup(kDay, again));
        QCOMPARE(fixture::readFile(again), fixture::readFile(path));
        // The one-quote remark comes back as a single quote.
        QCOMPARE(db->column("SELECT CheckNo || '|' || Remark FROM OCHECK"), QStringList{"B1|'"});
        // The amount's text as the backend casts it: -5 on SQLite, -5.00 on PostgreSQL.
        QCOMPARE(db->column("SELECT TxnDept || '|' || CAST(TxnAmt AS VARCHAR(20)) FROM VCardLog"),
                 QStringList{backend == Backend::SQLite ? "D1|-5" : "D1|-5.00"});
    }

    // A backup replaces an earlier backup file; anything else at the path
    // (a database, a folder, a link) is refused with a report and stays.
    void backupTarget_data()
    {
        // kind picks what sits at the path before the backup. why is the reason text expected in
        // the refusal message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("why");
        // An earlier file is replaced without a report.
        QTest::newRow("earlier backup") << "earlier backup" << true << QString();
        // The path of the open SQLite database itself.
        QTest::newRow("database") << "database" << false << "是 SQLite 資料庫";
        QTest::newRow("folder") << "folder" << false << "是資料夾";
        QTest::newRow("link to a backup") << "link" << false << "是符號連結";
    }
    // On SQLite only. The refusals must report under the backup's tag, send no statement, and
    // leave both the path and the link's target as they were.
    void backupTarget()
    {
        QFETCH(QString, kind);
        QFETCH(bool, result);
        QFETCH(QString, why);
        // One M_CHECK row of the day, so a backup that is not refused writes a file.
        openPos(Backend::SQLite);
        db->exec(kCheckOfDay);
        const QString earlier = station->path("earlier.txt");
        // An earlier backup of three lines. It is also the target of the link case, whose content
        // must survive.
        fixture::writeCp950File(earlier, {"TABLECSV_M_CHECK", "StoreID", "'S000'"});
        QString path = station->path("target.txt");
        if (kind == "earlier backup")
            QVERIFY(QFile::copy(earlier, path));
        else if (kind == "database")
            path = db->filePath();
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(earlier, path));
        // QFileInfo::isFile follows a link, so the link case keeps the earlier file's bytes here.
        // A folder keeps none.
        const QByteArray before = QFileInfo(path).isFile() ? fixture::readFile(path) : QByteArray();

        QCOMPARE(fdQN3_DailTXNbackup(kDay, path), result);
        // A replaced file starts with the M_CHECK marker and its header, not with the earlier
        // content.
        if (result) {
            QVERIFY(fixture::readFile(path).startsWith("TABLECSV_M_CHECK\r\nStoreID"));
            QCOMPARE(fixture::reportedTags(), QStringList());
            return;
        }
        QCOMPARE(fixture::reportedTags(), QStringList{"fdQN3_DailTXNbackup"});
        // The message joins the path, a full-width colon, 它 and the reason.
        QVERIFY2(seam().messages.at(0).text.contains(path + "：它" + why), qPrintable(seam().messages.at(0).text));
        QCOMPARE(QFileInfo(path).isSymLink(), kind == "link");
        QCOMPARE(QFileInfo(path).isDir(), kind == "folder");
        // A database or a linked file must keep its bytes exactly.
        if (!before.isEmpty())
            QCOMPARE(fixture::readFile(path), before);
        QCOMPARE(fixture::readFile(earlier), fixture::cp950Lines({"TABLECSV_M_CHECK", "StoreID", "'S000'"}));
        // Nothing was read for a refused path.
        QCOMPARE(gCnn->trace(), QStringList());
    }

    // ------------------------------------------------------- SaveRST2CSV

    void saveRst2Csv_data()
    {
        // Each row runs SaveRST2CSV on one query over two VCardLog rows. It checks the result, the
        // tags, and the file's bytes.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("file"); // in the test folder
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("lines"); // after the old line, when the file is appended to
        QTest::addColumn<QStringList>("reports");
        // The line that a.txt holds before each case, kept on append and on an empty record set.
        const QString old = "舊的一行";
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // The header shows column names as the server returns them: lowercased on PostgreSQL.
            const QString rno = backend == Backend::SQLite ? "RNo" : "rno";
            const QString cardNo = columnName("CardNo", backend);
            const QString txnAmt = columnName("TxnAmt", backend);
            // Adds one row for the backend. A case with no reports leaves the last argument out.
            auto row = [&](const QString &what, const QString &sql, bool streaming, bool append, const QString &file,
                           bool result, const QStringList &lines, const QStringList &reports = {}) {
                QTest::newRow(qPrintable(name + what))
                    << backend << sql << streaming << append << file << result << lines << reports;
            };
            // A header line, then one line per row. Texts are quoted and numbers are not, so the
            // amounts come out as 10 and -2.5.
            row("replaces the file", "SELECT CardNo, TxnAmt FROM VCardLog ORDER BY RNo", true, false, "a.txt", true,
                {cardNo + "," + txnAmt, "'C1',10", "'C2',-2.5"});
            // Appending keeps the old line and adds the header and rows after it.
            row("appends", "SELECT CardNo, TxnAmt FROM VCardLog ORDER BY RNo", true, true, "a.txt", true,
                {old, cardNo + "," + txnAmt, "'C1',10", "'C2',-2.5"});
            // The same output from a record set read in full as from a streaming one, in the
            // query's order.
            row("rows read in full", "SELECT CardNo FROM VCardLog ORDER BY RNo DESC", false, false, "a.txt", true,
                {cardNo, "'C2'", "'C1'"});
            // A first column named RNo in any case, here as rNO, is left out of the header and the
            // lines.
            row("RNo first is left out, any case", "SELECT RNo AS rNO, CardNo FROM VCardLog ORDER BY RNo", true, false,
                "a.txt", true, {cardNo, "'C1'", "'C2'"});
            // RNo in any later position is written like any other column.
            row("RNo elsewhere is kept", "SELECT CardNo, RNo FROM VCardLog ORDER BY RNo", true, false, "a.txt", true,
                {cardNo + "," + rno, "'C1',1", "'C2',2"});
            // No row gives false without a report, and the existing file keeps its old line.
            row("empty record set, file untouched", "SELECT CardNo FROM VCardLog WHERE RNo > 9", true, false, "a.txt",
                false, {old});
            // With no row, even append mode makes no file.
            row("empty record set, no file made", "SELECT CardNo FROM VCardLog WHERE RNo > 9", true, true, "new.txt",
                false, {});
            // A folder that does not exist cannot hold the file: the result is false and the
            // failure is reported.
            row("folder missing", "SELECT CardNo FROM VCardLog", true, false, "missing/a.txt", false, {},
                {"SaveRST2CSV"});
        }
    }
    // Fresh data and a fresh a.txt for each row. The query runs streaming or in full, as the row
    // says.
    void saveRst2Csv()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, sql);
        QFETCH(bool, streaming);
        QFETCH(bool, append);
        QFETCH(QString, file);
        QFETCH(bool, result);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, reports);
        openPos(backend);
        // Fixed keys, so the "RNo elsewhere" case sees 1 and 2.
        db->exec("INSERT INTO VCardLog (RNo, CardNo, TxnAmt) VALUES (1, 'C1', 10)");
        db->exec("INSERT INTO VCardLog (RNo, CardNo, TxnAmt) VALUES (2, 'C2', -2.5)");
        fixture::writeCp950File(station->path("a.txt"), {"舊的一行"});
        const QString path = station->path(file);
        Recordset rs = streaming ? gCnn->executeStreaming(sql) : gCnn->execute(sql);

        QCOMPARE(SaveRST2CSV(rs, path, append), result);
        QCOMPARE(fixture::reportedTags(), reports);
        QCOMPARE(QFile::exists(path), !lines.isEmpty());
        // The exact bytes: code page 950 and CR LF after each line.
        QCOMPARE(fixture::readFile(path), fixture::cp950Lines(lines));
        // A successful write reads the record set to its end.
        if (result)
            QVERIFY(rs.eof());
    }

    // PostgreSQL rows streamed as the server's text are written by their own
    // path: the file must be the one written from the values read in full.
    void saveRst2CsvFromServerText()
    {
        // PostgreSQL only, comparing the two ways of reading one table of mixed types.
        openPos(Backend::PostgreSQL);
        // A column of each kind the write path must turn into text: fixed-width chars, wide
        // numerics, big and small integers, doubles, dates, timestamps with and without zone, and
        // booleans.
        db->exec("CREATE TABLE Mixed (K INTEGER, T VARCHAR(40), C CHAR(6), N NUMERIC(12,2), W NUMERIC(40,12), "
                 "I BIGINT, S SMALLINT, F DOUBLE PRECISION, D DATE, TS TIMESTAMP, TZ TIMESTAMPTZ, B BOOLEAN)");
        // Edge values per type: the largest and smallest bigint, NaN and the infinities, dates BC
        // and far from now, a fully null row, and texts with tabs, line breaks, an emoji or a
        // comma.
        const QStringList rows = {
            "1, 'plain', 'ab', 12.50, 0.5, 9223372036854775807, -7, 0.1, '2024-02-29', '2024-03-05 07:08:09', "
            "'2024-03-05 07:08:09+08', true",
            "2, ' it''s  ', ' x ', -0.50, -123.000000000100, -9223372036854775808, 0, 1e300, '0999-01-01', "
            "'2024-03-05 07:08:09.999999', '1900-01-01 00:00:00+00', false",
            "3, E'\\t tab\\r\\n', '', 0, 12345678901234567890.123456789012, 0, 32767, -2.5e-10, '9999-12-31', "
            "'0999-12-31 23:59:59.5', NULL, NULL",
            "4, '　訂席 ''宴'' 😀　', '單', 1234567890.12, 100.000000000000, 1, 1, 'NaN', NULL, 'infinity', "
            "'infinity', true",
            "5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "6, 'a,b', 'q''', 999999999.99, 0.000000000001, 42, 2, 'Infinity', '2024-01-01 BC', "
            "'2024-01-01 10:00:00 BC', NULL, false"};
        for (const QString &row : rows)
            db->exec("INSERT INTO Mixed VALUES (" + row + ")");
        const QString sql = "SELECT * FROM Mixed ORDER BY K";

        // Both write every row: the line break of row 3 as a space, named in
        // a warning, the emoji of row 4, which code page 950 lacks, as its
        // character reference, and the comma of row 6 as it is.
        Recordset full = gCnn->execute(sql);
        // The file from values read in full is the reference.
        QVERIFY(SaveRST2CSV(full, station->path("full.txt"), false));
        Recordset streamed = gCnn->executeStreaming(sql);
        // This record set must hold the server's text, or the comparison would run the same path
        // twice.
        QVERIFY(streamed.databaseText(0));
        QVERIFY(SaveRST2CSV(streamed, station->path("streamed.txt"), false));
        // Each write reports the line break of row 3 once.
        QCOMPARE(fixture::reportedTags(), QStringList({"SaveRST2CSV", "SaveRST2CSV"}));
        // The two reports differ only in the file named.
        QCOMPARE(seam().messages.at(1).text, QString(seam().messages.at(0).text).replace("full.txt", "streamed.txt"));
        const QByteArray expected = fixture::readFile(station->path("full.txt"));
        // Seven CR LF pairs: one for the header and one for each of the six rows.
        QCOMPARE(expected.count("\r\n"), rows.size() + 1); // the header and each row
        // The emoji follows a space in row 4's text and is written as its decimal character
        // reference.
        QVERIFY(expected.contains(" &#128512;"));
        QVERIFY(expected.contains("'a,b'"));
        // Split into lines, so a mismatch names the line that differs.
        QCOMPARE(QString::fromLatin1(fixture::readFile(station->path("streamed.txt"))).split("\r\n"),
                 QString::fromLatin1(expected).split("\r\n"));
    }

    // ------------------------------------------------------ clear a day

    void clearTxnData_data()
    {
        // Each case clears one day out of two rows per table and checks the statements, the
        // reported deletions and the rows left.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("counts"); // table:rows left
        // Two rows in each of the twelve tables: nothing deleted.
        const QStringList all{"M_CHECK:2", "ORDERI:2",   "ORDERH:2",  "INVOICE:2", "OCHECK:2", "M_SLIP:2",
                              "MATRPT:2",  "MATORDER:2", "PRODRPT:2", "MATIO:2",   "PRODI:2",  "VCardLog:2"};
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // Eight tables are cleared in this order, each by its own date column. PRODRPT, MATIO,
            // PRODI and VCardLog keep both rows.
            QTest::newRow(qPrintable(name + "a day"))
                << backend << QVariant(kDay) << true
                << QStringList{"DELETE FROM M_CHECK WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM ORDERI WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM ORDERH WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM INVOICE WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM OCHECK WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM M_SLIP WHERE SlipDate = " + kDayLiteral,
                               "DELETE FROM MATRPT WHERE SCDate = " + kDayLiteral,
                               "DELETE FROM MATORDER WHERE OrderDate = " + kDayLiteral}
                << QStringList{"M_CHECK:1", "ORDERI:1",   "ORDERH:1",  "INVOICE:1", "OCHECK:1", "M_SLIP:1",
                               "MATRPT:1",  "MATORDER:1", "PRODRPT:2", "MATIO:2",   "PRODI:2",  "VCardLog:2"};
            // A QDate gives the same statements as the day text.
            QTest::newRow(qPrintable(name + "a date value"))
                << backend << QVariant(QDate(2024, 3, 5)) << true
                << QStringList{"DELETE FROM M_CHECK WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM ORDERI WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM ORDERH WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM INVOICE WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM OCHECK WHERE OPDate = " + kDayLiteral,
                               "DELETE FROM M_SLIP WHERE SlipDate = " + kDayLiteral,
                               "DELETE FROM MATRPT WHERE SCDate = " + kDayLiteral,
                               "DELETE FROM MATORDER WHERE OrderDate = " + kDayLiteral}
                << QStringList{"M_CHECK:1", "ORDERI:1",   "ORDERH:1",  "INVOICE:1", "OCHECK:1", "M_SLIP:1",
                               "MATRPT:1",  "MATORDER:1", "PRODRPT:2", "MATIO:2",   "PRODI:2",  "VCardLog:2"};
            // A day that does not exist, or an empty one, gives false and sends nothing, not even
            // BEGIN.
            QTest::newRow(qPrintable(name + "no such day"))
                << backend << QVariant("2024/02/30") << false << QStringList() << all;
            QTest::newRow(qPrintable(name + "empty")) << backend << QVariant("") << false << QStringList() << all;
        }
    }
    // Every table gets a row of the day and a row of the next day, so each deletion removes
    // exactly one row.
    void clearTxnData()
    {
        QFETCH(Backend, backend);
        QFETCH(QVariant, date);
        QFETCH(bool, result);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, counts);
        openPos(backend);
        // Each table with the column that dates its rows.
        const QStringList dated{"M_CHECK:OPDate",   "ORDERI:OPDate",   "ORDERH:OPDate", "INVOICE:OPDate",
                                "OCHECK:OPDate",    "M_SLIP:SlipDate", "MATRPT:SCDate", "MATORDER:OrderDate",
                                "PRODRPT:ProdDate", "MATIO:OPDate",    "PRODI:OPDate",  "VCardLog:TxnDate"};
        for (const QString &table : dated)
            for (const char *day : {"2024/03/05 00:00:00", "2024/03/06 00:00:00"})
                db->exec("INSERT INTO " + table.section(':', 0, 0) + " (" + table.section(':', 1) + ") VALUES ('"
                         + QString(day) + "')");

        // Filled with each cleared table and its deleted row count.
        QList<std::pair<QString, long>> deleted;
        QCOMPARE(fdQN3_ClearTxnData(date, &deleted), result);
        // The deletions go in one transaction.
        const QString begin = backend == Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN";
        // An empty statement list means no statement was sent at all. Otherwise the deletions sit
        // between BEGIN and COMMIT.
        QCOMPARE(gCnn->trace(),
                 statements.isEmpty() ? statements : QStringList{begin} + statements + QStringList{"COMMIT"});
        QCOMPARE(fixture::reportedTags(), QStringList());
        // The third word of each DELETE is its table, and each removed one row.
        QList<std::pair<QString, long>> expected;
        for (const QString &sql : statements)
            expected.append({sql.section(' ', 2, 2), 1L});
        QCOMPARE(deleted, expected);
        // Rows left per table, in the order of dated, written as table:count.
        QStringList left;
        for (const QString &table : dated)
            left << table.section(':', 0, 0) + ":" + db->scalar("SELECT COUNT(*) FROM " + table.section(':', 0, 0));
        QCOMPARE(left, counts);
    }

    // A table that fails its DELETE undoes the deletions before it.
    void clearTxnDataFailure_data() { fixture::addBackendRows(); }
    // OCHECK is the fifth table cleared, so four deletions run before its DELETE fails.
    void clearTxnDataFailure()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        db->exec(kCheckOfDay);
        db->exec("INSERT INTO ORDERI (OPDate, OrderPID) VALUES ('2024/03/05 00:00:00', 'P1')");
        db->exec("DROP TABLE OCHECK");
        // Starts with one entry, to check that a failed clearing adds none.
        QList<std::pair<QString, long>> deleted{{"untouched", 7}};
        QVERIFY(!fdQN3_ClearTxnData(kDay, &deleted));
        QCOMPARE(fixture::reportedTags(), QStringList{"fdQN3_ClearTxnData"});
        QCOMPARE(gCnn->trace().size(), 7); // BEGIN, four deletions, the failed one, ROLLBACK
        QCOMPARE(gCnn->trace().last(), QString("ROLLBACK"));
        // After the rollback, the rows deleted before the failure are back.
        QCOMPARE(db->scalar("SELECT count(*) FROM M_CHECK"), QString("1"));
        QCOMPARE(db->scalar("SELECT count(*) FROM ORDERI"), QString("1"));
        // The four deletions that ran are not added to the list.
        QCOMPARE(deleted.size(), 1);
    }

    // ---------------------------------------------------- table exists

    void dbTableExists_data()
    {
        // An existing table, one named in lower case, and a missing one, on each backend.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("exists");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            QTest::newRow(qPrintable(name + "TK_H")) << backend << "TK_H" << true;
            // The lower-case name finds VCardLog on both backends.
            QTest::newRow(qPrintable(name + "lower case")) << backend << "vcardlog" << true;
            QTest::newRow(qPrintable(name + "missing")) << backend << "TK_X" << false;
        }
    }
    // One probe statement per call. A missing table answers false without a message box or an
    // error file.
    void dbTableExists()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, table);
        QFETCH(bool, exists);
        openPos(backend);
        QCOMPARE(fdQN3_DBTableExists(gCnn.get(), table), exists);
        // The condition 1 <> 1 matches no row, so only whether the statement runs decides the
        // answer.
        QCOMPARE(gCnn->trace(), QStringList{"Select count(*) from " + table + " Where 1 <> 1 "});
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    // A null connection and one never opened both give false without a message box.
    void dbTableExistsWithoutConnection()
    {
        QVERIFY(!fdQN3_DBTableExists(nullptr, "TK_H"));
        Connection closed;
        closed.setConnectionString("Provider=SQLite;Data Source=" + station->path("none.db"));
        QVERIFY(!fdQN3_DBTableExists(&closed, "TK_H"));
        QVERIFY(seam().messages.isEmpty());
    }

    // ---------------------------------------------------------- loaders

    void loadCsvTables_data()
    {
        // Each case loads a file of markers and checks the result, the tags, the statements sent
        // and the OCHECK and M_SLIP rows left.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("bills"); // CheckNo|Remark|CheckDate is null of OCHECK
        QTest::addColumn<QStringList>("slips"); // SlipNo|SlipItem of M_SLIP
        QTest::addColumn<QStringList>("reports");

        // The INSERT form of the loader, with the header's column names and the line's values.
        const QString billInsert = "INSERT INTO OCHECK ( CheckNo,Remark,CheckDate,CheckAmt )  Values ( ";
        const QString slipInsert = "INSERT INTO M_SLIP ( SlipNo,SlipItem )  Values ( ";
        // Header names in quotes lose them. The unquoted date becomes a date literal, and empty
        // values become NULL.
        const QStringList twoTables{"TABLECSV:OCHECK",
                                    "'CheckNo',\"Remark\",CheckDate,CheckAmt",
                                    "'B1','O''Neil',2024/03/05,100",
                                    "'B2',,,",
                                    "TABLECSV:M_SLIP",
                                    "SlipNo,SlipItem",
                                    "'S1','支出 餐具'"};
        // A file as the backup writes it, with the underscore tag and a store id.
        const QStringList backupFile{"TABLECSV_M_CHECK", "StoreID,OPDate,UserID", "'S001','2024/03/05','U1'"};
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // The whole file is one transaction; at each section SQLite is
            // asked which columns of the table hold dates, PostgreSQL's own
            // client the types of the columns and whether the table is one
            // that COPY fills as INSERTs would, whose rows then go in by one
            // COPY instead of their INSERTs.
            const QStringList begin{backend == Backend::SQLite ? "BEGIN IMMEDIATE" : "BEGIN"};
            // The ODBC backend traces none of these. SQLite sends the probe, and PostgreSQL adds
            // the check of whether COPY fills the table as INSERTs would.
            auto opens = [&](const QString &table, const QString &header) {
                if (backend == Backend::PostgreSQLOdbc)
                    return QStringList();
                // The probe selects the header's columns and matches no row.
                QStringList statements{"SELECT " + header + " FROM " + table + " WHERE 1 <> 1"};
                if (backend == Backend::PostgreSQL)
                    statements << "SELECT count(*) FROM pg_class c WHERE c.oid = '" + table
                                      + "'::regclass AND c.relkind IN ('r', 'p') AND NOT c.relhasrules AND NOT EXISTS "
                                        "(SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal)";
                return statements;
            };
            // On PostgreSQL the section's rows go in by one COPY, so the INSERT texts are never
            // sent.
            auto rows = [&](const QString &table, const QString &header, const QStringList &inserts) {
                if (backend != Backend::PostgreSQL)
                    return inserts;
                return QStringList{"COPY " + table + " ( " + header + " ) FROM STDIN"};
            };
            // The statements that open the M_SLIP section, shared by several cases.
            const QStringList slipOpens = opens("M_SLIP", "SlipNo,SlipItem");
            // Two sections in one transaction. B2's empty values give NULLs, so its CheckDate is
            // null.
            QTest::newRow(qPrintable(name + "two tables"))
                << backend << twoTables << true
                << begin + opens("OCHECK", "CheckNo,Remark,CheckDate,CheckAmt")
                       + rows("OCHECK", "CheckNo,Remark,CheckDate,CheckAmt",
                              {billInsert + "'B1','O''Neil','2024/03/05 00:00:00',100 ) ",
                               billInsert + "'B2',NULL,NULL,NULL ) "})
                       + slipOpens + rows("M_SLIP", "SlipNo,SlipItem", {slipInsert + "'S1','支出 餐具' ) "})
                       + QStringList{"COMMIT"}
                << QStringList{"B1|O'Neil|false", "B2||true"} << QStringList{"S1|支出 餐具"} << QStringList();
            // SQLite gets a date of a date column in its stored form, short
            // texts too, so the day's queries find the rows.
            if (backend == Backend::SQLite)
                QTest::newRow(qPrintable(name + "short dates"))
                    << backend
                    << QStringList{"TABLECSV:OCHECK", "CheckNo,CheckDate", "'B1','2024/3/5'", "'B2',2024/3/5"} << true
                    << begin + opens("OCHECK", "CheckNo,CheckDate")
                           + QStringList{"INSERT INTO OCHECK ( CheckNo,CheckDate )  Values ( 'B1','2024/03/05 00:00:00' ) ",
                                         "INSERT INTO OCHECK ( CheckNo,CheckDate )  Values ( 'B2','2024/03/05 00:00:00' ) ",
                                         "COMMIT"}
                    << QStringList{"B1||false", "B2||false"} << QStringList() << QStringList();
            // A marker followed at once by another has no header or rows. NOSUCHTABLE sends
            // nothing and is not reported, and M_SLIP loads as usual.
            QTest::newRow(qPrintable(name + "two markers in a row"))
                << backend
                << QStringList{"TABLECSV:NOSUCHTABLE", "TABLECSV:M_SLIP", "SlipNo,SlipItem", "'S1','a'", "'S2','b'"}
                << true
                << begin + slipOpens
                       + rows("M_SLIP", "SlipNo,SlipItem", {slipInsert + "'S1','a' ) ", slipInsert + "'S2','b' ) "})
                       + QStringList{"COMMIT"}
                << QStringList() << QStringList{"S1|a", "S2|b"} << QStringList();
            // The doubled quote keeps the whole remark one text. It is stored with a single quote,
            // and OCHECK survives.
            QTest::newRow(qPrintable(name + "a text that reads like SQL stays a text"))
                << backend << QStringList{"TABLECSV:OCHECK", "CheckNo,Remark", "'B1','x'' ); DROP TABLE OCHECK; --'"}
                << true
                << begin + opens("OCHECK", "CheckNo,Remark")
                       + rows(
                           "OCHECK", "CheckNo,Remark",
                           {"INSERT INTO OCHECK ( CheckNo,Remark )  Values ( 'B1','x'' ); DROP TABLE OCHECK; --' ) "})
                       + QStringList{"COMMIT"}
                << QStringList{"B1|x' ); DROP TABLE OCHECK; --|true"} << QStringList() << QStringList();
            // A backup's tag is a marker too; the day of the backup's store
            // is looked for first, and it is not there.
            QTest::newRow(qPrintable(name + "a backup file"))
                << backend << backupFile << true
                << QStringList{"SELECT count(*) FROM M_CHECK WHERE StoreID = 'S001' AND OPDate = "
                               "'2024/03/05 00:00:00'"}
                       + begin + opens("M_CHECK", "StoreID,OPDate,UserID")
                       + rows("M_CHECK", "StoreID,OPDate,UserID",
                              {QString("INSERT INTO M_CHECK ( StoreID,OPDate,UserID )  Values ( 'S001',")
                               + (backend == Backend::SQLite ? "'2024/03/05 00:00:00'" : "'2024/03/05'") + ",'U1' ) "})
                       + QStringList{"COMMIT"}
                << QStringList() << QStringList() << QStringList();
            // A refused line undoes the rows before it: nothing is loaded.
            QTest::newRow(qPrintable(name + "crafted value"))
                << backend
                << QStringList{"TABLECSV:OCHECK", "CheckNo,CheckAmt", "'A1',1", "'A2',1); DROP TABLE OCHECK; --",
                               "'A3',1"}
                << false
                << begin + opens("OCHECK", "CheckNo,CheckAmt")
                       + rows("OCHECK", "CheckNo,CheckAmt",
                              {"INSERT INTO OCHECK ( CheckNo,CheckAmt )  Values ( 'A1',1 ) "})
                       + QStringList{"ROLLBACK"}
                << QStringList() << QStringList() << QStringList{"LoadCSVtables"};
            // A first value that is not a single literal is refused. The transaction rolls back
            // S1's row, so M_SLIP stays empty.
            QTest::newRow(qPrintable(name + "crafted value in the first column"))
                << backend << QStringList{"TABLECSV:M_SLIP", "SlipNo,SlipItem", "'S1','a'", "'S2' || (SELECT 'x'),'b'"}
                << false
                << begin + slipOpens + rows("M_SLIP", "SlipNo,SlipItem", {slipInsert + "'S1','a' ) "})
                       + QStringList{"ROLLBACK"}
                << QStringList() << QStringList() << QStringList{"LoadCSVtables"};
            // A header that is not a plain list of names refuses the whole file before anything is
            // sent, including the M_SLIP section before it.
            QTest::newRow(qPrintable(name + "crafted header"))
                << backend
                << QStringList{"TABLECSV:M_SLIP",
                               "SlipNo,SlipItem",
                               "'S1','a'",
                               "TABLECSV:OCHECK",
                               "CheckNo) SELECT 'x' FROM M_SLIP; DROP TABLE OCHECK; --",
                               "'A1'"}
                << false << QStringList() << QStringList() << QStringList() << QStringList{"LoadCSVtables"};
            // A table name that is not a plain name refuses the file before anything is sent.
            QTest::newRow(qPrintable(name + "crafted table name"))
                << backend << QStringList{"TABLECSV:OCHECK; DROP TABLE M_SLIP; --", "CheckNo", "'A1'"} << false
                << QStringList() << QStringList() << QStringList() << QStringList{"LoadCSVtables"};
            // A marker with no header after it is refused before anything is sent.
            QTest::newRow(qPrintable(name + "a marker at the end"))
                << backend << QStringList{"TABLECSV:M_SLIP", "SlipNo", "'S1'", "TABLECSV:OCHECK"} << false
                << QStringList() << QStringList() << QStringList() << QStringList{"LoadCSVtables"};
            // A line before the first marker belongs to no table, so the file is refused.
            QTest::newRow(qPrintable(name + "data before any section"))
                << backend << QStringList{"'S1'", "TABLECSV:M_SLIP", "SlipNo", "'S2'"} << false << QStringList()
                << QStringList() << QStringList() << QStringList{"LoadCSVtables"};
            // A file with no line at all is a failure, and it is reported.
            QTest::newRow(qPrintable(name + "empty file"))
                << backend << QStringList() << false << QStringList() << QStringList() << QStringList()
                << QStringList{"LoadCSVtables"};
        }
    }
    // The file is written in code page 950, and its lines are given in the case.
    void loadCsvTables()
    {
        QFETCH(Backend, backend);
        QFETCH(QStringList, file);
        QFETCH(bool, result);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, bills);
        QFETCH(QStringList, slips);
        QFETCH(QStringList, reports);
        openPos(backend);
        const QString path = station->path("load.txt");
        fixture::writeCp950File(path, file);

        QCOMPARE(LoadCSVtables(path, *gCnn), result);
        QCOMPARE(fixture::reportedTags(), reports);
        QCOMPARE(gCnn->trace(), statements);
        QCOMPARE(db->column("SELECT CheckNo || '|' || COALESCE(Remark, '') || '|' || "
                            "CASE WHEN CheckDate IS NULL THEN 'true' ELSE 'false' END FROM OCHECK ORDER BY RNo"),
                 bills);
        QCOMPARE(db->column("SELECT SlipNo || '|' || COALESCE(SlipItem, '') FROM M_SLIP ORDER BY RNo"), slips);
        // For the "crafted value" row, whose fourth line starts with 'A2', the message quotes the
        // refused text.
        if (!reports.isEmpty() && file.size() > 3 && file.at(3).startsWith("'A2'"))
            QVERIFY(seam().messages.first().text.contains("1); DROP TABLE OCHECK; --"));
    }

    // A missing file is reported with code 53, and nothing is sent to the database.
    void loadCsvTablesMissingFile()
    {
        openPos(Backend::SQLite);
        QVERIFY(!LoadCSVtables(station->path("none.txt"), *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList{"LoadCSVtables"});
        QVERIFY(seam().messages.first().text.contains("代碼: 53\r\n"));
        QVERIFY(gCnn->trace().isEmpty());
    }

    // Every row is written. A comma inside a quoted text is no separator; a
    // line break would end the line, so it is written as a space and its row
    // named in a warning. A character that code page 950 lacks (an emoji, 𩸽,
    // a Thai letter) is written as its numeric character reference, and the
    // rest as it is (碁, 許 and 功 with their 0x5C second byte).
    void saveRst2CsvCarriesEveryRow_data() { fixture::addBackendRows(); }
    // Nine VCardLog rows, streamed and written to one file. Only the line break in row 2 gives a
    // warning.
    void saveRst2CsvCarriesEveryRow()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (1, 'C1', 'a')");
        // CR LF and LF each become one space, so the value is written as 'line one line two
        // three'.
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (2, 'C2', 'line one\r\nline two\nthree')");
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (3, 'C3', '1,5')");
        // Full-width digits and comma stay as they are.
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (4, 'C4', '１，５')");
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (5, 'C5', '生日快樂😀')");
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (6, 'C6', '𩸽定食')");
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (7, 'C7', 'ต้มยำ')");
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (8, 'C8', '碁許功')");
        // Commas inside the quoted text and a doubled quote before the closing quote stay inside
        // the one value.
        db->exec("INSERT INTO VCardLog (RNo, CardNo, Remark) VALUES (9, 'C9', '少辣, 不要''香菜'',')");
        const QString path = station->path("a.txt");
        Recordset rs = gCnn->executeStreaming("SELECT CardNo, Remark FROM VCardLog ORDER BY RNo");

        QVERIFY(SaveRST2CSV(rs, path, false));
        // One warning for the whole file, however many rows were changed.
        QCOMPARE(fixture::reportedTags(), QStringList{"SaveRST2CSV"});
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        const QString report = seam().messages.first().text;
        // The report counts the rows with a line break and names the file, and each row by number
        // and column with its written value.
        QVERIFY2(
            report.contains("1 row(s) of " + path + " hold a value with a line break")
                && report.contains("row 2, column " + columnName("Remark", backend) + ": 'line one line two three'"),
            qPrintable(report));
        // The same details go to the error file.
        QVERIFY(fixture::readFile(gErrFile).contains("row 2, column "));
        QCOMPARE(fixture::readFile(path),
                 fixture::cp950Lines({columnName("CardNo", backend) + "," + columnName("Remark", backend), "'C1','a'",
                                      "'C2','line one line two three'", "'C3','1,5'", "'C4','１，５'",
                                      "'C5','生日快樂&#128512;'", "'C6','&#171581;定食'",
                                      "'C7','&#3605;&#3657;&#3617;&#3618;&#3635;'", "'C8','碁許功'",
                                      "'C9','少辣, 不要''香菜'','"}));
    }

    // A section cut off by a full disk or a file-size limit is never a
    // finished backup, and leaves no part of one; a retry replaces.
    void backupCutOffIsAFailure_data() { fixture::addBackendRows(); }
    // A 2048-byte size limit stops the OCHECK section of 61 rows partway through. The earlier file
    // must survive unchanged.
    void backupCutOffIsAFailure()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        db->exec(kCheckOfDay);
        // Sixty bills B000 to B059: arg(i, 3, 10, '0') pads 7 to B007.
        for (int i = 0; i < 60; ++i)
            db->exec(bill(QString("B%1").arg(i, 3, 10, QChar('0')), kDay, "100"));
        // An earlier backup of the day is at the path.
        const QString path = station->path("txn.txt");
        const QByteArray earlier = fixture::cp950Lines({"TABLECSV_M_CHECK", "earlier"});
        fixture::writeCp950File(path, {"TABLECSV_M_CHECK", "earlier"});
        {
            // The limit holds only inside this block, so the retries below write in full.
            const fixture::FileSizeLimit limit(2048);
            QVERIFY(!fdQN3_DailTXNbackup(kDay, path));
        }
        // The cut section is reported first by SaveRST2CSV, then by the backup.
        QCOMPARE(fixture::reportedTags(), QStringList({"SaveRST2CSV", "fdQN3_DailTXNbackup"}));
        // The report names the section that was cut and the path.
        QVERIFY(seam().messages.last().text.contains("TABLECSV_OCHECK"));
        QVERIFY2(seam().messages.last().text.contains(path), qPrintable(seam().messages.last().text));
        // The cut try leaves the path as it was, and nothing beside it.
        QCOMPARE(fixture::readFile(path), earlier);
        // Listing hidden files too, only txn.txt has txn in its name: no partial or temporary file
        // is left.
        QCOMPARE(QDir(station->folder()).entryList(QDir::Files | QDir::Hidden).filter("txn"), QStringList{"txn.txt"});

        // Tried again (twice), the day replaces the earlier file: whole, once.
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        const QString once = station->path("once.txt");
        QVERIFY(fdQN3_DailTXNbackup(kDay, once));
        // A repeat backup equals a fresh one, with one OCHECK section in it.
        QCOMPARE(fixture::readFile(path), fixture::readFile(once));
        QCOMPARE(fixture::readFile(path).count("TABLECSV_OCHECK"), 1);
    }

    // A backup killed in its middle, or whose server stops (as in a crash,
    // here while a section of a table a store may lack is read), leaves the
    // path as it was and nothing beside it; run again, the day replaces the
    // earlier file, whole, once.
    void backupCutThenRetried_data()
    {
        // A killed child process on each backend, and a stopped server on PostgreSQL.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("serverStops"); // else the program is killed
        QTest::newRow("sqlite: killed") << Backend::SQLite << false;
        QTest::newRow("postgresql: killed") << Backend::PostgreSQL << false;
        QTest::newRow("postgresql: server stops") << Backend::PostgreSQL << true;
    }
    // The stop case needs a PostgreSQL cluster that the test can stop and start. Without one, the
    // case is skipped.
    void backupCutThenRetried()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, serverStops);
        // Made only when the server is to stop. It owns the server that the database lives on.
        std::unique_ptr<fixture::PgCluster> cluster;
        if (serverStops) {
            const QString unavailable = fixture::PgCluster::unavailableReason();
            if (!unavailable.isEmpty())
                QSKIP(qPrintable("no PostgreSQL server of the test's own: " + unavailable));
            cluster = std::make_unique<fixture::PgCluster>();
            // The test database on the test's own cluster, with the same schema and connection as
            // openPos gives.
            db = std::make_unique<TestDatabase>(backend, cluster->server());
            fixture::createPosSchema(*db);
            QVERIFY(fixture::openPosConnection(*db));
        } else {
            openPos(backend);
        }
        db->exec(kCheckOfDay);
        // Sixty bills, as in the cut-off case, so OCHECK has many lines to write.
        for (int i = 0; i < 60; ++i)
            db->exec(bill(QString("B%1").arg(i, 3, 10, QChar('0')), kDay, "100"));
        // The card section takes seconds to read: the backup is caught there,
        // with the day's bills written.
        fixture::slowTable(*db, "VCardLog",
                           "INSERT INTO VCardLog (RNo, CardNo, TxnDate) VALUES (1, 'C1', " + kDayLiteral + ")");
        // An earlier backup sits at the path before the cut try.
        const QString path = station->path("txn.txt");
        fixture::writeCp950File(path, {"TABLECSV_M_CHECK", "earlier"});
        const QByteArray earlier = fixture::readFile(path);

        if (serverStops) {
            // After 1500 ms the server is stopped while the backup waits on the slow VCardLog
            // read.
            std::thread stopper([&] {
                QThread::msleep(1500);
                cluster->stopNow();
            });
            // The backup fails with one report of its own.
            const bool written = fdQN3_DailTXNbackup(kDay, path);
            // The stopper thread is joined before the checks, so the stop has already happened.
            stopper.join();
            QVERIFY(!written);
            QCOMPARE(fixture::reportedTags(), QStringList{"fdQN3_DailTXNbackup"});
            // The server is started again and the connection reopened for the retries.
            cluster->start();
            db->reopen();
            QVERIFY(fixture::openPosConnection(*db));
        } else {
            // Runs this program in its --backup mode with the arguments backupAsChild reads, in
            // the station folder. An empty answer means the kill went as planned.
            const QString killed = fixture::killWhileWriting({"--backup", db->connectionText(), kDay, path},
                                                             station->folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
        }
        // The path keeps the earlier bytes, and no other file with txn in its name is left.
        QCOMPARE(fixture::readFile(path), earlier);
        QCOMPARE(QDir(station->folder()).entryList(QDir::Files | QDir::Hidden).filter("txn"), QStringList{"txn.txt"});

        // VCardLog reads quickly again, so the retries finish.
        fixture::quickTable(*db, "VCardLog");
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        const QString once = station->path("once.txt");
        QVERIFY(fdQN3_DailTXNbackup(kDay, once));
        QCOMPARE(fixture::readFile(path), fixture::readFile(once));
        QCOMPARE(fixture::readFile(path).count("TABLECSV_OCHECK"), 1);
        // The last bill appears once, so the retry wrote a whole OCHECK section and not one on top
        // of an earlier part.
        QCOMPARE(fixture::readFile(path).count("B059"), 1);
        // After a kill, this process reported nothing. After a stop, its earlier report is still
        // counted, so only the kill case is checked.
        if (!serverStops)
            QVERIFY(fixture::reportedTags().isEmpty());
    }

    // The connection drops just as the section of a table a store may lack
    // (the tickets) is read: that is no missing table, and the backup fails,
    // leaving the path as it was.
    void backupConnectionDropsInOptionalSection()
    {
        // PostgreSQL only: reading the TK_H section ends the connection.
        openPos(Backend::PostgreSQL);
        db->exec(kCheckOfDay);
        db->exec("INSERT INTO TK_H (CSNO, TKDateS) VALUES ('T1', " + kDayLiteral + ")");
        // TK_H is replaced by a view of the same name, so the backup's statement finds a table.
        db->exec("ALTER TABLE TK_H RENAME TO TicketRows");
        // Reading the view terminates the reading session, which the backup must see as a failure
        // and not as a missing table.
        db->exec("CREATE VIEW TK_H AS SELECT t.* FROM TicketRows t WHERE pg_terminate_backend(pg_backend_pid())");
        const QString path = station->path("txn.txt");
        fixture::writeCp950File(path, {"TABLECSV_M_CHECK", "earlier"});
        const QByteArray earlier = fixture::readFile(path);

        QVERIFY(!fdQN3_DailTXNbackup(kDay, path));
        // Reported as a failed section, then as a failed backup.
        QCOMPARE(fixture::reportedTags(), QStringList({"SaveRST2CSV", "fdQN3_DailTXNbackup"}));
        QCOMPARE(fixture::readFile(path), earlier);
    }

    void loadTextToDb_data()
    {
        // Each case loads a headed file into one named table and checks the result, the lines
        // counted, the statements and the OCHECK rows.
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<bool>("result");
        QTest::addColumn<long>("count");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("bills"); // CheckNo|Remark|CheckDate is null of OCHECK
        QTest::addColumn<QStringList>("reports");
        // The INSERT form for the header below, with its three columns.
        const QString insert = "INSERT INTO OCHECK ( CheckNo,CheckDate,Remark )  Values ( ";
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend) + ": ";
            // A value that begins with "#" has every "#" made a quote; an empty
            // value, the first too, is NULL. SQLite gets a date of a date
            // column in its stored form, a short one too, so the day finds it.
            const bool lite = backend == Backend::SQLite;
            // Every line or none: one transaction.
            const QString begin = lite ? "BEGIN IMMEDIATE" : "BEGIN";
            // Dates between # signs become quoted. 'a#b' does not begin with #, so it keeps its #.
            // An empty first value becomes NULL. SQLite turns the short date into the full stored
            // form, while PostgreSQL gets it as written. Four lines are read.
            QTest::newRow(qPrintable(name + "dates in #"))
                << backend << "OCHECK"
                << QStringList{"'CheckNo',CheckDate,\"Remark\"", "'T1',#2024/03/05#,'a#b'", "'T2',,#備註#",
                               ",#2024/03/06 10:00:00#,'c'", "'T3',#2024/3/7#,'d'"}
                << true << 4L
                << QStringList{begin,
                               insert + (lite ? "'T1','2024/03/05 00:00:00','a#b' ) " : "'T1','2024/03/05','a#b' ) "),
                               insert + "'T2',NULL,'備註' ) ",
                               insert + "NULL,'2024/03/06 10:00:00','c' ) ",
                               insert + (lite ? "'T3','2024/03/07 00:00:00','d' ) " : "'T3','2024/3/7','d' ) "),
                               "COMMIT"}
                << QStringList{"T1|a#b|false", "T2|備註|true", "|c|false", "T3|d|false"} << QStringList();
            // A header with no rows reads 0 lines and still commits an empty transaction.
            QTest::newRow(qPrintable(name + "header only"))
                << backend << "OCHECK" << QStringList{"CheckNo,CheckDate,Remark"} << true << 0L
                << QStringList{begin, "COMMIT"} << QStringList() << QStringList();
            // The count is 2 because the refused line is counted. T1's insert is rolled back, so
            // OCHECK stays empty.
            QTest::newRow(qPrintable(name + "crafted value"))
                << backend << "OCHECK"
                << QStringList{"CheckNo,CheckDate,Remark", "'T1',,'a'", "'T2',,'x'); DELETE FROM OCHECK; --",
                               "'T3',,'c'"}
                << false << 2L << QStringList{begin, insert + "'T1',NULL,'a' ) ", "ROLLBACK"} << QStringList()
                << QStringList{"LoadTextToDB"};
            // A table name that is not a plain name refuses the load before anything is sent or
            // read.
            QTest::newRow(qPrintable(name + "crafted table name"))
                << backend << "OCHECK (CheckNo) VALUES ('x'); DELETE FROM OCHECK; --" << QStringList{"CheckNo", "'T1'"}
                << false << 0L << QStringList() << QStringList() << QStringList{"LoadTextToDB"};
            // The table does not exist, so the first insert fails and the one line read is rolled
            // back.
            QTest::newRow(qPrintable(name + "no such table"))
                << backend << "NOSUCH" << QStringList{"CheckNo", "'T1'"} << false << 1L
                << QStringList{begin, "INSERT INTO NOSUCH ( CheckNo )  Values ( 'T1' ) ", "ROLLBACK"} << QStringList()
                << QStringList{"LoadTextToDB"};
        }
    }
    // read starts at -1, so each case shows that the call sets it.
    void loadTextToDb()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, table);
        QFETCH(QStringList, file);
        QFETCH(bool, result);
        QFETCH(long, count);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, bills);
        QFETCH(QStringList, reports);
        openPos(backend);
        const QString path = station->path("load.txt");
        fixture::writeCp950File(path, file);
        // Any value other than -1 after the call was written by LoadTextToDB.
        long read = -1;

        QCOMPARE(LoadTextToDB(path, table, *gCnn, read), result);
        QCOMPARE(read, count);
        QCOMPARE(fixture::reportedTags(), reports);
        // On SQLite the table's date columns are looked up first.
        QStringList sent = gCnn->trace();
        // Only a first statement ending in the probe's condition is removed.
        if (backend == Backend::SQLite && !sent.isEmpty() && sent.first().endsWith(" WHERE 1 <> 1"))
            sent.removeFirst();
        QCOMPARE(sent, statements);
        QCOMPARE(db->column("SELECT COALESCE(CheckNo, '') || '|' || COALESCE(Remark, '') || '|' || "
                            "CASE WHEN CheckDate IS NULL THEN 'true' ELSE 'false' END FROM OCHECK ORDER BY RNo"),
                 bills);
    }

    // ---------------------------------------------------- small helpers

    void stripQuotes_data()
    {
        // One leading and one trailing quote, of either kind, are taken off. "''" becomes empty,
        // but "\"\"", "'\"", a single quote and a single letter stay unchanged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("single quotes") << "'Remark'"
                                       << "Remark";
        QTest::newRow("double quotes") << "\"Remark\""
                                       << "Remark";
        QTest::newRow("mixed, each end by itself") << "'Remark\""
                                                   << "Remark";
        QTest::newRow("leading only") << "'Remark"
                                      << "Remark";
        QTest::newRow("trailing only") << "Remark\""
                                       << "Remark";
        QTest::newRow("one pair only") << "''a''"
                                       << "'a'";
        QTest::newRow("inner quotes stay") << "'O'Neil'"
                                           << "O'Neil";
        QTest::newRow("no quotes") << "Remark"
                                   << "Remark";
        QTest::newRow("two single quotes") << "''"
                                           << "";
        QTest::newRow("two double quotes") << "\"\""
                                           << "\"\"";
        QTest::newRow("single then double") << "'\""
                                            << "'\"";
        QTest::newRow("one quote") << "'"
                                   << "'";
        QTest::newRow("one letter") << "a"
                                    << "a";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("two letters") << "'a"
                                     << "a";
    }
    // Each row compares StripQuotes of the text with the expected result.
    void stripQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripQuotes(text), stripped);
    }
};

// Serves both as the test runner and as the child that killWhileWriting starts.
int main(int argc, char *argv[])
{
    // With --backup first, the program runs one backup without a GUI application and exits with
    // backupAsChild's code.
    if (argc > 1 && qstrcmp(argv[1], "--backup") == 0) {
        QCoreApplication app(argc, argv);
        return backupAsChild(app.arguments());
    }
    // The tests themselves run under a QApplication.
    QApplication app(argc, argv);
    TestFdQN3Backup test;
    // Sets the source folder that QFINDTESTDATA looks in.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fdQN3_Backup.moc"
