#include "transfer/Transfer.h"

#include "db/Client.h"
#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/ConnectionText.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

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

// The header of the order of that id and booking date; no row when there is none.
Recordset orderHeader(Connection &pos, const QDate &day, const QString &orderId)
{
    gSQL = "Select * from OrderH " + QStringLiteral(" Where OrderPID = ") + QuotText(orderId)
           + "   And OrderDate = " + posDayLiteral(day);
    return pos.execute(gSQL);
}

QString missingOrderText(const QDate &day, const QString &orderId)
{
    return "找不到桌次點單 " + orderId + "（" + DBDateDisp(dayText(day)) + "）";
}

// An order with a settling date is paid: nothing more goes into it.
QString settledOrderText(const Recordset &header, const QString &orderId)
{
    return header.field("OPDate").trimmed().isEmpty() ? QString() : "點單 " + orderId + " 已結帳，未轉入";
}

// The open orders (no settling date) of the booking date, as stored.
QList<OpenOrder> openOrdersOf(const std::unique_ptr<Connection> &pos, const QDate &day)
{
    gSQL = "Select TblName , OrderPID , CheckNo , OrderTime from OrderH "
           + QStringLiteral(" Where OPDate is null And OrderDate = ") + posDayLiteral(day);
    QList<OpenOrder> orders;
    for (Recordset rs = useConnection(pos).execute(gSQL); !rs.eof(); rs.moveNext()) {
        OpenOrder order;
        order.table = rs.field("TblName");
        order.orderId = rs.field("OrderPID");
        order.checkNo = rs.field("CheckNo");
        order.opened = rs.field("OrderTime");
        orders.append(order);
    }
    return orders;
}

// Whether a row of the record is the carry this run wrote: a carry of this
// run is never another workstation's.
bool sameCarry(const TransferEntry &row, const TransferEntry &ours)
{
    return row.carryNo == ours.carryNo && row.posId == ours.posId && row.userId == ours.userId
           && row.carriedAt == ours.carriedAt && row.orderId == ours.orderId;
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
    // The tests use the upper-cased value; a file path keeps its case. Every
    // value goes in braced when it needs it, so a password or a name with
    // ";" or "=" works and cannot add clauses of its own.
    using platform::bracedValue;
    const QString value = zelDbSource.toUpper();
    static const QRegularExpression leadingNumber("^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)\\s*$");
    if (value.contains(".MDB"))
        return {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + bracedValue(zelDbSource) + ";Password=;", "#"};
    if (value.endsWith(".DB") || value.endsWith(".SQLITE") || value.endsWith(".SQLITE3"))
        return {"Provider=SQLite;Data Source=" + bracedValue(zelDbSource), "'"};
    if (leadingNumber.match(value.left(3)).hasMatch()) {
        const QString database = setting("RsvPgDatabase", "ZEL");
        const QString user = setting("RsvPgUser", "VXSA");
        const QString password = setting("RsvPgPassword", "6053");
        // psqlODBC keeps the braces of a braced value: a login that needs
        // them goes through the native PostgreSQL client instead.
        if (bracedValue(database) != database || bracedValue(user) != user || bracedValue(password) != password)
            return {"Provider=PostgreSQL;Host=" + bracedValue(value) + ";Port=" + reservationPgPort()
                        + ";Database=" + bracedValue(database) + ";User ID=" + bracedValue(user)
                        + ";Password=" + bracedValue(password),
                    "'"};
        return {"DRIVER={PostgreSQL Unicode};DATABASE=" + database + ";SERVER=" + bracedValue(value)
                    + ";PORT=" + reservationPgPort() + ";UID=" + user + ";PWD=" + password + ";",
                "'"};
    }
    return {"PROVIDER=SQLOLEDB;DATA SOURCE=" + bracedValue(value)
                + ";INITIAL CATALOG=ZEL;USER ID=" + bracedValue(setting("RsvSqlUser", "SA"))
                + ";Password=" + bracedValue(setting("RsvSqlPassword", "")) + ";",
            "'"};
}

