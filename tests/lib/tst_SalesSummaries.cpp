// The sales figures of a small business day worked out by hand, the figures
// of a day adding up over its shifts, table types, time windows and
// workstations, the statements sent, the payment captions and the
// stored-value card entry, on PostgreSQL; the figures on SQLite and through
// ODBC too.
#include "Fixture.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/SalesSummaries.h"
#include "platform/Cp950.h"
#include "store/fdQN3.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Checks the sales summary routines, the payment-caption look-up and the stored-value card look-up
// against small fixture databases whose figures are worked out by hand. Each test builds a
// TestDatabase through openPos, openSmallDay or createTables, opens it as the global connection
// gCnn (traced in most tests), and reaches the four summaries through calculate. The outputs come
// back as one named-figure line from figuresOf or common, so a mismatch names the wrong figure.
// Statement tests compare gCnn->trace() and gSQL with literal SQL built from the shared pieces.
// Every test ends in verifyReports, which reads the error file and the warning boxes recorded by
// the workstation seam.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// Named figures as one line, so a wrong figure shows by name.
QString figures(std::initializer_list<std::pair<const char *, double>> values)
{
    // Joins "name value" pairs with ", ", formatting each value through numberText. For example,
    // {{"bill", 4100}, {"tax", 205}} gives "bill 4100, tax 205".
    QStringList parts;
    for (const auto &[name, value] : values)
        parts << QString(name) + " " + numberText(value);
    return parts.join(", ");
}

// The date argument passed to a routine picks the bills. gOPDate is set to this date in init, and
// some rows change it to show that it does not matter.
const QString kDay = "2024/03/05";      // the business day of the fixture
// In openPos the three bills are D1 to D3 at workstation P3. In openSmallDay this is only the
// CheckDate of S4.
const QString kOtherDay = "2024/03/06"; // three bills, nothing else
// Neither fixture has a bill with this OPDate, so every summary sees an empty day.
const QString kEmptyDay = "2024/03/07";

// The routines' outputs, filled with a mark before each call.
struct Outputs {
    // Each figure starts at 99, so a figure the routine leaves unwritten shows as 99 in the
    // compared line rather than passing as 0. splitDay zeroes only the summed fields of its own
    // total.
    double check = 99, tax = 99, ni = 99, expense = 99, discount = 99, deduct = 99, net = 99, guests = 99,
           perGuest = 99, service = 99;
    // Receives the order count from CalcTblSales and the bill count from CalcTimeSales. The other
    // routines leave it at 99.
    long count = 99;
};

// Calls one of the four calculations with all its outputs.
bool calculate(const QString &routine, const QString &date, const QString &a, const QString &b, Outputs &o)
{
    // CalcDailySales takes only a (the shift) and ignores b. Its outputs come in a different order
    // (expense and discount before non-income), and tax is a trailing pointer.
    if (routine == "CalcDailySales")
        return CalcDailySales(date, a, o.check, o.expense, o.discount, o.ni, o.deduct, o.net, o.guests, o.perGuest,
                              &o.tax);
    // a is the shift and b the table type. Guests, the order count and service are optional
    // pointer outputs, as optionalOutputs shows by leaving them out.
    if (routine == "CalcTblSales")
        return CalcTblSales(date, a, b, o.check, o.tax, o.ni, o.expense, o.discount, o.deduct, o.net, &o.guests,
                            &o.count, &o.service);
    // a and b are the start and end of the BillTime window. count receives the number of bills.
    if (routine == "CalcTimeSales")
        return CalcTimeSales(date, a, b, o.check, o.tax, o.ni, o.expense, o.discount, o.deduct, o.net, &o.guests,
                             &o.count);
    // Any routine name not matched above lands here. a is the workstation, b is unused, and guests
    // is the only optional output.
    return CalcPOSSales(date, a, o.check, o.tax, o.ni, o.expense, o.discount, o.deduct, o.net, &o.guests);
}

// The figures a calculation hands back, by routine.
QString figuresOf(const QString &routine, const Outputs &o)
{
    // Lists only the outputs the routine writes, all in the same order, so fields still holding 99
    // never appear. Per guest appears only for the daily routine, orders and service only for
    // tables, and bills only for time windows. Counts are cast to double so they go through the
    // same number formatting.
    if (routine == "CalcDailySales")
        return figures({{"bill", o.check},
                        {"tax", o.tax},
                        {"deduction", o.deduct},
                        {"non-income", o.ni},
                        {"expense", o.expense},
                        {"discount", o.discount},
                        {"net", o.net},
                        {"guests", o.guests},
                        {"per guest", o.perGuest}});
    if (routine == "CalcTblSales")
        return figures({{"bill", o.check},
                        {"tax", o.tax},
                        {"deduction", o.deduct},
                        {"non-income", o.ni},
                        {"expense", o.expense},
                        {"discount", o.discount},
                        {"net", o.net},
                        {"guests", o.guests},
                        {"orders", double(o.count)},
                        {"service", o.service}});
    if (routine == "CalcTimeSales")
        return figures({{"bill", o.check},
                        {"tax", o.tax},
                        {"deduction", o.deduct},
                        {"non-income", o.ni},
                        {"expense", o.expense},
                        {"discount", o.discount},
                        {"net", o.net},
                        {"guests", o.guests},
                        {"bills", double(o.count)}});
    return figures({{"bill", o.check},
                    {"tax", o.tax},
                    {"deduction", o.deduct},
                    {"non-income", o.ni},
                    {"expense", o.expense},
                    {"discount", o.discount},
                    {"net", o.net},
                    {"guests", o.guests}});
}

// Pieces of the expected statements, written out as they are sent.
const QString kItemSum =
    "SELECT Sum(i.Amt) as SumAmt  FROM ORDERI i LEFT JOIN OCHECK c     ON i.RefCheckNo = c.CheckNo ";
// Inner-joins items to their bill, then left-joins TblInfo on the item's own TblName. An item is
// therefore filtered by the type of its own table, not by its bill's.
const QString kTblItemSum = "SELECT Sum(i.Amt) as SumAmt  FROM (ORDERI i inner JOIN OCHECK c ON i.RefCheckNo = "
                            "c.CheckNo )        Left Join TblInfo ti    ON i.TblName = ti.TblName ";
// Used twice by the table routine: with "distinct c.*" to list each bill once, and with
// count(h.orderpid) to count orders. C02, with two ORDERH rows, is one bill but two orders.
const QString kTblOrders = " From ( Orderh h inner Join Ocheck c on h.CheckNo = c.CheckNo )       Left Join TblInfo "
                           "ti    ON h.TblName = ti.TblName ";
// Put in front of kExpense for every routine, so only negative-priced items whose name starts with
// 支出 count as expense. 支出代墊 at +40 is left out.
const QString kNegative = "   AND i.Price < 0 ";
// Positive-priced items are non-income when either the routing code or the item type is 'NI'. 酒水
// counts through ItemType even though its routing code is 2.
const QString kNonIncome = "   AND i.Price > 0    AND (i.RefKPType = 'NI' or i.ItemType = 'NI' )";
const QString kExpense = "  AND left(i.ItemName, 2) = '支出' ";
// A discount needs a negative price, no routing code (NULL or empty) and a name not starting with
// 支出. 退菜 -60 with routing code 1 is therefore not a discount.
const QString kDiscount = "   AND i.Price < 0    AND (i.RefKPType is NULL or i.RefKPType = '' )    AND "
                          "left(i.ItemName, 2) <> '支出' ";
