#include "db/Client.h"

#include "db/AnswerDeadline.h"
#include "db/PgCopy.h"
#include "db/PgStream.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <climits>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString kClosedConnection = clientMessage(FailureCode::ConnectionClosed);
const QString kObjectClosed = clientMessage(FailureCode::ObjectClosed);
const QString kNoCurrentRecord = clientMessage(FailureCode::NoCurrentRecord);
const QString kItemNotFound = clientMessage(FailureCode::ItemNotFound);
const QString kProviderNotFound = clientMessage(FailureCode::ProviderNotFound);
// A write whose answer did not come may or may not have been done.
const QString kOutcomeUnknown = QStringLiteral("結果不明：");
const QString kLostBeforeAnswer = QStringLiteral("連線在伺服器回覆前中斷");

// TCP keepalives and a user time-out on every PostgreSQL connection, so that a
// server or network gone dead is found within half a minute, also in the
// middle of a statement: idle 15 s, then 3 probes 5 s apart; data unacknowledged
// for 30 s ends the connection.
const QString kPgKeepalives =
    "keepalives=1;keepalives_idle=15;keepalives_interval=5;keepalives_count=3;tcp_user_timeout=30000";
// The same through psqlODBC: its own keys, the rest handed to libpq.
const QString kPsqlOdbcKeepalives =
    "KeepaliveTime=15;KeepaliveInterval=5;pqopt={keepalives_count=3 tcp_user_timeout=30000}";

const QString kNulInStatement =
    "The statement holds a NUL character, which no text column can store; it was not sent to the database.";

using Clause = platform::ConnectionClause;

QString clauseValue(const QList<Clause> &clauses, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        for (const Clause &clause : clauses)
            if (clause.key == QLatin1String(key))
                return clause.value;
    return {};
}

// The names of the ODBC drivers registered with unixODBC.
QStringList odbcDriverNames()
{
    QString folder = qEnvironmentVariable("ODBCSYSINI");
    if (folder.isEmpty())
        folder = "/etc";
    QSettings registry(folder + "/odbcinst.ini", QSettings::IniFormat);
    return registry.childGroups();
}

// The connection text of an ODBC data source, without its Provider clause.
QString withoutProvider(const QString &text, const QList<Clause> &clauses)
{
    QString result;
    for (const Clause &clause : clauses)
        if (clause.key != "PROVIDER")
            result += text.mid(clause.start, clause.end - clause.start) + (clause.end < text.size() ? ";" : "");
    return result;
}

// How SQLite columns of a result are read. SQLite keeps dates as text, so a
// column declared DATE, DATETIME or TIMESTAMP is read as a date, as the same
// column of a server database would be.
enum class SqliteDate { None, Day, Stamp };

// The date columns of an SQLite statement, by their declared types; empty
// when the query is not an SQLite one or has none.
QList<SqliteDate> sqliteDateColumns(const QSqlQuery &query, int count)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return {};
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!statement)
        return {};
    QList<SqliteDate> kinds(count, SqliteDate::None);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const QByteArray declared = QByteArray(sqlite3_column_decltype(statement, i)).trimmed().toUpper();
        if (declared == "DATE")
            kinds[i] = SqliteDate::Day;
        else if (declared == "DATETIME" || declared == "TIMESTAMP")
            kinds[i] = SqliteDate::Stamp;
        any = any || kinds[i] != SqliteDate::None;
    }
    return any ? kinds : QList<SqliteDate>();
}

bool digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// The date and time of a stored SQLite date text: "YYYY/MM/DD" or
// "YYYY-MM-DD", perhaps followed by " hh:mm" or " hh:mm:ss".
std::optional<QDateTime> storedDate(QStringView text)
{
    const qsizetype n = text.size();
    if ((n != 10 && n != 16 && n != 19) || !digitsAt(text, 0, 4) || !digitsAt(text, 5, 2) || !digitsAt(text, 8, 2)
        || (text[4] != u'/' && text[4] != u'-') || text[7] != text[4])
        return std::nullopt;
    const QDate day(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
    QTime time(0, 0);
    if (n > 10) {
        if ((text[10] != u' ' && text[10] != u'T') || !digitsAt(text, 11, 2) || text[13] != u':'
            || !digitsAt(text, 14, 2) || (n == 19 && (text[16] != u':' || !digitsAt(text, 17, 2))))
            return std::nullopt;
        time = QTime(text.sliced(11, 2).toInt(), text.sliced(14, 2).toInt(), n == 19 ? text.sliced(17, 2).toInt() : 0);
    }
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // In UTC, which skips no hour: the wall-clock value as written, in any zone.
    return QDateTime(day, time, Qt::UTC);
}

// A value of an SQLite date column as a date (a day) or a date-time. A null
// or empty text is a null date; a text that is no date stays as it is, and
// so does the time of day of a text in a DATE column.
QVariant sqliteDateValue(const QVariant &raw, SqliteDate kind)
{
    if (kind == SqliteDate::None || (!raw.isNull() && raw.typeId() != QMetaType::QString))
        return raw;
    const QMetaType type(kind == SqliteDate::Day ? QMetaType::QDate : QMetaType::QDateTime);
    if (raw.isNull())
        return QVariant(type);
    const QString text = raw.toString();
    if (text.isEmpty())
        return QVariant(type);
    const std::optional<QDateTime> stamp = storedDate(text);
    if (!stamp)
        return raw;
    if (kind == SqliteDate::Day && stamp->time() == QTime(0, 0))
        return stamp->date();
    return *stamp;
}

// Marks the date columns of an SQLite result as dates in its record.
void markDateColumns(QSqlRecord &columns, QList<QMetaType> &types, const QList<SqliteDate> &dates)
{
    for (int i = 0; i < dates.size(); ++i) {
        if (dates[i] == SqliteDate::None)
            continue;
        QSqlField field = columns.field(i);
        field.setMetaType(QMetaType(dates[i] == SqliteDate::Day ? QMetaType::QDate : QMetaType::QDateTime));
        columns.replace(i, field);
        types[i] = field.metaType();
    }
}

// The values of the current row of a query, the dates of SQLite read as dates.
QVariantList rowValues(const QSqlQuery &query, int count, const QList<SqliteDate> &dates)
{
    QVariantList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(dates.isEmpty() ? query.value(i) : sqliteDateValue(query.value(i), dates[i]));
    return values;
}

bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'"' || c == u'$'; }

