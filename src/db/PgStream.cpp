/*
 * Reads a PostgreSQL query's result one row at a time through libpq's single-row mode, and also
 * runs statements without rows while reporting how long it has waited. The constructor sends the
 * statement and keeps its first result as first, which supplies the column descriptions for the
 * object's whole life. row points at the current row's result, and for the first row it is first
 * itself, so next and finish free a row only when it differs from first, and the destructor frees
 * first last. done records that no further results will be read from the connection. value
 * converts the server's text the way Qt's driver types it.
 */
#include "db/PgStream.h"

#include "db/LibPq.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>
#include <cerrno>
#include <poll.h>

namespace {

// PostgreSQL type ids (pg_type.oid) of the types Qt's driver tells apart.
enum : unsigned {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegProc = 24,
    kOid = 26,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kAbsTime = 702,
    kRelTime = 703,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};

// Dereferences the table without a check, so it is valid only after loadLibPq has returned
// non-null (isAvailable).
const LibPq &pq() { return *loadLibPq(); }

// With a result, the message is that result's own; without one, it is the connection's latest
// message, which is the one that applies when a send fails or no result arrives.
QString errorText(const PGresult *result, const PGconn *connection)
{
    const char *message = result ? pq().PQresultErrorMessage(result) : pq().PQerrorMessage(connection);
    return QString::fromUtf8(message).trimmed();
}

} // namespace

bool PgStream::isAvailable() { return loadLibPq() != nullptr; }

long PgStream::runWatched(pg_conn *connection, const QString &sql, const std::function<void(int seconds)> &watch)
{
    if (!pq().PQsendQuery(connection, sql.toUtf8().constData()))
        throw Failure{FailureCode::DatabaseError, errorText(nullptr, connection)};
    // The answer is awaited in half-second steps, so a statement that waits
    // for another connection's lock can be told while it lasts.
    QElapsedTimer waited;
    waited.start();
    while (pq().PQisBusy(connection)) {
        pollfd socket{pq().PQsocket(connection), POLLIN, 0};
        // poll waits at most 500 ms for data. An error other than an interrupted call, or a failed
        // PQconsumeInput, ends the wait, and the PQgetResult loop below then reports the
        // connection's state.
        if (::poll(&socket, 1, 500) < 0 && errno != EINTR)
            break;
        if (!pq().PQconsumeInput(connection))
            break;
        // watch is called only while the answer is still pending, with whole seconds: 1700 ms
        // elapsed gives 1.
        if (watch && pq().PQisBusy(connection))
            watch(static_cast<int>(waited.elapsed() / 1000));
    }
    long rows = 0;
    QString failure;
    bool answered = false;
    // All results are read so the connection is free. rows keeps the count of the last successful
    // result, so for several statements sent in one string it is the last statement's count.
    while (PGresult *result = pq().PQgetResult(connection)) {
        answered = true;
        const ExecStatusType status = pq().PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            rows = QByteArray(pq().PQcmdTuples(result)).toLong();
        else if (failure.isEmpty())
            failure = errorText(result, connection);
        pq().PQclear(result);
    }
    if (!answered && failure.isEmpty())
        failure = errorText(nullptr, connection);
    if (!failure.isEmpty())
        throw Failure{FailureCode::DatabaseError, failure};
    return rows;
}

// PQsocket gives -1 when the connection has no open socket.
int PgStream::socketOf(pg_conn *connection) { return pq().PQsocket(connection); }

bool PgStream::sessionEnded(pg_conn *connection, QString *reason)
{
    // reason must be non-null whenever true can be returned. A status other than CONNECTION_OK
    // means libpq already knows the connection is broken.
    if (pq().PQstatus(connection) != CONNECTION_OK) {
        *reason = errorText(nullptr, connection);
        return true;
    }
    // An idle connection has nothing to read unless its end was sent: the
    // server's last words before it quits, or the end of the stream.
    // The last words come first; the end of the stream is seen by the next read.
    pollfd socket{pq().PQsocket(connection), POLLIN, 0};
    // Each pass reads only what is already waiting (poll timeout 0). After eight reads that find
    // data but no break, the connection is reported as alive.
    for (int reads = 0; reads < 8; ++reads) {
        if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0)
            return false;
        if (!pq().PQconsumeInput(connection) || pq().PQstatus(connection) != CONNECTION_OK) {
            *reason = errorText(nullptr, connection);
            return true;
        }
    }
    return false;
}

PgStream::PgStream(pg_conn *conn, const QString &sql) : connection(conn)
{
    if (!pq().PQsendQuery(connection, sql.toUtf8().constData()))
        throw Failure{FailureCode::DatabaseError, errorText(nullptr, connection)};
    // Single-row mode must be set right after the send and before any result is read. Each row
    // then arrives as its own PGRES_SINGLE_TUPLE result.
    pq().PQsetSingleRowMode(connection);
    PGresult *result = nextResult();
    switch (pq().PQresultStatus(result)) {
    case PGRES_SINGLE_TUPLE:
        query = true;
        first = row = result;
        // For a statement without rows first stays null and columns 0, so columnName and
        // columnTypeId must not be called.
        columns = pq().PQnfields(result);
        return;
    case PGRES_TUPLES_OK: // a query without rows
        query = true;
        first = result;
        columns = pq().PQnfields(result);
        drain();
        return;
    case PGRES_COMMAND_OK:
        pq().PQclear(result);
        drain();
        return;
    default: fail(result);
    }
}

PgStream::~PgStream()
{
    // finish never frees a row that is first, so first is freed exactly once, here.
    finish();
    if (first)
        pq().PQclear(first);
}

