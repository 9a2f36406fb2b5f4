#pragma once

#include "db/Client.h"
#include "lib/data/fdORDERI.h"
#include "transfer/TransferRecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct Failure;

// The transfer's work without windows: the link to the reservation database,
// the bookings of a date and their dishes, the check for bookings carried
// before, and the carrying of one booking into one table order. The main
// window, the benchmark and the tests all carry bookings through here.
// Connections are taken as their owners hold them: one that was never
// opened fails where it is first used, as an unset object does.

// Where the reservation database is: the connection text that the POS
// parameter ZEL_DBSource leads to, and the delimiter of its date literals.
struct ReservationSource {
    QString connectionText; // empty when ZEL_DBSource is not set
    QString dateDelim;
};

// The POS parameter ZEL_DBSource, empty when its row is missing or empty. A
// query that cannot run is passed on as a failure.
QString zelDbSource();
// The reservation database that a value of ZEL_DBSource names: an Access
// file (".MDB"), an SQLite file, a PostgreSQL server (a value that starts
// with a number, an address) or else a SQL Server; the logins come from the
// settings file.
ReservationSource reservationSource(const QString &zelDbSource);

// A booking of the reservation database, and the table order the operator
// tied it to.
struct Booking {
    QString code;      // RsvBook.RsvCode
    QString waiter;    // RsvBook.RsvName
    QString table;     // RsvBook.TblName
    double tables = 0; // RsvBook.RsvCount; the operator may change it
    QString orderId;   // OrderH.OrderPID, empty until tied
    QString checkNo;   // OrderH.CheckNo of that order
    // How many carries of the booking the record held when the run was
    // decided, and whether the operator chose to carry it again: a booking
    // carried meanwhile by another workstation is not carried.
    int knownCarries = 0;
    bool repeat = false;
};
// Moved, not copied, when a list of bookings grows: a day may hold thousands.
Q_DECLARE_TYPEINFO(Booking, Q_RELOCATABLE_TYPE);

// A reserved dish of a booking (a row of RsvTRItem).
struct Dish {
    QString name, type, code, kpType;
};

// The literal of a booking date in a statement on the reservation database
// (between its date delimiter) and on the POS database (as its dialect
// writes a date at midnight); the day as "YYYY/MM/DD" in both, empty for an
// invalid date.
QString reservationDayLiteral(const QDate &day, const QString &dateDelim);
QString posDayLiteral(const QDate &day);

// The bookings of a booking date, in the order of their code.
QList<Booking> bookingsOf(const std::unique_ptr<Connection> &rsv, const QString &dateDelim, const QDate &day);
// The same bookings taken one at a time, for a caller that keeps them in a
// form of its own (the main window's grid): all are read when it is made, so
// a failure comes before the first, and each row is let go once taken.
class BookingRows {
public:
    BookingRows(const std::unique_ptr<Connection> &rsv, const QString &dateDelim, const QDate &day);
    bool atEnd() const { return !rs.isOpen() || rs.eof(); }
    Booking next();

private:
    Recordset rs;
    int codeField = -1;
    int nameField = -1;
    int tableField = -1;
    int countField = -1;
};
// The dishes of a booking, in the order of their ItemNo.
QList<Dish> dishesOf(const std::unique_ptr<Connection> &rsv, const QString &code);
// Whether the booking's order holds every one of its dishes already as an
// item that a transfer writes (menu type 999, same code and name): how a
// booking carried before the record of transfers existed is told.
bool orderHoldsDishes(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                      const Booking &booking);

// Why nothing may be carried into a booking's order: empty when it is an
// open order (no settling date, as the picker lists them) of the booking
// date; else the order missing, or "點單 P0001 已結帳，未轉入". Sets the
// order's bill number when it is open.
QString orderRefusal(const std::unique_ptr<Connection> &pos, const QDate &day, const QString &orderId,
                     QString *checkNo = nullptr);

