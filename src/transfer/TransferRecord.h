#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Connection;

// The record of transfers: a table of the program's own in the POS
// database, one row for each time a booking was carried into an order. It
// is written in the transaction that writes the booking's dishes, so it
// holds a booking exactly when its dishes are there, whichever workstation
// carried it. A booking's carries are numbered from 1; the key (booking
// date, booking code, carry number) lets only one of two workstations
// carrying the same booking at once record it.

// The table's name: no table of the POS carries the program's name.
inline const QString kTransferTable = QStringLiteral("AutoZEL_Transfer");
// The statement that makes the table, the same on every database.
QString transferTableSql();

// One row of the record.
struct TransferEntry {
    QDate bookDate;
    QString code;    // the booking
    int carryNo = 0; // 1 for the first carry, 2 for the first repeat, ...
    QString orderId, checkNo;
    int dishes = 0;
    double tables = 0;
    QString posId, userId;
    QString carriedAt; // the workstation's clock, "YYYY/MM/DD hh:mm:ss"
    bool repeat = false;
};

// Makes sure the table is there, making it when it is missing. False when it
// can be neither read nor made, with the database's reason.
bool ensureTransferRecord(Connection &pos, QString *reason);
// The carries of a booking date, by booking and carry number; of one booking
// when code is given.
QList<TransferEntry> transfersOf(Connection &pos, const QDate &day, const QString &code = QString());
// Adds a row; fails when the booking's carry number is taken already.
void recordTransfer(Connection &pos, const TransferEntry &entry);
// "R0001 → P0001（工作站 WS01，2024/01/05 18:30:12）": where and when; a
// carry of the workstation thisStation says 本工作站 WS01.
QString carryText(const TransferEntry &entry, const QString &thisStation = QString());
