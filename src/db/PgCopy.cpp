/*
 * Streams rows into a PostgreSQL table over an existing libpq connection with COPY FROM STDIN,
 * through the shared function table. The constructor sends the statement and accepts only a
 * COPY_IN answer. send passes data while open holds. end commits the rows and cancel aborts them,
 * and both clear open before doing anything else, so a second close is refused by end or ignored
 * by cancel. Failures are raised as Failure, with the server's message preferred over libpq's.
 */
#include "db/PgCopy.h"

#include "db/LibPq.h"
#include "platform/Failure.h"

#include <QByteArray>

namespace {

// Dereferences the table without a check, so it is valid only after loadLibPq has returned
// non-null (isAvailable).
const LibPq &pq() { return *loadLibPq(); }

QString connectionError(const PGconn *connection)
{
    return QString::fromUtf8(pq().PQerrorMessage(connection)).trimmed();
}

QString resultError(const PGresult *result) { return QString::fromUtf8(pq().PQresultErrorMessage(result)).trimmed(); }

// Reads the results left on the connection; the first error among them, if any.
QString drainResults(PGconn *connection)
{
    // Loops until PQgetResult returns null, libpq's sign that all of the statement's results have
    // been read. Only the first failing status is kept, and later results are still cleared.
    QString failure;
    while (PGresult *result = pq().PQgetResult(connection)) {
        const ExecStatusType status = pq().PQresultStatus(result);
        if (failure.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failure = resultError(result);
        pq().PQclear(result);
        // A COPY the server still waits for is ended, so reading can go on.
        if (status == PGRES_COPY_IN)
            pq().PQputCopyEnd(connection, "not taken");
    }
    return failure;
}

} // namespace

bool PgCopy::isAvailable() { return loadLibPq() != nullptr; }

// Only the first result, and only if it is a row set, supplies the types. answered then stays
// true, so a second row set adds nothing, and only a result that is not a row set sets failure,
// once.
QList<unsigned> PgCopy::columnTypes(pg_conn *connection, const QString &sql)
{
    if (!pq().PQsendQuery(connection, sql.toUtf8().constData()))
        throw Failure{FailureCode::DatabaseError, connectionError(connection)};
    QList<unsigned> types;
    QString failure;
    bool answered = false;
    while (PGresult *result = pq().PQgetResult(connection)) {
        if (!answered && pq().PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int i = 0; i < pq().PQnfields(result); ++i)
                types.append(pq().PQftype(result, i));
        } else if (failure.isEmpty() && pq().PQresultStatus(result) != PGRES_TUPLES_OK) {
            failure = resultError(result);
        }
        answered = true;
        pq().PQclear(result);
    }
    // If no result came at all, the connection's own message is the reason.
    if (!answered && failure.isEmpty())
        failure = connectionError(connection);
    if (!failure.isEmpty())
        throw Failure{FailureCode::DatabaseError, failure};
    return types;
}

// The first result decides the outcome. COPY_IN means the server now waits for data. Anything else
// is a refusal: its reason comes from that result or, if that message is empty, from the first
// failing later result.
PgCopy::PgCopy(pg_conn *conn, const QString &sql) : connection(conn)
{
    if (!pq().PQsendQuery(connection, sql.toUtf8().constData()))
        throw Failure{FailureCode::DatabaseError, connectionError(connection)};
    PGresult *result = pq().PQgetResult(connection);
    if (!result)
        throw Failure{FailureCode::DatabaseError, connectionError(connection)};
    if (pq().PQresultStatus(result) == PGRES_COPY_IN) {
        pq().PQclear(result);
        open = true;
        return;
    }
    const QString failure = resultError(result);
    pq().PQclear(result);
    const QString later = drainResults(connection);
    throw Failure{FailureCode::DatabaseError, failure.isEmpty() ? later : failure};
}

// A COPY still open at destruction is aborted, so its rows are never committed.
PgCopy::~PgCopy() { cancel(); }

QString PgCopy::failureReason()
{
    // libpq's own reason (a lost connection) is read before the results,
    // which may replace it.
    const QString own = connectionError(connection);
    const QString server = drainResults(connection);
    return server.isEmpty() ? own : server;
}

// open is false after end, after cancel, or after an earlier refused send.
void PgCopy::send(QByteArrayView data)
{
    if (!open)
        throw Failure{FailureCode::DatabaseError, "The COPY has ended: no more rows can be sent."};
    // Empty data returns without calling libpq.
    if (data.isEmpty())
        return;
    // A server that refused a row has ended the COPY: libpq then takes no
    // more data, and the server's reason is among the results.
    if (pq().PQputCopyData(connection, data.data(), static_cast<int>(data.size())) != 1) {
        open = false;
        throw Failure{FailureCode::DatabaseError, failureReason()};
    }
}

long PgCopy::end()
{
    if (!open)
        throw Failure{FailureCode::DatabaseError, "The COPY has ended: no more rows can be sent."};
    // open is cleared before the end is sent, so even a failed end leaves the object closed and
    // the destructor's cancel does nothing.
    open = false;
    // A null message tells libpq this is a normal end, which asks the server to commit the rows.
    if (pq().PQputCopyEnd(connection, nullptr) != 1)
        throw Failure{FailureCode::DatabaseError, failureReason()};
    long rows = 0;
    QString failure;
    bool answered = false;
    while (PGresult *result = pq().PQgetResult(connection)) {
        answered = true;
        if (pq().PQresultStatus(result) == PGRES_COMMAND_OK)
            rows = QByteArray(pq().PQcmdTuples(result)).toLong();
        else if (failure.isEmpty())
            failure = resultError(result);
        pq().PQclear(result);
    }
    if (!answered && failure.isEmpty())
        failure = connectionError(connection);
    if (!failure.isEmpty())
        throw Failure{FailureCode::DatabaseError, failure};
    return rows;
}

void PgCopy::cancel() noexcept
{
    if (!open)
        return;
    open = false;
    try {
        // A non-null message makes the server fail the COPY, so it stores none of the rows. The
        // results are read only when the end was sent.
        if (pq().PQputCopyEnd(connection, "the rows were not all taken") == 1)
            drainResults(connection);
    } catch (...) {
        // Nothing more can be done: the caller's transaction is undone.
    }
}
