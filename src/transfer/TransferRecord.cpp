#include "transfer/TransferRecord.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"

namespace {

// The booking date as the record keeps it: the text "YYYY/MM/DD", the same on
// every database.
QString dateText(const QDate &day) { return day.toString("yyyy/MM/dd"); }

} // namespace

QString transferTableSql()
{
    return "CREATE TABLE " + kTransferTable
           + " (BookDate VARCHAR(10) NOT NULL, RsvCode VARCHAR(60) NOT NULL, CarryNo INTEGER NOT NULL, "
             "OrderPID VARCHAR(40), CheckNo VARCHAR(40), Dishes INTEGER, TblCount NUMERIC(12,2), POSID VARCHAR(20), "
             "UserID VARCHAR(40), CarriedAt VARCHAR(19), IsRepeat CHAR(1), "
             "PRIMARY KEY (BookDate, RsvCode, CarryNo))";
}

bool ensureTransferRecord(Connection &pos, QString *reason)
{
    const QString probe = "Select Count(*) From " + kTransferTable + " Where 1 = 0";
    try {
        pos.execute(probe);
        return true;
    } catch (const Failure &) {}
    try {
        pos.execute(transferTableSql());
        return true;
    } catch (const Failure &failure) {
        // Another workstation may have made it meanwhile.
        try {
            pos.execute(probe);
            return true;
        } catch (const Failure &) {}
        if (reason)
            *reason = failure.description;
        return false;
    }
}

QList<TransferEntry> transfersOf(Connection &pos, const QDate &day, const QString &code)
{
    QString sql = "Select RsvCode , CarryNo , OrderPID , CheckNo , Dishes , TblCount , POSID , UserID , CarriedAt , "
                  "IsRepeat From "
                  + kTransferTable + " Where BookDate = " + QuotText(dateText(day));
    if (!code.isNull())
        sql += " And RsvCode = " + QuotText(code);
    sql += " Order by RsvCode , CarryNo";
    QList<TransferEntry> entries;
    for (Recordset rs = pos.execute(sql); !rs.eof(); rs.moveNext()) {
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
        entry.repeat = rs.field(9) == "Y";
        entries.append(entry);
    }
    return entries;
}

void recordTransfer(Connection &pos, const TransferEntry &entry)
{
    pos.execute("INSERT INTO " + kTransferTable
                + " (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, Dishes, TblCount, POSID, UserID, CarriedAt, "
                  "IsRepeat) VALUES ("
                + QuotText(dateText(entry.bookDate)) + ", " + QuotText(entry.code) + ", "
                + QString::number(entry.carryNo) + ", " + QuotText(entry.orderId) + ", " + QuotText(entry.checkNo)
                + ", " + QString::number(entry.dishes) + ", " + numberLiteral(entry.tables) + ", "
                + QuotText(entry.posId) + ", " + QuotText(entry.userId) + ", " + QuotText(entry.carriedAt) + ", "
                + QuotText(entry.repeat ? "Y" : "N") + ")");
}

QString carryText(const TransferEntry &entry, const QString &thisStation)
{
    const QString station = !thisStation.isEmpty() && entry.posId == thisStation ? "本工作站 " : "工作站 ";
    return entry.code + " → " + entry.orderId + "（" + station + entry.posId + "，" + entry.carriedAt + "）";
}
