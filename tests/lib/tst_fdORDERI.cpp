// The insert of one order item: the statement in every POS dialect, and the
// row and key it gives on real SQLite and PostgreSQL databases.
#include "Fixture.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/fdORDERI.h"
#include "platform/Cp950.h"

#include <QTest>
#include <functional>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Registers Backend with Qt's meta-type system so that QTest::addColumn<Backend> and QFETCH can
// carry it as a data column.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The column part every insert starts with, spaces as sent.
const QString kColumns =
    "INSERT INTO ORDERI (  OPDate,  OrderPID,  OrderDate,  OrderTime,  TblName,  TblSeq,  TypeNo,  ListNo,  "
    "ItemName,  ItemType,  Price,  Qty,  Amt,  PriceType,  PriceCap,  KPort,  POSID,  DelMark,  KPMark,  Remark,  "
    "ItemCode,  OrderUserID,  RefCheckNo,  RefKPType,  ServType,  KSMark ,  UpdDate,  FileDate  ) VALUES ( ";
// The FileDate value of every SQLite statement. The expected texts below compare against it
// character for character, so the statement's clock expression for SQLite has to match it exactly.
const QString kSqliteNow = "strftime('%Y/%m/%d %H:%M:%S','now','localtime')";

// The 28 columns after RNo, in the order of the statement.
const QStringList kColumnNames{"OPDate",      "OrderPID",   "OrderDate", "OrderTime", "TblName", "TblSeq",  "TypeNo",
                               "ListNo",      "ItemName",   "ItemType",  "Price",     "Qty",     "Amt",     "PriceType",
                               "PriceCap",    "KPort",      "POSID",     "DelMark",   "KPMark",  "Remark",  "ItemCode",
                               "OrderUserID", "RefCheckNo", "RefKPType", "ServType",  "KSMark",  "UpdDate", "FileDate"};

// An item with every field filled, as the transfer would fill it and more.
OrderIRec fullRecord()
{
    // The record behind most cases; each data row changes a few fields of it. RNo starts at 0 and
    // is where ADD_ORDERI leaves the new key. Amt is given and not computed: 120.5 times 6 is 723,
    // and the statement carries 723 as set.
    OrderIRec r;
    // storedRow reads the new key back from this field after the insert, so any value set here is
    // replaced on success.
    r.RNo = 0;
    r.OPDate = "2024/01/04";
    r.OrderPID = "P0001";
    r.OrderDate = "2024/01/05 00:00:00";
    r.OrderTime = "18:30";
    r.TblName = "牡丹廳01";
    r.TblSeq = 7;
    r.TypeNo = 999;
    r.ListNo = 1;
    r.ItemName = "佛跳牆";
    r.ItemType = "S1";
    r.Price = 120.5;
    r.Qty = 6;
    r.Amt = 723;
    r.PriceType = "4";
    r.PriceCap = "宴席價";
    r.KPort = "G1";
    r.POSID = "WS07";
    r.DelMark = "N";
    r.KPMark = "Y";
    r.Remark = "少辣";
    r.UpdDate = "2024/01/01";  // carried, never written
    r.FileDate = "2024/01/01"; // carried, never written
    r.ItemCode = "B201";
    r.OrderUserID = "A01";
    r.RefCheckNo = "A0001";
    r.RefKPType = "1";
    r.ServType = "T";
    // A null KSMark is written as the empty text '' (position 25 of fullValues), not as NULL:
    // nulls become NULL only in the date columns.
    r.KSMark = QVariant();
    return r;
}

// The value literals of fullRecord() in the SQLite dialect.
QStringList fullValues()
{
    // Index i is the literal of kColumnNames[i], so cases patch single positions: 0 OPDate, 5
    // TblSeq, 8 ItemName, 11 Qty, 19 Remark, 21 OrderUserID. The date-only OPDate is expected with
    // a midnight time. The last two entries are NULL and the now expression whatever UpdDate and
    // FileDate hold.
    return {"'2024/01/04 00:00:00'",
            "'P0001'",
            "'2024/01/05 00:00:00'",
            "'18:30'",
            "'牡丹廳01'",
            "7",
            "999",
            "1",
            "'佛跳牆'",
            "'S1'",
            "120.5",
            "6",
            "723",
            "'4'",
            "'宴席價'",
            "'G1'",
            "'WS07'",
            "'N'",
            "'Y'",
            "'少辣'",
            "'B201'",
            "'A01'",
            "'A0001'",
            "'1'",
            "'T'",
            "''",
            "NULL",
            kSqliteNow};
}

