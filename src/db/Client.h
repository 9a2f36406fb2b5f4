#pragma once

#include "platform/ConnectionText.h"
#include "platform/Failure.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QMetaType>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// The database client of the program: one connection class and one
// forward-only record set, the only code that touches Qt Sql. Connection
// texts keep their ADO form (key=value; pairs) and SQL texts reach the
// database unchanged. Every failure is thrown as a Failure.

// What a connection text asks for, once mapped onto a Qt driver.
struct ConnectionTarget {
    QString driver;       // "QSQLITE", "QPSQL" or "QODBC"
    QString provider;     // provider name reported by the open connection
    QString dataSource;   // the "Data Source" property
    QString databaseName; // file, database or ODBC connection text given to the driver
    QString host;
    int port = -1;
    QString user;
    QString password;
};

// Maps an ADO connection text onto the driver that serves it; relative
// SQLite files are taken from baseFolder. Throws Failure for a provider that
// this workstation cannot serve.
ConnectionTarget mapConnectionText(const QString &text, const QString &baseFolder);

// The connection text with every password value replaced by "****"; it lives
// with the platform so that the error reporters below this layer can use it.
using platform::maskPasswords;

class Connection;
class PgStream;
class PgCopy;
class CopyIn;
struct pg_conn;

// A field as the database itself sent it: its text in UTF-8 and the
// database's type id of its column (PostgreSQL's pg_type oid).
struct DatabaseText {
    bool isNull = true;
    QByteArrayView text;
    unsigned typeId = 0;
};

// Rows of one statement, read forward only; every value reads as text.
class Recordset {
public:
    // A record set that was never filled: closed.
    Recordset();
    Recordset(Recordset &&) noexcept;
    Recordset &operator=(Recordset &&) noexcept;
    ~Recordset();

    // True while the record set holds the rows of a statement.
    bool isOpen() const;
    // True when no current row is left.
    bool eof() const;
    // Moves to the next row.
    void moveNext();
    // The field of the current row by column name (any case), as text.
    QString field(const QString &name) const;
    // Position from 0 of the column of that name (any case); fails as
    // field(name) does when there is none.
    int fieldIndex(const QString &name) const;
    // The field of the current row by position from 0, as text.
    QString field(int index) const;
    // The raw value of a field of the current row.
    QVariant value(int index) const;
    // Number of columns.
    int fieldCount() const;
    // Name of a column.
    QString fieldName(int index) const;
    // Qt type of a column.
    QMetaType fieldType(int index) const;
    // A field of the current row as the database's own text, for writers of
    // many rows that format values themselves; only record sets streamed
    // from PostgreSQL have it (others give nothing).
    std::optional<DatabaseText> databaseText(int index) const;
    // Releases the rows; closing a record set that is not open fails.
    void close();

private:
    friend class Connection;
    struct Rows;
    int indexOf(const QString &name) const;
    void requireOpen() const;
    void requireRow() const;
    // Reads the next row of a streaming record set from its query.
    void fetch();

    std::unique_ptr<Rows> rows;
};

