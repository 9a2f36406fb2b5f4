/*
 * Computes a business day's sales figures from the settled bills and their items. Each routine
 * builds its SQL in the shared gSQL, runs it on gCnn and reads sums back through numberOf. Every
 * calculation first sums the bill columns. It then makes three item queries through itemSum for
 * expense, discount and non-income amounts, and combines everything in netOf. CalcTimeSales and
 * CalcPOSSales share this path through billSales, while CalcDailySales and CalcTblSales build
 * their own queries. Each public routine zeroes its outputs and runs its body inside guarded, so
 * its result stays false unless the body reaches its last step.
 */
#include "lib/export/SalesSummaries.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "store/fdQN3.h"

#include <cmath>
#include <memory>

namespace {

const QString kNoDayData = QStringLiteral("沒有當日交易資料");

// Every summary takes the same bills: those of the business day, settled and
// not voided; and means the same by each figure, so the summaries by shift,
// table type, time window and workstation add up to the day's.
const QString kNotVoided = QStringLiteral(" AND c.DelMark <> 'X' ");
// A bill without a guest count is one guest; summed per bill so the guests
// of the parts add up to the day's.
const QString kGuests = QStringLiteral("   , Sum(CASE WHEN CustTotal > 0 THEN CustTotal ELSE 1 END) as Guests");

// The item conditions shared by the calculations. Expense items are those of
// negative price; non-income items are marked NI by kitchen routing or type.
const QString kNegativePrice = QStringLiteral("   AND i.Price < 0 ");
const QString kNonIncomeItems = QStringLiteral("   AND (i.RefKPType = 'NI' or i.ItemType = 'NI' )");
// A discount line has a negative price like an expense but no kitchen routing code. The 支出 name
// test keeps expense lines out, so no item falls in both the expense and the discount sums.
const QString kDiscountItems = "   AND i.Price < 0 "
                               + QStringLiteral("   AND (i.RefKPType is NULL or i.RefKPType = '' ) ")
                               + "   AND left(i.ItemName, 2) <> '支出' ";
// This test alone does not check the price; every caller adds kNegativePrice in front of it.
const QString kExpenseItems = QStringLiteral("  AND left(i.ItemName, 2) = '支出' ");
// The items of bills, for a condition on the bill (c).
const QString kBillItems = "SELECT Sum(i.Amt) as SumAmt" + QStringLiteral("  FROM ORDERI i LEFT JOIN OCHECK c ")
                           + "    ON i.RefCheckNo = c.CheckNo ";

// Reads a column of the current row as the number its text begins with, so a sum handed back as
// text still yields a double.
double numberOf(const Recordset &rs, const QString &column) { return leadingNumber(rs.field(column)); }

// Runs an item query built in gSQL; its SumAmt, 0 for no row or a null sum.
double itemSum(Connection &cnn, const QString &sql)
{
    // Every statement goes through gSQL first, so the shared global always holds the last
    // statement run.
    gSQL = sql;
    Recordset rs = cnn.execute(gSQL);
    // Both an empty result and a null sum give 0, so a day with no matching items adds nothing to
    // the net.
    const double sum = rs.eof() ? 0.0 : numberOf(rs, "SumAmt");
    rs.close();
    return sum;
}

// The expense, discount and NI amounts of the items of a query; niItems is
// the NI test as the summary writes it.
void itemAmounts(Connection &cnn, const QString &items, const QString &niItems, double &expenseAmt, double &discountAmt,
                 double &niAmt)
{
    // Item sums over negative prices are negative, so they are negated. For example, a single -50
    // expense line gives SumAmt -50 and expenseAmt 50.
    expenseAmt = -itemSum(cnn, items + kNegativePrice + kExpenseItems);
    discountAmt = -itemSum(cnn, items + kDiscountItems);
    // Only positive-price NI lines count, because NI amounts are taken away from the bill total.
    niAmt = itemSum(cnn, items + "   AND i.Price > 0 " + niItems);
}

// Worked example: checkAmt 1000, tax 50, NI 100, expense 30, discount 20, deduction 0 gives 1000 -
// 50 - 100 + 30 + 20 + 0 = 900.
double netOf(double checkAmt, double taxAmt, double niAmt, double expenseAmt, double discountAmt, double deductAmt)
{
    return checkAmt - taxAmt - niAmt + expenseAmt + discountAmt + deductAmt;
}

// The body of CalcTimeSales and CalcPOSSales. They differ in the bills taken
// (condition), the columns added to the bill sums (read by readBills while
// the sums are at hand) and the NI items. False, with the operator's message
// set, when there are no such bills.
template <class ReadBills>
bool billSales(Connection &cnn, const QString &condition, const QString &columns, const QString &niItems,
               double &checkAmt, double &taxAmt, double &niAmt, double &expenseAmt, double &discountAmt,
               double &deductAmt, double &netSales, ReadBills &&readBills)
{
    // The caller's extra columns sit between CustTotal and the guest count, and readBills reads
    // them by name, so their order does not matter.
    gSQL = "SELECT Sum(OrderAmt) as OrderAmt" + QStringLiteral("   , Sum(Service) as ServiceAmt")
           + "   , Sum(Discount) as DiscountAmt" + "   , Sum(Tax) as TaxAmt" + "   , Sum(DeductAmt) as DeductAmt"
           + "   , Sum(CheckAmt) as CheckAmt" + "   , Sum(CustTotal) as CustTotal" + columns + kGuests
           + " From OCHECK c" + condition;
    Recordset rs = cnn.execute(gSQL);
    if (rs.eof()) {
        gMsg = kNoDayData;
        return false;
    }
    checkAmt = numberOf(rs, "CheckAmt");
    taxAmt = numberOf(rs, "TaxAmt");
    deductAmt = numberOf(rs, "DeductAmt");
    // The callback runs before close, while the one summary row is still current.
    readBills(rs);
    rs.close();

    // The same condition text filters OCHECK c above and the item join here, so it must name bill
    // columns through the alias c.
    itemAmounts(cnn, kBillItems + condition, niItems, expenseAmt, discountAmt, niAmt);
    netSales = netOf(checkAmt, taxAmt, niAmt, expenseAmt, discountAmt, deductAmt);
    return true;
}

} // namespace