// An open order of a booking date as the picker of 指定桌次 lists it.
struct OpenOrder {
    QString table;         // OrderH.TblName
    QString orderId;       // OrderH.OrderPID
    QString checkNo;       // OrderH.CheckNo
    QString opened;        // OrderH.OrderTime, as stored
    QString tiedTo;        // the first other booking of the list tied to it, empty when none
    bool ownTable = false; // of the booking's own table (blanks around the names aside)
};
// The open orders (no settling date) of the booking date that
// bookings[index] may be tied to, by table name and order id; those of the
// booking's own table come first. Each names another booking of the list
// already tied to it.
QList<OpenOrder> openOrdersFor(const std::unique_ptr<Connection> &pos, const QDate &day, const QList<Booking> &bookings,
                               int index);
// What tying by table name (自動指定) did to a list of bookings.
struct AutoTie {
    int tied = 0; // bookings given an order
    // The bookings without an order that it could not tie, in list order,
    // each with the reason: "R0003 找不到桌名 A5 的點單", "R0007 有 2 張 B1
    // 的點單", "R0004 桌名 A5 的點單 P0002 已指定 R0001", "R0009 沒有桌名".
    QList<int> untiedRows;
    QStringList untied;
    // "已自動指定 N 筆" and, when some are left, "；未指定 M 筆：" and their reasons.
    QString text() const;
};
// A table name as two names are compared for tying: blanks around it
// dropped, full-width letters and digits as their half-width ones.
QString tableKey(const QString &table);
// Ties every booking of the list without an order to the one open order of
// the booking date (as the picker lists them) whose table name is the
// booking's, when exactly one order has it and no other booking of the list
// is tied to it; sets order id and bill number as a pick does. Bookings
// with an order are left as they are, and no order is given to two.
AutoTie tieByTable(const std::unique_ptr<Connection> &pos, const QDate &day, QList<Booking> &bookings);

// The codes of the bookings of the list, bookings[index] left out, that are
// tied to the order, in list order: the order would hold the dishes of two
// bookings.
QStringList bookingsTiedTo(const QList<Booking> &bookings, int index, const QString &orderId);

// The orders that two or more bookings of a run would put dishes into, one
// line each with its bookings in list order ("P0001：R0001、R0003");
// bookings without an order, tables or dishes are left out, as the run
// passes them over (dishes are read only for bookings sharing an order).
QStringList sharedOrders(const std::unique_ptr<Connection> &rsv, const QList<Booking> &bookings);

// A booking of a run that was carried before: by the record of transfers,
// from any workstation into any order, or by its order holding its dishes.
struct EarlierCarry {
    int index = 0;                // of the booking in the list given
    QList<TransferEntry> carries; // the record's, oldest first
    bool heldByOrder = false;     // no record, but the order holds the dishes
    // "R0001 → P0001（工作站 WS01，2024/01/05 18:30:12）", one line per carry;
    // a carry of this workstation says 本工作站.
    QString text(const Booking &booking) const;
};
// The bookings with an order and tables that were carried before; fills in
// each booking's known carries. The record of transfers must be there.
QList<EarlierCarry> earlierCarries(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                                   const QDate &day, QList<Booking> &bookings);

// What became of one booking in a run.
struct CarryResult {
    enum class Outcome {
        Carried,      // every dish written, the waiter on the order, the carry recorded
        Failed,       // nothing written: reason says why
        Skipped,      // nothing written: skip says why
        OrderMissing, // the order is no order of the booking date: the run ends
        Stopped,      // nothing written, and every booking after it would fail too
        Unknown,      // the answer to its COMMIT was lost and the record cannot be read: the run ends
    };
    enum class Skip { None, NoOrder, NoTables, NoDishes, CarriedElsewhere };
    Outcome outcome = Outcome::Skipped;
    Skip skip = Skip::None;
    int dishes = 0; // written
    // Failed, Stopped and Unknown: the database's reason; CarriedElsewhere:
    // where and when; OrderMissing: the message that ends the run.
    QString reason;
};

// What the operator is asked to do about a booking whose outcome is unknown.
inline const QString kUnknownOutcomeAdvice = QStringLiteral(
    "請在連線恢復後查看轉入記錄：有這次轉入就是已轉入；沒有就是未轉入，可以再轉入。");

// One transfer run of a booking date into the POS: carries bookings one by
// one, each in a transaction of its own, keeps the counts and writes the
// run's audit lines to the run log.
class TransferRun {
public:
    TransferRun(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv, const QDate &bookDate);