QString reservationDayLiteral(const QDate &day, const QString &dateDelim)
{
    return dateDelim + dayText(day) + dateDelim;
}

QString posDayLiteral(const QDate &day) { return QuotDate(dayText(day)); }

BookingRows::BookingRows(const std::unique_ptr<Connection> &rsv, const QString &dateDelim, const QDate &day)
{
    // In the order of the code on every database: PostgreSQL returns rows
    // in any order without one.
    gSQL = "Select RsvCode , RsvName , TblName , RsvCount  , '' From RsvBook " + QStringLiteral("Where BookDate = ")
           + reservationDayLiteral(day, dateDelim) + " Order by RsvCode";
    rs = useConnection(rsv).execute(gSQL);
    if (rs.eof())
        return;
    // The columns are found once; a missing one fails here, as it would on
    // the first row.
    codeField = rs.fieldIndex("Rsvcode");
    nameField = rs.fieldIndex("RsvName");
    tableField = rs.fieldIndex("TblName");
    countField = rs.fieldIndex("RsvCount");
}

namespace {

// The number of tables of a booking: a count stored as a number is that
// number, one stored as text counts by its leading number. (The first is what
// the second gives for the number written out, without writing it out.)
double tablesOf(const Recordset &rs, int countField)
{
    const QVariant count = rs.value(countField);
    switch (count.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return count.toDouble();
    case QMetaType::Double:
        if (qIsFinite(count.toDouble()))
            return count.toDouble();
        break;
    default: break;
    }
    return leadingNumber(rs.field(countField));
}

} // namespace

Booking BookingRows::next()
{
    Booking booking{rs.field(codeField),      rs.field(nameField), rs.field(tableField),
                    tablesOf(rs, countField), QString(),           QString()};
    rs.moveNext();
    return booking;
}

QList<Booking> bookingsOf(const std::unique_ptr<Connection> &rsv, const QString &dateDelim, const QDate &day)
{
    BookingRows rows(rsv, dateDelim, day);
    QList<Booking> bookings;
    while (!rows.atEnd())
        bookings.append(rows.next());
    return bookings;
}

QList<Dish> dishesOf(const std::unique_ptr<Connection> &rsv, const QString &code)
{
    // The code as the reservation database stores it, trailing spaces and all.
    gSQL = "Select ItemName , ItemType , ItemCode , KPType From RsvTRItem " + QStringLiteral(" Where Rsvcode = ")
           + storedTextLiteral(code) + " Order by ItemNo ";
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
    // One dish that another booking shares is no carried booking.
    const QList<Dish> dishes = dishesOf(rsv, booking.code);
    return !dishes.isEmpty() && std::all_of(dishes.begin(), dishes.end(), [&](const Dish &dish) {
        return items.contains(dish.code.trimmed() + u'\t' + dish.name.trimmed());
    });
}

QString orderRefusal(const std::unique_ptr<Connection> &pos, const QDate &day, const QString &orderId, QString *checkNo)
{
    Recordset header = orderHeader(useConnection(pos), day, orderId);
    if (header.eof())
        return missingOrderText(day, orderId);
    const QString settled = settledOrderText(header, orderId);
    if (settled.isEmpty() && checkNo)
        *checkNo = header.field("CheckNo");
    return settled;
}

QList<OpenOrder> openOrdersFor(const std::unique_ptr<Connection> &pos, const QDate &day, const QList<Booking> &bookings,
                               int index)
{
    QList<OpenOrder> orders = openOrdersOf(pos, day);
    const QString own = index >= 0 && index < bookings.size() ? bookings[index].table.trimmed() : QString();
    for (OpenOrder &order : orders) {
        order.ownTable = !own.isEmpty() && order.table.trimmed() == own;
        const QStringList tied = bookingsTiedTo(bookings, index, order.orderId);
        if (!tied.isEmpty())
            order.tiedTo = tied.first();
    }
    // Sorted here, not by the database, so that every database gives the
    // same order (their collations of Chinese names differ).
    std::sort(orders.begin(), orders.end(), [](const OpenOrder &a, const OpenOrder &b) {
        if (a.ownTable != b.ownTable)
            return a.ownTable;
        const QString aTable = a.table.trimmed();
        const QString bTable = b.table.trimmed();
        if (aTable != bTable)
            return aTable < bTable;
        return a.orderId < b.orderId;
    });
    return orders;
}