bool CalcDailySales(const QVariant &date, const QString &shiftID, double &checkAmt, double &expenseAmt,
                    double &discountAmt, double &niAmt, double &deductAmt, double &netSales, double &guests,
                    double &netPerGuest, double *taxAmt)
{
    bool result = false;
    // Outputs are cleared before the query, so an early return leaves zeros rather than the
    // caller's old values.
    checkAmt = expenseAmt = discountAmt = niAmt = deductAmt = netSales = guests = netPerGuest = 0;
    if (taxAmt)
        *taxAmt = 0;
    guarded("CalcDailySales", [&] {
        Connection &cnn = useConnection(gCnn);
        // GROUP BY OPDate makes a day without matching bills return no row at all, which is what
        // the eof test below catches.
        gSQL = "SELECT OPDate" + QStringLiteral("   , Sum(OrderAmt) as OrderAmt") + "   , Sum(Service) as ServiceAmt"
               + "   , Sum(Discount) as DiscountAmt" + "   , Sum(DeductAmt) as DeductAmt" + "   , Sum(Tax) as TaxAmt"
               + "   , Sum(CheckAmt) as CheckAmt" + "   , Sum(CustTotal) as CustTotal "
               + "   , Count(CheckNo) as CountCheck " + kGuests + " From OCHECK" + " Where OPDate = " + QuotDate(date)
               + "   AND BillTime <> '' " + "   AND DelMark <> 'X' ";
        if (!shiftID.isEmpty())
            gSQL += "   AND ShiftID = " + QuotText(shiftID);
        gSQL += " GROUP By OPDate";
        Recordset rs = cnn.execute(gSQL);
        if (rs.eof()) {
            gMsg = kNoDayData;
            return;
        }
        // The tax is read into a local first, because the caller's taxAmt pointer is optional but
        // netOf always needs the tax.
        checkAmt = numberOf(rs, "CheckAmt");
        deductAmt = numberOf(rs, "DeductAmt");
        const double tax = numberOf(rs, "TaxAmt");
        if (taxAmt)
            *taxAmt = tax;
        guests = numberOf(rs, "Guests");
        rs.close();

        // The item filter repeats the bill conditions through the alias c, so the item sums cover
        // exactly the bills summed above.
        const QString items = kBillItems + " Where c.OPDate = " + QuotDate(date) + "   AND c.BillTime <> '' "
                              + kNotVoided;
        // Empty when no shift is given, so the same three item queries serve both the whole day
        // and a single shift.
        const QString shift = shiftID.isEmpty() ? QString() : "   AND c.ShiftID = " + QuotText(shiftID);
        expenseAmt = -itemSum(cnn, items + kNegativePrice + shift + kExpenseItems);
        discountAmt = -itemSum(cnn, items + shift + kDiscountItems);
        niAmt = itemSum(cnn, items + shift + "   AND i.Price > 0 " + kNonIncomeItems);

        netSales = netOf(checkAmt, tax, niAmt, expenseAmt, discountAmt, deductAmt);
        // The result is truncated, not rounded: net 900 over 7 guests is 128.57, which gives 128.
        // Zero guests gives 0 instead of a division.
        netPerGuest = guests > 0 ? std::trunc(netSales / guests) : 0;
        result = true;
    });
    return result;
}