// The end of the quoted part that starts at text[from] ('...' or "..."),
// doubled quotes inside it included: the index after its closing quote.
qsizetype quotedEnd(const QString &text, qsizetype from)
{
    const QChar quote = text[from];
    qsizetype i = from + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// The end of a part of a statement that starts at text[from] and is no SQL
// to rewrite: a quoted text or name ('…', "…", `…`, […]) or a comment (-- to
// the line's end, /* … */); from itself when none starts there.
qsizetype skippedEnd(const QString &text, qsizetype from)
{
    const QChar c = text[from];
    if (c == u'\'' || c == u'"' || c == u'`')
        return quotedEnd(text, from);
    const QChar next = from + 1 < text.size() ? text[from + 1] : QChar();
    qsizetype end = -1;
    if (c == u'[')
        end = text.indexOf(u']', from + 1);
    else if (c == u'-' && next == u'-')
        end = text.indexOf(u'\n', from + 2);
    else if (c == u'/' && next == u'*') {
        end = text.indexOf(QLatin1String("*/"), from + 2);
        if (end >= 0)
            ++end; // the comment's last character
    } else {
        return from;
    }
    return end < 0 ? text.size() : end + 1;
}

// The statement with every call left(x, n) written as SQLite's substr(x, 1, n):
// SQLite has no left() (LEFT is a keyword there). Quoted texts and names and
// comments are left alone; a call of another shape is kept as it is.
QString sqliteStatement(const QString &sql)
{
    if (!sql.contains(QLatin1String("left"), Qt::CaseInsensitive))
        return sql;
    QString result;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (const qsizetype end = skippedEnd(sql, i); end > i) {
            result += QStringView(sql).sliced(i, end - i);
            i = end;
            continue;
        }
        const bool atName = (i == 0 || !isNamePart(sql[i - 1])) && i + 4 <= sql.size()
                            && QStringView(sql).sliced(i, 4).compare(QLatin1String("left"), Qt::CaseInsensitive) == 0
                            && (i + 4 == sql.size() || !isNamePart(sql[i + 4]));
        if (atName) {
            qsizetype open = i + 4;
            while (open < sql.size() && sql[open].isSpace())
                ++open;
            if (open < sql.size() && sql[open] == u'(') {
                // The arguments up to the matching parenthesis, split at the commas outside inner ones.
                QStringList arguments{QString()};
                qsizetype k = open + 1;
                int depth = 0;
                for (; k < sql.size(); ++k) {
                    const QChar d = sql[k];
                    if (const qsizetype end = skippedEnd(sql, k); end > k) {
                        arguments.last() += QStringView(sql).sliced(k, end - k);
                        k = end - 1;
                        continue;
                    }
                    if (d == u')' && depth == 0)
                        break;
                    if (d == u'(')
                        ++depth;
                    else if (d == u')')
                        --depth;
                    if (d == u',' && depth == 0)
                        arguments.append(QString());
                    else
                        arguments.last() += d;
                }
                if (k < sql.size() && arguments.size() == 2) {
                    result += "substr(" + sqliteStatement(arguments[0]) + ", 1," + sqliteStatement(arguments[1]) + ")";
                    i = k + 1;
                    continue;
                }
            }
        }
        result += c;
        ++i;
    }
    return result;
}

} // namespace

