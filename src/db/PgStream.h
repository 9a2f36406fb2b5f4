#pragma once

#include <QByteArrayView>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// Part of the database client: rows of one PostgreSQL query read straight
// from libpq, one row at a time, as the server's own text. The daily export
// reads large days through it: Qt's driver would turn every value into a
// QVariant (a date-time parsed with its time zone) before the export turns
// it back into text.

struct pg_conn;
struct pg_result;

class PgStream {
public:
    // Whether libpq can be reached (Qt's PostgreSQL driver loads it).
    static bool isAvailable();
    // Runs a statement that returns no rows on the connection of a QPSQL
    // handle, telling watch the seconds waited about every half second while
    // the server has not answered; the number of rows changed. Throws
    // Failure when the statement fails.
    static long runWatched(pg_conn *connection, const QString &sql, const std::function<void(int seconds)> &watch);
    // The socket of a connection, for bounding a wait on it; -1 when none.
    static int socketOf(pg_conn *connection);
    // Whether an idle connection was ended by its server or the network (a
    // restart, a dropped link): what the server sent meanwhile is read
    // without waiting. The reason is libpq's.
    static bool sessionEnded(pg_conn *connection, QString *reason);
    // Sends sql on the connection of a QPSQL handle (the driver's PGconn*)
    // and reads the first row. Throws Failure when the statement fails.
    PgStream(pg_conn *connection, const QString &sql);
    // Reads and drops what is left of the result, so the connection is free.
    ~PgStream();
    PgStream(const PgStream &) = delete;
    PgStream &operator=(const PgStream &) = delete;

    // False when the statement returned no rows at all (not a query).
    bool isQuery() const { return query; }
    // True while a current row is there.
    bool hasRow() const { return row != nullptr; }
    // Moves to the next row; at the end hasRow() turns false. Throws Failure
    // when the server reports an error in the middle of the result.
    void next();
    // Ends the result now: the rest is read and dropped.
    void finish();

    int columnCount() const { return columns; }
    QString columnName(int column) const;
    // PostgreSQL type id of a column.
    unsigned columnTypeId(int column) const;
    // The Qt type Qt's PostgreSQL driver gives a column of that type id.
    static QMetaType metaTypeOf(unsigned typeId);

    // A field of the current row: null, or the server's text in UTF-8.
    bool isNull(int column) const;
    QByteArrayView text(int column) const;
    // The field as the value Qt's PostgreSQL driver would give for it (with
    // exact decimals as text).
    QVariant value(int column) const;

private:
    pg_result *nextResult();
    // Reads the results left after the last one of the statement.
    void drain();
    [[noreturn]] void fail(pg_result *result);

    pg_conn *connection = nullptr;
    pg_result *first = nullptr; // holds the column descriptions
    pg_result *row = nullptr;
    int columns = 0;
    bool query = false;
    bool done = false;
};
