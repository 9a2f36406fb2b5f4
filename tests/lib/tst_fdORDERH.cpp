// Order header insert and update and the order item update: the statements
// and what they leave in real SQLite and PostgreSQL databases.
#include "Fixture.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/fdORDERH.h"
#include "lib/data/fdORDERI.h"
#include "platform/Cp950.h"

#include <QTest>
#include <functional>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Registers the backend enum so it can be a QTest data column.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The twenty columns in the order that ADD_ORDERH and UPD_ORDERH write them; RNo, UpdDate and
// FileDate are left out because the statements treat them on their own.
const QStringList kHeaderColumns{"OPDate",    "OrderPID",    "OrderDate",   "AreaNo",      "TblNo",
                                 "TblName",   "TblSeq",      "OrderAmt",    "CheckNo",     "BillTime",
                                 "CustTotal", "CustCount01", "CustCount02", "CustCount03", "CustCount04",
                                 "ServID",    "UserID",      "Remark",      "POSID",       "StoreID"};
// The twenty-six item columns that row() reads back to check UPD_ORDERI; the stamps and RNo are
// checked separately.
const QStringList kItemColumns{"OPDate",      "OrderPID",   "OrderDate", "OrderTime", "TblName", "TblSeq", "TypeNo",
                               "ListNo",      "ItemName",   "ItemType",  "Price",     "Qty",     "Amt",    "PriceType",
                               "PriceCap",    "KPort",      "POSID",     "DelMark",   "KPMark",  "Remark", "ItemCode",
                               "OrderUserID", "RefCheckNo", "RefKPType", "ServType",  "KSMark"};
// A fixed FileDate placed in rows before an update, so the tests can show that the update leaves
// it alone.
const QString kFiled = "2023/12/31 08:00:00";

// The values mix types and text on purpose. The date-only OPDate gains 00:00:00, TblNo "12" is
// written unquoted, CustTotal "10人" becomes the number 10, the int CustCount02 is quoted as '4', a
// null CustCount04 becomes '', and Remark is trimmed with its quote doubled.
OrderHRec fullHeader()
{
    OrderHRec r;
    // ADD_ORDERH overwrites this with the new key, and the update tests use it as the WHERE key.
    r.RNo = 5;
    r.OPDate = "2024/01/04";
    r.OrderPID = "P0001";
    r.OrderDate = QDateTime(QDate(2024, 1, 5), QTime(18, 30, 5));
    r.AreaNo = 2;
    r.TblNo = "12";
    r.TblName = "牡丹廳01";
    r.TblSeq = 1;
    r.OrderAmt = 1234.5;
    r.CheckNo = "A0001";
    r.BillTime = "18:45";
    r.CustTotal = "10人";
    r.CustCount01 = "6";
    r.CustCount02 = 4;
    r.CustCount03 = "";
    r.CustCount04 = QVariant();
    r.ServID = "S01";
    r.UserID = "U01";
    r.Remark = " O'Neil 包廂 ";
    r.POSID = "WS07";
    r.StoreID = "ST01";
    return r;
}
// The literals of fullHeader() in column order, and what the row then holds.
const QStringList kFullHeaderLiterals{"'2024/01/04 00:00:00'",
                                      "'P0001'",
                                      "'2024/01/05 18:30:05'",
                                      "2",
                                      "12",
                                      "'牡丹廳01'",
                                      "1",
                                      "1234.5",
                                      "'A0001'",
                                      "'18:45'",
                                      "10",
                                      "'6'",
                                      "'4'",
                                      "''",
                                      "''",
                                      "'S01'",
                                      "'U01'",
                                      "'O''Neil 包廂'",
                                      "'WS07'",
                                      "'ST01'"};
// What the row returns as text after the full record is written; the surrounding spaces of Remark
// are gone and OrderAmt reads 1234.5.
const QStringList kFullHeaderRow{"2024/01/04 00:00:00",
                                 "P0001",
                                 "2024/01/05 18:30:05",
                                 "2",
                                 "12",
                                 "牡丹廳01",
                                 "1",
                                 "1234.5",
                                 "A0001",
                                 "18:45",
                                 "10",
                                 "6",
                                 "4",
                                 "",
                                 "",
                                 "S01",
                                 "U01",
                                 "O'Neil 包廂",
                                 "WS07",
                                 "ST01"};
