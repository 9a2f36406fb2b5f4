/*
 * Writes order items (ORDERI rows) from SQL text built out of an OrderIRec. orderItemInsertSql
 * turns a record into an INSERT; ADD_ORDERI runs it and reads the key the database assigned back
 * into record.RNo. UPD_ORDERI rewrites every column of the row with that RNo. Both run inside
 * guarded under their own tag and set their result only after their statements ran.
 */
#include "transfer/fdORDERI.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"

QString orderItemInsertSql(const OrderIRec &r)
{
    // Built once: 28 columns, the first 26 filled from the record in this order, the last two,
    // UpdDate and FileDate, added after the loop. RNo is absent, so the database assigns it.
    static const QString columns = "INSERT INTO ORDERI ( " + QStringLiteral(" OPDate, ") + " OrderPID, "
                                   + " OrderDate, " + " OrderTime, " + " TblName, " + " TblSeq, " + " TypeNo, "
                                   + " ListNo, " + " ItemName, " + " ItemType, " + " Price, " + " Qty, " + " Amt, "
                                   + " PriceType, " + " PriceCap, " + " KPort, " + " POSID, " + " DelMark, "
                                   + " KPMark, " + " Remark, " + " ItemCode, " + " OrderUserID, " + " RefCheckNo, "
                                   + " RefKPType, " + " ServType, " + " KSMark , " + " UpdDate, " + " FileDate "
                                   + " ) VALUES ( ";
    const QString values[] = {
        QuotDate(r.OPDate),   QuotText(r.OrderPID),    QuotDate(r.OrderDate),   QuotText(r.OrderTime),
        QuotText(r.TblName),  numberLiteral(r.TblSeq), numberLiteral(r.TypeNo), numberLiteral(r.ListNo),
        QuotText(r.ItemName), QuotText(r.ItemType),    numberLiteral(r.Price),  numberLiteral(r.Qty),
        numberLiteral(r.Amt), QuotText(r.PriceType),   QuotText(r.PriceCap),    QuotText(r.KPort),
        QuotText(r.POSID),    QuotText(r.DelMark),     QuotText(r.KPMark),      QuotText(r.Remark),
        QuotText(r.ItemCode), QuotText(r.OrderUserID), QuotText(r.RefCheckNo),  QuotText(r.RefKPType),
        QuotText(r.ServType), QuotText(r.KSMark)};
    // Appended into one buffer: joined with + piece by piece, the long
    // statement was copied once for every piece, on every dish.
    QString sql;
    sql.reserve(columns.size() + 512);
    sql += columns;
    for (const QString &value : values) {
        sql += value;
        sql += u", ";
    }
    // Every value is followed by a comma, so what follows the 26th is UpdDate, NULL for a new
    // item, then FileDate, written as the expression in gNowFunc.
    sql += u"NULL, ";
    sql += gNowFunc;
    sql += u") ";
    return sql;
}

bool ADD_ORDERI(OrderIRec &record, Connection &cnn, QString *reason)
{
    bool result = false;
    guarded("ADD_ORDERI", [&] {
        try {
            const QString sql = orderItemInsertSql(record);
            cnn.execute(sql);
            // The key query runs right after the insert on the same connection; the RNo read here
            // is the key the transfer record later keeps for this item.
            Recordset key = cnn.execute(gIdentitySQL);
            record.RNo = leadingNumber(key.field(0));
            key.close();
        } catch (const Failure &failure) {
            if (reason)
                *reason = failure.description;
            throw;
        }
        result = true;
    });
    return result;
}

bool UPD_ORDERI(OrderIRec &record, Connection &cnn)
{
    bool result = false;
    guarded("UPD_ORDERI", [&] {
        const OrderIRec &r = record;
        // Every column is rewritten from the record, so a field left unset overwrites what the row
        // held. FileDate is assigned to itself, keeping the time the insert stamped, while UpdDate
        // gets gNowFunc.
        const QStringList assignments{" OPDate = " + QuotDate(r.OPDate),
                                      " OrderPID = " + QuotText(r.OrderPID),
                                      " OrderDate = " + QuotDate(r.OrderDate),
                                      " OrderTime = " + QuotText(r.OrderTime),
                                      " TblName = " + QuotText(r.TblName),
                                      " TblSeq = " + numberLiteral(r.TblSeq),
                                      " TypeNo = " + numberLiteral(r.TypeNo),
                                      " ListNo = " + numberLiteral(r.ListNo),
                                      " ItemName = " + QuotText(r.ItemName),
                                      " ItemType = " + QuotText(r.ItemType),
                                      " Price = " + numberLiteral(r.Price),
                                      " Qty = " + numberLiteral(r.Qty),
                                      " Amt = " + numberLiteral(r.Amt),
                                      " PriceType = " + QuotText(r.PriceType),
                                      " PriceCap = " + QuotText(r.PriceCap),
                                      " KPort = " + QuotText(r.KPort),
                                      " POSID = " + QuotText(r.POSID),
                                      " DelMark = " + QuotText(r.DelMark),
                                      " KPMark = " + QuotText(r.KPMark),
                                      " Remark = " + QuotText(r.Remark),
                                      " FileDate =  FileDate ",
                                      " UpdDate =  " + gNowFunc,
                                      " ItemCode = " + QuotText(r.ItemCode),
                                      " OrderUserID = " + QuotText(r.OrderUserID),
                                      " RefCheckNo = " + QuotText(r.RefCheckNo),
                                      " RefKPtype = " + QuotText(r.RefKPType),
                                      " ServType = " + QuotText(r.ServType),
                                      " KSMark = " + QuotText(r.KSMark)};
        // The row is chosen by RNo alone, so record must carry the key ADD_ORDERI read back.
        const QString sql = "UPDATE ORDERI SET " + assignments.join(", ") + " WHERE RNo = " + numberLiteral(r.RNo);
        cnn.execute(sql);
        result = true;
    });
    return result;
}
