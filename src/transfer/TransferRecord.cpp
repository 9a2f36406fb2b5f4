/*
 * Keeps the record of transfers on the POS database: one row per carry of a booking, keyed by
 * booking date, booking code and carry number, and one row per order item that carry wrote.
 * ensureTransferRecord makes both tables, and adds the undo columns to an older record, probing
 * for each before making it. recordTransfer and recordTransferItems write a carry, transfersOf and
 * transferItemsOf read it back, markUndone stamps it undone, and carryText renders it for the
 * operator. Values enter the statements as literals from QuotText and numberLiteral.
 */
#include "transfer/TransferRecord.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"

namespace {

// The booking date as the record keeps it: the text "YYYY/MM/DD", the same on
// every database.
QString dateText(const QDate &day) { return day.toString("yyyy/MM/dd"); }

// A null text as NULL, any other as its literal.
QString textOrNull(const QString &text) { return text.isNull() ? QStringLiteral("Null") : QuotText(text); }

} // namespace

QString transferTableSql()
{
    // The primary key makes a second row with the same carry number of a booking on a date fail. A
    // record made here already holds the four undo columns, so the ALTERs for them find them
    // there.
    return "CREATE TABLE " + kTransferTable
           + " (BookDate VARCHAR(10) NOT NULL, RsvCode VARCHAR(60) NOT NULL, CarryNo INTEGER NOT NULL, "
             "OrderPID VARCHAR(40), CheckNo VARCHAR(40), Dishes INTEGER, TblCount NUMERIC(12,2), POSID VARCHAR(20), "
             "UserID VARCHAR(40), CarriedAt VARCHAR(19), IsRepeat CHAR(1), ServIDBefore VARCHAR(40), "
             "UndoneAt VARCHAR(19), UndoneBy VARCHAR(40), UndonePOSID VARCHAR(20), "
             "PRIMARY KEY (BookDate, RsvCode, CarryNo))";
}

QString transferItemTableSql()
{
    // RNo holds the item's itemKey, so an item appears once per carry, and the key columns match
    // those of the carry's row.
    return "CREATE TABLE " + kTransferItemTable
           + " (BookDate VARCHAR(10) NOT NULL, RsvCode VARCHAR(60) NOT NULL, CarryNo INTEGER NOT NULL, "
             "RNo INTEGER NOT NULL, ItemName VARCHAR(100), Qty NUMERIC(12,2), Price NUMERIC(12,2), "
             "PRIMARY KEY (BookDate, RsvCode, CarryNo, RNo))";
}

namespace {

// The columns a record made before carries could be undone lacks.
const QList<std::pair<QString, QString>> &laterColumns()
{
    // These must match the last four columns of transferTableSql. ensureTransferRecord probes and
    // adds them in this order, and transferColumnsSql gives the same ALTERs as text.
    static const QList<std::pair<QString, QString>> columns{{"ServIDBefore", "VARCHAR(40)"},
                                                            {"UndoneAt", "VARCHAR(19)"},
                                                            {"UndoneBy", "VARCHAR(40)"},
                                                            {"UndonePOSID", "VARCHAR(20)"}};
    return columns;
}

QString addColumnSql(const QString &provider, const QString &column, const QString &type)
{
    // SQL Server and Oracle add a column without the word COLUMN.
    const bool plainAdd = provider.compare("SQLOLEDB", Qt::CaseInsensitive) == 0
                          || provider.startsWith("MSDAORA", Qt::CaseInsensitive);
    // For example, provider "SQLOLEDB" gives "ALTER TABLE … ADD UndoneAt VARCHAR(19)", and any
    // other provider not starting with MSDAORA gives "ADD COLUMN".
    const QString add = plainAdd ? " ADD " : " ADD COLUMN ";
    return "ALTER TABLE " + kTransferTable + add + column + " " + type;
}

// Whether the statement runs: how a table or column is found to be there.
bool runs(Connection &pos, const QString &sql)
{
    try {
        // Any Failure counts as absent, so a probe failing for another reason, such as a lost
        // connection, also leads to the make statement.
        pos.execute(sql);
        return true;
    } catch (const Failure &) {
        return false;
    }
}

// Runs the statement that makes a table or column unless probe runs
// already; another workstation may make it meanwhile.
bool makeUnlessThere(Connection &pos, const QString &probe, const QString &make, QString *reason)
{
    if (runs(pos, probe))
        return true;
    try {
        pos.execute(make);
        return true;
    } catch (const Failure &failure) {
        // Probing again after a failed make lets a table or column made by another workstation
        // since the first probe count as there. Only when it is still absent is the make's failure
        // the reason.
        if (runs(pos, probe))
            return true;
        if (reason)
            *reason = failure.description;
        return false;
    }
}

} // namespace

