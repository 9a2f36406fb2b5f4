/*
 * Writes an OrderHRec as a row of ORDERH. The kColumns table gives, for each column, its name, the
 * record field that feeds it and the kind of literal its value becomes. ADD_ORDERH and UPD_ORDERH
 * both walk this table, so they share the same column order and quoting. The insert then reads the
 * generated key back on the same connection, and the update finds its row by RNo.
 */
#include "lib/data/fdORDERH.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/RecordColumns.h"

namespace {

using Column = RecordColumn<OrderHRec>;

// The columns both statements write, in the order of the record; the head
// counts are texts.
const Column kColumns[] = {
    {"OPDate", &OrderHRec::OPDate, Literal::Date},
    {"OrderPID", &OrderHRec::OrderPID, Literal::Text},
    {"OrderDate", &OrderHRec::OrderDate, Literal::Date},
    {"AreaNo", &OrderHRec::AreaNo, Literal::Number},
    {"TblNo", &OrderHRec::TblNo, Literal::Number},
    {"TblName", &OrderHRec::TblName, Literal::Text},
    {"TblSeq", &OrderHRec::TblSeq, Literal::Number},
    {"OrderAmt", &OrderHRec::OrderAmt, Literal::Number},
    {"CheckNo", &OrderHRec::CheckNo, Literal::Text},
    {"BillTime", &OrderHRec::BillTime, Literal::Text},
    {"CustTotal", &OrderHRec::CustTotal, Literal::Number},
    {"CustCount01", &OrderHRec::CustCount01, Literal::Text},
    {"CustCount02", &OrderHRec::CustCount02, Literal::Text},
    {"CustCount03", &OrderHRec::CustCount03, Literal::Text},
    {"CustCount04", &OrderHRec::CustCount04, Literal::Text},
    {"ServID", &OrderHRec::ServID, Literal::Text},
    {"UserID", &OrderHRec::UserID, Literal::Text},
    {"Remark", &OrderHRec::Remark, Literal::Text},
    {"POSID", &OrderHRec::POSID, Literal::Text},
    {"StoreID", &OrderHRec::StoreID, Literal::Text},
};

} // namespace

bool ADD_ORDERH(OrderHRec &record, Connection &cnn)
{
    bool result = false;
    guarded("ADD_ORDERH", [&] {
        QString columns;
        QString values;
        for (const Column &column : kColumns) {
            // Each name and value ends in ", ", so FileDate closes both lists: with 20 columns the
            // name list ends "StoreID, FileDate".
            columns += " " + QString::fromLatin1(column.name) + ", ";
            values += columnLiteral(record, column) + ", ";
        }
        // gNowFunc is the value that stamps FileDate.
        const QString sql = "INSERT INTO ORDERH ( " + columns + " FileDate " + " ) VALUES ( " + values + gNowFunc
                            + ") ";
        cnn.execute(sql);
        // The identity query runs on the same cnn right after the insert, so it returns the key of
        // this row.
        Recordset key = cnn.execute(gIdentitySQL);
        // leadingNumber stores the key in RNo as a number.
        record.RNo = leadingNumber(key.field(0));
        key.close();
        result = true;
    });
    return result;
}

bool UPD_ORDERH(OrderHRec &record, Connection &cnn)
{
    bool result = false;
    guarded("UPD_ORDERH", [&] {
        QString sql = "UPDATE ORDERH SET ";
        for (const Column &column : kColumns)
            sql += " " + QString::fromLatin1(column.name) + " = " + columnLiteral(record, column) + ", ";
        // Setting FileDate to itself keeps its stored value, while UpdDate takes the database's
        // clock.
        sql += " FileDate =  FileDate " + QStringLiteral(", ") + " UpdDate =  " + gNowFunc
               + " WHERE RNo = " + numberLiteral(record.RNo);
        cnn.execute(sql);
        result = true;
    });
    return result;
}
