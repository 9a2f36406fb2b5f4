// The order file export and the item-code repair on real SQLite and
// PostgreSQL databases: the statements sent, the file bytes (CP950, CR LF),
// the item codes written and the failure reports.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/OrderFile.h"
#include "platform/Cp950.h"
#include "store/fdQN3.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Registers Backend with Qt's meta-type system so it can serve as a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// PostgreSQL hands back unquoted names in lower case.
QString names(Backend backend, const QString &header)
{
    // Only PostgreSQL lowers the expected header line, e.g. "SourceID,OrderType" becomes
    // "sourceid,ordertype"; on SQLite the spelling of the select list is expected as written.
    return backend == Backend::PostgreSQL ? header.toLower() : header;
}

// The trace is compared string for string, so this text must match the sent statement exactly,
// spaces included; the caller passes the order number already quoted, e.g. "'A''9'" for the order
// A'9.
QString headerSql(const QString &orderNoLiteral)
{
    return "Select SourceID , OrderType , OrderNo , OrderDate , AreaCode , CustName , VIPNo , Addr , TEL1 , TEL2 , "
           "UBNo , INVCustName , INVType , PayType  , ShipDate , ShipTime  , ShipCustName , ShipAddr , ShipTerm ,  "
           "ShipTEL1 ,ShipTEL2 , Discount , MiscAmt , PayedAmt , Amt  ,INVMark , ClearMark , Status , Remark ,POSID , "
           "UserID , UpdUserID ,StoreID , FileDate , UpdDate  From PO_H WHERE OrderNo = "
           + orderNoLiteral;
}

// The lines are expected in Rno order, not ListNo order: A001's line with ListNo 2 is inserted
// first, so lineSection lists it before the line with ListNo 1.
QString linesSql(const QString &orderNoLiteral)
{
    return "Select SourceID , OrderType , OrderNo ,OrderDate , AreaCode , ShipDate , ShipTime , PayType , ListNo , "
           "TypeNo , TypeName , ItemName ,Price , PriceType , PriceCap , Qty , Amt , KPType ,ItemType , ItemCode , "
           "DelMark , Remark , POSID ,UserID , UpdUserID , StoreID , FileDate , UpdDate  From PO_I Where OrderNo = "
           + orderNoLiteral + " Order by Rno  ";
}

// The expected column-name line of the PO_H section: the same 35 columns as headerSql, in the same
// order.
const QString kHeaderNames = "SourceID,OrderType,OrderNo,OrderDate,AreaCode,CustName,VIPNo,Addr,TEL1,TEL2,UBNo,"
                             "INVCustName,INVType,PayType,ShipDate,ShipTime,ShipCustName,ShipAddr,ShipTerm,ShipTEL1,"
                             "ShipTEL2,Discount,MiscAmt,PayedAmt,Amt,INVMark,ClearMark,Status,Remark,POSID,UserID,"
                             "UpdUserID,StoreID,FileDate,UpdDate";
// The expected column-name line of the PO_I section: the 28 columns of linesSql, in the same
// order.
const QString kLineNames = "SourceID,OrderType,OrderNo,OrderDate,AreaCode,ShipDate,ShipTime,PayType,ListNo,TypeNo,"
                           "TypeName,ItemName,Price,PriceType,PriceCap,Qty,Amt,KPType,ItemType,ItemCode,DelMark,Remark,"
                           "POSID,UserID,UpdUserID,StoreID,FileDate,UpdDate";