ConnectionTarget mapConnectionText(const QString &text, const QString &baseFolder)
{
    const auto clauses = platform::parseConnectionClauses(text);
    const QString provider = clauseValue(clauses, {"PROVIDER"});
    const QString dataSource = clauseValue(clauses, {"DATA SOURCE"});
    ConnectionTarget target;

    if (provider.startsWith("SQLOLEDB", Qt::CaseInsensitive)) {
        // SQL Server through FreeTDS.
        target.driver = "QODBC";
        target.provider = "SQLOLEDB";
        target.dataSource = dataSource;
        target.databaseName = "DRIVER={FreeTDS};SERVER=" + platform::bracedValue(dataSource)
                              + ";DATABASE=" + platform::bracedValue(clauseValue(clauses, {"INITIAL CATALOG"}))
                              + ";UID=" + platform::bracedValue(clauseValue(clauses, {"USER ID", "UID"})) + ";PWD="
                              + platform::bracedValue(clauseValue(clauses, {"PASSWORD", "PWD"})) + ";TDS_Version=7.4";
    } else if (provider.startsWith("MSDAORA", Qt::CaseInsensitive)) {
        QString oracleDriver;
        for (const QString &name : odbcDriverNames())
            if (name.contains("Oracle", Qt::CaseInsensitive))
                oracleDriver = name;
        if (oracleDriver.isEmpty())
            throw Failure{FailureCode::ProviderNotFound,
                          kProviderNotFound + " (MSDAORA: no Oracle ODBC driver is registered with unixODBC)"};
        target.driver = "QODBC";
        target.provider = "MSDAORA";
        target.dataSource = dataSource;
        target.databaseName = "DRIVER={" + oracleDriver + "};DBQ=" + platform::bracedValue(dataSource)
                              + ";UID=" + platform::bracedValue(clauseValue(clauses, {"USER ID", "UID"}))
                              + ";PWD=" + platform::bracedValue(clauseValue(clauses, {"PASSWORD", "PWD"})) + ";";
    } else if (provider.startsWith("Microsoft.Jet.OLEDB", Qt::CaseInsensitive)) {
        // Access files through MDB Tools, which reads them only.
        target.driver = "QODBC";
        target.provider = "Microsoft.Jet.OLEDB.4.0";
        target.dataSource = dataSource;
        target.databaseName = "DRIVER={MDBTools};DBQ=" + platform::bracedValue(dataSource) + ";";
    } else if (provider.compare("PostgreSQL", Qt::CaseInsensitive) == 0) {
        target.driver = "QPSQL";
        target.provider = "PostgreSQL";
        target.host = clauseValue(clauses, {"HOST", "SERVER", "DATA SOURCE"});
        target.dataSource = target.host;
        const QString port = clauseValue(clauses, {"PORT"});
        target.port = port.isEmpty() ? -1 : port.toInt();
        target.databaseName = clauseValue(clauses, {"DATABASE", "INITIAL CATALOG"});
        target.user = clauseValue(clauses, {"USER ID", "UID", "USER"});
        target.password = clauseValue(clauses, {"PASSWORD", "PWD"});
    } else if (provider.compare("SQLite", Qt::CaseInsensitive) == 0) {
        target.driver = "QSQLITE";
        target.provider = "SQLite";
        target.dataSource = dataSource;
        target.databaseName = QDir(baseFolder).filePath(dataSource);
    } else if (provider.isEmpty() || provider.startsWith("MSDASQL", Qt::CaseInsensitive)) {
        // Any ODBC data source; a text without provider is one too.
        target.driver = "QODBC";
        target.provider = "MSDASQL";
        target.databaseName = withoutProvider(text, clauses);
        target.dataSource = clauseValue(clauses, {"SERVER", "DBQ", "DSN", "DATA SOURCE"});
        // psqlODBC finds a dead peer only with keepalives, which are off unless asked for.
        if (clauseValue(clauses, {"DRIVER"}).contains("PostgreSQL", Qt::CaseInsensitive)
            && clauseValue(clauses, {"KEEPALIVETIME"}).isEmpty() && clauseValue(clauses, {"PQOPT"}).isEmpty())
            target.databaseName += (target.databaseName.endsWith(u';') ? "" : ";") + kPsqlOdbcKeepalives;
    } else {
        throw Failure{FailureCode::ProviderNotFound, kProviderNotFound};
    }
    return target;
}

QString fieldText(const QVariant &value, QMetaType columnType)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString("yyyy/MM/dd");
    case QMetaType::QDateTime: return value.toDateTime().toString("yyyy/MM/dd HH:mm:ss");
    case QMetaType::QTime: return value.toTime().toString("HH:mm:ss");
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Bool: return value.toBool() ? "True" : "False";
    case QMetaType::QString: {
        QString text = value.toString();
        if (columnType.id() != QMetaType::Double)
            return text;
        // Numbers may arrive as text (exact decimals, and every double
        // through ODBC): drop the zeros a numeric scale adds, and write out
        // an exponent in plain decimal.
        if (text.contains(u'e', Qt::CaseInsensitive)) {
            bool ok = false;
            const double number = text.toDouble(&ok);
            return ok && qIsFinite(number) ? QString::number(number, 'f', QLocale::FloatingPointShortest) : text;
        }
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        return text;
    }
    default: return value.toString();
    }
}

// ---------------------------------------------------------------- Recordset

// The rows are read in full when the statement runs: the connection is then
// free for the next statement while the caller walks them (QPSQL reads a
// forward-only result row by row and drops the rest when another statement
// starts; SQL Server without MARS refuses a second statement outright).
// A streaming record set instead keeps its query and holds one row at a time.
struct Recordset::Rows {
    QSqlRecord columns;
    QList<QMetaType> types; // of the columns, read once for every field
    QList<QVariantList> values;
    qsizetype current = 0;
    std::optional<QSqlQuery> query; // set while streaming through Qt
    std::shared_ptr<PgStream> pg;   // set while streaming from PostgreSQL
    QList<SqliteDate> dates;        // date columns of SQLite, if any
    // Column positions of the names asked for so far: callers ask for the
    // same few names on every row.
    mutable QHash<QString, int> positions;
};

Recordset::Recordset() = default;
Recordset::Recordset(Recordset &&other) noexcept = default;
Recordset &Recordset::operator=(Recordset &&other) noexcept = default;
Recordset::~Recordset() = default;

bool Recordset::isOpen() const { return rows != nullptr; }

void Recordset::requireOpen() const
{
    if (!rows)
        throw Failure{FailureCode::ObjectClosed, kObjectClosed};
}

void Recordset::requireRow() const
{
    requireOpen();
    if (rows->pg ? !rows->pg->hasRow() : rows->current >= rows->values.size())
        throw Failure{FailureCode::NoCurrentRecord, kNoCurrentRecord};
}

bool Recordset::eof() const
{
    requireOpen();
    if (rows->pg)
        return !rows->pg->hasRow();
    return rows->current >= rows->values.size();
}

void Recordset::moveNext()
{
    requireRow();
    if (rows->pg) {
        rows->pg->next();
        return;
    }
    if (rows->query) {
        fetch();
        return;
    }
    // What was read is not needed again: its memory goes back now (clear()
    // would keep the row's list allocated until the whole set goes).
    rows->values[rows->current++] = QVariantList();
}

