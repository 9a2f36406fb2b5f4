#pragma once

#include "db/Client.h"

#include <QString>
#include <QVariant>

// Material cost of a menu item from its bill of materials (MATUSAGE) and the
// average prices of the stock items (STK), at price level 1 to 5, with rate
// added on top (cost + cost * rate). A stock item costs AvgPrice / UQty per
// usage unit, truncated to two decimals (0 without a STK row; a UQty of 0
// counts as 1). Any other price level costs 0. Statements run on the given
// connection; a failure is reported and gives false, with cost holding the
// sum reached.

// By item code first, then by item name; true when either found the item.
bool basCost_QryCost(const QString &itemCode, const QString &itemName, const QVariant &priceLevel,
                     Connection &connection, double &cost, double rate);
// By item code; false when the item has no materials.
bool basCost_QryCostByItemCode(const QString &itemCode, const QVariant &priceLevel, Connection &connection,
                               double &cost, double rate);
// By item name; false when the item has no materials. Reports as basCost_QryCost.
bool basCost_QryCostByItemName(const QString &itemName, const QVariant &priceLevel, Connection &connection,
                               double &cost, double rate);