QStringList transferColumnsSql(const QString &provider)
{
    QStringList statements;
    for (const auto &[column, type] : laterColumns())
        statements << addColumnSql(provider, column, type);
    return statements;
}

bool ensureTransferRecord(Connection &pos, QString *reason)
{
    // The table comes first, then its columns, then the item table; the first that cannot be made
    // stops the rest. "Where 1 = 0" returns no rows, so a probe reads nothing.
    if (!makeUnlessThere(pos, "Select Count(*) From " + kTransferTable + " Where 1 = 0", transferTableSql(), reason))
        return false;
    for (const auto &[column, type] : laterColumns())
        if (!makeUnlessThere(pos, "Select " + column + " From " + kTransferTable + " Where 1 = 0",
                             addColumnSql(pos.provider(), column, type), reason))
            return false;
    return makeUnlessThere(pos, "Select Count(*) From " + kTransferItemTable + " Where 1 = 0", transferItemTableSql(),
                           reason);
}

QList<TransferEntry> transfersOf(Connection &pos, const QDate &day, const QString &code)
{
    const QString earlier = "Select RsvCode , CarryNo , OrderPID , CheckNo , Dishes , TblCount , POSID , UserID , "
                            "CarriedAt , IsRepeat";
    QString where = " From " + kTransferTable + " Where BookDate = " + QuotText(dateText(day));
    // A null code reads every booking of the date. An empty but not null code reads only the rows
    // whose RsvCode is the empty text.
    if (!code.isNull())
        where += " And RsvCode = " + QuotText(code);
    where += " Order by RsvCode , CarryNo";
    Recordset rs;
    try {
        rs = pos.execute(earlier + " , ServIDBefore , UndoneAt , UndoneBy , UndonePOSID" + where);
    } catch (const Failure &failure) {
        // A record made before carries could be undone, read by a login
        // that may not add the columns: its carries, none of them undone.
        try {
            rs = pos.execute(earlier + where);
        } catch (const Failure &) {
            // The first failure is thrown, not that of the shorter query, so the caller sees why
            // the full query failed.
            throw failure;
        }
    }
    QList<TransferEntry> entries;
    for (; !rs.eof(); rs.moveNext()) {
        TransferEntry entry;
        entry.bookDate = day;
        entry.code = rs.field(0);
        entry.carryNo = rs.field(1).toInt();
        entry.orderId = rs.field(2);
        entry.checkNo = rs.field(3);
        entry.dishes = rs.field(4).toInt();
        entry.tables = leadingNumber(rs.field(5));
        entry.posId = rs.field(6);
        entry.userId = rs.field(7);
        entry.carriedAt = rs.field(8);
        // Only "Y" is a repeat; any other value, NULL included, reads as false.
        entry.repeat = rs.field(9) == "Y";
        // The fallback query returns ten fields, so the undo fields keep TransferEntry's defaults.
        if (rs.fieldCount() > 10) {
            // NULL stays apart from an empty name, so an undo puts back either.
            entry.servIdBefore = rs.value(10).isNull() ? QString() : rs.field(10);
            entry.undoneAt = rs.field(11);
            entry.undoneBy = rs.field(12);
            entry.undonePosId = rs.field(13);
        }
        entries.append(entry);
    }
    return entries;
}