void Recordset::fetch()
{
    // The streaming rows hold the current row only, at index 0; none at the end.
    rows->values.clear();
    QSqlQuery &query = *rows->query;
    if (query.next()) {
        rows->values.append(rowValues(query, rows->columns.count(), rows->dates));
        return;
    }
    const QSqlError error = query.lastError();
    query.finish();
    if (error.isValid())
        throw Failure{FailureCode::DatabaseError, maskPasswords(error.text().trimmed())};
}

int Recordset::indexOf(const QString &name) const
{
    if (const auto known = rows->positions.constFind(name); known != rows->positions.cend())
        return *known;
    for (int i = 0; i < rows->columns.count(); ++i)
        if (rows->columns.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) {
            rows->positions.insert(name, i);
            return i;
        }
    throw Failure{FailureCode::ItemNotFound, kItemNotFound};
}

QString Recordset::field(const QString &name) const
{
    requireOpen();
    const int index = indexOf(name);
    return field(index);
}

int Recordset::fieldIndex(const QString &name) const
{
    requireOpen();
    return indexOf(name);
}

QString Recordset::field(int index) const
{
    if (rows && !rows->pg && rows->current < rows->values.size() && index >= 0 && index < rows->columns.count()) {
        // Rows read in full: the value is read in place, and a text is its own text.
        const QVariant &raw = rows->values.at(rows->current).at(index);
        const QMetaType type = rows->types.at(index);
        if (raw.typeId() == QMetaType::QString && !raw.isNull() && type.id() != QMetaType::Double)
            return *static_cast<const QString *>(raw.constData());
        return fieldText(raw, type);
    }
    const QVariant raw = value(index);
    return fieldText(raw, rows->types.at(index));
}

QVariant Recordset::value(int index) const
{
    requireRow();
    if (index < 0 || index >= rows->columns.count())
        throw Failure{FailureCode::ItemNotFound, kItemNotFound};
    if (rows->pg)
        return rows->pg->value(index);
    return rows->values.at(rows->current).at(index);
}

std::optional<DatabaseText> Recordset::databaseText(int index) const
{
    requireRow();
    if (!rows->pg)
        return std::nullopt;
    if (index < 0 || index >= rows->columns.count())
        throw Failure{FailureCode::ItemNotFound, kItemNotFound};
    const PgStream &pg = *rows->pg;
    if (pg.isNull(index))
        return DatabaseText{true, {}, pg.columnTypeId(index)};
    return DatabaseText{false, pg.text(index), pg.columnTypeId(index)};
}

int Recordset::fieldCount() const
{
    requireOpen();
    return rows->columns.count();
}

QString Recordset::fieldName(int index) const
{
    requireOpen();
    return rows->columns.fieldName(index);
}

QMetaType Recordset::fieldType(int index) const
{
    requireOpen();
    return rows->columns.field(index).metaType();
}

void Recordset::close()
{
    requireOpen();
    if (rows->query)
        rows->query->finish();
    if (rows->pg)
        rows->pg->finish();
    rows.reset();
}

// --------------------------------------------------------------- Connection

Connection::Connection()
{
    static int serial = 0;
    name = QStringLiteral("az_connection_%1").arg(++serial);
}

Connection::~Connection()
{
    endStream();
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void Connection::setConnectionTimeout(int seconds) { connectionTimeout = seconds; }
void Connection::setCommandTimeout(int seconds) { commandTimeout = seconds; }
void Connection::setConnectionString(const QString &text) { connectionText = text; }
QString Connection::connectionString() const { return connectionText; }

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name, false); }

Failure Connection::driverFailure(const QString &what) const
{
    const QSqlError error = database().lastError();
    QString text = error.databaseText().trimmed();
    const QString driverText = error.driverText().trimmed();
    // Some drivers (MDB Tools) give no detail at all: say what failed.
    if (text.isEmpty())
        text = what;
    if (!driverText.isEmpty() && !text.contains(driverText))
        text = driverText + ": " + text;
    return Failure{FailureCode::DatabaseError, maskPasswords(text)};
}

void Connection::open()
{
    try {
        connect();
        whyClosed.clear();
    } catch (const Failure &failure) {
        whyClosed = problemOf(failure);
        throw;
    }
}

QString Connection::openProblem() const { return isOpen() ? QString() : whyClosed; }

void Connection::setOpenProblem(const QString &problem) { whyClosed = problem; }