// A default record writes NULL for the two dates, 0 for the numeric columns (AreaNo, TblNo,
// TblSeq, OrderAmt, CustTotal) and '' for every text column.
const QStringList kEmptyHeaderLiterals{"NULL", "''", "NULL", "0",  "0",  "''", "0",  "0",  "''", "''",
                                       "0",    "''", "''",   "''", "''", "''", "''", "''", "''", "''"};
// '' is stored as empty text, not as NULL; only the two dates read back with the NULL marker.
const QStringList kEmptyHeaderRow{"NULL", "", "NULL", "0", "0", "", "0", "0", "", "",
                                  "0",    "", "",     "",  "",  "", "",  "",  "", ""};

// RNo is text here and is still written unquoted in the WHERE clause. Qty "2.5桌" becomes 2.5,
// Remark " 少辣 " is trimmed, and a null KSMark becomes ''.
OrderIRec fullItem()
{
    OrderIRec r;
    r.RNo = "5";
    r.OPDate = "2024/01/04";
    r.OrderPID = "P0001";
    r.OrderDate = "2024/01/05 00:00:00";
    r.OrderTime = "18:30";
    r.TblName = "牡丹廳01";
    r.TblSeq = 7;
    r.TypeNo = 999;
    r.ListNo = 1;
    r.ItemName = "阿'嬤滷肉";
    r.ItemType = "S1";
    r.Price = 0;
    r.Qty = "2.5桌";
    r.Amt = 0;
    r.PriceType = "4";
    r.PriceCap = "宴席價";
    r.KPort = "G1";
    r.POSID = "WS07";
    r.DelMark = "N";
    r.KPMark = "Y";
    r.Remark = " 少辣 ";
    r.UpdDate = "2020/01/01"; // carried, never written
    r.FileDate = "2020/01/01";
    r.ItemCode = "B201";
    r.OrderUserID = "A01";
    r.RefCheckNo = "A0001";
    r.RefKPType = "1";
    r.ServType = "T";
    r.KSMark = QVariant();
    return r;
}
// The item row after an update with fullItem(), in kItemColumns order; KSMark reads back as empty
// text.
const QStringList kFullItemRow{"2024/01/04 00:00:00",
                               "P0001",
                               "2024/01/05 00:00:00",
                               "18:30",
                               "牡丹廳01",
                               "7",
                               "999",
                               "1",
                               "阿'嬤滷肉",
                               "S1",
                               "0",
                               "2.5",
                               "0",
                               "4",
                               "宴席價",
                               "G1",
                               "WS07",
                               "N",
                               "Y",
                               "少辣",
                               "B201",
                               "A01",
                               "A0001",
                               "1",
                               "T",
                               ""};

// SQLite keeps the stamps as TEXT and PostgreSQL as TIMESTAMP. RNo is generated by the database
// (AUTOINCREMENT or SERIAL), which the key query after an insert depends on.
QString headerTableSql(Backend backend)
{
    const bool lite = backend == Backend::SQLite;
    const QString stamp = lite ? "TEXT" : "TIMESTAMP";
    return QString(lite ? "CREATE TABLE ORDERH (RNo INTEGER PRIMARY KEY AUTOINCREMENT, "
                        : "CREATE TABLE ORDERH (RNo SERIAL PRIMARY KEY, ")
           + "OPDate " + stamp + ", OrderPID VARCHAR(20), OrderDate " + stamp
           + ", AreaNo INTEGER, TblNo INTEGER, TblName VARCHAR(40), TblSeq INTEGER, OrderAmt NUMERIC, "
             "CheckNo VARCHAR(20), BillTime VARCHAR(8), CustTotal INTEGER, CustCount01 VARCHAR(4), "
             "CustCount02 VARCHAR(4), CustCount03 VARCHAR(4), CustCount04 VARCHAR(4), ServID VARCHAR(10), "
             "UserID VARCHAR(10), Remark VARCHAR(60), POSID VARCHAR(10), StoreID VARCHAR(10), UpdDate "
           + stamp + ", FileDate " + stamp + ")";
}