// Two orders: A001 with two lines (and a line of order A003 between them),
// A002 without lines.
void fillOrders(TestDatabase &db)
{
    // Shared column list; each insert below appends one VALUES tuple to it.
    const QString headerColumns = "INSERT INTO PO_H (SourceID, OrderType, OrderNo, OrderDate, AreaCode, CustName, "
                                  "VIPNo, Addr, TEL1, TEL2, UBNo, INVCustName, INVType, PayType, ShipDate, ShipTime, "
                                  "ShipCustName, ShipAddr, ShipTerm, ShipTEL1, ShipTEL2, Discount, MiscAmt, PayedAmt, "
                                  "Amt, INVMark, ClearMark, Status, Remark, POSID, UserID, UpdUserID, StoreID, "
                                  "FileDate, UpdDate) VALUES ";
    // A001 holds NULLs in TEL2, ShipTerm, ShipTEL2, PayedAmt and UpdUserID and a quote in Remark;
    // headerSection expects a NULL text as '', the NULL PayedAmt as 0, and the quote still doubled
    // as 'O''Neil'.
    db.exec(headerColumns
            + "('WEB', 'T', 'A001', '2024/05/01 00:00:00', 'TPE', '王小明', 'V001', '台北市信義路1號', '02-1234', "
              "NULL, '12345678', '碁峰公司', '3', '1', '2024/05/02 00:00:00', '18:30', '王小明', '台北市', NULL, "
              "'0912', NULL, 0, 50, NULL, 1250.5, 'Y', 'N', '1', 'O''Neil', '01', 'U1', NULL, 'S01', "
              "'2024/05/01 10:15:00', '2024/05/01 10:20:30')");
    // A002 uses empty strings instead of NULLs and has no PO_I rows, so its file is expected to
    // hold only the PO_H section, with no TABLECSV_PO_I line.
    db.exec(headerColumns
            + "('TEL', 'D', 'A002', '2024/05/03 00:00:00', 'TPE', '林', '', '', '', '', '', '', '2', '2', "
              "'2024/05/03 00:00:00', '12:00', '林', '', '', '', '', 10, 0, 100, 100, 'N', 'N', '0', '', '02', 'U2', "
              "'U3', 'S01', '2024/05/03 09:00:00', '2024/05/03 09:00:00')");
    const QString lineColumns = "INSERT INTO PO_I (SourceID, OrderType, OrderNo, OrderDate, AreaCode, ShipDate, "
                                "ShipTime, PayType, ListNo, TypeNo, TypeName, ItemName, Price, PriceType, PriceCap, "
                                "Qty, Amt, KPType, ItemType, ItemCode, DelMark, Remark, POSID, UserID, UpdUserID, "
                                "StoreID, FileDate, UpdDate) VALUES ";
    // A001's first line, ListNo 2; its NULL DelMark and UpdUserID are expected as ''.
    db.exec(lineColumns
            + "('WEB', 'T', 'A001', '2024/05/01 00:00:00', 'TPE', '2024/05/02 00:00:00', '18:30', '1', 2, 3, "
              "'熱炒', '宮保雞丁', 280, '1', '大', 2, 560, '1', 'F', 'A02', NULL, '少辣', '01', 'U1', NULL, 'S01', "
              "'2024/05/01 10:15:00', '2024/05/01 10:15:00')");
    // A line of order A003 sits between A001's lines, so a lines query not filtered by OrderNo
    // would put it into A001's file.
    db.exec(lineColumns
            + "('TEL', 'D', 'A003', '2024/05/03 00:00:00', 'TPE', '2024/05/03 00:00:00', '12:00', '2', 1, 1, "
              "'飯', '白飯', 10, '1', '', 1, 10, '', 'F', '', '', '', '02', 'U2', '', 'S01', "
              "'2024/05/03 09:00:00', '2024/05/03 09:00:00')");
    // A001's second line carries a fractional price, 690.5, which is expected unchanged, and a
    // NULL Remark, which is expected as ''.
    db.exec(lineColumns
            + "('WEB', 'T', 'A001', '2024/05/01 00:00:00', 'TPE', '2024/05/02 00:00:00', '18:30', '1', 1, 5, "
              "'湯', '碁子麵', 690.5, '2', '中', 1, 690.5, '2', 'F', 'B01', 'X', NULL, '01', 'U1', 'U9', 'S01', "
              "'2024/05/01 10:16:00', '2024/05/01 10:40:00')");
}