    // The run log's opening line, with the operator and the workstation.
    void start();
    // Carries the booking's dishes into its order as items at price 0 (its
    // tables as quantity), writes its waiter into the order's header and
    // records the carry, all in one transaction: all of it or nothing. A
    // booking without order or tables is passed over uncounted. The order
    // must be an open order of the booking date. No statement waits for its
    // answer longer than the lock limit and 30 seconds. When the answer to
    // the COMMIT is lost, the record of transfers, read on a new connection,
    // tells whether the booking was carried; when it cannot be read, the
    // outcome is Unknown.
    CarryResult carry(const Booking &booking);
    // Counts a booking the operator chose not to carry again.
    void decline() { ++skippedCount; }
    // Counts the bookings a run that ended early did not reach.
    void notReached(int count) { unreached += count; }
    // "轉入資料筆數：N", then the failed, skipped and not reached ones.
    QString countsText() const;
    // The run log's closing line.
    void finish();

    // False once a line of the run could not be written to the run log; the
    // record of transfers holds the carries all the same.
    bool logComplete() const { return logWritten; }
    int carried() const { return carriedCount; }
    int failed() const { return failedCount; }
    int skipped() const { return skippedCount; }
    int unknown() const { return unknownCount; }

    // Told what a statement of the run waits for, once the wait passes two
    // seconds (SQLite), to show it while it lasts.
    void setWaitNotice(std::function<void(const QString &text)> notice) { waitNotice = std::move(notice); }

private:
    // Where the booking being carried is: the step that reports a failure,
    // the dish being written, the table a statement may wait for, and
    // whether the reservation database is being read.
    struct InFlight {
        QString step = QStringLiteral("TransferRun_carry");
        QString dish;
        QString table;
        bool reservations = false; // reading the reservation database
        TransferEntry entry;       // the carry being recorded, once its row is written
        bool committing = false;   // the COMMIT was sent
    };

    void log(const QString &line);
    // Writes the booking within the transaction; throws on any failure.
    CarryResult write(Connection &cnn, const Booking &booking);
    // What a failure inside a booking's transaction makes of it, reported.
    CarryResult failedCarry(const Booking &booking, const Failure &failure);
    // Counts the booking's result and writes its line of the run log.
    void logResult(const Booking &booking, const CarryResult &result);

    const std::unique_ptr<Connection> &pos;
    const std::unique_ptr<Connection> &rsv;
    QDate day;
    InFlight inFlight;
    std::function<void(const QString &)> waitNotice;
    int carriedCount = 0;
    int failedCount = 0;
    int skippedCount = 0;
    int unknownCount = 0;
    int unreached = 0;
    bool logWritten = true;
};

// What an undo of a carry (撤銷轉入) did: done, or refused with the reason
// and nothing changed.
struct UndoResult {
    bool done = false;
    TransferEntry entry; // the carry, as the record held it before the undo
    int dishes = 0;      // items deleted
    QString reason;      // why it was refused
};
// The carry of the booking an undo takes: the one numbered carryNo, or the
// newest that is not undone when carryNo is 0. Empty reason when there is
// one to take; the refusal otherwise ("訂席 R0001 沒有可撤銷的轉入").
QString undoTarget(Connection &pos, const QDate &day, const QString &code, int carryNo, TransferEntry *entry);
// Takes back a carry in one transaction: deletes exactly the order items it
// wrote, puts back the waiter the order held before and marks it undone in
// the record (the workstation's clock, operator and workstation). Refused,
// nothing changed, when the carry is undone already or is not the newest
// of its booking, when the order is no longer an open order of the booking
// date, or when one of its items is gone, voided or changed (name,
// quantity, price) since. Writes its line to the run log.
UndoResult undoCarry(const std::unique_ptr<Connection> &pos, const QDate &day, const QString &code, int carryNo = 0);

// Whether a failure will fail every booking after it as well: the
// connection is lost, the database takes no writes from this login, or its
// disk is full.
bool failsEveryBooking(const Failure &failure);

// The run log's lines for the operator's answers before a run.
void logDateChangedAnswer(const QDate &listed, const QDate &box);
void logRepeatAnswer(const QStringList &carried, bool again);