QString AutoTie::text() const
{
    QString text = "已自動指定 " + QString::number(tied) + " 筆";
    if (!untied.isEmpty())
        text += "；未指定 " + QString::number(untied.size()) + " 筆：" + untied.join("，");
    return text;
}

QString tableKey(const QString &table)
{
    QString key = table.trimmed();
    for (QChar &c : key) {
        const char16_t u = c.unicode();
        // Full-width digits and Latin letters sit 0xFEE0 above their ASCII ones.
        if ((u >= u'０' && u <= u'９') || (u >= u'Ａ' && u <= u'Ｚ') || (u >= u'ａ' && u <= u'ｚ'))
            c = QChar(char16_t(u - 0xFEE0));
    }
    return key;
}

AutoTie tieByTable(const std::unique_ptr<Connection> &pos, const QDate &day, QList<Booking> &bookings)
{
    AutoTie result;
    const QList<OpenOrder> orders = openOrdersOf(pos, day);
    QHash<QString, QList<qsizetype>> byTable;
    for (qsizetype i = 0; i < orders.size(); ++i)
        byTable[tableKey(orders[i].table)].append(i);
    for (qsizetype i = 0; i < bookings.size(); ++i) {
        Booking &booking = bookings[i];
        if (!booking.orderId.isEmpty())
            continue;
        const QString key = tableKey(booking.table);
        const QList<qsizetype> matches = key.isEmpty() ? QList<qsizetype>() : byTable.value(key);
        QString why;
        if (key.isEmpty()) {
            why = "沒有桌名";
        } else if (matches.isEmpty()) {
            why = "找不到桌名 " + booking.table.trimmed() + " 的點單";
        } else if (matches.size() > 1) {
            why = "有 " + QString::number(matches.size()) + " 張 " + booking.table.trimmed() + " 的點單";
        } else {
            const OpenOrder &order = orders[matches.first()];
            const QStringList tied = bookingsTiedTo(bookings, static_cast<int>(i), order.orderId);
            if (tied.isEmpty()) {
                booking.orderId = order.orderId;
                booking.checkNo = order.checkNo;
                ++result.tied;
                continue;
            }
            why = "桌名 " + booking.table.trimmed() + " 的點單 " + order.orderId + " 已指定 " + tied.first();
        }
        result.untiedRows.append(static_cast<int>(i));
        result.untied.append(booking.code + " " + why);
    }
    return result;
}

QStringList bookingsTiedTo(const QList<Booking> &bookings, int index, const QString &orderId)
{
    QStringList codes;
    if (orderId.isEmpty())
        return codes;
    for (qsizetype i = 0; i < bookings.size(); ++i)
        if (i != index && bookings[i].orderId == orderId)
            codes.append(bookings[i].code);
    return codes;
}

QStringList sharedOrders(const std::unique_ptr<Connection> &rsv, const QList<Booking> &bookings)
{
    QStringList orders;
    QHash<QString, QStringList> codes;
    for (const Booking &booking : bookings) {
        if (booking.orderId.isEmpty() || booking.tables <= 0)
            continue;
        if (!codes.contains(booking.orderId))
            orders << booking.orderId;
        codes[booking.orderId] << booking.code;
    }
    QStringList lines;
    for (const QString &order : orders) {
        if (codes[order].size() < 2)
            continue;
        QStringList filling;
        for (const QString &code : codes[order])
            if (!dishesOf(rsv, code).isEmpty())
                filling << code;
        if (filling.size() > 1)
            lines << order + "：" + filling.join("、");
    }
    return lines;
}