// A bill with CustTotal 0 counts as one guest. C01, C02, C03 and C07 give 1 + 6 + 1 + 1 = 9.
const QString kGuests = "   , Sum(CASE WHEN CustTotal > 0 THEN CustTotal ELSE 1 END) as Guests";
// The header sums used by the time and workstation routines. Having no GROUP BY, they return one
// row even on an empty day, unlike the daily statement, which groups by OPDate.
const QString kBillSums = "SELECT Sum(OrderAmt) as OrderAmt   , Sum(Service) as ServiceAmt   , Sum(Discount) as "
                          "DiscountAmt   , Sum(Tax) as TaxAmt   , Sum(DeductAmt) as DeductAmt   , Sum(CheckAmt) as "
                          "CheckAmt   , Sum(CustTotal) as CustTotal";

} // namespace

// Each test gets a fresh Workstation from init. The POS database and the optional card database
// are released in cleanup.
class TestSalesSummaries : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // The POS database the routines read through gCnn. openPos, openSmallDay, mainPayType and
    // vcard each replace it.
    std::unique_ptr<TestDatabase> db;
    // A second PostgreSQL database holding only card tables. It is set only by the "card database"
    // row of vcard.
    std::unique_ptr<TestDatabase> cardDb;

    // Valid only between init and cleanup, while station is set. The recorded messages are what
    // verifyReports compares.
    fixture::RecordingSeam &seam() { return station->seam(); }

    static void createTables(TestDatabase &target)
    {
        // SQLite gets DATETIME and other backends TIMESTAMP for the date columns.
        const QString stamp = target.backend() == Backend::SQLite ? "DATETIME" : "TIMESTAMP";
        target.exec("CREATE TABLE OCHECK (CheckNo VARCHAR(20), OPDate " + stamp + ", CheckDate " + stamp
                    + ", BillTime VARCHAR(8), ShiftID VARCHAR(4), POSID VARCHAR(10), DelMark VARCHAR(2), "
                      "OrderAmt NUMERIC, Service NUMERIC, Discount NUMERIC, DeductAmt NUMERIC, Tax NUMERIC, "
                      "CheckAmt NUMERIC, CustTotal INTEGER)");
        // RNo is fed by the items counter, which init resets to 0, so each test numbers its items
        // from 1.
        target.exec("CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY, RefCheckNo VARCHAR(20), TblName VARCHAR(20), "
                    "ItemName VARCHAR(60), ItemType VARCHAR(10), RefKPType VARCHAR(10), Price NUMERIC, Qty NUMERIC, "
                    "Amt NUMERIC)");
        // One row per order. A bill may have several, each with its own table.
        target.exec("CREATE TABLE ORDERH (OrderPID VARCHAR(20), CheckNo VARCHAR(20), TblName VARCHAR(20))");
        target.exec("CREATE TABLE TblInfo (TblName VARCHAR(20), TblType VARCHAR(4))");
        // Fixed width: the codes come back padded.
        target.exec("CREATE TABLE XXCODE (CodeType VARCHAR(20), Code CHAR(2), Dscp VARCHAR(40), Remark VARCHAR(40))");
        // The card tables also live in the POS database. The card routine reads them there when
        // VIPCNT is absent or empty.
        createCardTables(target);
        // The xxPARAM table, where vcard stores VIPCNT and the card routine looks it up.
        target.exec(fixture::createParamTableSql(target.backend()));
    }

    // Also used alone on cardDb, which needs no sales tables.
    static void createCardTables(TestDatabase &target)
    {
        const QString stamp = target.backend() == Backend::SQLite ? "DATETIME" : "TIMESTAMP";
        target.exec("CREATE TABLE cust (CustNo VARCHAR(20), CustName VARCHAR(40), TBonusAmt NUMERIC)");
        target.exec("CREATE TABLE vcardlog (CardNo VARCHAR(20), RefCheckNo VARCHAR(20), TxnDate " + stamp
                    + ", FileDate " + stamp + ", TxnType VARCHAR(10), TxnAmt NUMERIC, Remark VARCHAR(60))");
    }

    // Dates are written as the suite's date literal writes them.
    static QString day(const QString &date) { return date.isEmpty() ? QString("NULL") : "'" + date + " 00:00:00'"; }

    // Takes check, tax, deduct, service, guests in that order, but the placeholders follow the
    // OCHECK columns. Discount is written as 0 and CheckAmt repeats OrderAmt. An empty date
    // becomes NULL through day().
    void addBill(const QString &no, const QString &opDate, const QString &checkDate, const QString &time,
                 const QString &shift, const QString &pos, const QString &delMark, int check, int tax, int deduct,
                 int service, int guests)
    {
        // The seven strings fill %1 to %7, then each single arg fills the lowest remaining
        // placeholder. check fills both %8 spots, then service %9, deduct %10, tax %11 and guests
        // %12. For C01 this gives OrderAmt 1000, Service 100, DeductAmt 20, Tax 50, CheckAmt 1000,
        // CustTotal 0.
        db->exec(QString("INSERT INTO OCHECK VALUES ('%1', %2, %3, '%4', '%5', '%6', '%7', %8, %9, 0, %10, %11, %8, "
                         "%12)")
                     .arg(no, day(opDate), day(checkDate), time, shift, pos, delMark)
                     .arg(check)
                     .arg(service)
                     .arg(deduct)
                     .arg(tax)
                     .arg(guests));
    }

    // The running RNo for ORDERI. Reset in init, so key values do not clash across tests.
    int items = 0;
    // Qty is 1 and Amt equals the price. Every text value is quoted, so a NULL routing code is
    // passed as the text "NULL" and converted afterwards.
    void addItem(const QString &bill, const QString &table, const QString &name, const QString &itemType,
                 const QString &kpType, int price)
    {
        db->exec(QString("INSERT INTO ORDERI VALUES (%1, '%2', '%3', '%4', '%5', '%6', %7, 1, %7)")
                     .arg(++items)
                     .arg(bill, table, name, itemType, kpType)
                     .arg(price));
    }

    // The POS database with the fixture day, open as gCnn and traced.
    //
    // Bills (kDay = d, all DelMark 'N' unless said):
    //   bill OPDate CheckDate time  shift POS  table(type)  CheckAmt Tax Deduct Service CustTotal
    //   C01  d      d         12:10 1     P1   T01 (A)      1000     50  20     100     0
    //   C02  d      d         22:30 2     P2   T02, T04 (A) 2000     100 0      200     6
    //   C03  d      d         01:15 1     P1   B01 (B)      500      25  10     50      0
    //   C04  d      d         13:00 1     P1   T01 (A)      700      35  0      70      5   DelMark 'X'
    //   C05  d      d         ''    1     P1   T02 (A)      300      15  0      30      2   open bill
    //   C06  null   d         23:40 2     P2   T03 (A)      400      20  0      40      4
    //   C07  d      d+1       00:30 2     P2   B02 (B)      600      30  0      60      0
    //   C08  d-1    d-1       12:00 1     P1   T01 (A)      9000     450 0      900     9
    //   D1-3 d2     d2        11-13 1     P3   T01 (A)      400/300/300, no tax, no items, CustTotal 0
    //
    // Items (Amt = Price):
    //   C01: 牛肉麵 200 (KP 1) | 禮券 100 (KP NI) | 折扣 -50 (KP null) | 支出雜支 -30 (KP null)
    //   C02: 酒水 80 (KP 2, ItemType NI) | 支出代墊 +40 (KP '') | 退菜 -60 (KP 1) | 招待 -20 (KP '')
    //   C03: 折讓 -10 (KP null) | 餐券 50 (KP NI)
    //   C04: 禮券 70 (KP NI)      C05: 折扣 -15 (KP null)     C06: 支出小費 -25 (KP null)
    //   C07: 禮券 60 (KP NI)      C08: 折扣 -100 (KP null)
    void openPos(Backend backend)
    {
        // Every call builds a new database of the given backend, replacing any earlier one.
        db = std::make_unique<TestDatabase>(backend);
        createTables(*db);
        const QString d = kDay;
        addBill("C01", d, d, "12:10", "1", "P1", "N", 1000, 50, 20, 100, 0);
        addBill("C02", d, d, "22:30", "2", "P2", "N", 2000, 100, 0, 200, 6);
        addBill("C03", d, d, "01:15", "1", "P1", "N", 500, 25, 10, 50, 0);
        addBill("C04", d, d, "13:00", "1", "P1", "X", 700, 35, 0, 70, 5);
        addBill("C05", d, d, "", "1", "P1", "N", 300, 15, 0, 30, 2);
        // The empty OPDate becomes NULL, so C06 falls outside every OPDate filter even though its
        // CheckDate is the day.
        addBill("C06", "", d, "23:40", "2", "P2", "N", 400, 20, 0, 40, 4);
        // OPDate d with CheckDate d+1: C07 still counts on d, because the routines filter on
        // OPDate.
        addBill("C07", d, "2024/03/06", "00:30", "2", "P2", "N", 600, 30, 0, 60, 0);
        // A bill of the day before with large figures. If a filter leaked, they would show in any
        // sum.
        addBill("C08", "2024/03/04", "2024/03/04", "12:00", "1", "P1", "N", 9000, 450, 0, 900, 9);
        addBill("D1", kOtherDay, kOtherDay, "11:00", "1", "P3", "N", 400, 0, 0, 0, 0);
        addBill("D2", kOtherDay, kOtherDay, "12:00", "1", "P3", "N", 300, 0, 0, 0, 0);
        addBill("D3", kOtherDay, kOtherDay, "13:00", "1", "P3", "N", 300, 0, 0, 0, 0);
        // C02 has two orders (H02 at T02, H09 at T04). So tables of type A on the day give 3
        // orders (H01, H02, H09) but only 2 bills.
        const QList<QStringList> orders{{"H01", "C01", "T01"}, {"H02", "C02", "T02"}, {"H09", "C02", "T04"},
                                        {"H03", "C03", "B01"}, {"H04", "C04", "T01"}, {"H05", "C05", "T02"},
                                        {"H06", "C06", "T03"}, {"H07", "C07", "B02"}, {"H08", "C08", "T01"},
                                        {"H11", "D1", "T01"},  {"H12", "D2", "T01"},  {"H13", "D3", "T01"}};
        for (const QStringList &o : orders)
            db->exec("INSERT INTO ORDERH VALUES ('" + o.join("', '") + "')");
        // T01 to T04 are type A and B01, B02 type B. Every order table of the fixture has a type.
        for (const char *t : {"T01", "T02", "T03", "T04"})
            db->exec(QString("INSERT INTO TblInfo VALUES ('%1', 'A')").arg(t));
        for (const char *t : {"B01", "B02"})
            db->exec(QString("INSERT INTO TblInfo VALUES ('%1', 'B')").arg(t));
        // The only item with a routing code of 1 that is priced positive. It falls in none of the
        // item sums.
        addItem("C01", "T01", "牛肉麵", "S", "1", 200);
        addItem("C01", "T01", "禮券", "", "NI", 100);
        addItem("C01", "T01", "折扣", "", "NULL", -50);
        addItem("C01", "T01", "支出雜支", "", "NULL", -30);
        // Non-income by ItemType although the routing code is 2.
        addItem("C02", "T02", "酒水", "NI", "2", 80);
        // Empty routing code and positive price: neither expense (not negative) nor discount.
        addItem("C02", "T02", "支出代墊", "", "", 40);
        // Negative but routed to 1, so not a discount. Its name does not start with 支出, so it is
        // not an expense either.
        addItem("C02", "T02", "退菜", "", "1", -60);
        addItem("C02", "T02", "招待", "", "", -20);
        // Together with 招待 -20 and 折扣 -50, this makes the day's discount 80.
        addItem("C03", "B01", "折讓", "", "NULL", -10);
        addItem("C03", "B01", "餐券", "", "NI", 50);
        // Non-income on the voided C04. No routine may count it.
        addItem("C04", "T01", "禮券", "", "NI", 70);
        addItem("C05", "T02", "折扣", "", "NULL", -15);
        // An expense on C06, which has no OPDate, so it is left out like its bill.
        addItem("C06", "T03", "支出小費", "", "NULL", -25);
        addItem("C07", "B02", "禮券", "", "NI", 60);
        addItem("C08", "T01", "折扣", "", "NULL", -100);
        // A kitchen-routing code of NULL is meant, not the text.
        db->exec("UPDATE ORDERI SET RefKPType = NULL WHERE RefKPType = 'NULL'");
        // Opens the global gCnn on this database. Tracing is switched on so trace() lists every
        // statement sent after this point.
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);
    }

    // A small day whose summaries must add up, on kDay (the business date).
    //
    //   bill OPDate CheckDate time  shift POS  table(type) CheckAmt Tax Deduct Service CustTotal
    //   S1   d      d         11:30 1     WS01 T1 (A)      1000     50  10     100     3
    //   S2   d      d         12:40 1     WS02 B1 (B)      800      40  0      80      0
    //   S3   d      d         19:10 2     WS01 B1 (B)      1500     75  20     150     4
    //   S4   d      d+1       00:20 2     WS02 T2 (A)      600      30  0       60     2
    //   SV   d      d         12:00 1     WS01 T1 (A)      999      50  5       90     5   DelMark 'X'
    //   S5   d-1    d-1       12:00 1     WS01 T1 (A)      700      35  0       70     2   another day
    //
    // Items: S1 牛排 800 (KP 1), 禮券 200 (KP NI), 折扣 -100 (KP null)
    //        S2 套餐 700 (KP 1), 禮券 100 (ItemType NI, KP 2)
    //        S3 支出代付 -50 (KP null), 折讓 -30 (KP '')
    //        S4 酒 560 (KP 2), 支出退回 +40 (KP '')
    //        SV 牛排 800 (KP 1), 禮券 150 (KP NI), 折扣 -80 (KP null), 支出雜支 -20 (KP null)
    //        S5 折扣 -70 (KP null)
    void openSmallDay(Backend backend)
    {
        // Like openPos, this builds a fresh database, but the connection is not traced, because
        // splitDay compares only figures.
        db = std::make_unique<TestDatabase>(backend);
        createTables(*db);
        const QString d = kDay;
        addBill("S1", d, d, "11:30", "1", "WS01", "N", 1000, 50, 10, 100, 3);
        addBill("S2", d, d, "12:40", "1", "WS02", "N", 800, 40, 0, 80, 0);
        addBill("S3", d, d, "19:10", "2", "WS01", "N", 1500, 75, 20, 150, 4);
        addBill("S4", d, kOtherDay, "00:20", "2", "WS02", "N", 600, 30, 0, 60, 2);
        // SV has figures on every item kind. A wrong DelMark filter would change all the sums
        // checked in figuresAddUp.
        addBill("SV", d, d, "12:00", "1", "WS01", "X", 999, 50, 5, 90, 5);
        // S5 sits on the day before, checking the OPDate filter.
        addBill("S5", "2024/03/04", "2024/03/04", "12:00", "1", "WS01", "N", 700, 35, 0, 70, 2);
        const QList<QStringList> orders{{"H1", "S1", "T1"}, {"H2", "S2", "B1"}, {"H3", "S3", "B1"},
                                        {"H4", "S4", "T2"}, {"HV", "SV", "T1"}, {"H5", "S5", "T1"}};
        for (const QStringList &o : orders)
            db->exec("INSERT INTO ORDERH VALUES ('" + o.join("', '") + "')");
        db->exec("INSERT INTO TblInfo VALUES ('T1', 'A')");
        db->exec("INSERT INTO TblInfo VALUES ('T2', 'A')");
        db->exec("INSERT INTO TblInfo VALUES ('B1', 'B')");
        addItem("S1", "T1", "牛排", "S", "1", 800);
        addItem("S1", "T1", "禮券", "", "NI", 200);
        addItem("S1", "T1", "折扣", "", "NULL", -100);
        addItem("S2", "B1", "套餐", "S", "1", 700);
        // Non-income through ItemType with routing code 2, as 酒水 is in openPos.
        addItem("S2", "B1", "禮券", "NI", "2", 100);
        addItem("S3", "B1", "支出代付", "", "NULL", -50);
        addItem("S3", "B1", "折讓", "", "", -30);
        addItem("S4", "T2", "酒", "S", "2", 560);
        // Positive, so not an expense. This keeps the day's expense at 50.
        addItem("S4", "T2", "支出退回", "", "", 40);
        addItem("SV", "T1", "牛排", "S", "1", 800);
        addItem("SV", "T1", "禮券", "", "NI", 150);
        addItem("SV", "T1", "折扣", "", "NULL", -80);
        addItem("SV", "T1", "支出雜支", "", "NULL", -20);
        addItem("S5", "T1", "折扣", "", "NULL", -70);
        // Turns the placeholder text into a real NULL, so the discount filter's "is NULL" branch
        // is exercised.
        db->exec("UPDATE ORDERI SET RefKPType = NULL WHERE RefKPType = 'NULL'");
        QVERIFY(fixture::openPosConnection(*db));
    }

    // The figures that every summary hands back, as one line.
    static QString common(const Outputs &o)
    {
        // Only the outputs all four routines write. Per guest, service and counts are left out
        // because splitDay does not sum them.
        return figures({{"bill", o.check},
                        {"tax", o.tax},
                        {"deduction", o.deduct},
                        {"non-income", o.ni},
                        {"expense", o.expense},
                        {"discount", o.discount},
                        {"net", o.net},
                        {"guests", o.guests}});
    }

    // The day's common figures, then for each way of splitting the day the
    // sum of its parts' figures, with the orders by table type and the bills
    // by time window.
    QStringList splitDay()
    {
        // A fresh Outputs whose figures start at 99. A figure the daily routine fails to write
        // shows up in the day line.
        Outputs day;
        // Returns a single marker line, so the comparison fails with a readable reason.
        if (!calculate("CalcDailySales", kDay, "", "", day))
            return {"no day"};
        QStringList lines{"day: " + common(day)};
        // The time windows 11:00–12:59 and 13:00–10:59 cover every HH:MM between them. The second
        // wraps past midnight because its start is later than its end. In the small day, S1 11:30
        // and S2 12:40 fall in the first, and S3 19:10 and S4 00:20 in the second.
        const QList<std::pair<QString, QList<QStringList>>> splits{
            {"CalcDailySales", {{"1", ""}, {"2", ""}}},
            {"CalcTblSales", {{"", "A"}, {"", "B"}}},
            {"CalcTimeSales", {{"11:00", "12:59"}, {"13:00", "10:59"}}},
            {"CalcPOSSales", {{"WS01", ""}, {"WS02", ""}}}};
        for (const auto &[routine, parts] : splits) {
            Outputs sum;
            // Only the summed fields are zeroed. perGuest, service and count keep their 99 mark,
            // since common does not show them.
            sum.check = sum.tax = sum.deduct = sum.ni = sum.expense = sum.discount = sum.net = sum.guests = 0;
            long orders = 0;
            long bills = 0;
            for (const QStringList &part : parts) {
                Outputs o;
                // Stops at the first part that reports failure and names it, so one failed call
                // replaces the whole result.
                if (!calculate(routine, kDay, part[0], part[1], o))
                    return {routine + " " + part.join(' ') + ": no bills"};
                sum.check += o.check;
                sum.tax += o.tax;
                sum.deduct += o.deduct;
                sum.ni += o.ni;
                sum.expense += o.expense;
                sum.discount += o.discount;
                sum.net += o.net;
                sum.guests += o.guests;
                // Orders come only from the table routine and bills only from the time routine. A
                // zero total adds no suffix, so the daily and workstation lines carry none.
                orders += routine == "CalcTblSales" ? o.count : 0;
                bills += routine == "CalcTimeSales" ? o.count : 0;
            }
            QString line = routine + ": " + common(sum);
            if (orders)
                line += ", orders " + QString::number(orders);
            if (bills)
                line += ", bills " + QString::number(bills);
            lines << line;
        }
        return lines;
    }

    // Card holders and their log on target (the POS database or a card
    // database of its own), for the business day kDay.
    static void addCards(TestDatabase &target, const QString &name, const QString &lastType, int lastAmt,
                         const QString &lastRemark)
    {
        // The third value is TBonusAmt. It becomes the balance when the card has no log row for
        // the bill: 500 here, and 80 for V002.
        target.exec("INSERT INTO cust VALUES ('V001', '" + name + "', 500)");
        target.exec("INSERT INTO cust VALUES ('V002', '林美華', 80)");
        target.exec("INSERT INTO cust VALUES ('V003', '張志豪', 0)");
        // The latest row of the bill on the day is the one read.
        target.exec("INSERT INTO vcardlog VALUES ('V001', 'C01', '2024/03/05', '2024/03/05 12:05:00', '儲值', 1000, "
                    "'前次餘額0')");
        // The latest FileDate of C01 on the day, carrying the caller's type, amount and remark.
        // The expected balance is amount plus remark: 300 + 250.5 = 550.5.
        target.exec("INSERT INTO vcardlog VALUES ('V001', 'C01', '2024/03/05', '2024/03/05 12:10:00', '" + lastType
                    + "', " + QString::number(lastAmt) + ", '" + lastRemark + "')");
        // Another bill, and the same bill on another day (latest of all).
        target.exec("INSERT INTO vcardlog VALUES ('V001', 'C02', '2024/03/05', '2024/03/05 23:00:00', '扣款', 7, "
                    "'前次餘額7')");
        // Later than every other row, but its TxnDate is the next day, so the txndate filter keeps
        // it out.
        target.exec("INSERT INTO vcardlog VALUES ('V001', 'C01', '2024/03/06', '2024/03/06 09:00:00', '扣款', 8, "
                    "'前次餘額8')");
        // A remark shorter than five characters holds no amount.
        target.exec("INSERT INTO vcardlog VALUES ('V003', 'C01', '2024/03/05', '2024/03/05 12:00:00', '扣款', 45, "
                    "'備註')");
    }

    // Each expected tag must appear, in order, in the error file. A tag ending in " (quiet)" goes
    // to the file only. The others must also appear, in the same order, as warning boxes.
    void verifyReports(const QStringList &expected)
    {
        QStringList fileTags;
        QStringList boxTags;
        for (const QString &report : expected) {
            const bool quiet = report.endsWith(" (quiet)");
            // chopped(8) removes the eight characters of " (quiet)". For example, "getParamValue
            // (quiet)" becomes the file tag "getParamValue".
            fileTags << (quiet ? report.chopped(8) : report);
            if (!quiet)
                boxTags << report;
        }
        QCOMPARE(fixture::reportTags(fixture::errFileText()), fileTags);
        QStringList shown;
        for (const auto &message : seam().messages) {
            // Every box shown must carry the Warning icon.
            QCOMPARE(message.icon, platform::Icon::Warning);
            shown << fixture::reportTags(message.text);
        }
        QCOMPARE(shown, boxTags);
    }

