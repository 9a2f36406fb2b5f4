#include "transfer/fdORDERI.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"

namespace {

QString number(const QVariant &field)
{
    return numberText(leadingNumber(field.isNull() ? QString() : field.toString()));
}

} // namespace

QString orderItemInsertSql(const OrderIRec &r)
{
    return "INSERT INTO ORDERI ( " + QStringLiteral(" OPDate, ") + " OrderPID, " + " OrderDate, " + " OrderTime, "
           + " TblName, " + " TblSeq, " + " TypeNo, " + " ListNo, " + " ItemName, " + " ItemType, " + " Price, "
           + " Qty, " + " Amt, " + " PriceType, " + " PriceCap, " + " KPort, " + " POSID, " + " DelMark, "
           + " KPMark, " + " Remark, " + " ItemCode, " + " OrderUserID, " + " RefCheckNo, " + " RefKPType, "
           + " ServType, " + " KSMark , " + " UpdDate, " + " FileDate " + " ) VALUES ( " + QuotDate(r.OPDate) + ", "
           + QuotText(r.OrderPID) + ", " + QuotDate(r.OrderDate) + ", " + QuotText(r.OrderTime) + ", "
           + QuotText(r.TblName) + ", " + number(r.TblSeq) + ", " + number(r.TypeNo) + ", " + number(r.ListNo) + ", "
           + QuotText(r.ItemName) + ", " + QuotText(r.ItemType) + ", " + number(r.Price) + ", " + number(r.Qty)
           + ", " + number(r.Amt) + ", " + QuotText(r.PriceType) + ", " + QuotText(r.PriceCap) + ", "
           + QuotText(r.KPort) + ", " + QuotText(r.POSID) + ", " + QuotText(r.DelMark) + ", " + QuotText(r.KPMark)
           + ", " + QuotText(r.Remark) + ", " + QuotText(r.ItemCode) + ", " + QuotText(r.OrderUserID) + ", "
           + QuotText(r.RefCheckNo) + ", " + QuotText(r.RefKPType) + ", " + QuotText(r.ServType) + ", "
           + QuotText(r.KSMark) + ", " + "NULL" + ", " + gNowFunc + ") ";
}

bool ADD_ORDERI(OrderIRec &record, Connection &cnn)
{
    bool result = false;
    guarded("ADD_ORDERI", [&] {
        const QString sql = orderItemInsertSql(record);
        cnn.execute(sql);
        Recordset key = cnn.execute(gIdentitySQL);
        record.RNo = leadingNumber(key.field(0));
        key.close();
        result = true;
    });
    return result;
}
