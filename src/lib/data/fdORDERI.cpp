#include "lib/data/fdORDERI.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/RecordColumns.h"

namespace {

using Column = RecordColumn<OrderIRec>;

// The columns both statements write from the record, in the order of the
// record; UpdDate and FileDate are stamped apart.
const Column kColumns[] = {
    {"OPDate", &OrderIRec::OPDate, Literal::Date},
    {"OrderPID", &OrderIRec::OrderPID, Literal::Text},
    {"OrderDate", &OrderIRec::OrderDate, Literal::Date},
    {"OrderTime", &OrderIRec::OrderTime, Literal::Text},
    {"TblName", &OrderIRec::TblName, Literal::Text},
    {"TblSeq", &OrderIRec::TblSeq, Literal::Number},
    {"TypeNo", &OrderIRec::TypeNo, Literal::Number},
    {"ListNo", &OrderIRec::ListNo, Literal::Number},
    {"ItemName", &OrderIRec::ItemName, Literal::Text},
    {"ItemType", &OrderIRec::ItemType, Literal::Text},
    {"Price", &OrderIRec::Price, Literal::Number},
    {"Qty", &OrderIRec::Qty, Literal::Number},
    {"Amt", &OrderIRec::Amt, Literal::Number},
    {"PriceType", &OrderIRec::PriceType, Literal::Text},
    {"PriceCap", &OrderIRec::PriceCap, Literal::Text},
    {"KPort", &OrderIRec::KPort, Literal::Text},
    {"POSID", &OrderIRec::POSID, Literal::Text},
    {"DelMark", &OrderIRec::DelMark, Literal::Text},
    {"KPMark", &OrderIRec::KPMark, Literal::Text},
    {"Remark", &OrderIRec::Remark, Literal::Text},
    {"ItemCode", &OrderIRec::ItemCode, Literal::Text},
    {"OrderUserID", &OrderIRec::OrderUserID, Literal::Text},
    {"RefCheckNo", &OrderIRec::RefCheckNo, Literal::Text},
    {"RefKPType", &OrderIRec::RefKPType, Literal::Text},
    {"ServType", &OrderIRec::ServType, Literal::Text},
    {"KSMark", &OrderIRec::KSMark, Literal::Text},
};

bool is(const Column &column, const char *name) { return qstrcmp(column.name, name) == 0; }

// The column list of the insert, as the POS programs send it (KSMark
// followed by " , ").
QString insertColumns()
{
    QString text = "INSERT INTO ORDERI ( ";
    for (const Column &column : kColumns)
        text += " " + QString::fromLatin1(column.name) + (is(column, "KSMark") ? " , " : ", ");
    return text + " UpdDate, " + " FileDate " + " ) VALUES ( ";
}

} // namespace

QString orderItemInsertSql(const OrderIRec &r)
{
    static const QString columns = insertColumns();
    // Appended into one buffer: joined with + piece by piece, the long
    // statement was copied once for every piece, on every dish.
    QString sql;
    sql.reserve(columns.size() + 512);
    sql += columns;
    for (const Column &column : kColumns) {
        sql += columnLiteral(r, column);
        sql += u", ";
    }
    sql += u"NULL, ";
    sql += gNowFunc;
    sql += u") ";
    return sql;
}

void insertOrderItem(OrderIRec &record, Connection &cnn)
{
    cnn.execute(orderItemInsertSql(record));
    Recordset key = cnn.execute(gIdentitySQL);
    record.RNo = leadingNumber(key.field(0));
    key.close();
}

bool ADD_ORDERI(OrderIRec &record, Connection &cnn, QString *reason)
{
    bool result = false;
    guarded("ADD_ORDERI", [&] {
        try {
            insertOrderItem(record, cnn);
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
        QStringList assignments;
        for (const Column &column : kColumns) {
            // The stamps come between the remark and the item code, and the
            // routing code is spelled RefKPtype, as the POS programs send it.
            if (is(column, "ItemCode"))
                assignments << " FileDate =  FileDate "
                            << " UpdDate =  " + gNowFunc;
            const QString name = is(column, "RefKPType") ? QStringLiteral("RefKPtype")
                                                         : QString::fromLatin1(column.name);
            assignments << " " + name + " = " + columnLiteral(record, column);
        }
        const QString sql = "UPDATE ORDERI SET " + assignments.join(", ") + " WHERE RNo = " + numberLiteral(record.RNo);
        cnn.execute(sql);
        result = true;
    });
    return result;
}