QString EarlierCarry::text(const Booking &booking) const
{
    if (heldByOrder)
        return booking.code + " → " + booking.orderId + "（點單已有全部菜式）";
    QStringList lines;
    for (const TransferEntry &entry : carries)
        lines << carryText(entry, gPOSID);
    return lines.join("\r\n");
}

QList<EarlierCarry> earlierCarries(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                                   const QDate &day, QList<Booking> &bookings)
{
    QList<EarlierCarry> earlier;
    const QList<TransferEntry> recorded = transfersOf(useConnection(pos), day);
    for (qsizetype i = 0; i < bookings.size(); ++i) {
        Booking &booking = bookings[i];
        if (booking.orderId.isEmpty() || booking.tables <= 0)
            continue;
        EarlierCarry carry;
        carry.index = static_cast<int>(i);
        for (const TransferEntry &entry : recorded)
            if (entry.code == booking.code)
                carry.carries.append(entry);
        booking.knownCarries = static_cast<int>(carry.carries.size());
        carry.heldByOrder = carry.carries.isEmpty() && orderHoldsDishes(pos, rsv, booking);
        // A booking whose carries were all undone is carried as a new one.
        const bool present = std::any_of(carry.carries.begin(), carry.carries.end(),
                                         [](const TransferEntry &entry) { return !entry.undone(); });
        if (present || carry.heldByOrder)
            earlier.append(carry);
    }
    return earlier;
}

TransferRun::TransferRun(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                         const QDate &bookDate)
    : pos(pos), rsv(rsv), day(bookDate)
{}

void TransferRun::log(const QString &line)
{
    if (!WriteLog(line))
        logWritten = false;
}

void TransferRun::start() { log("轉檔開始：訂席日期 " + dayText(day) + "，操作員 " + gUserID + "，工作站 " + gPOSID); }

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
    inFlight = InFlight{};
    Connection *cnn = nullptr;
    try {
        cnn = &useConnection(pos);
        // A wait for another workstation's lock is told while it lasts.
        cnn->setWaitWatcher([this](int seconds) {
            if (seconds >= 2 && waitNotice)
                waitNotice("等候 " + inFlight.table + " 的鎖定（" + QString::number(seconds) + " 秒）");
        });
        // A stalled network never holds the run, nor the locks the booking took.
        cnn->setAnswerLimit(lockWaitSeconds() + 30);
        // On SQLite the write lock is taken here, so two workstations queue.
        inFlight.table = "POS 資料庫";
        cnn->beginTrans();
        result = write(*cnn, booking);
        if (result.outcome == CarryResult::Outcome::Carried) {
            inFlight.committing = true;
            cnn->commitTrans();
        } else {
            cnn->rollbackTrans();
        }
    } catch (const Failure &failure) {
        if (cnn)
            tolerant([&] { cnn->rollbackTrans(); });
        result = failedCarry(booking, failure);
    }
    if (cnn) {
        cnn->setWaitWatcher(nullptr);
        cnn->setAnswerLimit(0);
    }
    logResult(booking, result);
    return result;
}