QString Connection::problemOf(const Failure &failure) const
{
    if (connectionText.trimmed().isEmpty())
        return "沒有連線設定";
    if (failure.code == FailureCode::ProviderNotFound)
        return "這台工作站沒有這種資料庫的驅動程式：" + failure.description;
    const bool isFile = target.driver == "QSQLITE" || target.provider == "Microsoft.Jet.OLEDB.4.0";
    if (isFile) {
        const QFileInfo file(target.driver == "QSQLITE" ? target.databaseName : target.dataSource);
        if (!file.exists())
            return "找不到資料庫檔 " + file.filePath();
        if (!file.isReadable())
            return "這個帳號不能讀取資料庫檔 " + file.filePath();
        return file.filePath() + " 不是資料庫檔或已損壞（" + failure.description + "）";
    }
    // The server as the settings name it: host and port, or the ODBC text's server.
    const QList<Clause> clauses = platform::parseConnectionClauses(target.databaseName);
    QString server = target.host.isEmpty() ? clauseValue(clauses, {"SERVER", "HOST", "SERVERNAME", "DSN"})
                                           : target.host;
    QString port = target.port > 0 ? QString::number(target.port) : clauseValue(clauses, {"PORT"});
    if (server.isEmpty())
        server = target.dataSource;
    if (!port.isEmpty())
        server += ":" + port;
    QString user = target.user.isEmpty() ? clauseValue(clauses, {"UID", "USER", "USERNAME"}) : target.user;
    const QString reason = failure.description.toLower();
    auto says = [&](std::initializer_list<const char *> phrases) {
        for (const char *phrase : phrases)
            if (reason.contains(QLatin1String(phrase)))
                return true;
        return false;
    };
    if (says({"password authentication failed", "authentication failed", "no pg_hba.conf entry", "login failed",
              "role \"", "password is required"}))
        return "資料庫伺服器 " + server + " 拒絕登入（帳號 " + user + "）";
    if (says({"database \"", "cannot open database"}) && says({"does not exist", "cannot open"}))
        return "資料庫伺服器 " + server + " 上沒有這個資料庫：" + failure.description;
    if (says({"could not connect", "connection refused", "timeout expired", "timed out", "could not translate host",
              "name or service not known", "no route to host", "network is unreachable", "server closed the connection",
              "unable to connect", "is the server running"}))
        return "資料庫伺服器 " + server + " 沒有回應";
    return "無法連上資料庫 " + server + "：" + failure.description;
}

QString Connection::writeProblem(const QStringList &tables)
{
    requireOpen();
    if (target.driver == "QSQLITE") {
        const QVariant handle = database().driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
            && sqlite3_db_readonly(*static_cast<sqlite3 *const *>(handle.constData()), "main") == 1)
            return "這個帳號不能寫入資料庫檔 " + target.databaseName;
        // Each write makes its journal beside the file.
        const QString folder = QFileInfo(target.databaseName).absolutePath();
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
            return "這個帳號不能在資料夾 " + folder + " 建立檔案，無法寫入資料庫檔 " + target.databaseName;
        return {};
    }
    if (target.driver != "QPSQL" && !target.provider.startsWith("MSDASQL"))
        return {};
    if (database().driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return {};
    const QString where = target.host.isEmpty() ? target.dataSource : target.host;
    Recordset session = execute("SELECT current_setting('transaction_read_only') AS ReadOnly, current_user AS Login, "
                                "current_database() AS Db");
    const QString login = session.field("Login");
    const QString name = session.field("Db");
    if (session.field("ReadOnly") == "on")
        return "資料庫 " + name + "（伺服器 " + where + "）是唯讀的";
    if (tables.isEmpty())
        return {};
    QStringList names;
    for (const QString &table : tables)
        names << "'" + table.toLower() + "'";
    Recordset refused = execute("SELECT relname AS Name FROM pg_class WHERE relkind IN ('r', 'p') AND relname IN ("
                                + names.join(", ") + ") AND pg_table_is_visible(oid)"
                                + " AND NOT has_table_privilege(oid, 'INSERT, UPDATE') ORDER BY relname");
    if (refused.eof())
        return {};
    return "帳號 " + login + " 在資料庫 " + name + "（伺服器 " + where + "）只能讀取，不能寫入 "
           + refused.field("Name");
}