// Built the same way as the header table; the item key is likewise generated, though only updates
// are tested here.
QString itemTableSql(Backend backend)
{
    const bool lite = backend == Backend::SQLite;
    const QString stamp = lite ? "TEXT" : "TIMESTAMP";
    return QString(lite ? "CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY AUTOINCREMENT, "
                        : "CREATE TABLE ORDERI (RNo SERIAL PRIMARY KEY, ")
           + "OPDate " + stamp + ", OrderPID VARCHAR(20), OrderDate " + stamp
           + ", OrderTime VARCHAR(5), TblName VARCHAR(40), TblSeq INTEGER, TypeNo INTEGER, ListNo INTEGER, "
             "ItemName VARCHAR(60), ItemType VARCHAR(10), Price NUMERIC, Qty NUMERIC, Amt NUMERIC, "
             "PriceType VARCHAR(2), PriceCap VARCHAR(20), KPort VARCHAR(10), POSID VARCHAR(10), DelMark VARCHAR(2), "
             "KPMark VARCHAR(2), Remark VARCHAR(60), ItemCode VARCHAR(20), OrderUserID VARCHAR(20), "
             "RefCheckNo VARCHAR(20), RefKPType VARCHAR(10), ServType VARCHAR(10), KSMark VARCHAR(2), UpdDate "
           + stamp + ", FileDate " + stamp + ")";
}

// The assignments "col = literal" of an update, as the statements write them.
QString assignments(const QStringList &columns, const QStringList &literals)
{
    // Each piece is " col = literal", and joining with ", " gives the double space the statements
    // use, e.g. {A, B} and {1, 'x'} give " A = 1,  B = 'x'". literals needs at least as many
    // entries as columns.
    QStringList pieces;
    for (qsizetype i = 0; i < columns.size(); ++i)
        pieces.append(" " + columns[i] + " = " + literals[i]);
    return pieces.join(", ");
}

using HeaderChange = std::function<void(OrderHRec &)>;

} // namespace

// Lets the record-changing lambdas travel as a QTest data column.
Q_DECLARE_METATYPE(HeaderChange)

class TestFdORDERH : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<TestDatabase> db;

    // The workstation's recording seam, which collects the messages shown and the beeps counted.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // withTables false leaves the database empty, which the "no table" failures use.
    void openPos(Backend backend, bool withTables = true)
    {
        db = std::make_unique<TestDatabase>(backend);
        if (withTables) {
            db->exec(headerTableSql(backend));
            db->exec(itemTableSql(backend));
        }
        QVERIFY(fixture::openPosConnection(*db));
        // Tracing records each statement, so the tests can compare what the routines sent.
        gCnn->setTracing(true);
    }

    // The named columns of the row with key rno as the program reads them, NULL marked.
    QStringList row(const QString &table, const QStringList &columns, const QString &rno)
    {
        // Read through gCnn so the values come back as the program reads them.
        Recordset rs = gCnn->execute("SELECT " + columns.join(", ") + " FROM " + table + " WHERE RNo = " + rno);
        // Removes this SELECT from the trace; otherwise the snapshot taken before an update would
        // show up in the update's trace comparison.
        gCnn->clearTrace();
        QStringList values;
        // No row with that key gives an empty list.
        if (rs.eof())
            return values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values.append(rs.value(i).isNull() ? QStringLiteral("NULL") : rs.field(i));
        return values;
    }

    // A stamp of the database's clock at the time of the test.
    static bool stampedNow(const QString &text)
    {
        // Text that does not parse as a date yields no value, so the check fails.
        const std::optional<QDateTime> stamp = readAsDate(text);
        // Accepts any stamp within 24 hours either side of the test's local clock, not an exact
        // time.
        return stamp && qAbs(stamp->secsTo(QDateTime::currentDateTime())) < 24 * 3600;
    }