CarryResult TransferRun::failedCarry(const Booking &booking, const Failure &failure)
{
    static const QRegularExpression lockWait("lock timeout|database is locked|database table is locked",
                                             QRegularExpression::CaseInsensitiveOption);
    CarryResult result;
    result.reason = failure.description;
    // The record tells what became of the booking, read on a new connection
    // when this one was lost.
    QList<TransferEntry> now;
    QString unread;
    try {
        now = transfersOf(useConnection(pos), day, booking.code);
    } catch (const Failure &lookup) {
        unread = lookup.description;
    }
    if (inFlight.committing && isOutcomeUnknown(failure)) {
        // The COMMIT went out and its answer did not come back.
        const QString cause = failure.description.mid(failure.description.indexOf(u'：') + 1);
        if (!unread.isEmpty()) {
            result.outcome = CarryResult::Outcome::Unknown;
            result.reason = failure.description + "；無法讀取轉入記錄（" + unread + "）";
            ErrLog(inFlight.step, failure);
            return result;
        }
        if (std::any_of(now.begin(), now.end(),
                        [&](const TransferEntry &row) { return sameCarry(row, inFlight.entry); })) {
            result.outcome = CarryResult::Outcome::Carried;
            result.dishes = inFlight.entry.dishes;
            result.reason.clear();
            return result;
        }
        result.reason = cause + "；轉入記錄沒有這次轉入，未轉入";
    }
    // Two workstations at once: the other one's carry took the record's
    // number first, and this one wrote nothing.
    if (now.size() > booking.knownCarries) {
        result.skip = CarryResult::Skip::CarriedElsewhere;
        result.reason = "已轉入：" + carryText(now.last());
    } else if (inFlight.reservations || failsEveryBooking(failure)) {
        result.outcome = CarryResult::Outcome::Stopped;
        ErrLog(inFlight.step, failure);
    } else {
        result.outcome = CarryResult::Outcome::Failed;
        if (lockWait.match(failure.description).hasMatch())
            result.reason = "等候 " + inFlight.table + " 的鎖定超過 " + QString::number(lockWaitSeconds()) + " 秒："
                            + failure.description;
        // A dish the database refuses is shown as its insert reports it.
        if (inFlight.step == "ADD_ORDERI")
            ErrReport(inFlight.step, failure);
        else
            ErrLog(inFlight.step, failure);
    }
    return result;
}

void TransferRun::logResult(const Booking &booking, const CarryResult &result)
{
    switch (result.outcome) {
    case CarryResult::Outcome::Carried:
        ++carriedCount;
        log("轉入：訂席 " + booking.code + " → " + booking.orderId + "，菜式 " + QString::number(result.dishes)
            + " 道，桌數 " + numberText(booking.tables) + (booking.repeat ? "，再轉入" : ""));
        break;
    case CarryResult::Outcome::Unknown:
        ++unknownCount;
        log("結果不明：訂席 " + booking.code + " → " + booking.orderId + "：" + logLine(result.reason));
        break;
    case CarryResult::Outcome::Failed:
    case CarryResult::Outcome::Stopped:
        ++failedCount;
        log("轉入失敗：訂席 " + booking.code + " → " + booking.orderId
            + (inFlight.dish.isEmpty() ? QString() : "，菜式 " + inFlight.dish) + "：" + logLine(result.reason));
        break;
    case CarryResult::Outcome::Skipped:
        ++skippedCount;
        log("略過：訂席 " + booking.code + " → " + booking.orderId + "，"
            + (result.skip == CarryResult::Skip::NoDishes ? QStringLiteral("沒有菜式") : result.reason));
        break;
    case CarryResult::Outcome::OrderMissing:
        log("轉檔中止：訂席 " + booking.code + "，" + result.reason + "；" + countsText());
        break;
    }
}