// The join adds ", " between values, and the text closes with ") " and its trailing space, because
// the comparison is exact.
QString statement(const QStringList &values) { return kColumns + values.join(", ") + ") "; }

// The row of ORDERI with key rno as the program reads it, NULL marked as such.
QStringList rowWithKey(const QString &rno)
{
    // The key is placed in the text as a number, so rno must be a numeric text such as numberText
    // gives.
    Recordset rs = gCnn->execute("SELECT " + kColumnNames.join(", ") + " FROM ORDERI WHERE RNo = " + rno);
    // No row with that key gives an empty list, so storedRow's size check fails instead of
    // indexing past the end.
    if (rs.eof())
        return {};
    QStringList values;
    for (int i = 0; i < rs.fieldCount(); ++i)
        values.append(rs.value(i).isNull() ? QStringLiteral("NULL") : rs.field(i));
    return values;
}

// The SQLite table stores dates as TEXT and draws RNo by AUTOINCREMENT, so each insert gets a
// larger key.
QString orderItemTableSql(Backend backend)
{
    if (backend == Backend::SQLite)
        return "CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY AUTOINCREMENT, OPDate TEXT, OrderPID TEXT, "
               "OrderDate TEXT, OrderTime TEXT, TblName TEXT, TblSeq INTEGER, TypeNo INTEGER, ListNo INTEGER, "
               "ItemName TEXT, ItemType TEXT, Price NUMERIC, Qty NUMERIC, Amt NUMERIC, PriceType TEXT, "
               "PriceCap TEXT, KPort TEXT, POSID TEXT, DelMark TEXT, KPMark TEXT, Remark TEXT, ItemCode TEXT, "
               "OrderUserID TEXT, RefCheckNo TEXT, RefKPType TEXT, ServType TEXT, KSMark TEXT, UpdDate TEXT, "
               "FileDate TEXT)";
    // On PostgreSQL, SERIAL gives RNo a sequence default and a primary key, which PostgreSQL names
    // orderi_pkey. The "no sequence" case of failures drops both, along with NOT NULL, so that the
    // key query has no sequence value to return.
    return "CREATE TABLE ORDERI (RNo SERIAL PRIMARY KEY, OPDate TIMESTAMP, OrderPID VARCHAR(20), "
           "OrderDate TIMESTAMP, OrderTime VARCHAR(5), TblName VARCHAR(40), TblSeq INTEGER, TypeNo INTEGER, "
           "ListNo INTEGER, ItemName VARCHAR(60), ItemType VARCHAR(10), Price NUMERIC, Qty NUMERIC, Amt NUMERIC, "
           "PriceType VARCHAR(2), PriceCap VARCHAR(20), KPort VARCHAR(10), POSID VARCHAR(10), DelMark VARCHAR(2), "
           "KPMark VARCHAR(2), Remark VARCHAR(60), ItemCode VARCHAR(20), OrderUserID VARCHAR(20), "
           "RefCheckNo VARCHAR(20), RefKPType VARCHAR(10), ServType VARCHAR(10), KSMark VARCHAR(2), "
           "UpdDate TIMESTAMP, FileDate TIMESTAMP)";
}

using Change = std::function<void(OrderIRec &)>;

} // namespace

// Each statement row carries a lambda that changes a copy of fullRecord(), so a case states only
// the fields it differs in.
Q_DECLARE_METATYPE(Change)

class TestFdORDERI : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Owned by the test and rebuilt by openPos; cleanup releases it after the workstation.
    std::unique_ptr<TestDatabase> db;

    // The messages and beeps recorded while the procedure runs, which the failure cases count and
    // read.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database of the backend with the order-item table, open as gCnn.
    void openPos(Backend backend, bool withTable = true)
    {
        // The database is made before the table, so passing withTable = false leaves ORDERI
        // missing for the "no table" case.
        db = std::make_unique<TestDatabase>(backend);
        if (withTable)
            db->exec(orderItemTableSql(backend));
        QVERIFY(fixture::openPosConnection(*db));
        // With tracing on, gCnn->trace() lists each statement sent. storedRow compares that list
        // with the insert and the identity query.
        gCnn->setTracing(true);
    }

    // A row of each case is added per backend, so the data functions share this column.
    static void addBackendColumn() { QTest::addColumn<Backend>("backend"); }

