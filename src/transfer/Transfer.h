#pragma once

#include "lib/data/fdORDERI.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Connection;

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
};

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

// The bookings of a booking date, in the order the database returns them.
QList<Booking> bookingsOf(const std::unique_ptr<Connection> &rsv, const QString &dateDelim, const QDate &day);
// The dishes of a booking, in the order of their ItemNo.
QList<Dish> dishesOf(const std::unique_ptr<Connection> &rsv, const QString &code);
// Whether the booking's order holds one of its dishes already as an item
// that a transfer writes (menu type 999, same code and name).
bool orderHoldsDishes(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv,
                      const Booking &booking);

// What became of one booking in a run.
struct CarryResult {
    enum class Outcome {
        Carried,      // every dish written, the waiter on the order
        Failed,       // a dish could not be written: reason says why
        Skipped,      // nothing written: skip says why
        OrderMissing, // the order is no order of the booking date: the run ends
    };
    enum class Skip { None, NoOrder, NoTables, NoDishes };
    Outcome outcome = Outcome::Skipped;
    Skip skip = Skip::None;
    int dishesWritten = 0;
    int dishesFailed = 0;
    // Failed: the database's reason for the last dish not written;
    // OrderMissing: the message that ends the run.
    QString reason;
};

// One transfer run of a booking date into the POS: carries bookings one by
// one, keeps the counts and writes the run's audit lines to the run log.
class TransferRun {
public:
    TransferRun(const std::unique_ptr<Connection> &pos, const std::unique_ptr<Connection> &rsv, const QDate &bookDate);

    // The run log's opening line, with the operator and the workstation.
    void start();
    // Carries the booking's dishes into its order as items at price 0 (its
    // tables as quantity) and writes its waiter into the order's header. A
    // dish that fails is reported and logged, and the others are written.
    // An order missing for the booking date is logged as the end of the run.
    CarryResult carry(const Booking &booking);
    // "轉入資料筆數：N", with the failures when there were any.
    QString countsText() const;
    // The run log's closing line.
    void finish();

    int carried() const { return carriedCount; }
    int failed() const { return failedCount; }

private:
    const std::unique_ptr<Connection> &pos;
    const std::unique_ptr<Connection> &rsv;
    QDate day;
    int carriedCount = 0;
    int failedCount = 0;
};

// The run log's lines for the operator's answers before a run.
void logDateChangedAnswer(const QDate &listed, const QDate &box);
void logRepeatAnswer(const QStringList &carried, bool again);
