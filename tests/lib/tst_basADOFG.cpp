// Grid loaders on real SQLite and PostgreSQL databases, the marked row
// editing, and the two savers with their CP950 files.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/reports/basADOFG.h"
#include "platform/Cp950.h"
#include "platform/Screen.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Exercises the grid loaders, the row replacers, the mark-based add and delete helpers and the two
// file savers against a Dish table built fresh on each backend from fixture::databaseBackends().
// Each test function gets a new fixture Workstation in init, whose recording seam collects message
// boxes instead of showing them, so tests assert on seam().messages. Data-driven slots pair a
// _data table with a body that picks the function under test by a string column and compares the
// whole grid through gridRows, marks and colTypes. Tests that need a database call openDishes
// first, and saver tests compare the written bytes with the expected lines as CP950 with CRLF
// endings.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// Reads every dish in rno order, so rows come back as records 1, 2, 3; its six fields outnumber
// the two columns of oldGrid and the four of replaceRow's grid.
const QString kAll = "SELECT code, name, qty, opdate, shiptime, upddate FROM Dish ORDER BY rno";
// No dish has rno 0, so this yields an empty record set that still carries the six field names, as
// FGList's header row shows.
const QString kNone = "SELECT code, name, qty, opdate, shiptime, upddate FROM Dish WHERE rno = 0";
// Five fields for a grid of four columns: the replacing loaders keep the columns.
const QString kFirstAndLast = "SELECT code, name, qty, opdate, shiptime FROM Dish WHERE rno IN (1, 3) ORDER BY rno";
// One record, for replacing a single row in place.
const QString kFirst = "SELECT code, name, qty, opdate, shiptime FROM Dish WHERE rno = 1";
// Stored under FileExist by openMessages and expected verbatim when a saver finds its path taken.
const QString kFileExist = "檔案已存在,請更換檔名!";

// The dishes of every loader test. SQLite keeps dates as text, so only
// PostgreSQL reports date and date-time columns.
void createDishes(TestDatabase &db)
{
    // The column types follow the backend so the same expected cells work for both: SQLite hands
    // the dates back as the text inserted, with no date type to format.
    const bool sqlite = db.backend() == Backend::SQLite;
    const QString date = sqlite ? "VARCHAR(10)" : "DATE";
    const QString stamp = sqlite ? "VARCHAR(19)" : "TIMESTAMP";
    db.exec("CREATE TABLE Dish (rno INTEGER, code VARCHAR(10), name VARCHAR(20), qty INTEGER, opdate " + date
            + ", shiptime " + stamp + ", upddate " + stamp + ")");
    db.exec("INSERT INTO Dish VALUES (1, 'A1', '蘿蔔糕', 2, '2024/05/01', '2024/05/02 08:00:00', "
            "'2024/04/30 10:20:30')");
    // Row 2 is NULL in every text and date field; every loader is expected to show each NULL as an
    // empty cell.
    db.exec("INSERT INTO Dish VALUES (2, 'B2', NULL, 1, NULL, NULL, NULL)");
    // The doubled quote stores the code C'3, and the name keeps its outer spaces; the CSV saver's
    // quoting and trimming are checked against both.
    db.exec("INSERT INTO Dish VALUES (3, 'C''3', '  粽子 ', 3, '2024/06/10', '2024/06/10 12:00:00', "
            "'2024/06/09 09:00:00')");
}

// Returns every row including the header row 0, each as its cells left to right, so one comparison
// covers captions, data and column count.
QList<QStringList> gridRows(const FlexGrid &grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells.append(grid.textMatrix(r, c));
        rows.append(cells);
    }
    return rows;
}

// Collects the mark of each data row, starting at row 1 because row 0 holds the captions.
QList<int> marks(const FlexGrid &grid)
{
    QList<int> found;
    for (int r = 1; r < grid.rows(); ++r)
        found.append(grid.rowData(r).toInt());
    return found;
}

// Lists the data type the grid holds for each column, as set by the loader under test.
QList<int> colTypes(const FlexGrid &grid)
{
    QList<int> types;
    for (int c = 0; c < grid.cols(); ++c)
        types.append(grid.colDataType(c));
    return types;
}

// Data rows of a grid for the editing tests: cells of one row separated by
// tabs; each row's mark given alongside. Marked Deleted rows are hidden as
// FGDelItem leaves them.
void fillGrid(FlexGrid &grid, const QStringList &rows, const QList<int> &rowMarks)
{
    // Three columns with the sequence number in column 0 unless a case's seqcol moves it.
    grid.setFormatString("序|名稱|備註");
    for (int i = 0; i < rows.size(); ++i) {
        grid.addItem(rows[i]);
        grid.setRowData(i + 1, rowMarks[i]);
        // A height of one twip is how the edit test tells a hidden, deleted row from a visible
        // one.
        if (rowMarks[i] == FGMark::Deleted)
            grid.setRowHeight(i + 1, platform::twips(1));
    }
}

} // namespace