// Three lines: the section marker, the column names, then one value line in which text is in
// single quotes and numbers are bare.
QStringList headerSection(Backend backend)
{
    return {"TABLECSV_PO_H", names(backend, kHeaderNames),
            "'WEB','T','A001','2024/05/01 00:00:00','TPE','王小明','V001','台北市信義路1號','02-1234','','12345678',"
            "'碁峰公司','3','1','2024/05/02 00:00:00','18:30','王小明','台北市','','0912','',0,50,0,1250.5,'Y','N',"
            "'1','O''Neil','01','U1','','S01','2024/05/01 10:15:00','2024/05/01 10:20:30'"};
}

// The marker and names, then one value line per A001 line, in Rno order.
QStringList lineSection(Backend backend)
{
    return {"TABLECSV_PO_I", names(backend, kLineNames),
            "'WEB','T','A001','2024/05/01 00:00:00','TPE','2024/05/02 00:00:00','18:30','1',2,3,'熱炒','宮保雞丁',"
            "280,'1','大',2,560,'1','F','A02','','少辣','01','U1','','S01','2024/05/01 10:15:00',"
            "'2024/05/01 10:15:00'",
            "'WEB','T','A001','2024/05/01 00:00:00','TPE','2024/05/02 00:00:00','18:30','1',1,5,'湯','碁子麵',"
            "690.5,'2','中',1,690.5,'2','F','B01','X','','01','U1','U9','S01','2024/05/01 10:16:00',"
            "'2024/05/01 10:40:00'"};
}

// A002's file holds only this header section, because the order has no lines.
QStringList secondOrderSection(Backend backend)
{
    return {"TABLECSV_PO_H", names(backend, kHeaderNames),
            "'TEL','D','A002','2024/05/03 00:00:00','TPE','林','','','','','','','2','2','2024/05/03 00:00:00',"
            "'12:00','林','','','','',10,0,100,100,'N','N','0','','02','U2','U3','S01','2024/05/03 09:00:00',"
            "'2024/05/03 09:00:00'"};
}

// Order items over four days, all with the item code OLD. Kitchen codes:
// 1 has a remark, 2 a null remark, 4 an empty one, 3 none of type KPTYPE.
void fillItems(TestDatabase &db)
{
    // Kitchen 1 has a remark, so its items are expected to get "熱炒區".
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '1', '熱炒', '熱炒區')");
    // A NULL remark: the description "冷盤" is expected instead.
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '2', '冷盤', NULL)");
    // An empty remark is treated like NULL: the description "西餐" is expected.
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '4', '西餐', '')");
    // Code 3 exists only under PRINTER, so kitchen 3 has no KPTYPE entry and its item is expected
    // to get "部門3".
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('PRINTER', '3', '印表機', '櫃台')");
    // Price and kpType are SQL literals pasted as they stand, so kpType can be a quoted code, an
    // empty string or NULL.
    const struct {
        const char *day;
        int typeNo;
        const char *name;
        const char *price;
        const char *kpType;
    } items[] = {
        {"2024/05/01", 1, "宮保雞丁", "280", "'1'"},      // 1
        {"2024/05/02", 1, "宮保雞丁", "280", "'1'"},      // 2
        {"2024/05/02", 2, "涼拌小黃瓜", "80", "'2'"},     // 3
        {"2024/05/02", 3, "佛跳牆", "1200", "'3'"},       // 4
        {"2024/05/02", 4, "O''Brien 牛排", "500", "'4'"}, // 5
        {"2024/05/02", 1, "白飯", "10", "'NI'"},          // 6
        {"2024/05/02", 1, "外帶袋", "5", "'DO'"},         // 7
        {"2024/05/02", 1, "茶水", "30", "''"},            // 8
        {"2024/05/02", 1, "餐具", "30", "NULL"},          // 9
        {"2024/05/02", 1, "招待菜", "0", "'1'"},          // 10
        {"2024/05/02", 1, "折讓", "-50", "'1'"},          // 11
        {"2024/05/03", 1, "宮保雞丁", "280", "'1'"},      // 12
        {"2024/04/30", 2, "涼拌小黃瓜", "80", "'2'"},     // 13
        {"2024/05/02", 5, "宮保雞丁", "0", "'1'"},        // 14: another group
        {"2024/05/02", 1, "宮保雞丁", "0", "'1'"},        // 15: free, but like row 2
    };
    // Each row starts with the code OLD, so any row still reading OLD afterwards was left out of
    // the update; the multi-argument arg fills %3 to %5 in a single pass.
    for (const auto &item : items)
        db.exec(QString("INSERT INTO ORDERI (OPDate, TypeNo, ItemName, Price, RefKPType, ItemCode) "
                        "VALUES ('%1 00:00:00', %2, '%3', %4, %5, 'OLD')")
                    .arg(item.day)
                    .arg(item.typeNo)
                    .arg(item.name, item.price, item.kpType));
}

} // namespace