private slots:
    void init() { station = std::make_unique<fixture::Workstation>(); }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    // ------------------------------------------------------------ ADD_ORDERH

    // The whole statement once, as SQLite receives it.
    void addStatementInFull()
    {
        // SQLite only, so the now-expression in the expected text is SQLite's strftime call.
        openPos(Backend::SQLite);
        OrderHRec record = fullHeader();
        QVERIFY(ADD_ORDERH(record, *gCnn));
        // Only the insert is compared here; the key query that follows is checked in add().
        QCOMPARE(gCnn->trace().first(),
                 QString("INSERT INTO ORDERH (  OPDate,  OrderPID,  OrderDate,  AreaNo,  TblNo,  TblName,  TblSeq,  "
                         "OrderAmt,  CheckNo,  BillTime,  CustTotal,  CustCount01,  CustCount02,  CustCount03,  "
                         "CustCount04,  ServID,  UserID,  Remark,  POSID,  StoreID,  FileDate  ) VALUES ( "
                         "'2024/01/04 00:00:00', 'P0001', '2024/01/05 18:30:05', 2, 12, '牡丹廳01', 1, 1234.5, "
                         "'A0001', '18:45', 10, '6', '4', '', '', 'S01', 'U01', 'O''Neil 包廂', 'WS07', 'ST01', "
                         "strftime('%Y/%m/%d %H:%M:%S','now','localtime')) "));
    }

    void add_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<HeaderChange>("change");
        QTest::addColumn<QStringList>("literals");
        QTest::addColumn<QStringList>("stored");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ": full record"))
                << backend << HeaderChange([](OrderHRec &) {}) << kFullHeaderLiterals << kFullHeaderRow;
            // A default-constructed record, giving the NULL, 0 and '' literals.
            QTest::newRow(qPrintable(name + ": nothing in any field"))
                << backend << HeaderChange([](OrderHRec &r) { r = OrderHRec{}; }) << kEmptyHeaderLiterals
                << kEmptyHeaderRow;
            // Starts from the full record and changes only indexes 10 to 14, CustTotal to
            // CustCount04.
            QStringList literals = kFullHeaderLiterals;
            QStringList stored = kFullHeaderRow;
            literals[10] = "0";
            literals[11] = literals[12] = literals[13] = literals[14] = "''";
            stored[10] = "0";
            stored[11] = stored[12] = stored[13] = stored[14] = "";
            // A null CustTotal becomes 0, and the null, blank or empty counts all become ''; the
            // blank "  " is trimmed to nothing.
            QTest::newRow(qPrintable(name + ": empty head counts")) << backend << HeaderChange([](OrderHRec &r) {
                r.CustTotal = QString();
                r.CustCount01 = QString();
                r.CustCount02 = "  ";
                r.CustCount03 = QVariant();
                r.CustCount04 = "";
            }) << literals << stored;
        }
    }
    // One insert and the key query; FileDate stamped, UpdDate left out; RNo the new key.
    void add()
    {
        QFETCH(Backend, backend);
        QFETCH(HeaderChange, change);
        QFETCH(QStringList, literals);
        QFETCH(QStringList, stored);
        openPos(backend);
        // A row that already holds key 1, so the new row must get 2, proving that RNo comes from
        // the database and not from the record's 5.
        db->exec("INSERT INTO ORDERH (OrderPID) VALUES ('P0000')");
        OrderHRec record = fullHeader();
        change(record);

        QVERIFY(ADD_ORDERH(record, *gCnn));
        QVERIFY(seam().messages.isEmpty());
        // FileDate is the last column and takes the backend's now-expression (gNowFunc); UpdDate
        // is not in the insert at all.
        const QString insert = "INSERT INTO ORDERH (  " + kHeaderColumns.join(",  ") + ",  FileDate  ) VALUES ( "
                               + literals.join(", ") + ", " + gNowFunc + ") ";
        // Exactly two statements: the insert, then gIdentitySQL to read the new key.
        QCOMPARE(gCnn->trace(), (QStringList{insert, gIdentitySQL}));
        // Compared as a number, so the variant type the backend returns for the key does not
        // matter.
        QCOMPARE(record.RNo.toDouble(), 2.0);
        QCOMPARE(row("ORDERH", kHeaderColumns, "2"), stored);
        const QStringList stamps = row("ORDERH", {"UpdDate", "FileDate"}, "2");
        QCOMPARE(stamps.first(), QString("NULL"));
        QVERIFY2(stampedNow(stamps.last()), qPrintable(stamps.last()));
    }

    // ------------------------------------------------------------ updates

    void updateHeader_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<HeaderChange>("change");
        QTest::addColumn<QStringList>("literals");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("stored"); // empty: the row keeps its values
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // Key 5 matches the seeded row, so the row takes every value of the record.
            QTest::newRow(qPrintable(name + ": full record"))
                << backend << HeaderChange([](OrderHRec &) {}) << kFullHeaderLiterals << "5" << kFullHeaderRow;
            // A key given as text, with everything else at its defaults.
            QTest::newRow(qPrintable(name + ": nothing but the key")) << backend << HeaderChange([](OrderHRec &r) {
                r = OrderHRec{};
                r.RNo = "5";
            }) << kEmptyHeaderLiterals << "5" << kEmptyHeaderRow;
            // No row has key 6. The update still succeeds, and the row with key 5 keeps its
            // values.
            QTest::newRow(qPrintable(name + ": no row with the key"))
                << backend << HeaderChange([](OrderHRec &r) { r.RNo = 6; }) << kFullHeaderLiterals << "6"
                << QStringList();
        }
    }
    // Every column from the record; FileDate kept, UpdDate stamped.
    void updateHeader()
    {
        QFETCH(Backend, backend);
        QFETCH(HeaderChange, change);
        QFETCH(QStringList, literals);
        QFETCH(QString, key);
        QFETCH(QStringList, stored);
        openPos(backend);
        // Row 5 has only a few values and a fixed FileDate, so the test can tell what the update
        // overwrote and what it kept.
        db->exec("INSERT INTO ORDERH (RNo, OrderPID, TblName, CustTotal, FileDate) VALUES (5, 'P0000', '舊桌', 3, '"
                 + kFiled + "')");
        // Taken before the update, so the no-match case can compare against it.
        const QStringList before = row("ORDERH", kHeaderColumns, "5");
        OrderHRec record = fullHeader();
        change(record);

        // Counts as a success even when the WHERE matches no row.
        QVERIFY(UPD_ORDERH(record, *gCnn));
        QVERIFY(seam().messages.isEmpty());
        // One statement: every column from the record, FileDate assigned to itself, UpdDate set to
        // the backend's now-expression, and the key unquoted.
        QCOMPARE(gCnn->trace(),
                 (QStringList{"UPDATE ORDERH SET " + assignments(kHeaderColumns, literals)
                              + ",  FileDate =  FileDate ,  UpdDate =  " + gNowFunc + " WHERE RNo = " + key}));
        QCOMPARE(row("ORDERH", kHeaderColumns, "5"), stored.isEmpty() ? before : stored);
        const QStringList stamps = row("ORDERH", {"UpdDate", "FileDate"}, "5");
        QCOMPARE(stamps.last(), kFiled);
        // With no matching row, UpdDate stays NULL, which shows that the update touched nothing.
        if (stored.isEmpty())
            QCOMPARE(stamps.first(), QString("NULL"));
        else
            QVERIFY2(stampedNow(stamps.first()), qPrintable(stamps.first()));
        // An update never adds a row, whether or not the key matches.
        QCOMPARE(db->scalar("SELECT count(*) FROM ORDERH"), QString("1"));
    }

    // The whole item update once, as SQLite receives it.
    void updateItemStatementInFull()
    {
        openPos(Backend::SQLite);
        OrderIRec record = fullItem();
        // fullItem() carries UpdDate and FileDate values, but the statement uses neither.
        QVERIFY(UPD_ORDERI(record, *gCnn));
        // Unlike the header update, the stamp assignments sit between Remark and ItemCode. The key
        // "5", given as text, is written unquoted.
        QCOMPARE(
            gCnn->trace(),
            QStringList{"UPDATE ORDERI SET  OPDate = '2024/01/04 00:00:00',  OrderPID = 'P0001',  "
                        "OrderDate = '2024/01/05 00:00:00',  OrderTime = '18:30',  TblName = '牡丹廳01',  "
                        "TblSeq = 7,  TypeNo = 999,  ListNo = 1,  ItemName = '阿''嬤滷肉',  ItemType = 'S1',  "
                        "Price = 0,  Qty = 2.5,  Amt = 0,  PriceType = '4',  PriceCap = '宴席價',  KPort = 'G1',  "
                        "POSID = 'WS07',  DelMark = 'N',  KPMark = 'Y',  Remark = '少辣',  FileDate =  FileDate ,  "
                        "UpdDate =  strftime('%Y/%m/%d %H:%M:%S','now','localtime'),  ItemCode = 'B201',  "
                        "OrderUserID = 'A01',  RefCheckNo = 'A0001',  RefKPtype = '1',  ServType = 'T',  "
                        "KSMark = '' WHERE RNo = 5"});
    }

    void updateItem_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("matches");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // One key as text and one as an int, to show both are written as a bare number.
            QTest::newRow(qPrintable(name + ": the row")) << backend << QVariant("5") << true;
            QTest::newRow(qPrintable(name + ": no row with the key")) << backend << QVariant(6) << false;
        }
    }
    // Every column from the record; FileDate kept, UpdDate stamped.
    void updateItem()
    {
        QFETCH(Backend, backend);
        QFETCH(QVariant, key);
        QFETCH(bool, matches);
        openPos(backend);
        // Seeded row with a fixed FileDate and no UpdDate.
        db->exec("INSERT INTO ORDERI (RNo, OrderPID, ItemName, Qty, FileDate) VALUES (5, 'P0000', '白飯', 1, '" + kFiled
                 + "')");
        const QStringList before = row("ORDERI", kItemColumns, "5");
        OrderIRec record = fullItem();
        record.RNo = key;

        QVERIFY(UPD_ORDERI(record, *gCnn));
        QVERIFY(seam().messages.isEmpty());
        // One update and nothing else: no key query follows an update.
        QCOMPARE(gCnn->trace().size(), 1);
        QVERIFY(gCnn->trace().first().endsWith(" WHERE RNo = " + key.toString()));
        // Checks that the UpdDate stamp sits just before ItemCode, without restating the whole
        // statement.
        QVERIFY(gCnn->trace().first().contains(",  UpdDate =  " + gNowFunc + ",  ItemCode = "));
        // A non-matching key leaves every column as it was seeded.
        QCOMPARE(row("ORDERI", kItemColumns, "5"), matches ? kFullItemRow : before);
        const QStringList stamps = row("ORDERI", {"UpdDate", "FileDate"}, "5");
        QCOMPARE(stamps.last(), kFiled);
        if (matches)
            QVERIFY2(stampedNow(stamps.first()), qPrintable(stamps.first()));
        else
            QCOMPARE(stamps.first(), QString("NULL"));
    }

    // ------------------------------------------------------------ failures

    void failures_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("breakage");
        // rowsLeft -1 means there is no table, so no row count is checked.
        QTest::addColumn<int>("rowsLeft"); // -1: no table
        // Each of the three routines fails against a missing table, on each backend.
        for (const Backend backend : fixture::databaseBackends())
            for (const QString tag : {"ADD_ORDERH", "UPD_ORDERH", "UPD_ORDERI"})
                QTest::newRow(qPrintable(fixture::backendName(backend) + ": " + tag + ", no table"))
                    << backend << tag << "no table" << -1;
        // The row goes in, but PostgreSQL has no last key to give.
        QTest::newRow("postgresql: ADD_ORDERH, key query fails") << Backend::PostgreSQL << "ADD_ORDERH"
                                                                 << "no sequence" << 1;
    }
    // Reported under the routine's tag; false; RNo keeps its old value.
    void failures()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, tag);
        QFETCH(QString, breakage);
        QFETCH(int, rowsLeft);
        // Tables are created except in the "no table" case.
        openPos(backend, breakage != "no table");
        if (breakage == "no sequence") {
            // Without the default, the insert no longer draws a key from the serial sequence.
            // Dropping the primary key and NOT NULL then lets the row go in with a null RNo, so
            // only the key query fails.
            db->exec("ALTER TABLE ORDERH ALTER COLUMN RNo DROP DEFAULT");
            db->exec("ALTER TABLE ORDERH DROP CONSTRAINT orderh_pkey");
            db->exec("ALTER TABLE ORDERH ALTER COLUMN RNo DROP NOT NULL");
        }
        OrderHRec header = fullHeader();
        // A value the failure must leave untouched.
        header.RNo = 77;
        OrderIRec item = fullItem();
        item.RNo = 77;
        // Starts at true, so a failure has to change it.
        bool result = true;
        if (tag == "ADD_ORDERH")
            result = ADD_ORDERH(header, *gCnn);
        else if (tag == "UPD_ORDERH")
            result = UPD_ORDERH(header, *gCnn);
        else
            result = UPD_ORDERI(item, *gCnn);

        QVERIFY(!result);
        QCOMPARE(header.RNo, QVariant(77));
        // Exactly one report: a message whose first line names the routine's tag, shown with a
        // warning icon and one beep, with the same line written to the error file.
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (" + tag + ")\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QCOMPARE(seam().beeps, 1);
        QVERIFY(fixture::errFileText().contains("處理程序: (" + tag + ")\r\n"));
        // In the no-sequence case the inserted row stays even though the routine returned false.
        if (rowsLeft >= 0)
            QCOMPARE(db->scalar("SELECT count(*) FROM ORDERH"), QString::number(rowsLeft));
    }
};

// Supplies main(), which runs every private slot with its _data rows.
QTEST_MAIN(TestFdORDERH)
#include "tst_fdORDERH.moc"
