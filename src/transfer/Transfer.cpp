#include "transfer/Transfer.h"

#include "db/Client.h"
#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The text of the settings key, or its default when it is empty.
QString setting(const QString &key, const QString &fallback)
{
    const QString value = GetIniValue(gIniFile, "PARAM", key);
    return value.isEmpty() ? fallback : value;
}

// The port of a PostgreSQL reservation server. A value that is no port
// number (not a whole number from 1 to 65535) would make the connection fail
// for a typing slip: the standard port is taken instead.
QString reservationPgPort()
{
    bool ok = false;
    const int port = setting("RsvPgPort", "5432").toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? QString::number(port) : QStringLiteral("5432");
}

// The stored text of a booking date, "YYYY/MM/DD"; empty for an invalid date.
QString dayText(const QDate &day) { return day.toString("yyyy/MM/dd"); }

// The order-item record of a booking's dishes: what the order header and the
// booking give, the same for every dish; the dish fields are filled per dish.
void fillFromHeader(OrderIRec &record, const Booking &booking, const Recordset &header)
{
    record.Amt = 0;
    record.ListNo = 0;
    record.OPDate = header.field("OPDate");
    record.OrderDate = header.field("OrderDate");
    record.OrderPID = booking.orderId;
    record.OrderUserID = booking.waiter;
    record.POSID = gPOSID;
    record.RefCheckNo = booking.checkNo;
    record.TblSeq = header.field("TblSeq");
    record.TblName = header.field("TblName");
    record.Price = 0;
    record.Qty = booking.tables;
    record.DelMark = record.KPMark = record.PriceCap = record.Remark = record.ServType = QString();
    record.ItemType = record.RefKPType = record.KPort = QString();
    record.TypeNo = 999;
    record.OrderTime = platform::now().toString("HH:mm");
}

// The dish fields of the record; the next list number.
void fillFromDish(OrderIRec &record, const Dish &dish)
{
    record.ItemCode = dish.code;
    record.ItemName = dish.name;
    record.PriceType = dish.type == "S2" ? QStringLiteral("5") : QStringLiteral("4");
    record.ItemType = dish.type;
    record.RefKPType = dish.kpType;
    record.KPort = "G" + dish.kpType;
    record.ListNo = record.ListNo.toInt() + 1;
}

// A database's reason on one line of the run log, passwords masked.
QString logLine(const QString &reason)
{
    static const QRegularExpression lineBreaks("[\\r\\n]+");
    return QString(maskPasswords(reason)).replace(lineBreaks, " ");
}

} // namespace

QString zelDbSource()
{
    QString source;
    if (!getParamValue("ZEL_DBSource", source))
        source.clear();
    return source;
}

ReservationSource reservationSource(const QString &zelDbSource)
{
    if (zelDbSource.isEmpty())
        return {};
    // The tests use the upper-cased value; a file path keeps its case.
    const QString value = zelDbSource.toUpper();
    static const QRegularExpression leadingNumber("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)\\s*$");
    if (value.contains(".MDB"))
        return {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + zelDbSource + ";Password=;", "#"};
    if (value.endsWith(".DB") || value.endsWith(".SQLITE") || value.endsWith(".SQLITE3"))
        return {"Provider=SQLite;Data Source=" + zelDbSource, "'"};
    if (leadingNumber.match(value.left(3)).hasMatch())
        return {"DRIVER={PostgreSQL Unicode};DATABASE=" + setting("RsvPgDatabase", "ZEL") + ";SERVER=" + value
                    + ";PORT=" + reservationPgPort() + ";UID=" + setting("RsvPgUser", "VXSA")
                    + ";PWD=" + setting("RsvPgPassword", "6053") + ";",
                "'"};
    return {"PROVIDER=SQLOLEDB;DATA SOURCE=" + value + ";INITIAL CATALOG=ZEL;USER ID=" + setting("RsvSqlUser", "SA")
                + ";Password=" + setting("RsvSqlPassword", "") + ";",
            "'"};
}

QString reservationDayLiteral(const QDate &day, const QString &dateDelim)
{
    return dateDelim + dayText(day) + dateDelim;
}

QString posDayLiteral(const QDate &day) { return QuotDate(dayText(day)); }

QList<Booking> bookingsOf(const std::unique_ptr<Connection> &rsv, const QString &dateDelim, const QDate &day)
{
    gSQL = "Select RsvCode , RsvName , TblName , RsvCount  , '' From RsvBook " + QStringLiteral("Where BookDate = ")
           + reservationDayLiteral(day, dateDelim);
    Recordset rs = useConnection(rsv).execute(gSQL);
    QList<Booking> bookings;
    if (rs.eof())
        return bookings;
    // The columns are found once; a missing one fails here, as it would on
    // the first row.
    const int codeField = rs.fieldIndex("Rsvcode");
    const int nameField = rs.fieldIndex("RsvName");
    const int tableField = rs.fieldIndex("TblName");
    const int countField = rs.fieldIndex("RsvCount");
    for (; !rs.eof(); rs.moveNext())
        bookings.append({rs.field(codeField), rs.field(nameField), rs.field(tableField),
                         leadingNumber(rs.field(countField)), QString(), QString()});
    return bookings;
}

