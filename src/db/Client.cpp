#include "db/Client.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <climits>

namespace {

const QString kClosedConnection =
    "The connection cannot be used to perform this operation. It is either closed or invalid in this context.";
const QString kObjectClosed = "Operation is not allowed when the object is closed.";
const QString kNoCurrentRecord =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";
const QString kItemNotFound = "Item cannot be found in the collection corresponding to the requested name or ordinal.";
const QString kProviderNotFound = "Provider cannot be found. It may not be properly installed.";

// The key=value pairs of a connection text, keys in upper case. Values may
// be enclosed in braces or quotes to hold a semicolon.
QList<std::pair<QString, QString>> parsePairs(const QString &text)
{
    QList<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a clause without "=": skipped
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toUpper();
        qsizetype j = eq + 1;
        while (j < text.size() && text.at(j) == u' ')
            ++j;
        QString value;
        if (j < text.size() && (text.at(j) == u'{' || text.at(j) == u'"' || text.at(j) == u'\'')) {
            const QChar close = text.at(j) == u'{' ? u'}' : text.at(j);
            qsizetype k = j + 1;
            while (k < text.size()) {
                if (text.at(k) == close) {
                    if (k + 1 < text.size() && text.at(k + 1) == close) { // doubled: literal
                        value += close;
                        k += 2;
                        continue;
                    }
                    break;
                }
                value += text.at(k++);
            }
            if (close == u'}')
                value = '{' + value + '}';
            const qsizetype end = text.indexOf(u';', k);
            i = end < 0 ? text.size() : end + 1;
        } else {
            const qsizetype end = text.indexOf(u';', j);
            value = text.mid(j, end < 0 ? -1 : end - j).trimmed();
            i = end < 0 ? text.size() : end + 1;
        }
        if (!key.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

QString pairValue(const QList<std::pair<QString, QString>> &pairs, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        for (const auto &[k, v] : pairs)
            if (k == QLatin1String(key))
                return v;
    return {};
}

// An ODBC attribute value, braced when it holds characters that would end it.
QString odbcValue(const QString &value)
{
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && value.trimmed() == value)
        return value;
    return '{' + QString(value).replace("}", "}}") + '}';
}

QString stripBraces(const QString &value)
{
    return value.startsWith(u'{') && value.endsWith(u'}') ? value.mid(1, value.size() - 2) : value;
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
QString withoutProvider(const QString &text)
{
    static const QRegularExpression provider("(^|;)\\s*provider\\s*=[^;]*;?", QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(provider, "\\1");
    return result;
}

} // namespace

ConnectionTarget mapConnectionText(const QString &text, const QString &baseFolder)
{
    const auto pairs = parsePairs(text);
    const QString provider = pairValue(pairs, {"PROVIDER"});
    const QString dataSource = pairValue(pairs, {"DATA SOURCE"});
    ConnectionTarget target;

    if (provider.startsWith("SQLOLEDB", Qt::CaseInsensitive)) {
        // SQL Server through FreeTDS.
        target.driver = "QODBC";
        target.provider = "SQLOLEDB";
        target.dataSource = dataSource;
        target.databaseName = "DRIVER={FreeTDS};SERVER=" + odbcValue(dataSource)
                              + ";DATABASE=" + odbcValue(pairValue(pairs, {"INITIAL CATALOG"}))
                              + ";UID=" + odbcValue(pairValue(pairs, {"USER ID", "UID"}))
                              + ";PWD=" + odbcValue(pairValue(pairs, {"PASSWORD", "PWD"})) + ";TDS_Version=7.4";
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
        target.databaseName = "DRIVER={" + oracleDriver + "};DBQ=" + odbcValue(dataSource)
                              + ";UID=" + odbcValue(pairValue(pairs, {"USER ID", "UID"}))
                              + ";PWD=" + odbcValue(pairValue(pairs, {"PASSWORD", "PWD"})) + ";";
    } else if (provider.startsWith("Microsoft.Jet.OLEDB", Qt::CaseInsensitive)) {
        // Access files through MDB Tools, which reads them only.
        target.driver = "QODBC";
        target.provider = "Microsoft.Jet.OLEDB.4.0";
        target.dataSource = dataSource;
        target.databaseName = "DRIVER={MDBTools};DBQ=" + odbcValue(dataSource) + ";";
    } else if (provider.compare("PostgreSQL", Qt::CaseInsensitive) == 0) {
        target.driver = "QPSQL";
        target.provider = "PostgreSQL";
        target.host = pairValue(pairs, {"HOST", "SERVER", "DATA SOURCE"});
        target.dataSource = target.host;
        const QString port = pairValue(pairs, {"PORT"});
        target.port = port.isEmpty() ? -1 : port.toInt();
        target.databaseName = pairValue(pairs, {"DATABASE", "INITIAL CATALOG"});
        target.user = pairValue(pairs, {"USER ID", "UID", "USER"});
        target.password = pairValue(pairs, {"PASSWORD", "PWD"});
    } else if (provider.compare("SQLite", Qt::CaseInsensitive) == 0) {
        target.driver = "QSQLITE";
        target.provider = "SQLite";
        target.dataSource = dataSource;
        target.databaseName = QDir(baseFolder).filePath(dataSource);
    } else if (provider.isEmpty() || provider.startsWith("MSDASQL", Qt::CaseInsensitive)) {
        // Any ODBC data source; a text without provider is one too.
        target.driver = "QODBC";
        target.provider = "MSDASQL";
        target.databaseName = withoutProvider(text);
        target.dataSource = stripBraces(pairValue(pairs, {"SERVER", "DBQ", "DSN", "DATA SOURCE"}));
    } else {
        throw Failure{FailureCode::ProviderNotFound, kProviderNotFound};
    }
    return target;
}

QString maskPasswords(const QString &connectionText)
{
    // An empty password is no secret and stays visible.
    static const QRegularExpression password("((?:^|;)\\s*(?:password|pwd)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|[^;\\s][^;]*)",
                                             QRegularExpression::CaseInsensitiveOption);
    QString masked = connectionText;
    masked.replace(password, "\\1****");
    return masked;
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
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Bool: return value.toBool() ? "True" : "False";
    case QMetaType::QString: {
        QString text = value.toString();
        // Exact decimals arrive as text: drop the zeros a numeric scale adds.
        if (columnType.id() == QMetaType::Double && text.contains(u'.')
            && !text.contains(u'e', Qt::CaseInsensitive)) {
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

Recordset::Recordset(Recordset &&other) noexcept : query(std::move(other.query)), onRow(other.onRow)
{
    other.onRow = false;
}

Recordset &Recordset::operator=(Recordset &&other) noexcept
{
    query = std::move(other.query);
    onRow = other.onRow;
    other.onRow = false;
    return *this;
}

Recordset::~Recordset() = default;

bool Recordset::isOpen() const { return query != nullptr; }

void Recordset::requireOpen() const
{
    if (!query)
        throw Failure{FailureCode::ObjectClosed, kObjectClosed};
}

void Recordset::requireRow() const
{
    requireOpen();
    if (!onRow)
        throw Failure{FailureCode::NoCurrentRecord, kNoCurrentRecord};
}

bool Recordset::eof() const
{
    requireOpen();
    return !onRow;
}

void Recordset::moveNext()
{
    requireRow();
    onRow = query->next();
}

int Recordset::indexOf(const QString &name) const
{
    const QSqlRecord record = query->record();
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw Failure{FailureCode::ItemNotFound, kItemNotFound};
}

QString Recordset::field(const QString &name) const
{
    requireOpen();
    const int index = indexOf(name);
    return field(index);
}

QString Recordset::field(int index) const
{
    requireRow();
    if (index < 0 || index >= query->record().count())
        throw Failure{FailureCode::ItemNotFound, kItemNotFound};
    return fieldText(query->value(index), query->record().field(index).metaType());
}

QVariant Recordset::value(int index) const
{
    requireRow();
    if (index < 0 || index >= query->record().count())
        throw Failure{FailureCode::ItemNotFound, kItemNotFound};
    return query->value(index);
}

int Recordset::fieldCount() const
{
    requireOpen();
    return query->record().count();
}

QString Recordset::fieldName(int index) const
{
    requireOpen();
    return query->record().fieldName(index);
}

QMetaType Recordset::fieldType(int index) const
{
    requireOpen();
    return query->record().field(index).metaType();
}

void Recordset::close()
{
    requireOpen();
    query.reset();
    onRow = false;
}

// --------------------------------------------------------------- Connection

Connection::Connection()
{
    static int serial = 0;
    name = QStringLiteral("az_connection_%1").arg(++serial);
}

Connection::~Connection()
{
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
    if (text.isEmpty())
        text = driverText;
    else if (!driverText.isEmpty() && !text.contains(driverText))
        text = driverText + ": " + text;
    if (text.isEmpty())
        text = what;
    return Failure{FailureCode::DatabaseError, maskPasswords(text)};
}

void Connection::open()
{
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
        // No command limit means waiting for another writer as long as it takes.
        const int busyMs = commandTimeout > 0 ? commandTimeout * 1000 : INT_MAX;
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    } else if (target.driver == "QPSQL") {
        db.setHostName(target.host);
        if (target.port > 0)
            db.setPort(target.port);
        db.setUserName(target.user);
        db.setPassword(target.password);
        if (connectionTimeout > 0)
            db.setConnectOptions(QString("connect_timeout=%1").arg(connectionTimeout));
    } else if (connectionTimeout > 0) {
        db.setConnectOptions(QString("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectionTimeout));
    }

    if (!db.open())
        throw driverFailure("The connection could not be opened.");

    if (target.driver == "QSQLITE") {
        // SQLite opens anything; the first read tells whether it is a database.
        QSqlQuery check(db);
        if (!check.exec("SELECT count(*) FROM sqlite_master")) {
            const QString text = check.lastError().databaseText();
            db.close();
            throw Failure{FailureCode::DatabaseError, text.isEmpty() ? QString("file is not a database") : text};
        }
    }
    if (db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        // A backslash in a text literal must never escape its closing quote.
        QSqlQuery setting(db);
        if (!setting.exec("SET standard_conforming_strings = on"))
            throw driverFailure("standard_conforming_strings could not be set.");
        if (commandTimeout > 0 && !setting.exec(QString("SET statement_timeout = %1").arg(commandTimeout * 1000)))
            throw driverFailure("statement_timeout could not be set.");
    }
}

bool Connection::isOpen() const { return QSqlDatabase::contains(name) && database().isOpen(); }

QString Connection::provider() const
{
    requireOpen();
    return target.provider;
}

QString Connection::property(const QString &propertyName) const
{
    requireOpen();
    if (propertyName.compare("Data Source", Qt::CaseInsensitive) == 0)
        return target.dataSource;
    throw Failure{FailureCode::ItemNotFound, kItemNotFound};
}

void Connection::requireOpen() const
{
    if (!isOpen())
        throw Failure{FailureCode::ConnectionClosed, kClosedConnection};
}

Recordset Connection::run(QSqlQuery &query, long *rowsAffected)
{
    Recordset rows;
    if (query.isSelect()) {
        rows.query = std::make_unique<QSqlQuery>(std::move(query));
        rows.onRow = rows.query->next();
    } else if (rowsAffected) {
        *rowsAffected = query.numRowsAffected();
    }
    return rows;
}

Recordset Connection::execute(const QString &sql, long *rowsAffected)
{
    requireOpen();
    if (tracing)
        sentStatements.append(sql);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(sql))
        throw Failure{FailureCode::DatabaseError, maskPasswords(query.lastError().text().trimmed())};
    return run(query, rowsAffected);
}

Recordset Connection::executePrepared(const QString &sql, const QVariantList &values, int timeoutSeconds)
{
    Q_UNUSED(timeoutSeconds) // the drivers offer no per-statement limit
    requireOpen();
    if (tracing)
        sentStatements.append(sql);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.prepare(sql))
        throw Failure{FailureCode::DatabaseError, query.lastError().text().trimmed()};
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw Failure{FailureCode::DatabaseError, query.lastError().text().trimmed()};
    return run(query, nullptr);
}

void Connection::setTracing(bool on) { tracing = on; }
const QStringList &Connection::trace() const { return sentStatements; }
void Connection::clearTrace() { sentStatements.clear(); }

Connection &useConnection(const std::unique_ptr<Connection> &connection)
{
    if (!connection)
        throw Failure{91, standardMessage(91)};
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