// Each slot runs on a fresh workstation and database, made by init and openPos and dropped in
// cleanup.
class TestOrderFile : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Made by openPos in each test and released in cleanup.
    std::unique_ptr<TestDatabase> db;

    // Records the message boxes and beeps that the routines under test raise.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // With withSchema false the database has no tables, so the first read fails; orderFileFailure
    // relies on this. Tracing starts after the connection opens, and the expected traces list only
    // the statements of the routine under test, not the fixture inserts made through db.
    void openPos(Backend backend, bool withSchema = true)
    {
        db = std::make_unique<TestDatabase>(backend);
        if (withSchema)
            fixture::createPosSchema(*db);
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);
    }

    // Ordered by RNo, so position n of each list in itemCodes_data is item row n of fillItems,
    // counted from 1.
    QStringList itemCodesLeft() { return db->column("SELECT ItemCode FROM ORDERI ORDER BY RNo"); }

    // Checks for no message box, no beep and no error file.
    void verifyNoReport()
    {
        QVERIFY(seam().messages.isEmpty());
        QCOMPARE(seam().beeps, 0);
        QVERIFY(!QFile::exists(gErrFile));
    }

    // Expects exactly one warning whose text begins with the routine's tag line ending in CR LF,
    // and the same tag line in the error file.
    void verifyReport(const QString &tag)
    {
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (" + tag + ")\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QVERIFY(fixture::errFileText().contains("處理程序: (" + tag + ")\r\n"));
    }