QList<Dish> dishesOf(const std::unique_ptr<Connection> &rsv, const QString &code)
{
    gSQL = "Select ItemName , ItemType , ItemCode , KPType From RsvTRItem " + QStringLiteral(" Where Rsvcode = ")
           + QuotText(code) + " Order by ItemNo ";
    Recordset rs = useConnection(rsv).execute(gSQL);
    QList<Dish> dishes;
    for (; !rs.eof(); rs.moveNext())
        dishes.append({rs.field("ItemName"), rs.field("ItemType"), rs.field("ItemCode"), rs.field("KPType")});
    return dishes;
}

bool orderHoldsDishes(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                      const Booking &booking)
{
    Recordset written = useConnection(pos).execute("Select ItemCode , ItemName From ORDERI "
                                                   " Where OrderPID = "
                                                   + QuotText(booking.orderId) + "   And TypeNo = 999");
    QSet<QString> items;
    for (; !written.eof(); written.moveNext())
        items.insert(written.field(0).trimmed() + u'\t' + written.field(1).trimmed());
    if (items.isEmpty())
        return false;
    for (const Dish &dish : dishesOf(rsv, booking.code))
        if (items.contains(dish.code.trimmed() + u'\t' + dish.name.trimmed()))
            return true;
    return false;
}

TransferRun::TransferRun(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                         const QDate &bookDate)
    : pos(pos), rsv(rsv), day(bookDate)
{}

void TransferRun::start()
{
    WriteLog("轉檔開始：訂席日期 " + dayText(day) + "，操作員 " + gUserID + "，工作站 " + gPOSID);
}

CarryResult TransferRun::carry(const Booking &booking)
{
    CarryResult result;
    if (booking.orderId.isEmpty()) {
        result.skip = CarryResult::Skip::NoOrder;
        return result;
    }
    if (booking.tables <= 0) {
        result.skip = CarryResult::Skip::NoTables;
        return result;
    }

    gSQL = "Select * from OrderH " + QStringLiteral(" Where OrderPID = ") + QuotText(booking.orderId)
           + "   And OrderDate = " + posDayLiteral(day);
    Recordset header = useConnection(pos).execute(gSQL);
    if (header.eof()) {
        result.outcome = CarryResult::Outcome::OrderMissing;
        result.reason = "找不到桌次點單 " + booking.orderId + "（" + DBDateDisp(dayText(day)) + "），轉檔中止";
        WriteLog("轉檔中止：訂席 " + booking.code + "，" + result.reason + "；" + countsText());
        return result;
    }
    OrderIRec record;
    fillFromHeader(record, booking, header);
    header.close();

    const QList<Dish> dishes = dishesOf(rsv, booking.code);
    if (dishes.isEmpty()) {
        result.skip = CarryResult::Skip::NoDishes;
        return result;
    }
    for (const Dish &dish : dishes) {
        fillFromDish(record, dish);
        QString reason;
        if (ADD_ORDERI(record, useConnection(pos), &reason)) {
            ++result.dishesWritten;
            continue;
        }
        ++result.dishesFailed;
        if (result.reason.isEmpty())
            result.reason = reason;
        WriteLog("轉入失敗：訂席 " + booking.code + " → " + booking.orderId + "，菜式 " + dish.code + " " + dish.name
                 + "：" + logLine(reason));
    }

    gSQL = "Update OrderH set ServID = " + QuotText(booking.waiter) + "Where orderpid = " + QuotText(booking.orderId)
           + "   And OrderDate = " + posDayLiteral(day);
    useConnection(pos).execute(gSQL);
    if (result.dishesFailed > 0) {
        // A booking with a dish missing is no carried booking.
        ++failedCount;
        result.outcome = CarryResult::Outcome::Failed;
        return result;
    }
    ++carriedCount;
    result.outcome = CarryResult::Outcome::Carried;
    WriteLog("轉入：訂席 " + booking.code + " → " + booking.orderId + "，菜式 " + QString::number(result.dishesWritten)
             + " 道，桌數 " + numberText(booking.tables));
    return result;
}

QString TransferRun::countsText() const
{
    QString text = "轉入資料筆數：" + QString::number(carriedCount);
    if (failedCount > 0)
        text += "，失敗：" + QString::number(failedCount);
    return text;
}

void TransferRun::finish() { WriteLog("轉檔結束：" + countsText()); }

void logDateChangedAnswer(const QDate &listed, const QDate &box)
{
    WriteLog("轉檔日期已變更，操作員仍要轉入：訂席 " + dayText(listed) + "，日期欄 " + dayText(box));
}

void logRepeatAnswer(const QStringList &carried, bool again)
{
    WriteLog((again ? "已轉入過的訂席再轉入一次：" : "略過已轉入過的訂席：") + carried.join("，"));
}
