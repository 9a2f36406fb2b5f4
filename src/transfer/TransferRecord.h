#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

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
// The second table of the record: the order items each carry wrote, by the
// key the database gave them (ORDERI.RNo), with the name, quantity and
// price they were written with, so that an undo takes back exactly those.
inline const QString kTransferItemTable = QStringLiteral("AutoZEL_TransferItem");
// The statements that make the two tables, the same on every database.
QString transferTableSql();
QString transferItemTableSql();
// The statements that bring a record made before carries could be undone
// up to date, one per column added: the waiter the order held before the
// carry, and when, by whom and on which workstation it was undone. provider
// is the connection's (SQL Server adds a column without the word COLUMN).
QStringList transferColumnsSql(const QString &provider = QString());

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
    QString servIdBefore; // OrderH.ServID before the carry wrote the booking's waiter; null for NULL
    // Set once the carry was undone: the workstation's clock, the operator
    // and the workstation. An undone carry no longer counts as carried.
    QString undoneAt, undoneBy, undonePosId;
    bool undone() const { return !undoneAt.isEmpty(); }
};

// An order item a carry wrote, as it was written.
struct TransferItem {
    qint64 itemKey = 0; // ORDERI.RNo
    QString name;       // ORDERI.ItemName
    double qty = 0;     // ORDERI.Qty
    double price = 0;   // ORDERI.Price
};

// Makes sure both tables are there with every column, making a missing
// table and adding missing columns. False when that can be neither read
// nor done, with the database's reason.
bool ensureTransferRecord(Connection &pos, QString *reason);
// The carries of a booking date, by booking and carry number; of one booking
// when code is given.
QList<TransferEntry> transfersOf(Connection &pos, const QDate &day, const QString &code = QString());
// Adds a row; fails when the booking's carry number is taken already.
void recordTransfer(Connection &pos, const TransferEntry &entry);
// The condition that picks the carry's rows in both tables.
QString carryKey(const TransferEntry &entry);
// Marks the carry undone with the entry's undoneAt, undoneBy and
// undonePosId; false when it was marked already (another workstation's undo
// came first).
bool markUndone(Connection &pos, const TransferEntry &entry);
// Adds the rows of the order items the carry wrote.
void recordTransferItems(Connection &pos, const TransferEntry &entry, const QList<TransferItem> &items);
// The order items the carry wrote, by item key.
QList<TransferItem> transferItemsOf(Connection &pos, const TransferEntry &entry);
// "R0001 → P0001（工作站 WS01，2024/01/05 18:30:12）": where and when; a
// carry of the workstation thisStation says 本工作站 WS01; an undone carry
// ends "，已撤銷 2024/01/05 19:02:40）".
QString carryText(const TransferEntry &entry, const QString &thisStation = QString());
