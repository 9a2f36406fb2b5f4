#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class frmPrint;

// One booking of the reservation grid, as the kitchen's dish sheet reads it.
struct DishSheetBooking {
    QString code; // reservation code
    QString waiter;
    QString tableName;
    QString countText; // table count as the grid shows it; its leading number counts
};

// The kitchen's dish sheet (菜式統計) of the bookings of one date: reads
// their dishes from RsvTRItem on the reservation connection rsv and shows,
// per kitchen routing, each dish with the number of bookings that reserved
// it and their tables, a subtotal per routing and a grand total, in the
// report preview (modal). A booking without a positive table count or
// without dishes is left out of the totals and listed apart with the reason.
// date is the booking date as stored ("YYYY/MM/DD"). Throws Failure when the
// dishes cannot be read.
void showDishSheet(Connection &rsv, const QList<DishSheetBooking> &bookings, const QString &date);

// The sheets of the listed bookings in the report preview share their look:
// the title and the booking date ("YYYY/MM/DD") over the tables, a table row
// of cells (a separator character inside a cell printed as its picture),
// and the colour of a table's heading. startBookingSheet starts
// the preview's document; the caller adds its tables, ends it and shows it.
extern const QColor kSheetHeaderColor;
QString sheetRow(const QStringList &cells);
frmPrint &startBookingSheet(const QString &title, const QString &date);