private slots:
    // The store ID S01 gives every order file the suffix _S01; only "out" is created, so the row
    // that uses "missing" points at a folder that does not exist.
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        gStoreID = "S01";
        QVERIFY(QDir().mkpath(station->path("out")));
    }
    // The store ID is cleared so that no test starts with the value set by an earlier one.
    void cleanup()
    {
        station.reset();
        db.reset();
        gStoreID.clear();
    }

    // ------------------------------------------------------- order file

    void orderFile_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("folderName"); // under the test folder
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<QByteArray>("older"); // a file of the same name before the call
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("fileName"); // empty: no file
        QTest::addColumn<QStringList>("lines");
        // The full trace expected from gCnn, in the order sent.
        QTest::addColumn<QStringList>("statements");

        // Each case runs once per database backend that the fixture offers.
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // newRow returns a reference; its address is taken so that each row can be
            // dereferenced and streamed, with the backend name as a prefix.
            auto row = [&](const char *what) { return &QTest::newRow(qPrintable(name + ": " + what)); };
            // Header read then lines read: the trace of every row whose order exists.
            const QStringList both{headerSql("'A001'"), linesSql("'A001'")};
            *row("order with lines") << backend << "out"
                                     << "A001" << QByteArray() << true << "out/POA001_S01.txt"
                                     << headerSection(backend) + lineSection(backend) << both;
            *row("folder ending with /") << backend << "out/"
                                         << "A001" << QByteArray() << true << "out/POA001_S01.txt"
                                         << headerSection(backend) + lineSection(backend) << both;
            *row("order without lines") << backend << "out"
                                        << "A002" << QByteArray() << true << "out/POA002_S01.txt"
                                        << secondOrderSection(backend)
                                        << QStringList{headerSql("'A002'"), linesSql("'A002'")};
            *row("the older file replaced") << backend << "out"
                                            << "A001" << QByteArray(3000, 'x') << true << "out/POA001_S01.txt"
                                            << headerSection(backend) + lineSection(backend) << both;
            *row("order gone: DELETE") << backend << "out"
                                       << "A009" << QByteArray() << false << "out/POA009_S01.txt"
                                       << QStringList{"TABLECSV_DELETE"} << QStringList{headerSql("'A009'")};
            *row("order gone, older file replaced")
                << backend << "out"
                << "A'9" << fixture::cp950Lines(headerSection(backend)) << false << "out/POA'9_S01.txt"
                << QStringList{"TABLECSV_DELETE"} << QStringList{headerSql("'A''9'")};
            *row("no such folder") << backend << "missing"
                                   << "A001" << QByteArray() << false << QString() << QStringList() << QStringList();
        }
    }
    // "PO" + order + "_" + store + ".txt" in the folder: the header's
    // section and the lines' one, or the DELETE line; nothing of an older
    // file is left.
    void orderFile()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, folderName);
        QFETCH(QString, orderNo);
        QFETCH(QByteArray, older);
        QFETCH(bool, result);
        QFETCH(QString, fileName);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, statements);
        openPos(backend);
        fillOrders(*db);
        // The older file is written under the expected name before the call; in "order gone, older
        // file replaced" it holds a whole PO_H section, and afterwards only the DELETE line is
        // expected.
        if (!older.isEmpty()) {
            QFile file(station->path(fileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(older);
        }

        // False is expected both for a missing order, which still leaves a file holding the DELETE
        // line, and for a missing folder, which leaves nothing; the file checks below tell these
        // apart.
        QCOMPARE(GenPOFile(station->path(folderName), orderNo), result);
        // Neither false result is expected to raise a message or an error file.
        verifyNoReport();
        // For a missing order only the PO_H read is expected; the lines query is not sent.
        QCOMPARE(gCnn->trace(), statements);
        // When no file is expected, the missing folder must not be created either.
        if (fileName.isEmpty()) {
            QVERIFY(!QFileInfo::exists(station->path(folderName)));
            return;
        }
        // Exactly one file in out: the folder "out/" gives the same name as "out", and no
        // temporary or older copy is left beside the file.
        QCOMPARE(QDir(station->path("out")).entryList(QDir::Files), QStringList{QFileInfo(fileName).fileName()});
        // The file bytes must equal the expected lines as fixture::cp950Lines encodes them.
        QCOMPARE(fixture::readFile(station->path(fileName)), fixture::cp950Lines(lines));
    }

    void orderFileFailure_data()
    {
        QTest::addColumn<Backend>("backend");
        for (const Backend backend : fixture::databaseBackends())
            QTest::newRow(qPrintable(fixture::backendName(backend))) << backend;
    }
    // PO_H cannot be read: the warning under "GenPOFile", false; the older
    // file stays as it was and nothing is written beside it.
    void orderFileFailure()
    {
        QFETCH(Backend, backend);
        // No schema, so the PO_H read fails.
        openPos(backend, false);
        const QString path = station->path("out/POA001_S01.txt");
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // A recognisable older file that the failed call must leave untouched.
        older.write("TABLECSV_DELETE\r\n");
        older.close();

        QVERIFY(!GenPOFile(station->path("out"), "A001"));
        verifyReport("GenPOFile");
        // The failed PO_H read is expected to be the only statement sent.
        QCOMPARE(gCnn->trace(), QStringList{headerSql("'A001'")});
        QCOMPARE(fixture::readFile(path), QByteArray("TABLECSV_DELETE\r\n"));
        // Hidden files are listed too, so a hidden temporary file left beside the order file would
        // fail this check.
        QCOMPARE(QDir(station->path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"POA001_S01.txt"});
    }

    // An order file cut off by a full disk or a file-size limit is never
    // reported as written, and never left half written.
    void orderFileCutOffIsAFailure_data() { orderFileFailure_data(); }
    void orderFileCutOffIsAFailure()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        fillOrders(*db);
        // Forty extra A001 lines push the file past the 2048-byte limit set below.
        for (int i = 0; i < 40; ++i)
            db->exec(QString("INSERT INTO PO_I (OrderNo, ListNo, ItemName, Remark) VALUES ('A001', %1, '宮保雞丁', "
                             "'少辣不要蔥')")
                         .arg(10 + i));
        bool written = true;
        {
            // The limit lives only in this block, so the checks after it run without it.
            const fixture::FileSizeLimit limit(2048);
            written = GenPOFile(station->path("out"), "A001");
        }
        QVERIFY(!written);
        // Two warnings: first the one from SaveRST2CSV, then GenPOFile's own, which names the
        // section being written, TABLECSV_PO_I.
        QCOMPARE(seam().messages.size(), 2);
        QVERIFY(seam().messages.at(0).text.startsWith("處理程序: (SaveRST2CSV)\r\n"));
        QVERIFY(seam().messages.at(1).text.startsWith("處理程序: (GenPOFile)\r\n"));
        QVERIFY(seam().messages.at(1).text.contains("TABLECSV_PO_I"));
        // No part of a file is left for the receiver.
        QVERIFY(QDir(station->path("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // ------------------------------------------------------- item codes

    void itemCodes_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("last");
        // Each entry n gives item row n, in RNo order.
        QTest::addColumn<QStringList>("codes"); // ItemCode by RNo afterwards

        // With "one day, as text", both bounds fall on 2024/05/02, so row 1 (05/01) and row 12
        // (05/03) keep OLD while row 2 becomes 熱炒區; the text forms "2024/5/2" and "2024-05-02" are
        // expected to count as the same day. With "times of day dropped", 15:30 on 05/02 still
        // takes in rows dated 05/02 00:00, and 08:00 on 05/03 still takes in row 12.
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            auto row = [&](const char *what) { return &QTest::newRow(qPrintable(name + ": " + what)); };
            // Rows 6 to 11 keep their code: NI, DO, empty or no kitchen code,
            // price 0 or below. Row 15 is free but is the same item as row 2,
            // so the update of that item reaches it.
            *row("three days") << backend << QVariant(QDate(2024, 5, 1)) << QVariant(QDate(2024, 5, 3))
                               << QStringList{"熱炒區", "熱炒區", "冷盤", "部門3",  "西餐", "OLD", "OLD",   "OLD",
                                              "OLD",    "OLD",    "OLD",  "熱炒區", "OLD",  "OLD", "熱炒區"};
            *row("one day, as text") << backend << QVariant("2024/5/2") << QVariant("2024-05-02")
                                     << QStringList{"OLD", "熱炒區", "冷盤", "部門3", "西餐", "OLD", "OLD",   "OLD",
                                                    "OLD", "OLD",    "OLD",  "OLD",   "OLD",  "OLD", "熱炒區"};
            *row("times of day dropped") << backend << QVariant(QDateTime(QDate(2024, 5, 2), QTime(15, 30)))
                                         << QVariant(QDateTime(QDate(2024, 5, 3), QTime(8, 0)))
                                         << QStringList{"OLD", "熱炒區", "冷盤", "部門3", "西餐",
                                                        "OLD", "OLD",    "OLD",  "OLD",   "OLD",
                                                        "OLD", "熱炒區", "OLD",  "OLD",   "熱炒區"};
            *row("last date before the first")
                << backend << QVariant(QDate(2024, 5, 3)) << QVariant(QDate(2024, 5, 1)) << QStringList(15, "OLD");
        }
    }
    // The code of the item's kitchen type: its remark, its description when
    // the remark is empty, "部門" + code when there is no such code.
    void itemCodes()
    {
        QFETCH(Backend, backend);
        QFETCH(QVariant, first);
        QFETCH(QVariant, last);
        QFETCH(QStringList, codes);
        openPos(backend);
        // Every item row starts with the code OLD.
        fillItems(*db);

        // Only the codes left behind are checked; the routine's return is not used.
        UpdateItemCode(first, last);
        verifyNoReport();
        QCOMPARE(itemCodesLeft(), codes);
    }

    void itemCodeStatements_data()
    {
        QTest::addColumn<Backend>("backend");
        for (const Backend backend : fixture::databaseBackends())
            QTest::newRow(qPrintable(fixture::backendName(backend))) << backend;
    }
    // For each item: the lookup of its kitchen code, then its update.
    void itemCodeStatements()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        // Kitchen 3 has no KPTYPE code here, since no xxCODE row is inserted, so the lookup finds
        // nothing and "部門3" is written; the quote in the name must stay doubled in the update.
        db->exec("INSERT INTO ORDERI (OPDate, TypeNo, ItemName, Price, RefKPType, ItemCode) "
                 "VALUES ('2024/05/02 00:00:00', 4, 'O''Brien 牛排', 500, '3', NULL)");
        // An NI item is dropped by the selection query, so it gets no lookup and no update.
        db->exec("INSERT INTO ORDERI (OPDate, TypeNo, ItemName, Price, RefKPType, ItemCode) "
                 "VALUES ('2024/05/02 00:00:00', 4, '白飯', 10, 'NI', NULL)");

        UpdateItemCode(QDate(2024, 5, 1), QDate(2024, 5, 3));
        verifyNoReport();
        // The selection keeps only priced items whose kitchen code is not empty, NI or DO; each
        // item then gets one xxCode lookup and one update, keyed by date range, TypeNo, ItemName
        // and RefKPType.
        QCOMPARE(gCnn->trace(),
                 (QStringList{"select Distinct i.TypeNo, i.Itemname, i.RefKPType  from orderi i  Where i.OPDate >= "
                              "'2024/05/01 00:00:00'   AND i.OPDate <= '2024/05/03 00:00:00'   AND i.Price > 0    "
                              "and i.RefKPType <> ''    and i.RefKPType <> 'NI'   and i.RefKPType <> 'DO'",
                              "Select * FROM xxCode Where CodeType = 'KPTYPE' AND Code = '3'",
                              " UPDate OrderI Set ItemCode = '部門3' Where OPDate >= '2024/05/01 00:00:00'   "
                              "AND OPDate <= '2024/05/03 00:00:00'   AND TypeNo = 4   AND ItemName = 'O''Brien 牛排'   "
                              "AND RefKPType = '3'"}));
        // The NI row keeps its NULL code, which column reads back as an empty string.
        QCOMPARE(db->column("SELECT ItemCode FROM ORDERI ORDER BY RNo"), (QStringList{"部門3", ""}));
    }

    void itemCodeFailure_data() { itemCodeStatements_data(); }
    // No xxCode table: the warning under "UpdateItemCode"; the update stops
    // before it writes anything.
    void itemCodeFailure()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        fillItems(*db);
        // The table is dropped after the rows are filled, so the selection query succeeds and the
        // first kitchen lookup fails.
        db->exec("DROP TABLE xxCODE");

        UpdateItemCode(QDate(2024, 5, 1), QDate(2024, 5, 3));
        verifyReport("UpdateItemCode");
        // Two statements, the selection and one lookup; no update is sent.
        QCOMPARE(gCnn->trace().size(), 2);
        QCOMPARE(itemCodesLeft(), QStringList(15, "OLD"));
    }
};

// QTEST_MAIN supplies main and runs each private slot with init before it and cleanup after it.
QTEST_MAIN(TestOrderFile)
#include "tst_OrderFile.moc"