PGresult *PgStream::nextResult()
{
    PGresult *result = pq().PQgetResult(connection);
    // A missing result where one was expected, e.g. after a dropped connection, sets done so
    // finish does not read again.
    if (!result) {
        done = true;
        throw Failure{FailureCode::DatabaseError, errorText(nullptr, connection)};
    }
    return result;
}

void PgStream::fail(PGresult *result)
{
    // The Failure is built before PQclear because errorText reads the result's message. The rest
    // is then drained, leaving the connection free before the throw.
    const Failure failure{FailureCode::DatabaseError, errorText(result, connection)};
    pq().PQclear(result);
    drain();
    throw failure;
}

void PgStream::next()
{
    // first is freed only by the destructor, because the column accessors keep reading from it.
    if (row && row != first)
        pq().PQclear(row);
    row = nullptr;
    if (done)
        return;
    PGresult *result = nextResult();
    switch (pq().PQresultStatus(result)) {
    case PGRES_SINGLE_TUPLE: row = result; return;
    case PGRES_TUPLES_OK: // the end of the rows
        pq().PQclear(result);
        drain();
        return;
    default: fail(result);
    }
}

void PgStream::finish()
{
    if (row && row != first)
        pq().PQclear(row);
    row = nullptr;
    if (done)
        return;
    // The rest is read and dropped, as Qt's driver does: cancelling the
    // statement would also break a transaction it runs in.
    drain();
}

void PgStream::drain()
{
    done = true;
    // done is set before the loop, so later calls to next or finish read nothing more.
    while (PGresult *rest = pq().PQgetResult(connection))
        pq().PQclear(rest);
}

// Reads first, so it is valid only when isQuery() is true and column is below columnCount().
QString PgStream::columnName(int column) const { return QString::fromUtf8(pq().PQfname(first, column)); }

unsigned PgStream::columnTypeId(int column) const { return pq().PQftype(first, column); }

QMetaType PgStream::metaTypeOf(unsigned typeId)
{
    switch (typeId) {
    case kBool: return QMetaType::fromType<bool>();
    case kInt8: return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
    case kRegProc:
    case kOid:
    case kXid:
    case kCid: return QMetaType::fromType<int>();
    case kNumeric:
    case kFloat4:
    case kFloat8: return QMetaType::fromType<double>();
    case kAbsTime:
    case kRelTime:
    case kDate: return QMetaType::fromType<QDate>();
    case kTime:
    case kTimeTz: return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz: return QMetaType::fromType<QDateTime>();
    case kBytea: return QMetaType::fromType<QByteArray>();
    // Unlisted type ids, such as text or varchar, map to QString.
    default: return QMetaType::fromType<QString>();
    }
}

// Reads row, so it requires hasRow(). Tuple index 0 is used because each single-row result holds
// exactly one row.
bool PgStream::isNull(int column) const { return pq().PQgetisnull(row, 0, column); }

QByteArrayView PgStream::text(int column) const
{
    return QByteArrayView(pq().PQgetvalue(row, 0, column), pq().PQgetlength(row, 0, column));
}

QVariant PgStream::value(int column) const
{
    const unsigned typeId = columnTypeId(column);
    if (isNull(column))
        return QVariant(metaTypeOf(typeId));
    // fromRawData does not copy, so bytes points into row's memory. Each branch below builds its
    // value from copies before returning.
    const QByteArray bytes = QByteArray::fromRawData(pq().PQgetvalue(row, 0, column), pq().PQgetlength(row, 0, column));
    switch (typeId) {
    case kBool: return bytes.startsWith('t');
    // Negative text is parsed as qlonglong, anything else as qulonglong: "-5" gives qlonglong -5,
    // "42" gives qulonglong 42.
    case kInt8: return bytes.startsWith('-') ? QVariant(bytes.toLongLong()) : QVariant(bytes.toULongLong());
    case kInt2:
    case kInt4:
    case kRegProc:
    case kOid:
    case kXid:
    case kCid: return bytes.toInt();
    case kNumeric: return QString::fromLatin1(bytes); // exact decimals stay text
    case kFloat4:
    case kFloat8: {
        bool ok = false;
        // Ordinary numbers parse directly. The server writes special values as NaN, Infinity or
        // -Infinity, which the comparisons below catch in any letter case. Any other unparsed text
        // gives an invalid QVariant.
        const double number = bytes.toDouble(&ok);
        if (ok)
            return number;
        if (bytes.compare("NaN", Qt::CaseInsensitive) == 0)
            return qQNaN();
        if (bytes.compare("Infinity", Qt::CaseInsensitive) == 0)
            return qInf();
        if (bytes.compare("-Infinity", Qt::CaseInsensitive) == 0)
            return -qInf();
        return {};
    }
    case kAbsTime:
    case kRelTime:
    case kDate: return QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate);
    case kTime:
    case kTimeTz: return QTime::fromString(QString::fromLatin1(bytes), Qt::ISODate);
    case kTimestamp:
    case kTimestampTz:
        // A stamp with a zone is given in the workstation's local time.
        return QDateTime::fromString(QString::fromLatin1(bytes), Qt::ISODate).toLocalTime();
    case kBytea: {
        size_t length = 0;
        // PQunescapeBytea decodes bytea's text form into a buffer that libpq allocates. The
        // QByteArray copies it before PQfreemem releases it.
        unsigned char *raw = pq().PQunescapeBytea(reinterpret_cast<const unsigned char *>(bytes.constData()), &length);
        const QByteArray result(reinterpret_cast<const char *>(raw), static_cast<qsizetype>(length));
        pq().PQfreemem(raw);
        return result;
    }
    default: return QString::fromUtf8(bytes);
    }
}