void recordTransfer(Connection &pos, const TransferEntry &entry)
{
    // The undo columns are left NULL, which markUndone's "UndoneAt Is Null" relies on. A null
    // servIdBefore is written as NULL and an empty one as ''. A carry number already used for the
    // booking and date breaks the primary key, and the INSERT fails.
    pos.execute("INSERT INTO " + kTransferTable
                + " (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, Dishes, TblCount, POSID, UserID, CarriedAt, "
                  "IsRepeat, ServIDBefore) VALUES ("
                + QuotText(dateText(entry.bookDate)) + ", " + QuotText(entry.code) + ", "
                + QString::number(entry.carryNo) + ", " + QuotText(entry.orderId) + ", " + QuotText(entry.checkNo)
                + ", " + QString::number(entry.dishes) + ", " + numberLiteral(entry.tables) + ", "
                + QuotText(entry.posId) + ", " + QuotText(entry.userId) + ", " + QuotText(entry.carriedAt) + ", "
                + QuotText(entry.repeat ? "Y" : "N") + ", " + textOrNull(entry.servIdBefore) + ")");
}

// The key of a carry in both tables.
QString carryKey(const TransferEntry &entry)
{
    return "BookDate = " + QuotText(dateText(entry.bookDate)) + " And RsvCode = " + QuotText(entry.code)
           + " And CarryNo = " + QString::number(entry.carryNo);
}

bool markUndone(Connection &pos, const TransferEntry &entry)
{
    long changed = 0;
    pos.execute("Update " + kTransferTable + " Set UndoneAt = " + QuotText(entry.undoneAt)
                    + " , UndoneBy = " + QuotText(entry.undoneBy) + " , UndonePOSID = " + QuotText(entry.undonePosId)
                    + " Where " + carryKey(entry) + " And UndoneAt Is Null",
                &changed);
    // True only when exactly one row changed. A carry already undone, or not in the record,
    // changes none, so of two undos of the same carry only the first is told it succeeded.
    return changed == 1;
}

void recordTransferItems(Connection &pos, const TransferEntry &entry, const QList<TransferItem> &items)
{
    const QString insert = "INSERT INTO " + kTransferItemTable
                           + " (BookDate, RsvCode, CarryNo, RNo, ItemName, Qty, Price) VALUES ";
    QStringList rows;
    for (const TransferItem &item : items)
        rows << "(" + QuotText(dateText(entry.bookDate)) + ", " + QuotText(entry.code) + ", "
                    + QString::number(entry.carryNo) + ", " + QString::number(item.itemKey) + ", " + QuotText(item.name)
                    + ", " + numberLiteral(item.qty) + ", " + numberLiteral(item.price) + ")";
    // An empty list writes nothing, so no INSERT is sent with an empty VALUES.
    if (rows.isEmpty())
        return;
    // One statement for the carry where the database takes several rows in
    // one INSERT; Access takes one row at a time.
    if (pos.provider().startsWith("Microsoft.Jet", Qt::CaseInsensitive)) {
        for (const QString &row : rows)
            pos.execute(insert + row);
        return;
    }
    // For example, three items give one statement, "INSERT INTO … VALUES (…), (…), (…)".
    pos.execute(insert + rows.join(", "));
}

QList<TransferItem> transferItemsOf(Connection &pos, const TransferEntry &entry)
{
    QList<TransferItem> items;
    for (Recordset rs = pos.execute("Select RNo , ItemName , Qty , Price From " + kTransferItemTable + " Where "
                                    + carryKey(entry) + " Order by RNo");
         !rs.eof(); rs.moveNext())
        items.append({rs.field(0).toLongLong(), rs.field(1), leadingNumber(rs.field(2)), leadingNumber(rs.field(3))});
    return items;
}

QString carryText(const TransferEntry &entry, const QString &thisStation)
{
    // An empty thisStation never gives 本工作站, even for an entry whose posId is empty. For example,
    // an entry of WS01 read on WS01 gives "R0001 → P0001（本工作站 WS01，" and its CarriedAt. An undone
    // carry adds "，已撤銷 " and its UndoneAt before the closing bracket.
    const QString station = !thisStation.isEmpty() && entry.posId == thisStation ? "本工作站 " : "工作站 ";
    return entry.code + " → " + entry.orderId + "（" + station + entry.posId + "，" + entry.carriedAt
           + (entry.undone() ? "，已撤銷 " + entry.undoneAt : QString()) + "）";
}