// The text form of a field value: NULL as empty text, dates as YYYY/MM/DD,
// date-times as YYYY/MM/DD hh:mm:ss, numbers in plain decimal with ".".
QString fieldText(const QVariant &value, QMetaType columnType);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Seconds allowed for opening (0: no limit).
    void setConnectionTimeout(int seconds);
    // Seconds allowed for one statement (0: no limit).
    void setCommandTimeout(int seconds);
    // Seconds a statement waits for a lock that another connection holds
    // before it fails (0: the command limit); set before opening. On
    // PostgreSQL the failure says "lock timeout", on SQLite "database is
    // locked".
    void setLockTimeout(int seconds);
    // Told, about every half second, how many seconds a statement has been
    // waiting for another connection's lock (SQLite), or for the server's
    // answer to a write (PostgreSQL).
    void setWaitWatcher(std::function<void(int seconds)> watcher);
    // Seconds a statement waits for its server's answer before the
    // connection is cut and the statement fails with "伺服器在 N 秒內沒有
    // 回應" (0: no limit). Only PostgreSQL's own client can be bounded so.
    void setAnswerLimit(int seconds);
    // One step of a wait for a lock: false once the limit is reached.
    bool waitedForLock(int attempts);
    // The ADO connection text; read back unchanged after opening.
    void setConnectionString(const QString &text);
    QString connectionString() const;

    // Opens the connection described by the connection text. When that
    // fails, the cause is kept in the operator's words (see openProblem).
    void open();
    bool isOpen() const;
    // Why the connection is not open, naming the file or server: the cause
    // of the last failed open, or one set by the program (a connection text
    // missing from the settings); empty once it opens. A statement on the
    // closed connection then fails with "未連線：" and this cause.
    QString openProblem() const;
    void setOpenProblem(const QString &problem);
    // Why this account cannot write through the open connection, naming the
    // file or database: a SQLite file, or its folder where the journal goes,
    // that the account may not write; a PostgreSQL session that is read-only,
    // or holds neither INSERT nor UPDATE on one of tables. Empty when it can.
    QString writeProblem(const QStringList &tables = {});
    // The provider name of the open connection ("SQLOLEDB", "MSDASQL", "PostgreSQL", ...).
    QString provider() const;
    // A named property; "Data Source" is the file, server or host of the
    // text, known also when the connection could not be opened.
    QString property(const QString &name) const;

    // Executes an SQL text: the rows of a query, or a closed record set and
    // the number of rows changed for other statements. A text holding a NUL
    // character fails without being sent (so do the two below). On SQLite a
    // call left(x, n) is sent as substr(x, 1, n), and columns declared DATE,
    // DATETIME or TIMESTAMP are read as dates.
    // A connection that its server or the network ended while it was idle
    // is opened again before the statement goes out (outside a transaction).
    // When the connection is lost after the statement went out, a query
    // (SELECT) is sent once more on a new connection; any other statement
    // is never sent twice: it fails with "結果不明：連線在伺服器回覆前中斷",
    // as its effect is unknown (see isOutcomeUnknown).
    Recordset execute(const QString &sql, long *rowsAffected = nullptr);
    // Executes a query that changes the database all the same (a SELECT of
    // a function that draws a document number): never sent twice.
    Recordset executeWrite(const QString &sql);
    // Executes an SQL text whose rows are fetched one by one as the record
    // set moves, for results too large to hold. The record set is valid
    // only until the next statement on this connection, which drops the
    // rest of the result. On PostgreSQL the rows come straight from libpq
    // as the server's text (see databaseText).
    Recordset executeStreaming(const QString &sql);
    // The PostgreSQL type ids (pg_type oids) of the columns a query gives,
    // asked of PostgreSQL's own client; empty on every other connection.
    QList<unsigned> columnTypeIds(const QString &sql);
    // Starts a COPY ... FROM STDIN statement through PostgreSQL's own client,
    // for loading many rows in one statement; nothing on every other
    // connection (which then loads with INSERTs). No other statement may be
    // sent on the connection until the COPY is finished or dropped. Like
    // every write it is never sent twice.
    std::unique_ptr<CopyIn> copyIn(const QString &sql);
    // Executes a statement with "?" placeholders bound to values in order.
    Recordset executePrepared(const QString &sql, const QVariantList &values, int timeoutSeconds = 0);

    // Starts a transaction: "BEGIN IMMEDIATE" on SQLite, which takes the
    // database's write lock at once, so that a row read inside it cannot be
    // changed by another connection before it is written back; the driver's
    // own transaction on other databases. Traced as "BEGIN IMMEDIATE" or "BEGIN".
    void beginTrans();
    // Makes the changes of the transaction permanent; traced as "COMMIT".
    // When its answer is lost, the failure says 結果不明 (isOutcomeUnknown):
    // the server may have committed.
    void commitTrans();
    // Undoes the changes of the transaction; traced as "ROLLBACK".
    void rollbackTrans();

    // Keeps the texts of the statements sent, for inspection.
    void setTracing(bool on);
    const QStringList &trace() const;
    void clearTrace();