// Holds a fresh Workstation per test and, for tests that call openDishes, the TestDatabase whose
// Dish table the loaders read.
class TestBasADOFG : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Kept as a member so the database outlives the loader calls; cleanup drops it.
    std::unique_ptr<TestDatabase> db;

    // Message boxes raised by the code under test land here instead of on screen; tests read its
    // messages list.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // Builds the Dish table on the chosen backend and opens the connection the loaders then query
    // through gCnn; a failed open is recorded as a test failure.
    void openDishes(Backend backend)
    {
        db = std::make_unique<TestDatabase>(backend);
        createDishes(*db);
        QVERIFY(fixture::openPosConnection(*db));
    }

    // The message database of the suite with the one message the savers show.
    void openMessages()
    {
        // Removing any earlier file first keeps the single FileExist row from colliding with the
        // primary key.
        const QString path = station->path("VXMSG.MDB");
        QFile::remove(path);
        {
            // The connection lives in its own scope because Qt warns when a QSqlDatabase of that
            // name is still alive at removeDatabase.
            QSqlDatabase maker = QSqlDatabase::addDatabase("QSQLITE", "maker");
            maker.setDatabaseName(path);
            QVERIFY(maker.open());
            QSqlQuery query(maker);
            QVERIFY(query.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)"));
            QVERIFY(query.exec("INSERT INTO Msg VALUES ('FileExist', '" + kFileExist + "')"));
            maker.close();
        }
        QSqlDatabase::removeDatabase("maker");
        // Points the VXMSG entry of gIniFile at the new file, relative to the application
        // directory, before InitMsgDB reads it.
        fixture::writeCp950File(
            gIniFile, {"[PARAM]", "VXMSG=" + QDir(QCoreApplication::applicationDirPath()).relativeFilePath(path)});
        QVERIFY(InitMsgDB());
    }

    // The state loaders start from: two columns, the first fixed and keyed,
    // and one row of the caller's with a mark of its own.
    static void oldGrid(FlexGrid &grid)
    {
        // Mark 5 is one no loader sets, so the keep cases can show the old row survived with its
        // own mark, while the fixed column and key show which loaders reset grid settings.
        grid.setFormatString("甲|乙");
        grid.setFixedCols(1);
        grid.setColKey(0, "key");
        grid.addItem("old\trow");
        grid.setRowData(1, 5);
        grid.setRow(1);
    }

