#include "transfer/DishSheet.h"

#include "db/Client.h"
#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QSet>
#include <cmath>

namespace {

const QColor kTotalColor(0xE0, 0xE0, 0xE0);

// Sums of table counts such as 2.5 + 1.1 print without binary noise.
QString tablesText(double tables) { return numberText(std::round(tables * 10000) / 10000); }

// The bookings that reserved a dish or a routing's dishes, and the sum of
// their table counts; a booking counts once, however often it lists a dish.
struct Dish {
    QString name;
    QString code;
    QSet<QString> bookings;
    double tables = 0;
};

struct Routing {
    // Keyed by code, then name: a code that comes under two names stays two lines.
    QMap<std::pair<QString, QString>, Dish> dishes;
    QSet<QString> bookings;
    double tables = 0;
};

struct DishRow {
    QString kpType;
    QString name;
    QString code;
};

} // namespace

// Cell and row separators of the sheets' tables: control characters, because
// a dish name may hold "|", ";" or "#".
const QChar kCellSep(0x1F);
const QChar kRowSep(0x1E);
const QColor kSheetHeaderColor(255, 255, 0); // as the grid reports head their tables

QString sheetRow(const QStringList &cells)
{
    // A separator inside a dish name is printed as its picture (␟, ␞), so it
    // never splits the name into columns of its own.
    QStringList shown;
    shown.reserve(cells.size());
    for (QString cell : cells)
        shown << cell.replace(kCellSep, QChar(0x241F)).replace(kRowSep, QChar(0x241E));
    return shown.join(kCellSep) + kRowSep;
}

frmPrint &startBookingSheet(const QString &title, const QString &date)
{
    frmPrint &report = frmPrint::instance();
    PrintDocument &vsp = *report.vsp;
    vsp.setTableSeparators(QString(kCellSep) + kRowSep);
    report.ResetPage(5);
    report.fvHeader = title;
    report.fvProgID = "AutoZEL";

    vsp.startDoc();
    vsp.setFontSize(12);
    vsp.paragraph("訂席日期：" + DBDateDisp(date));
    vsp.setFontSize(10);
    vsp.paragraph(QString());
    return report;
}

void showDishSheet(Connection &rsv, const QList<DishSheetBooking> &bookings, const QString &date)
{
    // The dishes of every listed booking, in one statement.
    QStringList literals;
    QSet<QString> asked;
    for (const DishSheetBooking &booking : bookings) {
        // Looked up as the reservation database stores it, spaces and all.
        const QString code = booking.code;
        if (code.trimmed().isEmpty() || asked.contains(code))
            continue;
        asked.insert(code);
        literals.append(storedTextLiteral(code));
    }
    QHash<QString, QList<DishRow>> dishesOf;
    if (!literals.isEmpty()) {
        gSQL = "Select Rsvcode , ItemName , ItemCode , KPType From RsvTRItem " + QStringLiteral(" Where Rsvcode In ( ")
               + literals.join(" , ") + " ) Order by Rsvcode , ItemNo ";
        Recordset rs = rsv.execute(gSQL);
        while (!rs.eof()) {
            dishesOf[rs.field("Rsvcode").trimmed()].append(
                DishRow{rs.field("KPType").trimmed(), rs.field("ItemName"), rs.field("ItemCode")});
            rs.moveNext();
        }
    }

    QMap<QString, Routing> routings;
    QStringList apart;
    QSet<QString> done;
    int totalBookings = 0;
    double totalTables = 0;
    for (const DishSheetBooking &booking : bookings) {
        const QString code = booking.code.trimmed();
        if (done.contains(code))
            continue;
        done.insert(code);
        const double tables = leadingNumber(booking.countText);
        const QList<DishRow> dishes = dishesOf.value(code);
        if (tables <= 0 || dishes.isEmpty()) {
            apart.append(sheetRow({booking.code, booking.waiter, booking.tableName, booking.countText,
                                   tables <= 0 ? QStringLiteral("沒有桌數") : QStringLiteral("沒有菜式")}));
            continue;
        }
        ++totalBookings;
        totalTables += tables;
        for (const DishRow &row : dishes) {
            Routing &routing = routings[row.kpType];
            if (!routing.bookings.contains(code)) {
                routing.bookings.insert(code);
                routing.tables += tables;
            }
            Dish &dish = routing.dishes[{row.code, row.name}];
            dish.name = row.name;
            dish.code = row.code;
            if (!dish.bookings.contains(code)) {
                dish.bookings.insert(code);
                dish.tables += tables;
            }
        }
    }
    // Dishes without a routing come last.
    QStringList kpTypes = routings.keys();
    if (kpTypes.removeOne(QString()))
        kpTypes.append(QString());

    frmPrint &report = startBookingSheet("菜式統計", date);
    PrintDocument &vsp = *report.vsp;

    const QString format = sheetRow({"^1300", "<3500", "^1500", ">1300", ">1300"});
    const QString header = sheetRow({"送廚別", "菜式名稱", "菜式編號", "訂席數", "桌數"});
    auto add = [&](const QString &row, const QColor &color = QColor()) {
        vsp.addTable(format, header, row, color, kSheetHeaderColor);
        report.AddFGLine(row);
    };
    report.AddFGLine(header);
    for (const QString &kpType : kpTypes) {
        const Routing &routing = routings[kpType];
        const QString shown = kpType.isEmpty() ? QStringLiteral("（未指定）") : kpType;
        for (const Dish &dish : routing.dishes)
            add(sheetRow(
                {shown, dish.name, dish.code, QString::number(dish.bookings.size()), tablesText(dish.tables)}));
        add(sheetRow({shown, "小計", QString(), QString::number(routing.bookings.size()), tablesText(routing.tables)}),
            kTotalColor);
    }
    vsp.setFontBold(true);
    add(sheetRow({"總計", QString(), QString(), QString::number(totalBookings), tablesText(totalTables)}), kTotalColor);
    vsp.setFontBold(false);

    if (!apart.isEmpty()) {
        vsp.paragraph(QString());
        vsp.setFontSize(12);
        vsp.paragraph("未計入統計的訂席");
        vsp.setFontSize(10);
        const QString apartFormat = sheetRow({"^1500", "<2000", "<2500", ">1300", "^1600"});
        const QString apartHeader = sheetRow({"訂席編號", "服務員", "桌名", "桌數", "說明"});
        report.AddFGLine(QString());
        report.AddFGLine(apartHeader);
        for (const QString &row : apart) {
            vsp.addTable(apartFormat, apartHeader, row, QColor(), kSheetHeaderColor);
            report.AddFGLine(row);
        }
    }

    vsp.endDoc();
    report.exec();
}