bool CalcTblSales(const QVariant &date, const QString &shiftID, const QString &tblType, double &checkAmt,
                  double &taxAmt, double &niAmt, double &expenseAmt, double &discountAmt, double &deductAmt,
                  double &netSales, double *guests, long *orderCount, double *serviceAmt)
{
    bool result = false;
    checkAmt = taxAmt = niAmt = expenseAmt = discountAmt = deductAmt = netSales = 0;
    if (guests)
        *guests = 0;
    if (orderCount)
        *orderCount = 0;
    if (serviceAmt)
        *serviceAmt = 0;
    guarded("CalcTblSales", [&] {
        Connection &cnn = useConnection(gCnn);
        // The condition is built once and shared by the bill query, the item query and the order
        // count.
        QString condition = " Where c.OPDate = " + QuotDate(date) + " AND c.BillTIme <> ''  " + kNotVoided;
        if (!shiftID.isEmpty())
            condition += " AND c.ShiftID = " + QuotText(shiftID);
        // TblInfo is left-joined, so an order whose table has no TblInfo row has a null TblType
        // and fails this equality.
        condition += " AND ti.TblType =  " + QuotText(tblType);
        const QString orders = " From ( Orderh h inner Join Ocheck c on h.CheckNo = c.CheckNo )"
                               + QStringLiteral("       Left Join TblInfo ti ") + "   ON h.TblName = ti.TblName "
                               + condition;

        // DISTINCT collapses the joined rows, so a bill with two order headers on this table type
        // appears once and is summed once.
        gSQL = "SELECT distinct c.* " + orders;
        Recordset rs = cnn.execute(gSQL);
        if (rs.eof()) {
            gMsg = kNoDayData;
            return;
        }
        double guestCount = 0;
        double service = 0;
        // The sums are taken in code over the distinct bills, with the same rule as kGuests: a
        // bill whose CustTotal is 0 or less counts as one guest.
        for (; !rs.eof(); rs.moveNext()) {
            checkAmt += numberOf(rs, "CheckAmt");
            const double custTotal = numberOf(rs, "CustTotal");
            guestCount += custTotal > 0 ? custTotal : 1;
            deductAmt += numberOf(rs, "DeductAmt");
            taxAmt += numberOf(rs, "Tax");
            service += numberOf(rs, "Service");
        }
        rs.close();

        // Items are joined to TblInfo through the item's own TblName, not the order header's, so
        // an item is counted under the table it was ordered on.
        const QString items = "SELECT Sum(i.Amt) as SumAmt"
                              + QStringLiteral("  FROM (ORDERI i inner JOIN OCHECK c ON i.RefCheckNo = c.CheckNo ) ")
                              + "       Left Join TblInfo ti " + "   ON i.TblName = ti.TblName " + condition;
        itemAmounts(cnn, items, kNonIncomeItems, expenseAmt, discountAmt, niAmt);

        // This counts joined order-header rows, not bills, so one bill with two headers on the
        // table type adds 2.
        gSQL = "SELECT count(h.orderpid) as CountH " + orders;
        rs = cnn.execute(gSQL);
        const long count = rs.eof() ? 0 : static_cast<long>(numberOf(rs, "CountH"));
        rs.close();

        netSales = netOf(checkAmt, taxAmt, niAmt, expenseAmt, discountAmt, deductAmt);
        if (guests)
            *guests = guestCount;
        if (orderCount)
            *orderCount = count;
        if (serviceAmt)
            *serviceAmt = service;
        result = true;
    });
    return result;
}