CarryResult TransferRun::write(Connection &cnn, const Booking &booking)
{
    CarryResult result;
    // Another workstation may have carried it since the run was decided.
    inFlight.table = kTransferTable;
    const QList<TransferEntry> carries = transfersOf(cnn, day, booking.code);
    if (carries.size() != booking.knownCarries) {
        result.skip = CarryResult::Skip::CarriedElsewhere;
        result.reason = "已轉入：" + carryText(carries.last());
        return result;
    }

    inFlight.table = "OrderH";
    Recordset header = orderHeader(cnn, day, booking.orderId);
    if (header.eof()) {
        result.outcome = CarryResult::Outcome::OrderMissing;
        result.reason = missingOrderText(day, booking.orderId) + "，轉檔中止";
        return result;
    }
    // Settled since it was picked, perhaps at the register a minute ago.
    if (const QString settled = settledOrderText(header, booking.orderId); !settled.isEmpty()) {
        result.outcome = CarryResult::Outcome::Failed;
        result.reason = settled;
        return result;
    }
    OrderIRec record;
    fillFromHeader(record, booking, header);
    // The waiter the order held, for an undo to put back.
    const QString servIdBefore = header.value(header.fieldIndex("ServID")).isNull() ? QString()
                                                                                    : header.field("ServID");
    header.close();

    // A reservation database that cannot be read fails every booking alike.
    inFlight.reservations = true;
    const QList<Dish> dishes = dishesOf(rsv, booking.code);
    inFlight.reservations = false;
    if (dishes.isEmpty()) {
        result.skip = CarryResult::Skip::NoDishes;
        return result;
    }
    // The carry is recorded first: of two workstations carrying the booking
    // at once, the second waits here and then finds the number taken.
    TransferEntry entry;
    entry.bookDate = day;
    entry.code = booking.code;
    entry.carryNo = static_cast<int>(carries.size()) + 1;
    entry.orderId = booking.orderId;
    entry.checkNo = booking.checkNo;
    entry.dishes = static_cast<int>(dishes.size());
    entry.tables = booking.tables;
    entry.posId = gPOSID;
    entry.userId = gUserID;
    entry.carriedAt = platform::now().toString("yyyy/MM/dd HH:mm:ss");
    entry.repeat = booking.repeat;
    entry.servIdBefore = servIdBefore;
    inFlight.table = kTransferTable;
    recordTransfer(cnn, entry);
    inFlight.entry = entry;

    inFlight.step = "ADD_ORDERI";
    inFlight.table = "ORDERI";
    QList<TransferItem> written;
    for (const Dish &dish : dishes) {
        fillFromDish(record, dish);
        inFlight.dish = dish.code + " " + dish.name;
        insertOrderItem(record, cnn);
        written.append({record.RNo.toLongLong(), record.ItemName.toString(), booking.tables, 0});
        ++result.dishes;
    }
    inFlight.dish.clear();
    inFlight.step = InFlight{}.step;
    // Which items the carry wrote: exactly those an undo takes back.
    inFlight.table = kTransferItemTable;
    recordTransferItems(cnn, entry, written);

    inFlight.table = "OrderH";
    gSQL = "Update OrderH set ServID = " + QuotText(booking.waiter) + "Where orderpid = " + QuotText(booking.orderId)
           + "   And OrderDate = " + posDayLiteral(day);
    cnn.execute(gSQL);
    result.outcome = CarryResult::Outcome::Carried;
    return result;
}

QString TransferRun::countsText() const
{
    QString text = "轉入資料筆數：" + QString::number(carriedCount);
    if (failedCount > 0)
        text += "，失敗：" + QString::number(failedCount);
    if (skippedCount > 0)
        text += "，略過：" + QString::number(skippedCount);
    if (unknownCount > 0)
        text += "，結果不明：" + QString::number(unknownCount);
    if (unreached > 0)
        text += "，未轉入：" + QString::number(unreached);
    return text;
}

void TransferRun::finish() { log("轉檔結束：" + countsText()); }

QString undoTarget(Connection &pos, const QDate &day, const QString &code, int carryNo, TransferEntry *entry)
{
    const QList<TransferEntry> carries = transfersOf(pos, day, code);
    const TransferEntry *newest = nullptr;
    for (const TransferEntry &carry : carries)
        if (!carry.undone())
            newest = &carry;
    const QString booking = "訂席 " + code;
    if (carries.isEmpty())
        return booking + " 沒有 " + dayText(day) + " 的轉入記錄";
    const TransferEntry *target = newest;
    if (carryNo > 0) {
        auto found = std::find_if(carries.begin(), carries.end(),
                                  [&](const TransferEntry &carry) { return carry.carryNo == carryNo; });
        if (found == carries.end())
            return booking + " 沒有第 " + QString::number(carryNo) + " 次轉入";
        target = &*found;
        const QString which = booking + " 的第 " + QString::number(carryNo) + " 次轉入";
        if (target->undone())
            return which + "已於 " + target->undoneAt + " 撤銷";
        // Only the newest carry: an older one may hold the waiter a newer one replaced.
        if (target != newest)
            return which + "不是最新的一次（第 " + QString::number(newest->carryNo) + " 次）";
    }
    if (!target)
        return booking + " 的轉入都已撤銷";
    if (entry)
        *entry = *target;
    return QString();
}

