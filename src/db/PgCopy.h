#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// Part of the database client: rows sent to a PostgreSQL table with
// COPY ... FROM STDIN through libpq, in COPY's text format. A load of many
// rows goes through it: one statement streams them all, where an INSERT per
// row waits for the server's answer to each.

struct pg_conn;

class PgCopy {
public:
    // Whether libpq and its COPY functions can be reached.
    static bool isAvailable();
    // The PostgreSQL type ids (pg_type oids) of the columns of a query's
    // result; its rows are read and dropped. Throws Failure when it fails.
    static QList<unsigned> columnTypes(pg_conn *connection, const QString &sql);
    // Sends a COPY ... FROM STDIN statement; the server then waits for rows.
    // Throws Failure with the server's reason when it refuses the statement.
    PgCopy(pg_conn *connection, const QString &sql);
    // A COPY neither ended nor cancelled is cancelled.
    ~PgCopy();
    PgCopy(const PgCopy &) = delete;
    PgCopy &operator=(const PgCopy &) = delete;

    // Sends rows (whole lines or parts of them). Throws Failure when the
    // connection fails or the server has refused the rows already.
    void send(QByteArrayView data);
    // Ends the rows; the number the server stored. Throws Failure with the
    // server's reason when it refused one (then it stored none).
    long end();
    // Ends the rows as failed, so the server stores none of them; the
    // server's answer is read and dropped. Never throws.
    void cancel() noexcept;
    // Whether the COPY still takes rows.
    bool isOpen() const { return open; }

private:
    // The reason of a failed COPY: the server's, when it sent one, else libpq's.
    QString failureReason();

    pg_conn *connection = nullptr;
    bool open = false;
};