void Connection::connect()
{
    endStream();
    target = mapConnectionText(connectionText, QCoreApplication::applicationDirPath());
    if (!QSqlDatabase::isDriverAvailable(target.driver))
        throw Failure{FailureCode::ProviderNotFound, kProviderNotFound + " (" + target.driver + ")"};
    if (QSqlDatabase::contains(name)) {
        database().close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(target.driver, name);
    db.setDatabaseName(target.databaseName);

    if (target.driver == "QSQLITE") {
        // A file database must be there already; opening never creates one.
        if (!QFileInfo(target.databaseName).isFile())
            throw Failure{FailureCode::DatabaseError, "Could not find file '" + target.databaseName + "'."};
        // A lock another connection holds is waited for as long as the lock
        // limit allows; without one, as long as the command limit, or as
        // long as it takes.
        const int busyMs = lockTimeout > 0 ? lockTimeout * 1000 : commandTimeout > 0 ? commandTimeout * 1000 : INT_MAX;
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    } else if (target.driver == "QPSQL") {
        db.setHostName(target.host);
        if (target.port > 0)
            db.setPort(target.port);
        db.setUserName(target.user);
        db.setPassword(target.password);
        // Set from the start, so that the driver, which looks once at open
        // whether a backslash escapes, never doubles backslashes in values.
        QString options = "options='-c standard_conforming_strings=on';" + kPgKeepalives;
        if (connectionTimeout > 0)
            options += QString(";connect_timeout=%1").arg(connectionTimeout);
        db.setConnectOptions(options);
    } else if (connectionTimeout > 0) {
        db.setConnectOptions(QString("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectionTimeout));
    }

    if (!db.open())
        throw driverFailure(QString("%1 could not be opened (%2).").arg(target.dataSource, target.provider));

    if (target.driver == "QSQLITE") {
        // SQLite opens anything; the first read tells whether it is a database.
        QSqlQuery check(db);
        if (!check.exec("SELECT count(*) FROM sqlite_master")) {
            const QString text = check.lastError().databaseText();
            db.close();
            throw Failure{FailureCode::DatabaseError, text.isEmpty() ? QString("file is not a database") : text};
        }
    }
    if (target.provider == "Microsoft.Jet.OLEDB.4.0" && db.tables(QSql::AllTables).isEmpty()) {
        // MDB Tools opens a file by its header alone; the catalogue of
        // tables, which every Access file has, tells whether it is one.
        db.close();
        throw Failure{FailureCode::DatabaseError, "Unrecognized database format '" + target.dataSource + "'."};
    }
    const QString provider = db.driver()->dbmsType() == QSqlDriver::PostgreSQL ? QStringLiteral("PostgreSQL")
                                                                               : target.provider;
    for (const QString &sql : sessionSettings(provider, commandTimeout, lockTimeout)) {
        QSqlQuery setting(db);
        if (!setting.exec(sql)) {
            const Failure failure{FailureCode::DatabaseError, maskPasswords(setting.lastError().text().trimmed())};
            setting.finish();
            db.close();
            throw failure;
        }
    }
    if (target.driver == "QSQLITE")
        watchWaits();
    everOpened = true;
}

QStringList sessionSettings(const QString &provider, int commandTimeout, int lockTimeout)
{
    QStringList settings;
    if (provider == "PostgreSQL") {
        // A backslash in a text literal must never escape its closing quote.
        settings << "SET standard_conforming_strings = on";
        if (commandTimeout > 0)
            settings << QString("SET statement_timeout = %1").arg(commandTimeout * 1000);
        if (lockTimeout > 0)
            settings << QString("SET lock_timeout = %1").arg(lockTimeout * 1000);
    } else if (provider == "SQLOLEDB" && lockTimeout > 0) {
        // SQL Server waits for a lock without end unless told.
        settings << QString("SET LOCK_TIMEOUT %1").arg(lockTimeout * 1000);
    }
    return settings;
}

namespace {

// SQLite's busy handler: the connection waits for another's lock in short
// steps, telling its watcher, until the limit.
int sqliteBusy(void *connection, int attempts)
{
    return static_cast<Connection *>(connection)->waitedForLock(attempts) ? 1 : 0;
}

} // namespace

void Connection::watchWaits()
{
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3_busy_handler(*static_cast<sqlite3 *const *>(handle.constData()), sqliteBusy, this);
}

bool Connection::waitedForLock(int attempts)
{
    if (attempts == 0)
        waiting.start();
    const qint64 limitMs = lockTimeout > 0      ? lockTimeout * 1000LL
                           : commandTimeout > 0 ? commandTimeout * 1000LL
                                                : std::numeric_limits<qint64>::max();
    if (waiting.elapsed() >= limitMs)
        return false;
    if (waitWatcher && attempts % 10 == 0)
        waitWatcher(static_cast<int>(waiting.elapsed() / 1000));
    sqlite3_sleep(50);
    return true;
}

void Connection::setLockTimeout(int seconds) { lockTimeout = seconds; }

void Connection::setWaitWatcher(std::function<void(int seconds)> watcher) { waitWatcher = std::move(watcher); }

void Connection::setAnswerLimit(int seconds) { answerLimit = seconds; }

bool Connection::isOpen() const { return QSqlDatabase::contains(name) && database().isOpen(); }

QString Connection::provider() const
{
    requireOpen();
    return target.provider;
}

QString Connection::property(const QString &propertyName) const
{
    if (propertyName.compare("Data Source", Qt::CaseInsensitive) != 0)
        throw Failure{FailureCode::ItemNotFound, kItemNotFound};
    if (isOpen())
        return target.dataSource;
    // A connection that could not be opened still names its data source.
    try {
        return mapConnectionText(connectionText, QCoreApplication::applicationDirPath()).dataSource;
    } catch (const Failure &) {
        return {};
    }
}

void Connection::requireOpen() const
{
    if (isOpen())
        return;
    // A connection that could not be opened says why, in the operator's words.
    if (!whyClosed.isEmpty())
        throw Failure{FailureCode::ConnectionClosed, "未連線：" + whyClosed};
    throw Failure{FailureCode::ConnectionClosed, kClosedConnection};
}

Recordset Connection::run(QSqlQuery &query, long *rowsAffected)
{
    Recordset result;
    if (query.isSelect()) {
        result.rows = std::make_unique<Recordset::Rows>();
        result.rows->columns = query.record();
        const int count = result.rows->columns.count();
        for (int i = 0; i < count; ++i)
            result.rows->types.append(result.rows->columns.field(i).metaType());
        const QList<SqliteDate> dates = sqliteDateColumns(query, count);
        markDateColumns(result.rows->columns, result.rows->types, dates);
        while (query.next())
            result.rows->values.append(rowValues(query, count, dates));
        if (query.lastError().isValid())
            throw Failure{FailureCode::DatabaseError, maskPasswords(query.lastError().text().trimmed())};
    } else if (rowsAffected) {
        *rowsAffected = query.numRowsAffected();
    }
    query.finish();
    return result;
}

void Connection::endStream()
{
    if (const std::shared_ptr<PgStream> reading = stream.lock())
        reading->finish();
    stream.reset();
}

void Connection::reviveDropped()
{
    if (isOpen() || !everOpened || inTransaction)
        return;
    try {
        open();
    } catch (const Failure &) {
        // Still unreachable: the statement fails as on a closed connection.
    }
}

void Connection::reviveEnded()
{
    pg_conn *connection = libpqConnection();
    QString reason;
    if (!connection || !PgStream::sessionEnded(connection, &reason))
        return;
    if (inTransaction)
        throw Failure{FailureCode::DatabaseError, reason};
    // Nothing was sent on the ended connection: the statement goes out once, on the new one.
    open();
}

void Connection::startStatement(const QString &sql)
{
    // The server reads nothing but rows until a COPY ends.
    if (copying)
        throw Failure{FailureCode::DatabaseError,
                      "A COPY is still sending rows on this connection; the statement was not sent: " + sql};
    reviveDropped();
    requireOpen();
    // Every driver ends a statement text at its first NUL and runs the part
    // before it: a different statement, which may even succeed.
    if (sql.contains(QChar(u'\0')))
        throw Failure{FailureCode::DatabaseError, kNulInStatement};
    endStream();
    reviveEnded();
    if (tracing)
        sentStatements.append(sql);
}

QSqlQuery Connection::newQuery(const QString &sql)
{
    startStatement(sql);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

QString Connection::dialectText(const QString &sql) const
{
    return target.driver == "QSQLITE" ? sqliteStatement(sql) : sql;
}

Recordset Connection::execute(const QString &statement, long *rowsAffected)
{
    static const QRegularExpression query("^\\s*select\\b", QRegularExpression::CaseInsensitiveOption);
    return send(statement, rowsAffected, !query.match(statement).hasMatch());
}

Recordset Connection::executeWrite(const QString &statement) { return send(statement, nullptr, true); }

int Connection::answerSocket() const
{
    pg_conn *connection = libpqConnection();
    return connection ? PgStream::socketOf(connection) : -1;
}

Recordset Connection::send(const QString &statement, long *rowsAffected, bool writes)
{
    const QString sql = dialectText(statement);
    // A write on PostgreSQL that someone watches waits in steps, so a wait
    // for another connection's lock can be told while it lasts.
    const bool watched = waitWatcher && writes && libpqConnection();
    std::optional<Recordset> result;
    QString failure;
    bool timedOut = false;
    const auto attempt = [&] {
        failure.clear();
        if (watched) {
            startStatement(sql); // may open the connection anew: its handle is taken after
            pg_conn *connection = libpqConnection();
            const AnswerDeadline deadline(PgStream::socketOf(connection), answerLimit);
            try {
                const long rows = PgStream::runWatched(connection, sql, waitWatcher);
                if (rowsAffected)
                    *rowsAffected = rows;
                result.emplace();
            } catch (const Failure &error) {
                failure = maskPasswords(error.description);
            }
            timedOut = deadline.expired();
            return;
        }
        QSqlQuery query = newQuery(sql);
        const AnswerDeadline deadline(answerSocket(), answerLimit);
        try {
            if (query.exec(sql))
                result = run(query, rowsAffected);
            else
                failure = maskPasswords(query.lastError().text().trimmed());
        } catch (const Failure &error) {
            failure = error.description;
        }
        timedOut = deadline.expired();
    };
    attempt();
    // A connection lost under a query is opened again and the query sent
    // once more; a write only when the server never got it.
    static const QRegularExpression neverSent("no connection to the server|connection not open|could not send data|"
                                              "\\b08003\\b",
                                              QRegularExpression::CaseInsensitiveOption);
    if (!result && !timedOut && (!writes || neverSent.match(failure).hasMatch()) && reopenAfterLoss(failure))
        attempt();
    if (!result)
        throw unanswered(failure, writes, timedOut);
    return std::move(*result);
}

Failure Connection::unanswered(const QString &reason, bool writes, bool timedOut) const
{
    QString cause;
    if (timedOut)
        cause = QString("伺服器在 %1 秒內沒有回應").arg(answerLimit);
    else if (isConnectionLost(reason))
        cause = kLostBeforeAnswer + "（" + reason.simplified() + "）";
    else
        return Failure{FailureCode::DatabaseError, reason};
    // Inside a transaction the server undoes everything with the connection;
    // outside one a write may have been done.
    if (writes && !inTransaction)
        cause = kOutcomeUnknown + cause;
    return Failure{FailureCode::DatabaseError, cause};
}

bool isOutcomeUnknown(const Failure &failure) { return failure.description.startsWith(kOutcomeUnknown); }

bool isConnectionLost(const QString &reason)
{
    static const QRegularExpression lost(
        "server closed the connection|terminating connection|no connection to the server|connection to server|"
        "could not send data|could not receive data|connection not open|connection lost|broken pipe|SSL SYSCALL|"
        "communication link failure|\\b08S01\\b|\\b08003\\b",
        QRegularExpression::CaseInsensitiveOption);
    return lost.match(reason).hasMatch();
}

bool Connection::reopenAfterLoss(const QString &reason)
{
    if (inTransaction || !isConnectionLost(reason))
        return false;
    try {
        open();
    } catch (const Failure &) {
        return false;
    }
    return true;
}

pg_conn *Connection::libpqConnection() const
{
    if (target.driver != "QPSQL" || !isOpen() || !PgStream::isAvailable())
        return nullptr;
    const QVariant handle = database().driver()->handle();
    // Qt 6 names the handle's type after libpq's struct, Qt 5 after its typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(handle.constData());
}

Recordset Connection::executeStreaming(const QString &sql)
{
    if (libpqConnection()) {
        startStatement(sql); // may open the connection anew: its handle is taken after
        pg_conn *connection = libpqConnection();
        auto pg = std::make_shared<PgStream>(connection, sql);
        if (!pg->isQuery())
            return {};
        Recordset result;
        result.rows = std::make_unique<Recordset::Rows>();
        for (int i = 0; i < pg->columnCount(); ++i) {
            const QMetaType type = PgStream::metaTypeOf(pg->columnTypeId(i));
            result.rows->columns.append(QSqlField(pg->columnName(i), type));
            result.rows->types.append(type);
        }
        if (pg->hasRow())
            stream = pg;
        result.rows->pg = std::move(pg);
        return result;
    }
    const QString text = dialectText(sql);
    QSqlQuery query = newQuery(text);
    if (!query.exec(text))
        throw Failure{FailureCode::DatabaseError, maskPasswords(query.lastError().text().trimmed())};
    if (!query.isSelect()) {
        query.finish();
        return {};
    }
    Recordset result;
    result.rows = std::make_unique<Recordset::Rows>();
    result.rows->columns = query.record();
    for (int i = 0; i < result.rows->columns.count(); ++i)
        result.rows->types.append(result.rows->columns.field(i).metaType());
    result.rows->dates = sqliteDateColumns(query, result.rows->columns.count());
    markDateColumns(result.rows->columns, result.rows->types, result.rows->dates);
    result.rows->query.emplace(std::move(query));
    result.fetch();
    return result;
}

QList<unsigned> Connection::columnTypeIds(const QString &sql)
{
    if (!libpqConnection() || !PgCopy::isAvailable())
        return {};
    startStatement(sql); // may open the connection anew: its handle is taken after
    pg_conn *connection = libpqConnection();
    const AnswerDeadline deadline(PgStream::socketOf(connection), answerLimit);
    try {
        return PgCopy::columnTypes(connection, sql);
    } catch (const Failure &failure) {
        throw unanswered(failure.description, false, deadline.expired());
    }
}

std::unique_ptr<CopyIn> Connection::copyIn(const QString &sql)
{
    if (!libpqConnection() || !PgCopy::isAvailable())
        return {};
    startStatement(sql);
    pg_conn *connection = libpqConnection();
    const AnswerDeadline deadline(PgStream::socketOf(connection), answerLimit);
    try {
        return std::unique_ptr<CopyIn>(new CopyIn(*this, std::make_unique<PgCopy>(connection, sql)));
    } catch (const Failure &failure) {
        // No row went out yet: a COPY that did not start stored nothing.
        throw unanswered(failure.description, false, deadline.expired());
    }
}

CopyIn::CopyIn(Connection &owner, std::unique_ptr<PgCopy> started) : connection(owner), copy(std::move(started))
{
    connection.copying = this;
}

CopyIn::~CopyIn()
{
    copy->cancel();
    if (connection.copying == this)
        connection.copying = nullptr;
}

void CopyIn::send(QByteArrayView rows)
{
    // Sending blocks while the server does not read: bounded as an answer is.
    const AnswerDeadline deadline(connection.answerSocket(), connection.answerLimit);
    try {
        copy->send(rows);
    } catch (const Failure &failure) {
        connection.copying = nullptr;
        throw connection.unanswered(maskPasswords(failure.description), true, deadline.expired());
    }
}

long CopyIn::finish()
{
    const AnswerDeadline deadline(connection.answerSocket(), connection.answerLimit);
    const auto over = qScopeGuard([this] { connection.copying = nullptr; });
    try {
        return copy->end();
    } catch (const Failure &failure) {
        throw connection.unanswered(maskPasswords(failure.description), true, deadline.expired());
    }
}

Recordset Connection::executePrepared(const QString &statement, const QVariantList &values, int timeoutSeconds)
{
    Q_UNUSED(timeoutSeconds) // the drivers offer no per-statement limit
    const QString sql = dialectText(statement);
    QSqlQuery query = newQuery(sql);
    if (!query.prepare(sql))
        throw Failure{FailureCode::DatabaseError, query.lastError().text().trimmed()};
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw Failure{FailureCode::DatabaseError, query.lastError().text().trimmed()};
    return run(query, nullptr);
}

void Connection::beginTrans()
{
    reviveDropped();
    requireOpen();
    // SQLite's plain BEGIN takes no lock until the first write, so two
    // connections could both read a row before either writes it back.
    if (target.driver == "QSQLITE") {
        execute("BEGIN IMMEDIATE");
        inTransaction = true;
        return;
    }
    startStatement("BEGIN");
    const AnswerDeadline deadline(answerSocket(), answerLimit);
    if (!database().transaction()) {
        const Failure failure = driverFailure("The transaction could not be started.");
        if (deadline.expired())
            throw unanswered(failure.description, false, true);
        if (!reopenAfterLoss(failure.description) || !database().transaction())
            throw failure;
    }
    inTransaction = true;
}

void Connection::endTrans(bool commit)
{
    // Whatever the answer, the transaction is over: a failed end of it is
    // undone by the database. Until the end is sent, a connection found
    // ended has lost the transaction, and is not opened anew under it.
    const auto over = qScopeGuard([this] { inTransaction = false; });
    requireOpen();
    const QString statement = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    // Qt's SQLite driver would send the same statement; sending it here keeps
    // the three calls alike in the trace and in their failures.
    if (target.driver == "QSQLITE") {
        execute(statement);
        return;
    }
    startStatement(statement);
    inTransaction = false;
    const AnswerDeadline deadline(answerSocket(), answerLimit);
    if (commit ? database().commit() : database().rollback())
        return;
    const Failure failure = driverFailure(commit ? "The transaction could not be committed."
                                                 : "The transaction could not be rolled back.");
    // A COMMIT that went out and got no answer may have been done.
    throw unanswered(failure.description, commit, deadline.expired());
}

void Connection::commitTrans() { endTrans(true); }
void Connection::rollbackTrans() { endTrans(false); }

void Connection::setTracing(bool on) { tracing = on; }
const QStringList &Connection::trace() const { return sentStatements; }
void Connection::clearTrace() { sentStatements.clear(); }

Connection &useConnection(const std::unique_ptr<Connection> &connection)
{
    if (!connection)
        throw standardFailure(FailureCode::ObjectNotSet);
    return *connection;
}

Recordset Command::execute(const QVariantList &values)
{
    if (!activeConnection)
        throw Failure{FailureCode::ConnectionClosed, kClosedConnection};
    if (values.size() != parameterSizes.size())
        throw Failure{FailureCode::InvalidCall, standardMessage(FailureCode::InvalidCall)};
    return activeConnection->executePrepared(commandText, values, commandTimeout);
}