namespace {

// Undoes the carry within the transaction; the refusal when something is
// not as the carry left it (the caller rolls back), empty when done.
QString undoWithin(Connection &cnn, const QDate &day, const QString &code, int carryNo, UndoResult &result)
{
    if (const QString refusal = undoTarget(cnn, day, code, carryNo, &result.entry); !refusal.isEmpty())
        return refusal;
    const TransferEntry &entry = result.entry;

    Recordset header = orderHeader(cnn, day, entry.orderId);
    if (header.eof())
        return missingOrderText(day, entry.orderId);
    if (const QString settled = settledOrderText(header, entry.orderId); !settled.isEmpty())
        return "點單 " + entry.orderId + " 已結帳";
    header.close();

    // The items exactly as the carry wrote them; a carry recorded before
    // the items were has none to take back.
    const QList<TransferItem> items = transferItemsOf(cnn, entry);
    if (items.isEmpty() || items.size() != entry.dishes)
        return "訂席 " + code + " 的第 " + QString::number(entry.carryNo) + " 次轉入沒有菜式記錄，無法撤銷";
    QStringList keys;
    for (const TransferItem &item : items)
        keys << QString::number(item.itemKey);
    const QString inItems = " Where RNo In (" + keys.join(", ") + ")";
    QHash<qint64, TransferItem> now;
    QHash<qint64, QString> owner, voided;
    for (Recordset rs = cnn.execute("Select RNo , ItemName , Qty , Price , OrderPID , DelMark From ORDERI" + inItems);
         !rs.eof(); rs.moveNext()) {
        const qint64 key = rs.field(0).toLongLong();
        now.insert(key, {key, rs.field(1), leadingNumber(rs.field(2)), leadingNumber(rs.field(3))});
        owner.insert(key, rs.field(4).trimmed());
        voided.insert(key, rs.field(5).trimmed());
    }
    const auto differs = [](double a, double b) { return std::abs(a - b) > 0.005; };
    for (const TransferItem &item : items) {
        const QString dish = "點單 " + entry.orderId + " 的菜式 " + item.name.trimmed();
        if (!now.contains(item.itemKey) || owner.value(item.itemKey) != entry.orderId.trimmed())
            return dish + " 已刪除";
        const TransferItem &stored = now[item.itemKey];
        QStringList changed;
        if (stored.name.trimmed() != item.name.trimmed())
            changed << "名稱";
        if (differs(stored.qty, item.qty))
            changed << "數量";
        if (differs(stored.price, item.price))
            changed << "價格";
        if (!changed.isEmpty())
            return dish + " 的" + changed.join("、") + "已修改";
        if (!voided.value(item.itemKey).isEmpty())
            return dish + " 已作廢";
    }

    // The record first: of two workstations undoing the carry at once, the
    // second waits here and then finds it undone.
    TransferEntry undone = entry;
    undone.undoneAt = platform::now().toString("yyyy/MM/dd HH:mm:ss");
    undone.undoneBy = gUserID;
    undone.undonePosId = gPOSID;
    if (!markUndone(cnn, undone))
        return "訂席 " + code + " 的第 " + QString::number(entry.carryNo) + " 次轉入已由其他工作站撤銷";
    long deleted = 0;
    cnn.execute("Delete From ORDERI" + inItems, &deleted);
    if (deleted != items.size())
        return "點單 " + entry.orderId + " 的菜式已被其他工作站刪除";
    cnn.execute("Update OrderH set ServID = "
                + (entry.servIdBefore.isNull() ? QStringLiteral("Null") : QuotText(entry.servIdBefore))
                + " Where OrderPID = " + QuotText(entry.orderId) + "   And OrderDate = " + posDayLiteral(day));
    // The order's row is this transaction's now: a carry of the booking that
    // wrote its waiter meanwhile is committed and seen here.
    const QList<TransferEntry> after = transfersOf(cnn, day, code);
    if (std::any_of(after.begin(), after.end(),
                    [&](const TransferEntry &row) { return row.carryNo > entry.carryNo && !row.undone(); }))
        return "訂席 " + code + " 剛由其他工作站再轉入";
    result.entry = undone;
    result.dishes = static_cast<int>(deleted);
    return QString();
}

} // namespace