private slots:
    void init()
    {
        // A fresh workstation, so the seam starts with no recorded messages.
        station = std::make_unique<fixture::Workstation>();
        // The business date the routines may read. salesFigures overrides it per row.
        gOPDate = kDay;
        // A mark that tests expect unchanged unless a routine reports an empty day through gMsg.
        gMsg = "untouched";
        items = 0;
    }
    void cleanup()
    {
        // The station is released first, then the card database, then the POS database.
        station.reset();
        cardDb.reset();
        db.reset();
    }

    // ------------------------------------------------------------ figures

    void salesFigures_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("a"); // shift, time from or workstation
        QTest::addColumn<QString>("b"); // table type or time to
        QTest::addColumn<QString>("businessDate");
        QTest::addColumn<QString>("expected");

        // The same figures on every database, the embedded SQLite included.
        for (const Backend backend : fixture::databaseBackends()) {
            // Names each row "backend, name" and puts the backend in the first column, so the
            // other values follow in column order.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", qPrintable(fixture::backendName(backend)), name) << backend;
            };

            // Every summary takes the settled bills of the business date (OPDate)
            // that are not voided: C01 C02 C03 C07 (not C04 voided, C05 open,
            // C06 without OPDate). Expense items of negative price only; NI by
            // RefKPType or ItemType; a bill without a guest count is one guest.
            row("daily, whole day")
                << "CalcDailySales" << kDay << ""
                << ""
                << kDay
                // 1000+2000+500+600; NI 100+80+50+60; discount 50+20+10;
                // net 4100-205-290+30+80+30; guests 1+6+1+1; 3745/9
                << "bill 4100, tax 205, deduction 30, non-income 290, expense 30, discount 80, net 3745, guests 9, "
                   "per guest 416";
            // Shift 1 keeps C01 and C03. Net 1500 − 75 − 150 + 30 + 60 + 30 = 1395. The expected
            // per-guest figure drops the fraction of 697.5.
            row("daily, shift 1, bills without a guest count")
                << "CalcDailySales" << kDay << "1"
                << ""
                << kDay
                // C01 C03; 1395 / 2 bills
                << "bill 1500, tax 75, deduction 30, non-income 150, expense 30, discount 60, net 1395, guests 2, "
                   "per guest 697";
            // C07's shift 2 and C02's six guests give 6 + 1 = 7. The expected 335 drops the
            // fraction of 2350 / 7.
            row("daily, shift 2, positive expense item left out")
                << "CalcDailySales" << kDay << "2"
                << ""
                << kDay
                // C02 C07; 支出代墊 +40 is no expense; 2350 / (6+1)
                << "bill 2600, tax 130, deduction 0, non-income 140, expense 0, discount 20, net 2350, guests 7, "
                   "per guest 335";
            // The date argument picks D1 to D3 although gOPDate stays on kDay. The three bills
            // without a guest count are three guests, and 1000 / 3 shows as 333.
            row("daily, 1000 over 3 guests")
                << "CalcDailySales" << kOtherDay << ""
                << "" << kDay
                << "bill 1000, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 1000, guests 3, "
                   "per guest 333";

            // Orders on tables of the type; items by their own table. C02 sits
            // at two tables. The business date changes nothing.
            row("tables A on the business date")
                << "CalcTblSales" << kDay << ""
                << "A"
                << kDay
                // C01 C02; NI 100+80; expense 30 (+40 left out); discount 50+20
                << "bill 3000, tax 150, deduction 20, non-income 180, expense 30, discount 70, net 2790, guests 7, "
                   "orders 3, service 300";
            // Same figures as the row above, with gOPDate on the other day. The table routine
            // reads only its date argument.
            row("tables A on another day")
                << "CalcTblSales" << kDay << ""
                << "A" << kOtherDay
                << "bill 3000, tax 150, deduction 20, non-income 180, expense 30, discount 70, net 2790, guests 7, "
                   "orders 3, service 300";
            row("tables A, shift 2")
                << "CalcTblSales" << kDay << "2"
                << "A"
                << kDay
                // C02
                << "bill 2000, tax 100, deduction 0, non-income 80, expense 0, discount 20, net 1840, guests 6, "
                   "orders 2, service 200";
            // C03 and C07. Net 1100 − 55 − 110 + 0 + 10 + 10 = 955. Orders are H03 and H07, and
            // service is 50 + 60 = 110.
            row("tables B, bills without a guest count")
                << "CalcTblSales" << kDay << ""
                << "B"
                << kDay
                // C03 C07
                << "bill 1100, tax 55, deduction 10, non-income 110, expense 0, discount 10, net 955, guests 2, "
                   "orders 2, service 110";
            // One order each for D1 to D3 (H11 to H13), all at T01 of type A.
            row("tables A, 1000 over 3 bills")
                << "CalcTblSales" << kOtherDay << ""
                << "A" << kDay
                << "bill 1000, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 1000, guests 3, orders 3, "
                   "service 0";

            // By BillTime, compared as text.
            row("time 12:00 to 14:00")
                << "CalcTimeSales" << kDay << "12:00"
                << "14:00"
                << kDay
                // C01 only (C04 voided)
                << "bill 1000, tax 50, deduction 20, non-income 100, expense 30, discount 50, net 950, guests 1, bills 1";
            // Net 3100 − 155 − 190 + 0 + 30 + 10 = 2795. Guests are 6 + 1 + 1 = 8.
            row("time 22:00 to 02:00, across midnight")
                << "CalcTimeSales" << kDay << "22:00"
                << "02:00"
                << kDay
                // C02 22:30, C03 01:15, C07 00:30 (on the next calendar date);
                // not the open C05 (empty BillTime), nor C06 without OPDate.
                // NI 80+50+60; discount 20+10
                << "bill 3100, tax 155, deduction 10, non-income 190, expense 0, discount 30, net 2795, guests 8, "
                   "bills 3";
            // C04 at 13:00 is the only bill in the window. The call still succeeds, with every
            // figure 0, because the header sums return a row of nulls.
            row("time, only a voided bill in the window")
                << "CalcTimeSales" << kDay << "12:50"
                << "13:10" << kDay
                << "bill 0, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 0, guests 0, bills 0";
            // All three D bills lie between 10:00 and 14:00 on the other day.
            row("time, 1000 over 3 bills")
                // D1-D3
                << "CalcTimeSales" << kOtherDay << "10:00"
                << "14:00" << kDay
                << "bill 1000, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 1000, guests 3, bills 3";

            // C04, C05 and C08 are also at P1, but they are voided, open or on another day.
            row("workstation P1")
                << "CalcPOSSales" << kDay << "P1"
                << ""
                << kDay
                // C01 C03
                << "bill 1500, tax 75, deduction 30, non-income 150, expense 30, discount 60, net 1395, guests 2";
            // C06 is also at P2 but has no OPDate, so it is left out.
            row("workstation P2")
                << "CalcPOSSales" << kDay << "P2"
                << ""
                << kDay
                // C02 C07; 酒水 NI by ItemType
                << "bill 2600, tax 130, deduction 0, non-income 140, expense 0, discount 20, net 2350, guests 7";
            // P3 has bills only on the other day. The three zero guest counts count as one guest
            // each.
            row("workstation P3, bills without a guest count")
                << "CalcPOSSales" << kOtherDay << "P3"
                << "" << kDay
                << "bill 1000, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 1000, guests 3";
        }
    }
    void salesFigures()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, routine);
        QFETCH(QString, date);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, businessDate);
        QFETCH(QString, expected);
        openPos(backend);
        // Set after openPos so the business date is the row's. Where it differs from the date
        // argument, the figures must not change.
        gOPDate = businessDate;
        Outputs o;
        QVERIFY(calculate(routine, date, a, b, o));
        QCOMPARE(figuresOf(routine, o), expected);
        // A successful call leaves gMsg at init's mark.
        QCOMPARE(gMsg, QString("untouched"));
        verifyReports({});
    }

    // Each figure of the day is the sum of the figures by shift, by table
    // type, by complementary time windows and by workstation; a voided bill
    // (DelMark 'X') counts in none of them.
    void figuresAddUp_data() { fixture::addBackendRows({Backend::SQLite, Backend::PostgreSQL}); }
    void figuresAddUp()
    {
        QFETCH(Backend, backend);
        // A fresh small-day database per backend. figuresAddUp_data runs this once on SQLite and
        // once on PostgreSQL.
        openSmallDay(backend);
        // S1 to S4: NI 200 + 100; expense items of negative price only: 50;
        // discount 100 + 30; net 3900 - 195 - 300 + 50 + 130 + 30; guests
        // 3 + 1 (S2 without a count) + 4 + 2.
        const QString day = "bill 3900, tax 195, deduction 30, non-income 300, expense 50, discount 130, net 3615, "
                            "guests 10";
        // Every split must give the day's own figures exactly. There are 4 orders (H1 to H4) and 4
        // bills (S1 to S4), since SV and S5 are left out.
        const QString expected = QStringList{"day: " + day, "CalcDailySales: " + day,
                                             "CalcTblSales: " + day + ", orders 4",
                                             "CalcTimeSales: " + day + ", bills 4", "CalcPOSSales: " + day}
                                     .join('\n');
        QCOMPARE(splitDay().join('\n'), expected);

        // Without the voided bill every summary is the same.
        db->exec("DELETE FROM ORDERI WHERE RefCheckNo = 'SV'");
        db->exec("DELETE FROM ORDERH WHERE CheckNo = 'SV'");
        db->exec("DELETE FROM OCHECK WHERE CheckNo = 'SV'");
        QCOMPARE(splitDay().join('\n'), expected);
        verifyReports({});
    }

    // The optional outputs may be left out; a date value serves as well as its text.
    void optionalOutputs()
    {
        openPos(Backend::PostgreSQL);
        // The same variables are reused by all four calls. Each call overwrites the outputs before
        // its net is compared.
        double check = 0, tax = 0, ni = 0, expense = 0, discount = 0, deduct = 0, net = 0, guests = 0, perGuest = 0;
        const QDate date(2024, 3, 5);
        // A QDate rather than text, and no tax pointer. The net equals the text-date row of
        // salesFigures, 3745.
        QVERIFY(CalcDailySales(date, "", check, expense, discount, ni, deduct, net, guests, perGuest));
        QCOMPARE(net, 3745.0);
        // The guests, order count and service pointers are left out. 2790 matches the tables-A
        // row.
        QVERIFY(CalcTblSales(date, "", "A", check, tax, ni, expense, discount, deduct, net));
        QCOMPARE(net, 2790.0);
        // The bill count and guests are left out. 950 is C01 alone.
        QVERIFY(CalcTimeSales(date, "12:00", "14:00", check, tax, ni, expense, discount, deduct, net));
        QCOMPARE(net, 950.0);
        // Without guests, this still gives P1's 1395.
        QVERIFY(CalcPOSSales(date, "P1", check, tax, ni, expense, discount, deduct, net));
        QCOMPARE(net, 1395.0);
        verifyReports({});
    }

    // A day without bills: no row for the calculations that group or list
    // bills; the plain sums always give one row, of nulls, read as 0.
    void dayWithoutBills_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // The daily routine returns false and writes the message into gMsg. All its outputs, per
        // guest included, go from 99 to 0.
        QTest::newRow("daily") << "CalcDailySales"
                               << ""
                               << "" << false << "沒有當日交易資料"
                               << "bill 0, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 0, guests 0, "
                                  "per guest 0";
        // Like the daily routine, the table routine fails on an empty day, with orders and service
        // also zeroed.
        QTest::newRow("tables") << "CalcTblSales"
                                << ""
                                << "A" << false << "沒有當日交易資料"
                                << "bill 0, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 0, "
                                   "guests 0, orders 0, service 0";
        // The plain sums give one row of nulls, so the time routine succeeds and gMsg keeps its
        // mark.
        QTest::newRow("time") << "CalcTimeSales"
                              << "00:00"
                              << "23:59" << true << "untouched"
                              << "bill 0, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 0, guests 0, "
                                 "bills 0";
        // Same as the time routine: success, zero figures, gMsg untouched.
        QTest::newRow("workstation") << "CalcPOSSales"
                                     << "P1"
                                     << "" << true << "untouched"
                                     << "bill 0, tax 0, deduction 0, non-income 0, expense 0, discount 0, net 0, "
                                        "guests 0";
    }
    void dayWithoutBills()
    {
        QFETCH(QString, routine);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        openPos(Backend::PostgreSQL);
        Outputs o;
        // kEmptyDay has no bills in the openPos fixture, so each routine takes its empty-day
        // branch.
        QCOMPARE(calculate(routine, kEmptyDay, a, b, o), result);
        QCOMPARE(figuresOf(routine, o), expected);
        QCOMPARE(gMsg, message);
        // A routine that fails stops after its first statement. One that succeeds sends the bill
        // sums and then the expense, discount and non-income item sums.
        QCOMPARE(gCnn->trace().size(), result ? 4 : 1);
        verifyReports({});
    }

    // ---------------------------------------------------------- statements

    void statements_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("statements");

        // The shift condition comes after the day conditions. For the expense sum it follows the
        // negative-price clause, and for the discount and non-income sums it precedes their
        // clauses.
        const QString shift1 = "   AND c.ShiftID = '1'";
        // Items are filtered through their bill's OPDate, non-empty BillTime and DelMark, as the
        // bills are.
        const QString dailyItems =
            kItemSum + " Where c.OPDate = '2024/03/05 00:00:00'   AND c.BillTime <> ''  AND c.DelMark <> 'X' ";
        // The daily routine sends the grouped bill statement, then the expense, discount and
        // non-income item sums, in that order.
        QTest::newRow("daily, shift 1")
            << "CalcDailySales"
            << "1"
            << ""
            << QStringList{"SELECT OPDate   , Sum(OrderAmt) as OrderAmt   , Sum(Service) as ServiceAmt   , "
                           "Sum(Discount) as DiscountAmt   , Sum(DeductAmt) as DeductAmt   , Sum(Tax) as TaxAmt   , "
                           "Sum(CheckAmt) as CheckAmt   , Sum(CustTotal) as CustTotal    , Count(CheckNo) as "
                           "CountCheck "
                               + kGuests
                               + " From OCHECK Where OPDate = '2024/03/05 00:00:00'   AND BillTime <> ''    AND "
                                 "DelMark <> 'X'    AND ShiftID = '1' GROUP By OPDate",
                           dailyItems + "   AND i.Price < 0 " + shift1 + kExpense, dailyItems + shift1 + kDiscount,
                           dailyItems + shift1
                               + "   AND i.Price > 0    AND (i.RefKPType = 'NI' or i.ItemType = 'NI' )"};
        // Without a shift, the same four statements are sent with no ShiftID condition.
        QTest::newRow("daily, whole day")
            << "CalcDailySales"
            << ""
            << ""
            << QStringList{"SELECT OPDate   , Sum(OrderAmt) as OrderAmt   , Sum(Service) as ServiceAmt   , "
                           "Sum(Discount) as DiscountAmt   , Sum(DeductAmt) as DeductAmt   , Sum(Tax) as TaxAmt   , "
                           "Sum(CheckAmt) as CheckAmt   , Sum(CustTotal) as CustTotal    , Count(CheckNo) as "
                           "CountCheck "
                               + kGuests
                               + " From OCHECK Where OPDate = '2024/03/05 00:00:00'   AND BillTime <> ''    AND "
                                 "DelMark <> 'X'  GROUP By OPDate",
                           dailyItems + "   AND i.Price < 0 " + kExpense, dailyItems + kDiscount,
                           dailyItems + "   AND i.Price > 0    AND (i.RefKPType = 'NI' or i.ItemType = 'NI' )"};

        // The statements are compared as exact text, so every space and letter case here must
        // match what is sent.
        const QString tblCondition = " Where c.OPDate = '2024/03/05 00:00:00' AND c.BillTIme <> ''   AND c.DelMark "
                                     "<> 'X'  AND c.ShiftID = '2' AND ti.TblType =  'A'";
        // Table order: distinct bills, expense, discount, non-income, then the order count. The
        // order count is the last statement, so it ends up in gSQL.
        QTest::newRow("tables A, shift 2")
            << "CalcTblSales"
            << "2"
            << "A"
            << QStringList{"SELECT distinct c.* " + kTblOrders + tblCondition,
                           kTblItemSum + tblCondition + kNegative + kExpense, kTblItemSum + tblCondition + kDiscount,
                           kTblItemSum + tblCondition + kNonIncome,
                           "SELECT count(h.orderpid) as CountH " + kTblOrders + tblCondition};

        // A start later than the end gives an OR window, as used by the midnight rows of
        // salesFigures.
        const QString night = " Where c.OPDate = '2024/03/05 00:00:00' AND c.BillTIme <> ''   AND c.DelMark <> 'X'  AND"
                              " ( c.BillTIme >= "
                              "'22:00'  OR c.BillTime <= '02:00')";
        // The time routine's non-income clause is spaced differently from kNonIncome, so it is
        // written out here.
        QTest::newRow("time across midnight")
            << "CalcTimeSales"
            << "22:00"
            << "02:00"
            << QStringList{kBillSums + "   , Count(CheckNo) as CountCheck " + kGuests + " From OCHECK c" + night,
                           kItemSum + night + kNegative + kExpense, kItemSum + night + kDiscount,
                           kItemSum + night + "   AND i.Price > 0    AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "};
        // A start earlier than the end gives an AND window.
        const QString noon = " Where c.OPDate = '2024/03/05 00:00:00' AND c.BillTIme <> ''   AND c.DelMark <> 'X'  AND"
                             " c.BillTIme >= "
                             "'12:00' AND c.BillTime <= '14:00'";
        QTest::newRow("time within a day")
            << "CalcTimeSales"
            << "12:00"
            << "14:00"
            << QStringList{kBillSums + "   , Count(CheckNo) as CountCheck " + kGuests + " From OCHECK c" + noon,
                           kItemSum + noon + kNegative + kExpense, kItemSum + noon + kDiscount,
                           kItemSum + noon + "   AND i.Price > 0    AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "};

        // The value "P'1 " is trimmed and its quote doubled, giving 'P''1'.
        const QString pos = " Where c.OPDate = '2024/03/05 00:00:00' AND c.BillTIme <> ''   AND c.DelMark <> 'X'  "
                            "AND c.POSID =  'P''1'";
        // The workstation's bill sums have no Count(CheckNo). The guest sum follows the header
        // sums directly.
        QTest::newRow("workstation, quote doubled")
            << "CalcPOSSales"
            << "P'1 "
            << ""
            << QStringList{kBillSums + kGuests + " From OCHECK c" + pos, kItemSum + pos + kNegative + kExpense,
                           kItemSum + pos + kDiscount, kItemSum + pos + kNonIncome};
    }
    void statements()
    {
        QFETCH(QString, routine);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, statements);
        openPos(Backend::PostgreSQL);
        Outputs o;
        // The result is not checked. Only the statements sent matter here.
        calculate(routine, kDay, a, b, o);
        QCOMPARE(gCnn->trace(), statements);
        // Built in the shared statement buffer.
        QCOMPARE(gSQL, statements.last());
        verifyReports({});
    }

    // ---------------------------------------------------------- failures

    void closedConnection_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QStringList>("reports");
        // Each of these routines reports a single tag under its own name, shown as a box.
        for (const char *routine :
             {"CalcDailySales", "CalcTblSales", "CalcTimeSales", "CalcPOSSales", "fdQN3_getMainPayType"})
            QTest::newRow(routine) << routine << QStringList{routine};
        // The parameter look-up logs its own failure first.
        QTest::newRow("fdQN3_GetTxnLog_VCard")
            << "fdQN3_GetTxnLog_VCard" << QStringList{"getParamValue (quiet)", "fdQN3_GetTxnLog_VCard"};
    }
    void closedConnection()
    {
        QFETCH(QString, routine);
        QFETCH(QStringList, reports);
        openPos(Backend::PostgreSQL);
        // Replaces the opened connection with a new, unopened Connection, so the first query of
        // every routine fails.
        gCnn = std::make_unique<Connection>();
        Outputs o;
        QString caption = "x", name = "x", type = "x";
        bool result = true;
        if (routine == "fdQN3_getMainPayType") {
            // One string receives all four captions. It must end empty, so the routine clears its
            // outputs even when it fails.
            result = fdQN3_getMainPayType(caption, caption, caption, &caption);
            QCOMPARE(caption, QString());
        } else if (routine == "fdQN3_GetTxnLog_VCard") {
            result = fdQN3_GetTxnLog_VCard("V001", "C01", name, type, o.ni, o.net);
            // Name and type must be empty and both numbers 0, giving "00" from the two number
            // texts.
            QCOMPARE(name + type + numberText(o.ni) + numberText(o.net), QString("00"));
        } else {
            result = calculate(routine, kDay, "", "A", o);
            // The figures, started at 99, must all be 0 after the failure.
            QCOMPARE(o.check + o.tax + o.net + o.guests, 0.0);
        }
        QVERIFY(!result);
        // The failure goes through the error report, not through gMsg.
        QCOMPARE(gMsg, QString("untouched"));
        verifyReports(reports);
        // value() returns an empty message when none was shown, so the check fails instead of
        // crashing.
        QVERIFY(seam().messages.value(seam().messages.size() - 1).text.contains("執行錯誤, 代碼: 3"));
    }

    // ------------------------------------------------------- pay captions

    void mainPayType_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("four");
        QTest::addColumn<bool>("withoutCode3");
        QTest::addColumn<QString>("expected");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString b = fixture::backendName(backend) + ": ";
            // Without a fourth output, c4 keeps "-", so the routine writes nothing through a null
            // pointer.
            QTest::newRow(qPrintable(b + "three captions")) << backend << false << false << "現金|信用卡|禮券|-";
            QTest::newRow(qPrintable(b + "four captions")) << backend << true << false << "現金|信用卡|禮券|簽帳";
            // With code 3 missing, c3 ends empty rather than keeping "x". The other captions still
            // land in their own slots.
            QTest::newRow(qPrintable(b + "no kind 3")) << backend << true << true << "現金|信用卡||簽帳";
        }
    }
    void mainPayType()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, four);
        QFETCH(bool, withoutCode3);
        QFETCH(QString, expected);
        // A database without the openPos data. Only XXCODE rows are added.
        db = std::make_unique<TestDatabase>(backend);
        createTables(*db);
        // Codes are inserted out of order, alongside PayType 5 and a KPTYPE code. The statement
        // keeps codes 1 to 4 of PayType and sorts by Code, so each caption lands in its slot.
        db->exec("INSERT INTO XXCODE VALUES ('PayType', '4', '簽帳', NULL)");
        db->exec("INSERT INTO XXCODE VALUES ('PayType', '2', '信用卡', NULL)");
        if (!withoutCode3)
            db->exec("INSERT INTO XXCODE VALUES ('PayType', '3', '禮券', NULL)");
        db->exec("INSERT INTO XXCODE VALUES ('PayType', '1', '現金', NULL)");
        db->exec("INSERT INTO XXCODE VALUES ('PayType', '5', '悠遊卡', NULL)");
        db->exec("INSERT INTO XXCODE VALUES ('KPTYPE', '1', '熱炒', NULL)");
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);

        QString c1 = "x", c2 = "x", c3 = "x", c4 = "-";
        QVERIFY(fdQN3_getMainPayType(c1, c2, c3, four ? &c4 : nullptr));
        QCOMPARE(QStringList({c1, c2, c3, c4}).join("|"), expected);
        const QString statement = "SELECT Code, Dscp From XXCODE WHERE CodeType = 'PayType'   AND Code in ('1', "
                                  "'2', '3', '4') ORDER BY Code";
        QCOMPARE(gCnn->trace(), QStringList{statement});
        QCOMPARE(gSQL, statement);
        verifyReports({});
    }

    // ------------------------------------------------- stored-value card

    void vcard_data()
    {
        // "none" adds no VIPCNT row, and "empty" adds an empty one. Both make the routine read the
        // card tables of the POS database.
        QTest::addColumn<QString>("vipcnt"); // "none", "empty", "card database" or "unreachable"
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("reports");
        // 前次餘額250.5元: the amount begins at the fifth character; 300 + 250.5.
        QTest::newRow("log row") << "none"
                                 << "V001"
                                 << "C01" << true << "王小明|扣款|remark 250.5|balance 550.5" << QStringList{};
        QTest::newRow("log row, VIPCNT empty")
            << "empty"
            << "V001"
            << "C01" << true << "王小明|扣款|remark 250.5|balance 550.5" << QStringList{};
        // C09 has no log row for V001, so type is empty, the remark is 0 and the balance is the
        // bonus of 500.
        QTest::newRow("no log row: the bonus") << "none"
                                               << "V001"
                                               << "C09" << true << "王小明||remark 0|balance 500" << QStringList{};
        QTest::newRow("no log row, other card") << "none"
                                                << "V002"
                                                << "C01" << true << "林美華||remark 0|balance 80" << QStringList{};
        // The remark 備註 is too short to hold an amount, so the balance is the amount alone: 45 +
        // 0.
        QTest::newRow("remark too short") << "none"
                                          << "V003"
                                          << "C01" << true << "張志豪|扣款|remark 0|balance 45" << QStringList{};
        // With no cust row, name and type are empty and both numbers 0, yet the call returns true.
        QTest::newRow("no customer") << "none"
                                     << "V999"
                                     << "C01" << true << "||remark 0|balance 0" << QStringList{};
        // The card database holds 陳大文 with 退款 20 and BAL:99.
        QTest::newRow("card database of its own")
            << "card database"
            << "V001"
            << "C01" << true << "陳大文|退款|remark 99|balance 119" << QStringList{};
        // The connection failure is logged quietly, with no box, and the call returns false with
        // empty outputs.
        QTest::newRow("card database unreachable")
            << "unreachable"
            << "V001"
            << "C01" << false << "||remark 0|balance 0" << QStringList{"ConnectADO (quiet)"};
    }
    void vcard()
    {
        QFETCH(QString, vipcnt);
        QFETCH(QString, card);
        QFETCH(QString, bill);
        QFETCH(bool, result);
        QFETCH(QString, expected);
        QFETCH(QStringList, reports);
        db = std::make_unique<TestDatabase>(Backend::PostgreSQL);
        createTables(*db);
        // Card rows in the POS database. The latest C01 row reads 扣款 300 with remark 250.5.
        addCards(*db, "王小明", "扣款", 300, "前次餘額250.5元");
        if (vipcnt == "empty") {
            db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('VIPCNT', '')");
        } else if (vipcnt == "card database") {
            // A second database with only the card tables. Its latest C01 row is 退款 20 with remark
            // BAL:99, giving 20 + 99 = 119.
            cardDb = std::make_unique<TestDatabase>(Backend::PostgreSQL);
            createCardTables(*cardDb);
            addCards(*cardDb, "陳大文", "退款", 20, "BAL:99");
            // VIPCNT holds the card database's connection text, so the card queries go there
            // rather than through gCnn.
            db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('VIPCNT', '" + cardDb->connectionText() + "')");
        } else if (vipcnt == "unreachable") {
            QString text = db->connectionText();
            // The same server with a database name that does not exist, so opening the card
            // connection fails.
            text.replace(QRegularExpression("Database=[^;]*"), "Database=az_no_such_card_db");
            db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('VIPCNT', '" + text + "')");
        }
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);

        QString name = "x", type = "x";
        // Start at 99, so an output the routine never writes shows in the compared line.
        double remark = 99, balance = 99;
        QCOMPARE(fdQN3_GetTxnLog_VCard(card, bill, name, type, remark, balance), result);
        QCOMPARE(name + "|" + type + "|remark " + numberText(remark) + "|balance " + numberText(balance), expected);
        verifyReports(reports);

        const QString param = "Select *  from xxPARAM WHERE ParamID = 'VIPCNT'";
        // With a card database named in VIPCNT, only the parameter look-up goes through gCnn. The
        // card queries, or the failed connection, do not appear in its trace.
        if (vipcnt == "card database" || vipcnt == "unreachable") {
            QCOMPARE(gCnn->trace(), QStringList{param});
            return;
        }
        // The parameter look-up, then the customer, then the log row of the bill on kDay, newest
        // FileDate first.
        QStringList statements{param, "Select * from cust  Where custno = '" + card + "'"};
        // When the customer is missing the log is not queried, so V999 stops after the cust
        // statement.
        if (card != "V999")
            statements << "Select * from vcardlog  Where CardNo = '" + card + "'   and refcheckno = '" + bill
                              + "'   and txndate = '2024/03/05 00:00:00' Order by filedate desc ";
        QCOMPARE(gCnn->trace(), statements);
        // gSQL holds the last statement sent through gCnn.
        QCOMPARE(gSQL, statements.last());
    }
};

QTEST_MAIN(TestSalesSummaries)
#include "tst_SalesSummaries.moc"