bool CalcTimeSales(const QVariant &date, const QString &timeFrom, const QString &timeTo, double &checkAmt,
                   double &taxAmt, double &niAmt, double &expenseAmt, double &discountAmt, double &deductAmt,
                   double &netSales, double *guests, long *checkCount)
{
    bool result = false;
    checkAmt = taxAmt = niAmt = expenseAmt = discountAmt = deductAmt = netSales = 0;
    if (guests)
        *guests = 0;
    if (checkCount)
        *checkCount = 0;
    guarded("CalcTimeSales", [&] {
        Connection &cnn = useConnection(gCnn);
        QString condition = " Where c.OPDate = " + QuotDate(date) + " AND c.BillTIme <> ''  " + kNotVoided;
        // For example, a timeFrom of "22:00" and a timeTo of "02:00" take bills at or after 22:00
        // or at or before 02:00, compared as text in the same format.
        if (timeFrom > timeTo) // a window across midnight
            condition += " AND ( c.BillTIme >= " + QuotText(timeFrom) + "  OR c.BillTime <= " + QuotText(timeTo) + ")";
        else
            condition += " AND c.BillTIme >= " + QuotText(timeFrom) + " AND c.BillTime <= " + QuotText(timeTo);

        // Count(CheckNo) is added to the bill query through the columns argument, and this
        // callback copies it and the guest count into the optional outputs.
        const auto readBills = [&](const Recordset &rs) {
            const double bills = numberOf(rs, "CountCheck");
            if (guests)
                *guests = numberOf(rs, "Guests");
            if (checkCount)
                *checkCount = static_cast<long>(bills);
        };
        result = billSales(cnn, condition, "   , Count(CheckNo) as CountCheck ",
                           "   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) ", checkAmt, taxAmt, niAmt, expenseAmt,
                           discountAmt, deductAmt, netSales, readBills);
    });
    return result;
}

bool CalcPOSSales(const QVariant &date, const QString &posID, double &checkAmt, double &taxAmt, double &niAmt,
                  double &expenseAmt, double &discountAmt, double &deductAmt, double &netSales, double *guests)
{
    bool result = false;
    checkAmt = taxAmt = niAmt = expenseAmt = discountAmt = deductAmt = netSales = 0;
    if (guests)
        *guests = 0;
    guarded("CalcPOSSales", [&] {
        Connection &cnn = useConnection(gCnn);
        // Filters on the bill's POSID, so each bill's items count under the workstation that
        // settled the bill.
        const QString condition = " Where c.OPDate = " + QuotDate(date) + " AND c.BillTIme <> ''  " + kNotVoided
                                  + " AND c.POSID =  " + QuotText(posID);

        const auto readBills = [&](const Recordset &rs) {
            if (guests)
                *guests = numberOf(rs, "Guests");
        };
        // No extra columns are needed; only the optional guest count is read from the summary row.
        result = billSales(cnn, condition, QString(), kNonIncomeItems, checkAmt, taxAmt, niAmt, expenseAmt, discountAmt,
                           deductAmt, netSales, readBills);
    });
    return result;
}