UndoResult undoCarry(const std::unique_ptr<Connection> &pos, const QDate &day, const QString &code, int carryNo)
{
    UndoResult result;
    Connection *cnn = nullptr;
    bool committing = false;
    try {
        cnn = &useConnection(pos);
        QString reason;
        if (!ensureTransferRecord(*cnn, &reason))
            throw Failure{FailureCode::DatabaseError, reason};
        // A stalled network never holds the locks the undo took.
        cnn->setAnswerLimit(lockWaitSeconds() + 30);
        cnn->beginTrans();
        result.reason = undoWithin(*cnn, day, code, carryNo, result);
        if (result.reason.isEmpty()) {
            committing = true;
            cnn->commitTrans();
            result.done = true;
        } else {
            cnn->rollbackTrans();
            result.reason += "，未撤銷";
        }
    } catch (const Failure &failure) {
        if (cnn)
            tolerant([&] { cnn->rollbackTrans(); });
        result.done = false;
        result.reason = failure.description;
        if (committing && isOutcomeUnknown(failure)) {
            // The record, read on a new connection, tells whether the undo went through.
            try {
                for (const TransferEntry &row : transfersOf(useConnection(pos), day, code))
                    if (row.carryNo == result.entry.carryNo && row.undoneAt == result.entry.undoneAt
                        && row.undonePosId == result.entry.undonePosId)
                        result.done = true;
                if (!result.done)
                    result.reason += "；轉入記錄沒有這次撤銷，未撤銷";
            } catch (const Failure &lookup) {
                result.reason += "；無法讀取轉入記錄（" + lookup.description + "）";
            }
        }
        if (!result.done)
            ErrLog("undoCarry", failure);
    }
    if (cnn)
        cnn->setAnswerLimit(0);
    if (result.done) {
        result.reason.clear();
        WriteLog("撤銷轉入：訂席 " + result.entry.code + " 第 " + QString::number(result.entry.carryNo) + " 次 → "
                 + result.entry.orderId + "，菜式 " + QString::number(result.entry.dishes) + " 道，操作員 " + gUserID
                 + "，工作站 " + gPOSID);
    } else {
        WriteLog("撤銷失敗：訂席 " + code + "：" + logLine(result.reason));
    }
    return result;
}

void logDateChangedAnswer(const QDate &listed, const QDate &box)
{
    WriteLog("轉檔日期已變更，操作員仍要轉入：訂席 " + dayText(listed) + "，日期欄 " + dayText(box));
}

bool failsEveryBooking(const Failure &failure)
{
    // The reasons the drivers give for a database or table this login may
    // not write, and for a full disk.
    static const QRegularExpression everyBooking("read-only|readonly|permission denied|disk is full|no space left|"
                                                 "disk i/o error|could not extend file|could not connect",
                                                 QRegularExpression::CaseInsensitiveOption);
    return failure.code == FailureCode::ObjectClosed || failure.code == FailureCode::ConnectionClosed
           || failure.code == FailureCode::ObjectNotSet || isConnectionLost(failure.description)
           || everyBooking.match(failure.description).hasMatch();
}

void logRepeatAnswer(const QStringList &carried, bool again)
{
    WriteLog((again ? "已轉入過的訂席再轉入一次：" : "略過已轉入過的訂席：") + carried.join("，"));
}