private slots:
    // Each test function gets a new workstation and starts in the SQLite dialect. The statement
    // tests run with no database and expect SQLite literals unless dialects() applies another key.
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        applyDialect("SQLITE");
    }
    // The workstation is released before the database.
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    // ------------------------------------------------------ statement text

    // The whole statement of the full record, written out once; the cases
    // below differ from it in the values named.
    void sqliteStatementInFull()
    {
        // Every column of the statement in full, with the two-space separators, the space before
        // "KSMark ,", the quotes, and the closing ") " exactly as sent.
        QCOMPARE(orderItemInsertSql(fullRecord()),
                 QString("INSERT INTO ORDERI (  OPDate,  OrderPID,  OrderDate,  OrderTime,  TblName,  TblSeq,  "
                         "TypeNo,  ListNo,  ItemName,  ItemType,  Price,  Qty,  Amt,  PriceType,  PriceCap,  KPort,  "
                         "POSID,  DelMark,  KPMark,  Remark,  ItemCode,  OrderUserID,  RefCheckNo,  RefKPType,  "
                         "ServType,  KSMark ,  UpdDate,  FileDate  ) VALUES ( '2024/01/04 00:00:00', 'P0001', "
                         "'2024/01/05 00:00:00', '18:30', '牡丹廳01', 7, 999, 1, '佛跳牆', 'S1', 120.5, 6, 723, '4', "
                         "'宴席價', 'G1', 'WS07', 'N', 'Y', '少辣', 'B201', 'A01', 'A0001', '1', 'T', '', NULL, "
                         "strftime('%Y/%m/%d %H:%M:%S','now','localtime')) "));
    }

    void sqliteStatement_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("values");

        // A default record: text columns become '', number columns become 0, and the OPDate and
        // OrderDate date columns become NULL (positions 0 and 2).
        QTest::newRow("nothing in any field")
            << Change([](OrderIRec &r) { r = OrderIRec{}; })
            << QStringList{"NULL", "''", "NULL", "''", "''", "0",  "0",    "0",       "''", "''",
                           "0",    "0",  "0",    "''", "''", "''", "''",   "''",      "''", "''",
                           "''",   "''", "''",   "''", "''", "''", "NULL", kSqliteNow};
        // Empty strings follow the column's kind. OPDate becomes NULL, ItemName becomes '', and
        // the number columns TblSeq and Qty become 0 (positions 5 and 11).
        QTest::newRow("empty texts") << Change(
            [](OrderIRec &r) { r.OPDate = r.ItemName = r.TblSeq = r.Qty = QString(); })
                                     << [] {
                                            QStringList v = fullValues();
                                            v[0] = "NULL";
                                            v[8] = "''";
                                            v[5] = v[11] = "0";
                                            return v;
                                        }();
        // Each single quote is doubled inside the literal. The remark 50%;'不辣' turns into
        // '50%;''不辣''': three inner quotes, each doubled, plus the enclosing pair. The % and ;
        // pass through unchanged.
        QTest::newRow("quotes doubled, % and ; kept") << Change([](OrderIRec &r) {
            r.ItemName = "阿'嬤滷肉";
            r.OrderUserID = "O'Brien";
            r.Remark = "50%;'不辣'";
        })
                                                      << [] {
                                                             QStringList v = fullValues();
                                                             v[8] = "'阿''嬤滷肉'";
                                                             v[21] = "'O''Brien'";
                                                             v[19] = "'50%;''不辣'''";
                                                             return v;
                                                         }();
        // Only the ends are trimmed. OrderPID and KSMark trim down to the same literals as in the
        // full record, so only ItemName (position 8) differs from fullValues.
        QTest::newRow("spaces trimmed, inner ones kept") << Change([](OrderIRec &r) {
            r.ItemName = "  清蒸 石斑  ";
            r.OrderPID = " P0001 ";
            r.KSMark = "   ";
        })
                                                         << [] {
                                                                QStringList v = fullValues();
                                                                v[8] = "'清蒸 石斑'";
                                                                return v;
                                                            }();
        // A fractional quantity keeps its decimals.
        QTest::newRow("quantity 2.5") << Change([](OrderIRec &r) { r.Qty = 2.5; }) << [] {
            QStringList v = fullValues();
            v[11] = "2.5";
            return v;
        }();
        // A number held as text is written as a number, not quoted.
        QTest::newRow("quantity text 2.5") << Change([](OrderIRec &r) { r.Qty = "2.5"; }) << [] {
            QStringList v = fullValues();
            v[11] = "2.5";
            return v;
        }();
        // A text starting with a number gives that number: "3 tables" gives 3 and the rest is
        // dropped.
        QTest::newRow("quantity 3 tables") << Change([](OrderIRec &r) { r.Qty = "3 tables"; }) << [] {
            QStringList v = fullValues();
            v[11] = "3";
            return v;
        }();
        // Texts become numbers with their sign and decimals, as with "-3.25". A text with no
        // leading number, such as "abc", becomes 0.
        QTest::newRow("numbers from texts, none from letters") << Change([](OrderIRec &r) {
            r.TblSeq = "12";
            r.TypeNo = "abc";
            r.Price = "-3.25";
        })
                                                               << [] {
                                                                      QStringList v = fullValues();
                                                                      v[5] = "12";
                                                                      v[6] = "0";
                                                                      v[10] = "-3.25";
                                                                      return v;
                                                                  }();
        // A QDate gives the same OPDate literal as the date text. A QDateTime keeps its time to
        // the second in OrderDate (position 2).
        QTest::newRow("dates as date values") << Change([](OrderIRec &r) {
            r.OPDate = QDate(2024, 1, 4);
            r.OrderDate = QDateTime(QDate(2024, 1, 5), QTime(18, 30, 5));
        })
                                              << [] {
                                                     QStringList v = fullValues();
                                                     v[2] = "'2024/01/05 18:30:05'";
                                                     return v;
                                                 }();
        // A date text for a day that does not exist (the 30th of February) is no date, so OPDate
        // is written as NULL.
        QTest::newRow("no date in OPDate") << Change([](OrderIRec &r) { r.OPDate = "2024/02/30"; }) << [] {
            QStringList v = fullValues();
            v[0] = "NULL";
            return v;
        }();
    }
    // Every case starts from the full record, so each expected list is fullValues() with only the
    // changed positions replaced.
    void sqliteStatement()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, values);
        OrderIRec record = fullRecord();
        change(record);
        QCOMPARE(orderItemInsertSql(record), statement(values));
    }

    // The dates and the now function follow the POS dialect.
    void dialects_data()
    {
        // key is the dialect key passed to applyDialect. The other three columns are the expected
        // OPDate literal, OrderDate literal and now function of that dialect.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("opDate");
        QTest::addColumn<QString>("orderDate");
        QTest::addColumn<QString>("nowFunc");

        // The NULL here is also the signal for dialects() to clear OPDate in the record.
        QTest::newRow("SQL Server") << "SQLOLED"
                                    << "NULL"
                                    << "'2024/01/05 00:00:00'"
                                    << "getDate()";
        // Access writes dates between # signs, and Oracle writes them through TO_DATE with a
        // format. PostgreSQL quotes them as SQLite does but uses now() as its clock.
        QTest::newRow("Access") << "MICROSO"
                                << "#2024/01/04 00:00:00#"
                                << "#2024/01/05 00:00:00#"
                                << "now()";
        QTest::newRow("Oracle") << "MSDAORA"
                                << "TO_DATE('2024/01/04 00:00:00','YYYY/MM/DD HH24:MI:SS')"
                                << "TO_DATE('2024/01/05 00:00:00','YYYY/MM/DD HH24:MI:SS')"
                                << "SYSDATE";
        QTest::newRow("PostgreSQL") << "POSTGRE"
                                    << "'2024/01/04 00:00:00'"
                                    << "'2024/01/05 00:00:00'"
                                    << "now()";
    }
    // Only the start, the first four values and the tail are checked per dialect; the rest of the
    // statement is covered by the SQLite cases.
    void dialects()
    {
        QFETCH(QString, key);
        QFETCH(QString, opDate);
        QFETCH(QString, orderDate);
        QFETCH(QString, nowFunc);
        applyDialect(key);
        OrderIRec record = fullRecord();
        // The SQL Server example is an open order: its business date is still empty.
        if (opDate == "NULL")
            record.OPDate = QVariant();

        // The values begin right after the column list, so they are cut out at the end of "VALUES
        // ( ". The check requires that marker to be found past position 0.
        const QString sql = orderItemInsertSql(record);
        const QString start = "INSERT INTO ORDERI (  OPDate,  OrderPID,";
        const QString columnsEnd = "KSMark ,  UpdDate,  FileDate  ) VALUES ( ";
        QVERIFY2(sql.startsWith(start), qPrintable(sql));
        const qsizetype columnsEndAt = sql.indexOf(columnsEnd);
        QVERIFY(columnsEndAt > 0);
        const QString values = sql.mid(columnsEndAt + columnsEnd.size());
        QVERIFY2(values.startsWith(opDate + ", 'P0001', " + orderDate + ", '18:30', "), qPrintable(values));
        // The tail is always KSMark's empty text, UpdDate's NULL and then the dialect's clock for
        // FileDate.
        QVERIFY2(sql.endsWith("'', NULL, " + nowFunc + ") "), qPrintable(sql));
    }

    // ---------------------------------------------------- on the database

    void storedRow_data()
    {
        // Each backend gets the same three cases, with its name in front of the row tag.
        addBackendColumn();
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("row"); // the 27 columns before FileDate, NULL marked

        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // The full record as read back: OPDate with a midnight time, numbers as their shortest
            // text (120.5, 6, 723), KSMark as an empty text and UpdDate as NULL.
            QTest::newRow(qPrintable(name + ": full record")) << backend << Change([](OrderIRec &) {})
                                                              << QStringList{"2024/01/04 00:00:00",
                                                                             "P0001",
                                                                             "2024/01/05 00:00:00",
                                                                             "18:30",
                                                                             "牡丹廳01",
                                                                             "7",
                                                                             "999",
                                                                             "1",
                                                                             "佛跳牆",
                                                                             "S1",
                                                                             "120.5",
                                                                             "6",
                                                                             "723",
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
                                                                             "",
                                                                             "NULL"};
            // A default record stores NULL in both date columns, empty texts, and 0 in the number
            // columns.
            QTest::newRow(qPrintable(name + ": nothing in any field"))
                << backend << Change([](OrderIRec &r) { r = OrderIRec{}; })
                << QStringList{"NULL", "", "NULL", "", "", "0", "0", "0", "", "", "0", "0", "0",   "",
                               "",     "", "",     "", "", "",  "",  "",  "", "", "",  "",  "NULL"};
            // Quotes are doubled only in the statement, so the stored texts hold single quotes
            // again. ItemName is trimmed, and Qty "2.5桌" is stored as 2.5.
            QTest::newRow(qPrintable(name + ": quotes, % and ; and Chinese")) << backend << Change([](OrderIRec &r) {
                r.OPDate = QVariant();
                r.ItemName = " 阿'嬤滷肉 ";
                r.OrderUserID = "O'Brien";
                r.Remark = "50%;'不辣'";
                r.Qty = "2.5桌";
            }) << QStringList{"NULL",    "P0001",      "2024/01/05 00:00:00",
                              "18:30",   "牡丹廳01",   "7",
                              "999",     "1",          "阿'嬤滷肉",
                              "S1",      "120.5",      "2.5",
                              "723",     "4",          "宴席價",
                              "G1",      "WS07",       "N",
                              "Y",       "50%;'不辣'", "B201",
                              "O'Brien", "A0001",      "1",
                              "T",       "",           "NULL"};
        }
    }
    // What was written is what is stored, column by column; RNo is the new row's key.
    void storedRow()
    {
        // Each case inserts one row on the backend and reads it back by the key the insert
        // returned.
        QFETCH(Backend, backend);
        QFETCH(Change, change);
        QFETCH(QStringList, row);
        openPos(backend);
        OrderIRec record = fullRecord();
        change(record);
        // Built before the call from the same record, because the trace has to show exactly this
        // text and then the identity query.
        const QString sent = orderItemInsertSql(record);

        // A successful insert shows no message box.
        QVERIFY(ADD_ORDERI(record, *gCnn));
        QVERIFY(seam().messages.isEmpty());
        // Two statements in this order: the insert, then gIdentitySQL, whose answer becomes
        // record.RNo.
        QCOMPARE(gCnn->trace(), (QStringList{sent, gIdentitySQL}));
        // The key is read from the record after the call. A key left unset would find no row and
        // fail the size check.
        const QStringList stored = rowWithKey(numberText(record.RNo.toDouble()));
        QCOMPARE(stored.size(), kColumnNames.size());
        // Only the first 27 columns are compared; FileDate is the database's clock and is checked
        // apart.
        QCOMPARE(stored.mid(0, 27), row);
        // FileDate is the database's clock at the insert.
        const std::optional<QDateTime> filed = readAsDate(stored.last());
        QVERIFY2(filed, qPrintable(stored.last()));
        // A day of slack (24 * 3600 seconds) lets the database's clock and the test's differ,
        // while a missing or wild value still fails.
        QVERIFY(qAbs(filed->secsTo(QDateTime::currentDateTime())) < 24 * 3600);
    }

    void twoInsertsTwoKeys_data()
    {
        addBackendColumn();
        for (const Backend backend : fixture::databaseBackends())
            QTest::newRow(qPrintable(fixture::backendName(backend))) << backend;
    }
    // Two inserts in a row on the same connection must each give their own key, in ascending
    // order.
    void twoInsertsTwoKeys()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        OrderIRec record = fullRecord();
        QVERIFY(ADD_ORDERI(record, *gCnn));
        const QVariant first = record.RNo;
        // The second row differs only in ListNo, which lets the final query order the rows by
        // insert.
        record.ListNo = 2;
        QVERIFY(ADD_ORDERI(record, *gCnn));
        const QVariant second = record.RNo;

        // A key of 0 or below would mean none was read.
        QVERIFY(first.toDouble() >= 1);
        QVERIFY(second.toDouble() > first.toDouble());
        // Each key written back matches a stored row; ordered by ListNo, they appear in the order
        // of the inserts.
        QCOMPARE(db->column("SELECT RNo FROM ORDERI ORDER BY ListNo"),
                 (QStringList{numberText(first.toDouble()), numberText(second.toDouble())}));
    }

    // rowsLeft is the row count expected in ORDERI after the failure. It is -1 when there is no
    // table to count.
    void failures_data()
    {
        addBackendColumn();
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<int>("rowsLeft");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // With no table, the insert itself fails.
            QTest::newRow(qPrintable(name + ": no order-item table")) << backend << "no table" << -1;
            // The database refuses the row, so nothing is stored.
            QTest::newRow(qPrintable(name + ": a value the table refuses")) << backend << "refused" << 0;
        }
        // A table whose key is not drawn from a sequence: PostgreSQL has no
        // last value to give, though the row itself went in.
        QTest::newRow("postgresql: key query fails") << Backend::PostgreSQL << "no sequence" << 1;
    }
    // Reported under the procedure's tag; false; RNo keeps its old value.
    void failures()
    {
        // Each breakage makes ADD_ORDERI return false. The call must report once under its tag,
        // beep, log to the error file, and leave RNo as it was.
        QFETCH(Backend, backend);
        QFETCH(QString, breakage);
        QFETCH(int, rowsLeft);
        // Only the "no table" case opens the database without ORDERI.
        openPos(backend, breakage != "no table");
        // Both refusals match fullRecord's ItemName: SQLite through a trigger that aborts the
        // insert, PostgreSQL through a CHECK constraint.
        if (breakage == "refused")
            db->exec(backend == Backend::SQLite
                         ? "CREATE TRIGGER refuse BEFORE INSERT ON ORDERI WHEN NEW.ItemName = '佛跳牆' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"
                         : "ALTER TABLE ORDERI ADD CONSTRAINT refuse CHECK (ItemName <> '佛跳牆')");
        // With its default, primary key and NOT NULL dropped, RNo takes NULL. The insert succeeds
        // (one row left), and only the key query fails.
        if (breakage == "no sequence") {
            db->exec("ALTER TABLE ORDERI ALTER COLUMN RNo DROP DEFAULT");
            db->exec("ALTER TABLE ORDERI DROP CONSTRAINT orderi_pkey");
            db->exec("ALTER TABLE ORDERI ALTER COLUMN RNo DROP NOT NULL");
        }
        OrderIRec record = fullRecord();
        // A key that no insert could give, so an unchanged RNo shows the failed call did not touch
        // it.
        record.RNo = 77;

        QVERIFY(!ADD_ORDERI(record, *gCnn));
        QCOMPARE(record.RNo, QVariant(77));
        // One failure gives exactly one message, whichever step failed.
        QCOMPARE(seam().messages.size(), 1);
        // The message starts with the procedure's tag line, ended by CR LF.
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (ADD_ORDERI)\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QVERIFY(seam().beeps >= 1);
        // The error file is written in code page 950, so it is decoded before the tag is looked
        // for.
        QVERIFY(platform::fromCp950(fixture::readFile(gErrFile)).contains("處理程序: (ADD_ORDERI)"));
        if (rowsLeft >= 0)
            QCOMPARE(db->scalar("SELECT count(*) FROM ORDERI"), QString::number(rowsLeft));
    }
};

// Builds main() to run the TestFdORDERI slots with the usual QTest arguments.
QTEST_MAIN(TestFdORDERI)
#include "tst_fdORDERI.moc"
