// Loads on PostgreSQL's own client by COPY: the same file loaded by COPY and
// by the INSERTs of other databases gives the same rows, typed value for
// typed value; a row that COPY cannot give the same value goes in by its
// INSERT; a row the server refuses loads nothing; a connection lost in the
// middle of a COPY fails as other writes do. On the real PostgreSQL test server.
#include "Fixture.h"
#include "Workstation.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Load.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>
#include <optional>

using fixture::Backend;
using fixture::TestDatabase;

namespace {

// A table of every kind of column a load meets, made twice: one loaded by
// COPY, one by INSERTs.
const QString kColumns = "RNo,Txt,Note,Code,Amt,Qty,Ratio,Small,Cnt,Big,Flag,Day,Stamp";
QString createTable(const QString &name)
{
    return "CREATE TABLE " + name
           + " (RNo INTEGER, Txt VARCHAR(60), Note TEXT, Code CHAR(4), Amt NUMERIC(12,2), Qty NUMERIC, "
             "Ratio DOUBLE PRECISION, Small REAL, Cnt INTEGER, Big BIGINT, Flag BOOLEAN, Day DATE, Stamp TIMESTAMP)";
}

// The file of a table's section: a plain row, then the row of the case.
QStringList sectionFile(const QString &table, const QString &line)
{
    return {"TABLECSV:" + table, kColumns,
            "1,'plain',NULL,'A1',1.5,2,0.25,0.5,3,4,TRUE,'2024/03/05','2024/03/05 18:05:00'", line};
}

// Every row of a table as the server writes it back, each value in its
// column's type: numbers with their scale, dates and times in full.
QStringList rowsOf(TestDatabase &db, const QString &table)
{
    return db.column("SELECT t::text FROM " + table + " t ORDER BY RNo");
}

// Whether the trace holds a statement that begins so.
bool sent(const QStringList &trace, const QString &start)
{
    return std::any_of(trace.cbegin(), trace.cend(), [&](const QString &sql) { return sql.startsWith(start); });
}

} // namespace

class TestLoadCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<TestDatabase> db;

    void openPos()
    {
        db = std::make_unique<TestDatabase>(Backend::PostgreSQL);
        fixture::createPosSchema(*db);
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);
    }

