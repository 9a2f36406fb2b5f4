#pragma once

#include <QVariant>

class Connection;

// One row of the POS order-header table ORDERH; every field holds nothing, a
// text or a number and is named after the column it feeds.
struct OrderHRec {
    QVariant RNo, OPDate, OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, CheckNo, BillTime, CustTotal,
        CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, Remark, POSID, StoreID;
};

// Inserts the record as one ORDERH row on cnn, stamped with FileDate, and
// stores the key the database generated in RNo. False after a reported failure.
bool ADD_ORDERH(OrderHRec &record, Connection &cnn);
// Writes the record over the ORDERH row with its RNo, keeping FileDate and
// stamping UpdDate with the database's clock. True when the statement ran,
// also when no row has that RNo.
bool UPD_ORDERH(OrderHRec &record, Connection &cnn);
