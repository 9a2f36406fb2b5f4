/*
 * Prices a menu item's materials. costOf reads the item's MATUSAGE rows by code or name and takes
 * each row's quantity at the price level. It then looks up the stock item's AvgPrice and UQty in
 * STK, adds quantity times the two-decimal unit cost, and finally applies rate. basCost_QryCost
 * tries the code first and falls back to the name.
 */
#include "lib/export/basCost.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"

#include <algorithm>
#include <cmath>

namespace {

// Cost of one usage unit of a stock item, truncated to two decimals.
double usageUnitCost(double avgPrice, double unitQty)
{
    // A UQty of 0 counts as one unit, which avoids a division by zero.
    if (unitQty == 0)
        unitQty = 1;
    // For example, an AvgPrice of 10 and a UQty of 3 give 333.33 hundredths, which floors to 333,
    // so the unit cost is 3.33.
    const double hundredths = avgPrice * 100 / unitQty;
    // Binary doubles put a price such as 0.29 a hair below 29 hundredths;
    // the nudge keeps a price that has two decimals as it is.
    return std::floor(hundredths + 1e-9 * std::max(1.0, std::fabs(hundredths))) / 100;
}

// The quantity column of a price level; empty for a level outside 1 to 5.
QString quantityColumn(const QVariant &priceLevel)
{
    // The level is read as the number its text begins with, so "2" and 2 both select UQty2, while
    // 2.5 or 6 match no level.
    const double level = leadingNumber(priceLevel.toString());
    for (int i = 1; i <= 5; ++i) {
        if (level == i)
            return "UQty" + QString::number(i);
    }
    return {};
}

bool costOf(const QString &tag, const QString &keyColumn, const QString &key, const QVariant &priceLevel,
            Connection &connection, double &cost, double rate)
{
    bool result = false;
    cost = 0;
    guarded(tag, [&] {
        Recordset materials = connection.execute("Select stkno, UQty1 , UQty2 , Uqty3 , UQty5 , Uqty4 from  MATUSAGE "
                                                 + QStringLiteral(" Where ") + keyColumn + " = " + QuotText(key));
        // An item with no material rows returns false with cost 0, which lets basCost_QryCost try
        // the item name next.
        if (materials.eof())
            return;
        const QString column = quantityColumn(priceLevel);
        for (; !materials.eof(); materials.moveNext()) {
            // An unknown price level gives every material a quantity of 0, so the cost is 0 but
            // the result is still true.
            const double quantity = column.isEmpty() ? 0.0 : leadingNumber(materials.field(column));
            Recordset stock = connection.execute(" Select AvgPrice ,UQty From STK " + QStringLiteral(" Where STKNo = ")
                                                 + QuotText(materials.field("stkno")));
            const double unitCost = stock.eof() ? 0.0
                                                : usageUnitCost(leadingNumber(stock.field("AvgPrice")),
                                                                leadingNumber(stock.field("UQty")));
            stock.close();
            cost += quantity * unitCost;
        }
        materials.close();
        // The rate is added on the full sum: a cost of 40 with a rate of 0.1 becomes 44.
        cost += cost * rate;
        result = true;
    });
    return result;
}

} // namespace

bool basCost_QryCost(const QString &itemCode, const QString &itemName, const QVariant &priceLevel,
                     Connection &connection, double &cost, double rate)
{
    // A failure by code, whether there are no materials or the query fails, falls through to the
    // name lookup, which sets cost again from zero.
    if (basCost_QryCostByItemCode(itemCode, priceLevel, connection, cost, rate))
        return true;
    return basCost_QryCostByItemName(itemName, priceLevel, connection, cost, rate);
}

bool basCost_QryCostByItemCode(const QString &itemCode, const QVariant &priceLevel, Connection &connection,
                               double &cost, double rate)
{
    return costOf("basCost_QryCostByItemCode", "ItemCode", itemCode, priceLevel, connection, cost, rate);
}

bool basCost_QryCostByItemName(const QString &itemName, const QVariant &priceLevel, Connection &connection,
                               double &cost, double rate)
{
    return costOf("basCost_QryCost", "ItemName", itemName, priceLevel, connection, cost, rate);
}