private slots:
    void init() { station = std::make_unique<fixture::Workstation>(); }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    void copyGivesWhatInsertsGive_data()
    {
        QTest::addColumn<QString>("line"); // a data line of kColumns
        QTest::addColumn<bool>("byCopy");  // whether COPY takes it, or its INSERT
        QTest::addColumn<QString>("row");  // the row loaded, as the server writes it back

        QTest::newRow("commas, quotes, backslashes")
            << "2,'a, b ''q'' \\ \\N \\t \\\\','C:\\dir\\','x,y',1,2,3,4,5,6,FALSE,NULL,NULL" << true
            << R"((2,"a, b 'q' \\ \\N \\t \\\\","C:\\dir\\","x,y ",1.00,2,3,4,5,6,f,,))";
        QTest::newRow("tab characters inside texts")
            << "3,'a\tb','\t',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << true
            << "(3,\"a\tb\",\"\t\",,,,,,,,,,)";
        QTest::newRow("empty values and nulls of any case, blanks around literals")
            << "4,,null, NULL ,,\tNull,,,,,,," << true << "(4,,,,,,,,,,,,)";
        QTest::newRow("Chinese texts and a character reference")
            << "5,'碁盤豆腐 許功蓋','生日快樂&#128512;','牡丹',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << true
            << "(5,\"碁盤豆腐 許功蓋\",生日快樂😀,\"牡丹  \",,,,,,,,,)";
        QTest::newRow("an empty text, spaces kept inside quotes")
            << "6,'','  a  ','ab',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << true
            << "(6,\"\",\"  a  \",\"ab  \",,,,,,,,,)";
        QTest::newRow("dates and date-times, quoted and plain")
            << "7,2024/03/05,'2024/3/5',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,2024/03/06,2024/3/5 7:08" << true
            << "(7,\"2024/03/05 00:00:00\",2024/3/5,,,,,,,,,2024-03-06,\"2024-03-05 07:08:00\")";
        QTest::newRow("numbers with decimals, signs and exponents")
            << "8,NULL,NULL,NULL,-1234.565,.5,1e3,+0.1,-7,+9007199254740993,NULL,NULL,NULL" << true
            << "(8,,,,-1234.57,0.5,1000,0.1,-7,9007199254740993,,,)";
        QTest::newRow("numbers as quoted texts")
            << "9,NULL,NULL,NULL,'12.345',' 10. ','1.5E2',NULL,' 42 ',NULL,'yes',NULL,NULL" << true
            << "(9,,,,12.35,10,150,,42,,t,,)";
        QTest::newRow("a decimal number in a text column, as written back")
            << "10,12.50,-0.5,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << true
            << "(10,12.50,-0.5,\"0   \",,,,,,,,,)";
        // The server writes these numbers back in another form: the INSERT
        // gives the text that form.
        QTest::newRow("a number a text column gets in another form")
            << "11,007,1e3,+5,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << false << "(11,7,1000,\"5   \",,,,,,,,,)";
        QTest::newRow("a negative zero in a text column")
            << "12,-0.00,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << false << "(12,0.00,,,,,,,,,,,)";
        // The statement rounds a decimal for a whole-number column, which
        // COPY would refuse.
        QTest::newRow("a decimal in a whole-number column")
            << "13,NULL,NULL,NULL,NULL,NULL,NULL,NULL,12.5,2.5e1,NULL,NULL,NULL" << false << "(13,,,,,,,,13,25,,,)";
        QTest::newRow("TRUE in a text column")
            << "14,TRUE,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL" << false << "(14,true,,,,,,,,,,,)";
    }
    // The same file loaded by COPY and by INSERTs gives the same rows, and
    // each row the values it is meant to have.
    void copyGivesWhatInsertsGive()
    {
        QFETCH(QString, line);
        QFETCH(bool, byCopy);
        QFETCH(QString, row);
        openPos();
        db->exec(createTable("CopyRows"));
        db->exec(createTable("InsertRows"));
        const QString copyFile = station->path("copy.txt");
        const QString insertFile = station->path("insert.txt");
        fixture::writeCp950File(copyFile, sectionFile("CopyRows", line));
        fixture::writeCp950File(insertFile, sectionFile("InsertRows", line));

        QVERIFY(loadTables(copyFile, *gCnn, false).loaded);
        const QStringList trace = gCnn->trace();
        QVERIFY(sent(trace, "COPY CopyRows ( " + kColumns + " ) FROM STDIN"));
        QCOMPARE(sent(trace, "INSERT INTO CopyRows"), !byCopy);
        gCnn->clearTrace();
        QVERIFY(loadTables(insertFile, *gCnn, false, true).loaded);
        QVERIFY(!sent(gCnn->trace(), "COPY"));
        QCOMPARE(fixture::reportedTags(), QStringList());

        const QStringList copied = rowsOf(*db, "CopyRows");
        QCOMPARE(copied, rowsOf(*db, "InsertRows"));
        QCOMPARE(copied.size(), 2);
        QCOMPARE(copied.last(), row);
    }

    // A backup as the program writes it (the POS tables, the backup's
    // literals) loads by COPY into the same rows as by INSERTs.
    void backupSectionsLoadAlike()
    {
        openPos();
        const QStringList file{
            "TABLECSV_ORDERI",
            "StoreID,OPDate,OrderDate,OrderPID,ItemName,Price,Qty,Amt,Remark,FileDate,UpdDate",
            "'S001','2024/03/05','2024/03/05 00:00:00','P1','O''Neil 牛排, 七分',280,1.5,420,'少辣\\微甜',"
            "'2024/03/05 18:05:00',NULL",
            "'S001','2024/03/05','2024/03/05 00:00:00','P1','生日蛋糕&#128512;',-0.5,2,-1,'','2024/03/05 18:06:01',",
            "TABLECSV_M_SLIP",
            "StoreID,SlipDate,SlipNo,SlipItem,Amt,Remark",
            "'S001','2024/03/05','S1','支出 餐具',-350.75,NULL",
        };
        const QString path = station->path("day.txt");
        fixture::writeCp950File(path, file);
        const QString items = "SELECT StoreID, OPDate, OrderDate, OrderPID, ItemName, Price, Qty, Amt, Remark, "
                              "FileDate, UpdDate FROM ORDERI t ORDER BY RNo";
        const QString slips = "SELECT StoreID, SlipDate, SlipNo, SlipItem, Amt, Remark FROM M_SLIP ORDER BY RNo";
        auto rows = [&](const QString &sql) {
            QStringList texts;
            for (const QVariantList &values : db->rows(sql)) {
                QStringList row;
                for (const QVariant &value : values)
                    row << (value.isNull() ? QString("NULL") : value.toString());
                texts << row.join(u'|');
            }
            return texts;
        };

        QVERIFY(loadTables(path, *gCnn, false, true).loaded);
        const QStringList insertedItems = rows(items);
        const QStringList insertedSlips = rows(slips);
        QCOMPARE(insertedItems.size(), 2);
        db->exec("TRUNCATE ORDERI, M_SLIP");
        gCnn->clearTrace();
        QVERIFY(loadTables(path, *gCnn, false).loaded);
        QCOMPARE(gCnn->trace().filter("COPY ").size(), 2);
        QCOMPARE(rows(items), insertedItems);
        QCOMPARE(rows(slips), insertedSlips);
        QVERIFY2(insertedItems.first().contains("O'Neil 牛排, 七分|280|1.5|420|少辣\\微甜"),
                 qPrintable(insertedItems.first()));
        QVERIFY2(insertedItems.last().contains("生日蛋糕😀"), qPrintable(insertedItems.last()));
        QCOMPARE(fixture::reportedTags(), QStringList());
    }

    // A file larger than the pieces it is read and sent in (a block of
    // lines, a piece of rows) loads whole, by COPY as by INSERTs.
    void aLargeFileLoadsAlike()
    {
        openPos();
        db->exec(createTable("CopyRows"));
        db->exec(createTable("InsertRows"));
        QStringList lines{kColumns};
        const QString text = QString("碁盤豆腐、許功蓋, O''Neil \\ ").repeated(12);
        for (int i = 1; i <= 2600; ++i)
            lines << QString("%1,'第 %1 列','%2%3',NULL,%1.25,NULL,NULL,NULL,%1,NULL,NULL,2024/03/05,NULL")
                         .arg(i)
                         .arg(text)
                         .arg(i % 100 == 0 ? "&#128512;" : "");
        fixture::writeCp950File(station->path("copy.txt"), QStringList{"TABLECSV:CopyRows"} + lines);
        fixture::writeCp950File(station->path("insert.txt"), QStringList{"TABLECSV:InsertRows"} + lines);
        QVERIFY(QFileInfo(station->path("copy.txt")).size() > 1024 * 1024);

        QVERIFY(loadTables(station->path("copy.txt"), *gCnn, false).loaded);
        QCOMPARE(gCnn->trace().filter("COPY ").size(), 1);
        QVERIFY(!sent(gCnn->trace(), "INSERT"));
        QVERIFY(loadTables(station->path("insert.txt"), *gCnn, false, true).loaded);
        const QStringList copied = rowsOf(*db, "CopyRows");
        QCOMPARE(copied.size(), 2600);
        QCOMPARE(copied, rowsOf(*db, "InsertRows"));
        QCOMPARE(db->scalar("SELECT count(*) FROM CopyRows WHERE Note LIKE '%😀'"), QString("26"));
    }

    void tablesCopyWouldFillOtherwise_data()
    {
        QTest::addColumn<QString>("setup"); // what makes COPY fill the table otherwise
        QTest::addColumn<QString>("table"); // the table the file loads
        QTest::newRow("a view") << "CREATE VIEW SlipView AS SELECT SlipNo, SlipItem FROM M_SLIP"
                                << "SlipView";
        QTest::newRow("a rule") << "CREATE RULE logged AS ON INSERT TO M_SLIP DO ALSO INSERT INTO OCHECK (CheckNo) "
                                   "VALUES (NEW.SlipNo)"
                                << "M_SLIP";
        QTest::newRow("a trigger for each statement")
            << "CREATE FUNCTION logged() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO OCHECK (CheckNo) "
               "VALUES ('x'); RETURN NULL; END $$; CREATE TRIGGER logged AFTER INSERT ON M_SLIP FOR EACH STATEMENT "
               "EXECUTE FUNCTION logged()"
            << "M_SLIP";
    }
    // A view, a table with a rule (which COPY does not apply) or with a
    // trigger of its own (one for each statement would run once) is loaded
    // by INSERTs, with what they do.
    void tablesCopyWouldFillOtherwise()
    {
        QFETCH(QString, setup);
        QFETCH(QString, table);
        openPos();
        db->exec(setup);
        const QString path = station->path("load.txt");
        fixture::writeCp950File(path, {"TABLECSV:" + table, "SlipNo,SlipItem", "'S1','a'", "'S2','b'"});

        QVERIFY(LoadCSVtables(path, *gCnn));
        QVERIFY(!sent(gCnn->trace(), "COPY"));
        QCOMPARE(gCnn->trace().filter("INSERT INTO " + table).size(), 2);
        QCOMPARE(db->column("SELECT SlipNo FROM M_SLIP ORDER BY RNo"), QStringList({"S1", "S2"}));
        QCOMPARE(db->scalar("SELECT count(*) FROM OCHECK"), QString(table == "SlipView" ? "0" : "2"));
    }

    void aRefusedRowLoadsNothing_data()
    {
        QTest::addColumn<QString>("line"); // the third data line of CopyRows, the file's eighth
        QTest::addColumn<QString>("reason");
        QTest::newRow("a text in a number column") << "3,'x',NULL,NULL,'abc',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"
                                                   << "invalid input syntax for type numeric";
        QTest::newRow("a text too long for its column")
            << "3,'x',NULL,'ABCDE',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"
            << "value too long";
        QTest::newRow("a day that no calendar has")
            << "3,'x',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,'2024/02/30',NULL"
            << "out of range";
        QTest::newRow("a value too many") << "3,'x',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,1"
                                          << "more expressions than target columns";
    }
    // A row the server refuses in the middle of a COPY ends the load with
    // its reason, and no row of the file stays, of any table; the
    // connection serves the next load.
    void aRefusedRowLoadsNothing()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        openPos();
        db->exec(createTable("CopyRows"));
        const QString path = station->path("load.txt");
        fixture::writeCp950File(path, {"TABLECSV:M_SLIP", "SlipNo,SlipItem", "'S1','a'", "TABLECSV:CopyRows", kColumns,
                                       "1,'a',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL",
                                       "2,'b',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL", line,
                                       "4,'d',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"});

        QVERIFY(!LoadCSVtables(path, *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList{"LoadCSVtables"});
        const QString report = station->seam().messages.first().text;
        QVERIFY2(report.contains(reason), qPrintable(report));
        // A row the COPY took is named by its line of the file; a row of
        // too many values went in by its INSERT.
        if (!reason.contains("expressions"))
            QVERIFY2(report.contains("(line 8 of " + QDir::toNativeSeparators(path) + ")"), qPrintable(report));
        QVERIFY(sent(gCnn->trace(), "COPY CopyRows"));
        QCOMPARE(gCnn->trace().last(), QString("ROLLBACK"));
        QCOMPARE(db->scalar("SELECT count(*) FROM M_SLIP"), QString("0"));
        QCOMPARE(db->scalar("SELECT count(*) FROM CopyRows"), QString("0"));

        fixture::writeCp950File(
            path, sectionFile("CopyRows", "2,'b',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"));
        QVERIFY(LoadCSVtables(path, *gCnn));
        QCOMPARE(db->scalar("SELECT count(*) FROM CopyRows"), QString("2"));
    }

    // A COPY waits for its server no longer than the connection's answer
    // limit: a load whose COPY waits for a lock that another session holds
    // fails when the limit passes, inside its transaction (so without
    // 結果不明), and loads nothing.
    void aCopyWaitsNoLongerThanTheAnswerLimit()
    {
        openPos();
        const QString path = station->path("load.txt");
        fixture::writeCp950File(path, {"TABLECSV:M_SLIP", "SlipNo,SlipItem", "'S1','a'"});
        db->exec("BEGIN");
        db->exec("LOCK TABLE M_SLIP IN EXCLUSIVE MODE"); // reads go on, writes wait
        gCnn->setAnswerLimit(1);

        QVERIFY(!LoadCSVtables(path, *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList{"LoadCSVtables"});
        const QString report = station->seam().messages.first().text;
        QVERIFY2(report.contains("伺服器在 1 秒內沒有回應") && !report.contains("結果不明"), qPrintable(report));
        QVERIFY(sent(gCnn->trace(), "COPY M_SLIP"));
        db->exec("ROLLBACK");
        QCOMPARE(db->scalar("SELECT count(*) FROM M_SLIP"), QString("0"));
    }

    void lostConnectionInACopy_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("inside a transaction") << true;
        QTest::newRow("outside a transaction") << false;
    }
    // A connection lost while a COPY sends its rows fails it, never sending
    // it again: inside a transaction the server undoes it with the rest, so
    // it just fails; outside one, the rows may have been stored: 結果不明.
    void lostConnectionInACopy()
    {
        QFETCH(bool, inTransaction);
        openPos();
        if (inTransaction)
            gCnn->beginTrans();
        std::unique_ptr<CopyIn> copy = gCnn->copyIn("COPY M_SLIP ( SlipNo,SlipItem ) FROM STDIN");
        QVERIFY(copy);
        copy->send("S1\ta\n");
        db->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                 "AND pid <> pg_backend_pid()");
        QThread::msleep(200);
        std::optional<Failure> failure;
        try {
            for (int i = 0; i < 1000; ++i)
                copy->send(QByteArray("S2\tb\n").repeated(100));
            copy->finish();
        } catch (const Failure &caught) {
            failure = caught;
        }
        QVERIFY(failure);
        QVERIFY2(failure->description.contains("連線在伺服器回覆前中斷"), qPrintable(failure->description));
        QCOMPARE(isOutcomeUnknown(*failure), !inTransaction);
        QCOMPARE(gCnn->trace().filter("COPY").size(), 1);
        copy.reset();
        if (inTransaction)
            tolerant([] { gCnn->rollbackTrans(); });
        QCOMPARE(db->scalar("SELECT count(*) FROM M_SLIP"), QString("0"));
    }
};

QTEST_MAIN(TestLoadCopy)
#include "tst_LoadCopy.moc"
