#pragma once

#include <QVariant>

class Connection;

// One row of the POS order-item table ORDERI; every field holds nothing, a
// text or a number and is named after the column it feeds.
struct OrderIRec {
    QVariant RNo, OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, TypeNo, ListNo, ItemName, ItemType, Price,
        Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, Remark, UpdDate, FileDate, ItemCode, OrderUserID,
        RefCheckNo, RefKPType, ServType, KSMark;
};

// The INSERT statement that ADD_ORDERI sends for a record.
QString orderItemInsertSql(const OrderIRec &record);
// Inserts the record as one ORDERI row on cnn and stores the key the
// database generated in RNo; a failure is thrown, not reported, so a caller
// that writes several rows as one can undo them all and report once.
void insertOrderItem(OrderIRec &record, Connection &cnn);
// Inserts the record as one ORDERI row on cnn and stores the key the
// database generated in RNo. False after a reported failure, whose
// description goes into reason when one is given.
bool ADD_ORDERI(OrderIRec &record, Connection &cnn, QString *reason = nullptr);
// Writes the record over the ORDERI row with its RNo, keeping FileDate and
// stamping UpdDate with the database's clock. True when the statement ran,
// also when no row has that RNo.
bool UPD_ORDERI(OrderIRec &record, Connection &cnn);