bool fdQN3_getMainPayType(QString &caption1, QString &caption2, QString &caption3, QString *caption4)
{
    bool result = false;
    caption1.clear();
    caption2.clear();
    caption3.clear();
    if (caption4)
        caption4->clear();
    guarded("fdQN3_getMainPayType", [&] {
        gSQL = "SELECT Code, Dscp" + QStringLiteral(" From XXCODE") + " WHERE CodeType = 'PayType'"
               + "   AND Code in ('1', '2', '3', '4')" + " ORDER BY Code";
        Recordset rs = useConnection(gCnn).execute(gSQL);
        for (; !rs.eof(); rs.moveNext()) {
            // A code kept in a fixed-width column comes back padded.
            const QString code = rs.field("Code").trimmed();
            const QString caption = rs.field("Dscp");
            // Each code fills its own caption regardless of row order, and a code 4 row is skipped
            // when caption4 is null.
            if (code == "1")
                caption1 = caption;
            else if (code == "2")
                caption2 = caption;
            else if (code == "3")
                caption3 = caption;
            else if (code == "4" && caption4)
                *caption4 = caption;
        }
        rs.close();
        result = true;
    });
    return result;
}

bool fdQN3_GetTxnLog_VCard(const QString &cardNo, const QString &checkNo, QString &custName, QString &txnType,
                           double &remarkAmt, double &balance)
{
    bool result = false;
    // The outputs are cleared inside the guarded body, unlike the other routines, which clear them
    // before it.
    guarded("fdQN3_GetTxnLog_VCard", [&] {
        custName.clear();
        txnType.clear();
        remarkAmt = 0;
        balance = 0;

        // The cards may live in a database of their own.
        QString cardDb;
        // Holds a connection opened only for the card database; it is released when the lambda
        // returns, while gCnn is only borrowed.
        std::unique_ptr<Connection> own;
        Connection *cnn = nullptr;
        if (getParamValue("VIPCNT", cardDb)) {
            // A card database that cannot be opened ends the call with false and the outputs
            // cleared.
            if (!ConnectADO(cardDb, own))
                return;
            cnn = own.get();
        } else {
            cnn = &useConnection(gCnn);
        }

        gSQL = "Select * from cust " + QStringLiteral(" Where custno = ") + QuotText(cardNo);
        Recordset rs = cnn->execute(gSQL);
        // An unknown card is not a failure: the result is true with an empty name and zero
        // amounts.
        if (rs.eof()) {
            result = true;
            return;
        }
        custName = rs.field("CustName");
        // The bonus is read before close, because it becomes the balance when the bill has no log
        // row for the business date.
        const double bonus = numberOf(rs, "TBonusAmt");
        rs.close();

        gSQL = "Select * from vcardlog " + QStringLiteral(" Where CardNo = ") + QuotText(cardNo)
               + "   and refcheckno = " + QuotText(checkNo) + "   and txndate = " + QuotDate(gOPDate)
               + " Order by filedate desc ";
        rs = cnn->execute(gSQL);
        if (rs.eof()) {
            balance = bonus;
            result = true;
            return;
        }
        // For example, a Remark reading "120" from its fifth character on gives remarkAmt 120.
        // With a TxnAmt of 380, the balance is 500.
        remarkAmt = leadingNumber(rs.field("Remark").mid(4));
        balance = numberOf(rs, "TxnAmt") + remarkAmt;
        txnType = rs.field("TxnType");
        rs.close();
        result = true;
    });
    return result;
}