private slots:
    void init()
    {
        // Each test function and data row gets its own Workstation, so messages and files do not
        // carry over.
        station = std::make_unique<fixture::Workstation>();
        // The display form differs from the stored one: ROC years.
        gCalendarFmt = "CC/MM/DD";
        // With this format a stored 2024/05/01 is expected as 113/05/01 on typed backends, 2024
        // minus 1911 giving 113.
        gDateSep = "/";
    }

    void cleanup()
    {
        // Dropping the Workstation and the database after each test leaves the next one a clean
        // station and table.
        station.reset();
        db.reset();
    }

    void load_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("result");
        QTest::addColumn<long>("count"); // 99: not handed back
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<int>>("rowMarks");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("fixedCols");
        QTest::addColumn<QList<int>>("types");

        // typed is true for every backend other than SQLite, the ones whose date columns carry
        // real types.
        for (Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            const bool typed = backend != Backend::SQLite;
            // Loaders that keep the caller's captions widen the header row to the six fields,
            // leaving the new captions empty.
            const QStringList kept{"甲", "乙", "", "", "", ""};
            const QStringList names{"code", "name", "qty", "opdate", "shiptime", "upddate"};
            // The old row of oldGrid after widening to six columns.
            const QStringList old{"old", "row", "", "", "", ""};
            const QList<QStringList> asRead{
                {"A1", "蘿蔔糕", "2", "2024/05/01", "2024/05/02 08:00:00", "2024/04/30 10:20:30"},
                {"B2", "", "1", "", "", ""},
                {"C'3", "  粽子 ", "3", "2024/06/10", "2024/06/10 12:00:00", "2024/06/09 09:00:00"}};
            // Dates and date-times in the display form, the record stamp as read.
            const QList<QStringList> shown =
                typed ? QList<QStringList>{{"A1", "蘿蔔糕", "2", "113/05/01", "113/05/02", "2024/04/30 10:20:30"},
                                           {"B2", "", "1", "", "", ""},
                                           {"C'3", "  粽子 ", "3", "113/06/10", "113/06/10", "2024/06/09 09:00:00"}}
                      : asRead;
            // Each loaded row is expected to carry mark 9.
            const QList<int> loaded{9, 9, 9};
            const QList<int> none;
            // Dates: a date-time column is a date; a plain date column is general.
            const QList<int> listTypes = typed ? QList<int>{8, 8, 12, 12, 7, 7} : QList<int>{8, 8, 12, 8, 8, 8};
            const QList<int> fieldTypes = typed ? QList<int>{202, 202, 3, 133, 135, 135}
                                                : QList<int>{202, 202, 3, 202, 202, 202};

            // FGLoad keeps the captions and the fixed column, replaces the old row, shows values
            // as read, and counts four rows: the header plus three records.
            QTest::addRow("%s: FGLoad", name.data())
                << backend << "FGLoad" << kAll << true << 4L << (QList<QStringList>{kept} + asRead) << loaded << 1 << 1
                << QList<int>{0, 0, 0, 0, 0, 0};
            QTest::addRow("%s: FGLoad, no records", name.data())
                << backend << "FGLoad" << kNone << false << 99L << QList<QStringList>{kept} << none << 0 << 1
                << QList<int>{0, 0, 0, 0, 0, 0};
            // LoadFG hands back no count, shows dates in the display form and drops the fixed
            // column, though it keeps the captions.
            QTest::addRow("%s: LoadFG", name.data())
                << backend << "LoadFG" << kAll << true << 99L << (QList<QStringList>{kept} + shown) << loaded << 1 << 0
                << QList<int>{0, 0, 0, 0, 0, 0};
            // With keep set, the old row stays on top with its mark 5 and stays current, and the
            // records follow it.
            QTest::addRow("%s: LoadFG, keep", name.data())
                << backend << "LoadFG keep" << kAll << true << 99L << (QList<QStringList>{kept, old} + shown)
                << QList<int>{5, 9, 9, 9} << 1 << 0 << QList<int>{0, 0, 0, 0, 0, 0};
            QTest::addRow("%s: LoadFG, no records", name.data())
                << backend << "LoadFG" << kNone << false << 99L << QList<QStringList>{kept} << none << 0 << 0
                << QList<int>{0, 0, 0, 0, 0, 0};
            // With nothing found and keep set, the old row alone remains and stays current.
            QTest::addRow("%s: LoadFG, keep, no records", name.data())
                << backend << "LoadFG keep" << kNone << false << 99L << QList<QStringList>{kept, old} << QList<int>{5}
                << 1 << 0 << QList<int>{0, 0, 0, 0, 0, 0};
            // FGList puts the field names in the header, counts only the three records, types each
            // column, and leaves no fixed column.
            QTest::addRow("%s: FGList", name.data())
                << backend << "FGList" << kAll << true << 3L << (QList<QStringList>{names} + asRead) << loaded << 0 << 0
                << listTypes;
            QTest::addRow("%s: FGList, no records", name.data())
                << backend << "FGList" << kNone << false << 99L << QList<QStringList>{names} << none << 0 << 0
                << listTypes;
            // FGLoadRST types columns with the record set's field type codes instead of FGList's
            // types.
            QTest::addRow("%s: FGLoadRST", name.data())
                << backend << "FGLoadRST" << kAll << true << 3L << (QList<QStringList>{names} + asRead) << loaded << 0
                << 0 << fieldTypes;
            // An empty record set is not taken at all.
            QTest::addRow("%s: FGLoadRST, no records", name.data())
                << backend << "FGLoadRST" << kNone << false << 99L << QList<QStringList>{{"甲", "乙"}, {"old", "row"}}
                << QList<int>{5} << 1 << 1 << QList<int>{0, 0};
        }
    }

    void load()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, loader);
        QFETCH(QString, sql);
        openDishes(backend);
        FlexGrid grid;
        oldGrid(grid);

        // 99 marks a count the loader did not write.
        long count = 99;
        bool result = false;
        // Only the FGLoadRST branch reads this; the record set is expected closed exactly when the
        // load succeeds.
        bool recordSetClosed = true;
        if (loader == "FGLoad") {
            result = FGLoad(grid, sql, &count);
        } else if (loader == "LoadFG") {
            result = LoadFG(grid, sql);
        } else if (loader == "LoadFG keep") {
            result = LoadFG(grid, sql, true);
        } else if (loader == "FGList") {
            result = FGList(grid, sql, &count);
        } else {
            // FGLoadRST takes an already executed record set rather than SQL text.
            Recordset rs = gCnn->execute(sql);
            result = FGLoadRST(grid, rs, &count);
            recordSetClosed = !rs.isOpen();
        }

        QTEST(result, "result");
        QTEST(count, "count");
        QTEST(gridRows(grid), "rows");
        QTEST(marks(grid), "rowMarks");
        QTEST(grid.row(), "current");
        QTEST(grid.fixedCols(), "fixedCols");
        QTEST(colTypes(grid), "types");
        if (loader == "FGLoadRST")
            QCOMPARE(recordSetClosed, result);
        // Only a successful FGLoadRST clears the key of column 0; every other loader, and an empty
        // record set, leave oldGrid's key in place.
        QCOMPARE(grid.colKey(0), QString(loader == "FGLoadRST" && result ? "" : "key"));
        // Whatever the outcome, the grid's redraw is expected to be on again afterwards.
        QVERIFY(grid.redraw());
        // No message box appears for a good query, even one that finds no records.
        QVERIFY(seam().messages.isEmpty());
    }

    void replaceRow_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("startRow"); // 0: no current row
        QTest::addColumn<bool>("result");
        QTest::addColumn<long>("count");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<int>>("rowMarks");
        QTest::addColumn<int>("current");

        for (Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            const bool typed = backend != Backend::SQLite;
            // Four columns, so the fifth field of each query has nowhere to go and is dropped.
            const QStringList head{"code", "name", "qty", "opdate"};
            const QStringList x1{"x1", "a", "1", ""}, x2{"x2", "b", "2", ""}, x3{"x3", "c", "3", ""};
            const QStringList first{"A1", "蘿蔔糕", "2", "2024/05/01"};
            const QStringList last{"C'3", "  粽子 ", "3", "2024/06/10"};
            const QStringList firstShown{"A1", "蘿蔔糕", "2", typed ? "113/05/01" : "2024/05/01"};
            const QStringList lastShown{"C'3", "  粽子 ", "3", typed ? "113/06/10" : "2024/06/10"};
            // The grid as replaceRow builds it, expected back whenever nothing is loaded.
            const QList<QStringList> unchanged{head, x1, x2, x3};

            // Row 2 is replaced by the first record and the second is inserted below it; both get
            // mark 9, x3 moves down to row 4 keeping mark 2, and the last inserted row, 3, ends
            // current.
            QTest::addRow("%s: FGLoadRow, middle row", name.data())
                << backend << "basADOFG_FGLoadRow" << kFirstAndLast << 2 << true << 2L
                << QList<QStringList>{head, x1, first, last, x3} << QList<int>{1, 9, 9, 2} << 3;
            // LoadFGRow does the same but shows the date in the display form.
            QTest::addRow("%s: LoadFGRow, middle row", name.data())
                << backend << "basADOFG_LoadFGRow" << kFirstAndLast << 2 << true << 2L
                << QList<QStringList>{head, x1, firstShown, lastShown, x3} << QList<int>{1, 9, 9, 2} << 3;
            // Replacing the last row with one record inserts nothing, so the grid keeps four rows
            // and row 3 stays current.
            QTest::addRow("%s: LoadFGRow, last row", name.data())
                << backend << "basADOFG_LoadFGRow" << kFirst << 3 << true << 1L
                << QList<QStringList>{head, x1, x2, firstShown} << QList<int>{1, 2, 9} << 3;
            // Row 1 was marked 1 when added, yet replacing it sets mark 9 like any other row.
            QTest::addRow("%s: FGLoadRow, first row", name.data())
                << backend << "basADOFG_FGLoadRow" << kFirst << 1 << true << 1L
                << QList<QStringList>{head, first, x2, x3} << QList<int>{9, 2, 2} << 1;
            // An empty result leaves rows, marks and the current row as they were, and the count
            // unwritten.
            QTest::addRow("%s: FGLoadRow, no records", name.data())
                << backend << "basADOFG_FGLoadRow" << kNone << 2 << false << 99L << unchanged << QList<int>{1, 2, 2}
                << 2;
            QTest::addRow("%s: LoadFGRow, no records", name.data())
                << backend << "basADOFG_LoadFGRow" << kNone << 2 << false << 99L << unchanged << QList<int>{1, 2, 2}
                << 2;
            // Without a current row the query is not even run.
            QTest::addRow("%s: FGLoadRow, no current row", name.data())
                << backend << "basADOFG_FGLoadRow"
                << "SELECT nothing FROM NoTable" << 0 << false << 99L << unchanged << QList<int>{1, 2, 2} << 0;
            QTest::addRow("%s: LoadFGRow, no current row", name.data())
                << backend << "basADOFG_LoadFGRow"
                << "SELECT nothing FROM NoTable" << 0 << false << 99L << unchanged << QList<int>{1, 2, 2} << 0;
        }
    }

    void replaceRow()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, loader);
        QFETCH(QString, sql);
        QFETCH(int, startRow);
        openDishes(backend);
        FlexGrid grid;
        grid.setFormatString("code|name|qty|opdate");
        for (const char *row : {"x1\ta\t1\t", "x2\tb\t2\t", "x3\tc\t3\t"})
            grid.addItem(row);
        // The expected mark lists show these as 1, 2, 2.
        grid.setRowData(1, FGMark::Added);
        grid.setRowData(2, FGMark::Changed);
        grid.setRowData(3, FGMark::Changed);
        // Row 0 is the header, so startRow 0 leaves no current data row.
        grid.setRow(startRow);

        long count = 99;
        const bool result = loader == "basADOFG_FGLoadRow" ? basADOFG_FGLoadRow(grid, sql, &count)
                                                           : basADOFG_LoadFGRow(grid, sql, &count);

        QTEST(result, "result");
        QTEST(count, "count");
        QTEST(gridRows(grid), "rows");
        QTEST(marks(grid), "rowMarks");
        QTEST(grid.row(), "current");
        QVERIFY(grid.redraw());
        QVERIFY(seam().messages.isEmpty());
    }

    void loadFailure_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("tag");

        // A table missing on both backends, so every loader fails at the query itself.
        const QString bad = "SELECT code FROM NoDish";
        for (Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            // The three whole-grid loaders name themselves and add pvSQL: with the SQL after a
            // CRLF, so the tag checks both parts.
            for (const QString loader : {"FGLoad", "LoadFG", "FGList"})
                QTest::addRow("%s: %s", name.data(), qPrintable(loader))
                    << backend << loader << loader + "\r\npvSQL:" + bad;
            // The row loaders report only their own name.
            for (const QString loader : {"basADOFG_FGLoadRow", "basADOFG_LoadFGRow"})
                QTest::addRow("%s: %s", name.data(), qPrintable(loader)) << backend << loader << loader;
        }
    }

    void loadFailure()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, loader);
        QFETCH(QString, tag);
        openDishes(backend);
        FlexGrid grid;
        // The old grid lets the test confirm that a failed load changes no cell.
        oldGrid(grid);

        const QString bad = "SELECT code FROM NoDish";
        long count = 99;
        bool result = true;
        if (loader == "FGLoad")
            result = FGLoad(grid, bad, &count);
        else if (loader == "LoadFG")
            result = LoadFG(grid, bad);
        else if (loader == "FGList")
            result = FGList(grid, bad, &count);
        else if (loader == "basADOFG_FGLoadRow")
            result = basADOFG_FGLoadRow(grid, bad, &count);
        else
            result = basADOFG_LoadFGRow(grid, bad, &count);

        QVERIFY(!result);
        // A failure writes nothing back through the count pointer.
        QCOMPARE(count, 99L);
        QCOMPARE(seam().messages.size(), 1);
        const QString text = seam().messages[0].text;
        // Only the start of the text is fixed; whatever the backend reports about its error
        // follows the tag's line.
        QVERIFY2(text.startsWith("處理程序: (" + tag + ")\r\n"), qPrintable(text));
        QCOMPARE(seam().messages[0].icon, platform::Icon::Warning);
        // The grid is left as it was, and painted again.
        QCOMPARE(gridRows(grid), (QList<QStringList>{{"甲", "乙"}, {"old", "row"}}));
        QVERIFY(grid.redraw());
    }

    void edit_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("rowMarks");
        QTest::addColumn<int>("seqcol");
        QTest::addColumn<QStringList>("steps"); // "add", or "del" after making the row current
        QTest::addColumn<QList<QStringList>>("after");
        QTest::addColumn<QList<int>>("marksAfter");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<int>("current"); // -1: the grid's own choice
        QTest::addColumn<QStringList>("messages");

        // Three rows numbered 1 to 3 in column 0, with an empty third column.
        const QStringList three{"1\tA\t", "2\tB\t", "3\tC\t"};
        const QList<int> loaded{9, 9, 9};
        const QStringList head{"序", "名稱", "備註"};
        const QStringList a1{"1", "A", ""}, b2{"2", "B", ""}, c3{"3", "C", ""};
        const QStringList none;

        // Deleting loaded row 2 hides it with mark -1 and keeps its text; row 3's number drops
        // from 3 to 2 and its mark turns from 9 to 2, and the next visible row, 3, becomes
        // current.
        QTest::newRow("delete a loaded row: hidden, rows below renumbered")
            << three << loaded << 0 << QStringList{"del 2"} << QList<QStringList>{head, a1, b2, {"2", "C", ""}}
            << QList<int>{9, -1, 2} << QList<int>{2} << 3 << none;
        // A changed row is hidden too; with no visible row below, the current row moves up to 2,
        // and nothing is renumbered since row 3 was the last.
        QTest::newRow("delete a changed row")
            << three << QList<int>{9, 2, 2} << 0 << QStringList{"del 3"} << QList<QStringList>{head, a1, b2, c3}
            << QList<int>{9, 2, -1} << QList<int>{3} << 2 << none;
        // An added row is taken out of the grid, and the row that moves up is renumbered from 3 to
        // 2 while keeping its mark 1.
        QTest::newRow("delete an added row: removed")
            << three << QList<int>{9, 1, 1} << 0 << QStringList{"del 2"} << QList<QStringList>{head, a1, {"2", "C", ""}}
            << QList<int>{9, 1} << QList<int>{} << -1 << none;
        // Row 3 is already hidden, so once row 2 goes the only visible row, 1, becomes current.
        QTest::newRow("delete the last visible row: the current row moves up")
            << three << QList<int>{9, 9, -1} << 0 << QStringList{"del 2"} << QList<QStringList>{head, a1, b2, c3}
            << QList<int>{9, -1, -1} << QList<int>{2, 3} << 1 << none;
        // Row 2 is the only visible row; once it goes, no row is left to be current.
        QTest::newRow("delete every row: row 0")
            << three << QList<int>{-1, 9, -1} << 0 << QStringList{"del 2"} << QList<QStringList>{head, a1, b2, c3}
            << QList<int>{-1, -1, -1} << QList<int>{1, 2, 3} << 0 << none;
        // A row already marked -1 is refused with one message, and nothing else changes.
        QTest::newRow("delete a deleted row: refused")
            << three << QList<int>{9, -1, 9} << 0 << QStringList{"del 2"} << QList<QStringList>{head, a1, b2, c3}
            << QList<int>{9, -1, 9} << QList<int>{2} << 2 << QStringList{"ErrorFGDelItem"};
        // With seqcol -1 the rows below keep their numbers and marks.
        QTest::newRow("delete without a sequence column")
            << three << loaded << -1 << QStringList{"del 1"} << QList<QStringList>{head, a1, b2, c3}
            << QList<int>{-1, 9, 9} << QList<int>{1} << 2 << none;
        // The number in column 2 of the second row goes from 2 to 1, and that row is marked 2.
        QTest::newRow("sequence in column 2")
            << QStringList{"A\t\t1", "B\t\t2"} << QList<int>{9, 9} << 2 << QStringList{"del 1"}
            << QList<QStringList>{head, {"A", "", "1"}, {"B", "", "1"}} << QList<int>{-1, 2} << QList<int>{1} << 2
            << none;
        // Row 1 has no mark, so it is neither hidden nor marked, yet renumbering still runs: the
        // second row is numbered by its place, 2, not its old 5, and gets mark 2.
        QTest::newRow("unmarked row: left as it is, rows renumbered")
            << QStringList{"1\tA\t", "5\tB\t"} << QList<int>{0, 9} << 0 << QStringList{"del 1"}
            << QList<QStringList>{head, a1, {"2", "B", ""}} << QList<int>{0, 2} << QList<int>{} << 1 << none;
        // With no data rows, delete does nothing and shows no message.
        QTest::newRow("delete on an empty grid")
            << QStringList{} << QList<int>{} << 0 << QStringList{"del 0"} << QList<QStringList>{head} << QList<int>{}
            << QList<int>{} << 0 << none;
        // After hiding row 1 one visible row remains, so the added row is numbered 2, marked 1 and
        // made current.
        QTest::newRow("add after two loaded rows and one deleted: number 2")
            << QStringList{"1\tA\t", "2\tB\t"} << QList<int>{9, 9} << 0 << QStringList{"del 1", "add"}
            << QList<QStringList>{head, a1, {"1", "B", ""}, {"2", "", ""}} << QList<int>{-1, 2, 1} << QList<int>{1} << 3
            << none;
        // Each add numbers its row as the visible rows plus one: 1, then 2.
        QTest::newRow("add to an empty grid")
            << QStringList{} << QList<int>{} << 0 << QStringList{"add", "add"}
            << QList<QStringList>{head, {"1", "", ""}, {"2", "", ""}} << QList<int>{1, 1} << QList<int>{} << 2 << none;
        // The new row's number, 4, goes into column 2 and the other cells stay empty.
        QTest::newRow("add with the sequence in column 2")
            << three << loaded << 2 << QStringList{"add"} << QList<QStringList>{head, a1, b2, c3, {"", "", "4"}}
            << QList<int>{9, 9, 9, 1} << QList<int>{} << 4 << none;
        QTest::newRow("add without a sequence column")
            << three << loaded << -1 << QStringList{"add"} << QList<QStringList>{head, a1, b2, c3, {"-1", "", ""}}
            << QList<int>{9, 9, 9, 1} << QList<int>{} << 4 << none;
        // Removing the just-added row leaves the three loaded rows as they began.
        QTest::newRow("add, then delete the added row")
            << three << loaded << 0 << QStringList{"add", "del 4"} << QList<QStringList>{head, a1, b2, c3} << loaded
            << QList<int>{} << -1 << none;
    }

    void edit()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, rowMarks);
        QFETCH(int, seqcol);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, hidden);
        QFETCH(int, current);
        FlexGrid grid;
        fillGrid(grid, rows, rowMarks);

        for (const QString &step : steps) {
            if (step == "add") {
                FGAddItem(grid, seqcol);
            } else {
                // The text after "del " names the row made current before FGDelItem runs, so "del
                // 2" selects row 2.
                grid.setRow(step.mid(4).toInt());
                FGDelItem(grid, seqcol);
            }
        }

        QTEST(gridRows(grid), "after");
        QTEST(marks(grid), "marksAfter");
        for (int r = 1; r < grid.rows(); ++r)
            QCOMPARE(grid.rowHeight(r - 1) == platform::twips(1), hidden.contains(r));
        // Cases where the grid picks the current row itself pass -1 to skip this check.
        if (current >= 0)
            QCOMPARE(grid.row(), current);
        QStringList shown;
        // Every message the editing helpers raise is expected with a question icon and only an Ok
        // button.
        for (const auto &message : seam().messages) {
            shown.append(message.text);
            QCOMPARE(message.icon, platform::Icon::Question);
            QCOMPARE(message.buttons, platform::Buttons::Ok);
        }
        QTEST(shown, "messages");
        QVERIFY(grid.redraw());
    }

    void save_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("saver");
        QTest::addColumn<QString>("grid"); // how the grid is filled
        QTest::addColumn<QStringList>("lines");

        for (Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            // Text columns quoted as SQL literals, the number bare, the row
            // numbers left out.
            QTest::addRow("%s: CSV of a list", name.data())
                << backend << "SaveFG2CSV"
                << "FGList:SELECT rno AS \"RNo\", code, name, qty FROM Dish ORDER BY rno"
                << QStringList{"code,name,qty", "'A1','蘿蔔糕',2", "'B2','',1", "'C''3','粽子',3"};
            // The rno column in second place stays in the file, written bare like the number
            // column of the list case.
            QTest::addRow("%s: CSV, row numbers not first", name.data())
                << backend << "SaveFG2CSV"
                << "FGList:SELECT code, rno FROM Dish ORDER BY rno"
                << QStringList{"code,rno", "'A1',1", "'B2',2", "'C''3',3"};
            // Columns typed with the field type codes are not text columns.
            QTest::addRow("%s: CSV of a record set", name.data())
                << backend << "SaveFG2CSV"
                << "FGLoadRST:SELECT code, name, qty FROM Dish ORDER BY rno"
                << QStringList{"code,name,qty", "A1,蘿蔔糕,2", "B2,,1", "C'3,  粽子 ,3"};
            // FGLoad keeps the two captions and widens the grid to three columns, so the header
            // line ends with an empty third caption; cells are written as read, spaces included.
            QTest::addRow("%s: tab-separated file", name.data())
                << backend << "SaveFG2File"
                << "FGLoad:SELECT rno, code, name FROM Dish ORDER BY rno"
                << QStringList{"序\t代碼\t", "1\tA1\t蘿蔔糕", "2\tB2\t", "3\tC'3\t  粽子 "};
        }
        // Kinds of text column a caller may set.
        QTest::newRow("CSV, every text column type")
            << Backend::SQLite << "SaveFG2CSV"
            << "typed"
            << QStringList{"s8,s30,s31,n", "'a','b','c',d", QStringList{"''", "''''", "'x y'", " e "}.join(u',')};
        // A grid with captions and no rows still yields its header line with the closing CRLF.
        QTest::newRow("file of a header only") << Backend::SQLite << "SaveFG2File"
                                               << "header" << QStringList{"甲\t乙"};
        QTest::newRow("CSV of a header only") << Backend::SQLite << "SaveFG2CSV"
                                              << "header" << QStringList{"甲,乙"};
    }

    void save()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, saver);
        QFETCH(QString, grid);
        QFETCH(QStringList, lines);
        openDishes(backend);
        FlexGrid fg;
        // The grid column says how to fill the grid: a loader name with its SQL after the colon,
        // or a fixed layout.
        if (grid.startsWith("FGList:")) {
            QVERIFY(FGList(fg, grid.mid(7)));
        } else if (grid.startsWith("FGLoadRST:")) {
            // mid(10) skips the ten characters of the FGLoadRST: prefix.
            Recordset rs = gCnn->execute(grid.mid(10));
            QVERIFY(FGLoadRST(fg, rs));
        } else if (grid.startsWith("FGLoad:")) {
            fg.setFormatString("序|代碼");
            QVERIFY(FGLoad(fg, grid.mid(7)));
        } else if (grid == "typed") {
            // RNo comes first with type 3 and is left out of the CSV; s8, s30 and s31 come out
            // quoted, so the second row's single quote becomes '''' and " x y " is trimmed to 'x
            // y', while n, typed 202, keeps " e " bare.
            fg.setFormatString("RNo|s8|s30|s31|n");
            fg.addItem("1\ta\tb\tc\td");
            fg.addItem("2\t\t'\t x y \t e ");
            const QList<int> types{3, 8, 30, 31, 202};
            for (int c = 0; c < types.size(); ++c)
                fg.setColDataType(c, types[c]);
        } else {
            fg.setFormatString("甲|乙");
        }
        // A file left at the path would make the saver refuse it.
        const QString path = station->path("grid.txt");
        QFile::remove(path);

        const bool result = saver == "SaveFG2File" ? SaveFG2File(fg, path) : SaveFG2CSV(fg, path);

        QVERIFY(result);
        // Each expected line ends with CRLF, the last included, and the whole text is compared as
        // CP950 bytes.
        QCOMPARE(fixture::readFile(path), platform::toCp950(lines.join("\r\n") + "\r\n"));
        QVERIFY(seam().messages.isEmpty());
    }

    // A character that code page 950 lacks is written as its numeric
    // character reference, in its row with the others.
    void uncarriedCharactersAsReferences_data()
    {
        QTest::addColumn<QString>("saver");
        QTest::addColumn<QStringList>("lines");
        // U+1F600 is 128512 in decimal and U+29E3D is 171581, the numbers in the references; the
        // other characters are in the code page and pass unchanged.
        QTest::newRow("SaveFG2File") << "SaveFG2File"
                                     << QStringList{"代碼\t品名", "A1\t蘿蔔糕", "B2\t生日快樂&#128512;",
                                                    "C3\t&#171581;定食", "D4\t碁許功"};
        // The CSV saver escapes the same way, inside the quotes of each text cell.
        QTest::newRow("SaveFG2CSV") << "SaveFG2CSV"
                                    << QStringList{"代碼,品名", "'A1','蘿蔔糕'", "'B2','生日快樂&#128512;'",
                                                   "'C3','&#171581;定食'", "'D4','碁許功'"};
    }
    void uncarriedCharactersAsReferences()
    {
        QFETCH(QString, saver);
        QFETCH(QStringList, lines);
        FlexGrid fg;
        fg.setFormatString("代碼|品名");
        // Both columns are typed as strings so the CSV saver quotes them.
        fg.setColDataType(0, FGColType::String);
        fg.setColDataType(1, FGColType::String);
        for (const char *row : {"A1\t蘿蔔糕", "B2\t生日快樂😀", "C3\t𩸽定食", "D4\t碁許功"})
            fg.addItem(QString::fromUtf8(row));
        const QString path = station->path("grid.txt");

        const bool result = saver == "SaveFG2File" ? SaveFG2File(fg, path) : SaveFG2CSV(fg, path);

        QVERIFY(result);
        QCOMPARE(fixture::readFile(path), platform::toCp950(lines.join("\r\n") + "\r\n"));
        QVERIFY(seam().messages.isEmpty());
    }

    void existingFileRefused_data()
    {
        QTest::addColumn<QString>("saver");
        QTest::addColumn<bool>("asFolder");

        QTest::newRow("SaveFG2File") << "SaveFG2File" << false;
        QTest::newRow("SaveFG2CSV") << "SaveFG2CSV" << false;
        QTest::newRow("SaveFG2File, a folder of that name") << "SaveFG2File" << true;
        QTest::newRow("SaveFG2CSV, a folder of that name") << "SaveFG2CSV" << true;
    }

    void existingFileRefused()
    {
        QFETCH(QString, saver);
        QFETCH(bool, asFolder);
        // The refusal text is read from the message database, so it must be open before the save.
        openMessages();
        FlexGrid fg;
        fg.setFormatString("甲|乙");
        fg.addItem("1\t2");
        // Saver and asFolder go into the name so each row gets its own path.
        const QString name = QString("exists-%1-%2.csv").arg(saver).arg(asFolder);
        const QString path = station->path(name);
        // A folder of that name must be refused just like a file.
        if (asFolder)
            QVERIFY(QDir(station->folder()).mkpath(name));
        else
            fixture::writeCp950File(path, {"keep me"});

        const bool result = saver == "SaveFG2File" ? SaveFG2File(fg, path) : SaveFG2CSV(fg, path);

        QVERIFY(!result);
        if (!asFolder)
            QCOMPARE(fixture::readFile(path), QByteArray("keep me\r\n"));
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages[0].text, kFileExist);
        // Unlike the load failures, this message has no icon, and nothing goes to the error file.
        QCOMPARE(seam().messages[0].icon, platform::Icon::None);
        QCOMPARE(seam().messages[0].buttons, platform::Buttons::Ok);
        QVERIFY(!QFile::exists(gErrFile));
    }

    void saveFailure_data()
    {
        QTest::addColumn<QString>("saver");
        QTest::newRow("SaveFG2File") << "SaveFG2File";
        QTest::newRow("SaveFG2CSV") << "SaveFG2CSV";
    }

    void saveFailure()
    {
        QFETCH(QString, saver);
        FlexGrid fg;
        fg.setFormatString("甲|乙");
        // The folder does not exist, so the save cannot create its file.
        const QString path = station->path("no such folder/grid.csv");

        const bool result = saver == "SaveFG2File" ? SaveFG2File(fg, path) : SaveFG2CSV(fg, path);

        QVERIFY(!result);
        QCOMPARE(seam().messages.size(), 1);
        // The message carries the saver's name and error code 76 on their own lines.
        QVERIFY(seam().messages[0].text.startsWith("處理程序: (" + saver + ")\r\n執行錯誤, 代碼: 76\r\n"));
        QVERIFY(!QFile::exists(path));
    }

    // Runs once per saver, the same rows as saveFailure.
    void saveCutOff_data() { saveFailure_data(); }
    // A save cut by a full disk (here a file-size limit) leaves no part of a
    // file at the path or beside it.
    void saveCutOff()
    {
        QFETCH(QString, saver);
        FlexGrid fg;
        fg.setFormatString("甲|乙");
        // About 18 bytes a row in CP950, several thousand in all, well past the 2048-byte limit.
        for (int i = 0; i < 400; ++i)
            fg.addItem(QString("宴會廳 %1\t訂席資料").arg(i));
        const QString path = station->path("grid.csv");
        bool result = true;
        {
            // Scoped so the limit ends with the block, before the retry below.
            const fixture::FileSizeLimit limit(2048);
            result = saver == "SaveFG2File" ? SaveFG2File(fg, path) : SaveFG2CSV(fg, path);
        }
        QVERIFY(!result);
        // Exactly one report, tagged with the saver's name, reaches the error file.
        QCOMPARE(fixture::reportTags(fixture::errFileText()), QStringList{saver});
        // Hidden files are listed too, so a leftover temporary file with grid in its name would
        // also fail the check.
        QVERIFY(QDir(station->folder()).entryList(QDir::Files | QDir::Hidden).filter("grid").isEmpty());
        // Once there is room, the same save writes the whole grid.
        QVERIFY(saver == "SaveFG2File" ? SaveFG2File(fg, path) : SaveFG2CSV(fg, path));
        // 401 line ends: the header plus the 400 rows.
        QCOMPARE(fixture::readFile(path).count("\r\n"), 401);
    }

    // A loaded grid edited by the operator, as an editing screen sees it.
    void loadThenEdit_data()
    {
        QTest::addColumn<Backend>("backend");
        for (Backend backend : fixture::databaseBackends())
            QTest::addRow("%s", qPrintable(fixture::backendName(backend))) << backend;
    }

    void loadThenEdit()
    {
        QFETCH(Backend, backend);
        openDishes(backend);
        FlexGrid grid;
        grid.setFormatString("序|代碼");
        // LoadFG keeps the captions, so the fields fill columns by position: rno under 序, code
        // under 代碼.
        QVERIFY(LoadFG(grid, "SELECT rno, code FROM Dish ORDER BY rno"));

        grid.setRow(1);
        // Deleting loaded row 1 hides it and renumbers B2 and C'3 to 1 and 2, marking both 2.
        FGDelItem(grid, 0);
        // The added row becomes row 4 with number 3 and mark 1, and is made current.
        FGAddItem(grid, 0);
        // The operator types the code into the new row.
        grid.setTextMatrix(4, 1, "D4");

        QCOMPARE(gridRows(grid),
                 (QList<QStringList>{{"序", "代碼"}, {"1", "A1"}, {"1", "B2"}, {"2", "C'3"}, {"3", "D4"}}));
        QCOMPARE(marks(grid), (QList<int>{-1, 2, 2, 1}));
        QCOMPARE(grid.row(), 4);
    }
};

QTEST_MAIN(TestBasADOFG)
#include "tst_basADOFG.moc"