private:
    QSqlDatabase database() const;
    void requireOpen() const;
    Failure driverFailure(const QString &what) const;
    // Opens the connection; open() keeps the cause of a failure.
    void connect();
    // The cause of a failed open, in the operator's words.
    QString problemOf(const Failure &failure) const;
    // Readies the connection for a statement: ends a streaming record set
    // still reading, and traces sql when asked.
    void startStatement(const QString &sql);
    // Ends the streaming record set still reading from the connection.
    void endStream();
    // The text sent for a statement: on SQLite, left() spelled as substr().
    QString dialectText(const QString &sql) const;
    // A forward-only query for sql on this connection, traced when asked.
    QSqlQuery newQuery(const QString &sql);
    Recordset run(QSqlQuery &query, long *rowsAffected);
    // Sends a statement under the rules of execute; writes says whether it
    // may change the database.
    Recordset send(const QString &sql, long *rowsAffected, bool writes);
    // Opens anew a PostgreSQL connection that its server or the network
    // ended while idle; inside a transaction, which is lost with it, fails.
    void reviveEnded();
    // The failure of a statement whose answer did not come: the cause in
    // the operator's words, 結果不明 for a write that may have been done.
    Failure unanswered(const QString &reason, bool writes, bool timedOut) const;
    // The socket a statement's answer comes through, when it can be bounded.
    int answerSocket() const;
    // Ends the transaction through the driver, or by statement on SQLite.
    void endTrans(bool commit);
    // Opens the connection again when a statement failed for the reason that
    // the server dropped it, outside a transaction; true when it is open again.
    bool reopenAfterLoss(const QString &reason);
    // Opens again a connection that was open once and that the driver found
    // dropped, outside a transaction; it stays closed when that fails.
    void reviveDropped();
    // Lets waits for SQLite's locks go through waitedForLock.
    void watchWaits();
    // libpq's connection under Qt's PostgreSQL driver, when this is one and
    // libpq can be reached; nullptr otherwise.
    pg_conn *libpqConnection() const;

    QString name;
    QString connectionText;
    ConnectionTarget target;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    int lockTimeout = 0;
    int answerLimit = 0;
    std::function<void(int)> waitWatcher;
    QElapsedTimer waiting;
    bool tracing = false;
    bool inTransaction = false;
    bool everOpened = false;
    QString whyClosed;
    QStringList sentStatements;
    std::weak_ptr<PgStream> stream;  // the streaming record set reading, if any
    const CopyIn *copying = nullptr; // the COPY taking rows, if any
    friend class CopyIn;
};

// The rows of a COPY ... FROM STDIN on its way to the server (see
// Connection::copyIn), in COPY's text format. A failure is the connection's:
// the server's reason, or a lost connection (結果不明 outside a
// transaction, as the rows may have been stored); nothing is sent twice.
// It lives no longer than its connection.
class CopyIn {
public:
    // A COPY dropped before it was finished is cancelled: the server stores
    // none of its rows.
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    // Sends rows: whole lines, or parts of them.
    void send(QByteArrayView rows);
    // Ends the rows; the number the server stored. When the server refused
    // one, it stored none and the failure gives its reason.
    long finish();

private:
    friend class Connection;
    CopyIn(Connection &connection, std::unique_ptr<PgCopy> copy);

    Connection &connection;
    std::unique_ptr<PgCopy> copy;
};

// A prepared statement with text input parameters, bound to a connection.
struct Command {
    Connection *activeConnection = nullptr;
    QString commandText;
    int commandTimeout = 30;
    QList<int> parameterSizes; // largest length of each text parameter, in order

    // Executes the statement with one value per parameter.
    Recordset execute(const QVariantList &values);
};

// Whether a database's reason says that the connection itself is gone (the
// server restarted or the network dropped it).
bool isConnectionLost(const QString &reason);
// Whether a failure leaves it unknown whether the database did the write:
// its answer was lost after it went out (the text starts with "結果不明：").
bool isOutcomeUnknown(const Failure &failure);

// The statements that set up a new session of the provider: PostgreSQL's
// literal rules and limits, SQL Server's lock wait; seconds as set on the
// connection (0: none).
QStringList sessionSettings(const QString &provider, int commandTimeout, int lockTimeout);

// A connection reference that fails like an unset object when missing.
Connection &useConnection(const std::unique_ptr<Connection> &connection);
