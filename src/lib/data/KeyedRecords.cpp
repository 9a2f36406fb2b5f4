/*
 * Builds SQL text by joining the caller's table, column and condition text with key values, and
 * runs it on gCnn or on a connection the caller passes. Each routine runs its work inside guarded,
 * which reports a failure under the routine's name; tolerant reports nothing. The result starts as
 * false, 0 or a null date and is set only when the lambda finishes, so a failure leaves that
 * starting value. Reading routines hand the record set back through the caller's reference.
 * basADODB_GetNextRNo and DumpTable also leave their statement in the shared global gSQL.
 */
#include "lib/data/KeyedRecords.h"

#include "db/ColumnTypes.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "platform/Seam.h"

#include <QFile>

namespace {

// A value spliced into a statement as it is: null as nothing, a number in
// plain decimal.
QString plainText(const QVariant &value)
{
    if (value.isNull())
        return {};
    // Doubles and floats go through numberText; every other type, integers and texts included,
    // uses QVariant's own toString.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return numberText(value.toDouble());
    return value.toString();
}

// Runs a query into the caller's record set; true when it has a first row.
bool openRows(const QString &sql, Recordset &rs)
{
    // The caller's record set is replaced by assignment; if execute throws, rs keeps whatever it
    // held before.
    rs = useConnection(gCnn).execute(sql);
    return !rs.eof();
}

// A null cnn falls back to gCnn.
Connection &connectionOrPos(Connection *cnn) { return cnn ? *cnn : useConnection(gCnn); }

} // namespace

bool QryByKey(const QString &table, const QString &keyColumn, const QVariant &keyValue, Recordset &rs)
{
    bool result = false;
    guarded("QryByKey", [&] {
        // The key goes in unquoted, so a key of 42 on column Code ends the statement with "WHERE
        // Code = 42".
        result = openRows("SELECT * from " + table + " WHERE " + keyColumn + " = " + plainText(keyValue), rs);
    });
    return result;
}

bool getRec(const QString &table, const QString &condition, Recordset &rs)
{
    bool result = false;
    guarded("getRec",
            [&] { result = openRows("Select * " + QStringLiteral(" From ") + table + " Where " + condition, rs); });
    return result;
}

bool getRecByRNo(const QString &table, qint64 rowKey, Recordset &rs)
{
    bool result = false;
    guarded("getRecByRNo", [&] {
        // The row key is written in decimal: 17 gives "Where RNo = 17".
        result = openRows("Select * " + QStringLiteral(" From ") + table + " Where RNo = " + QString::number(rowKey),
                          rs);
    });
    return result;
}

bool getRst(const QString &sql, Recordset &rs)
{
    bool result = false;
    guarded("getRst", [&] { result = openRows(sql, rs); });
    return result;
}

qint64 basADODB_GetRecCount(const QString &sql)
{
    qint64 count = 0;
    guarded("basADODB_GetRecCount", [&] {
        Recordset rs = useConnection(gCnn).execute(sql);
        // The count walks every row, so its cost grows with the size of the result.
        for (; !rs.eof(); rs.moveNext())
            ++count;
    });
    return count;
}

qint64 basADODB_GetNextRNo(const QString &table)
{
    qint64 next = 0;
    tolerant([&] {
        // gSQL keeps this statement after the call returns.
        gSQL = "Select Max(RNo) + 1 NewRNo From " + table;
        Recordset rs = useConnection(gCnn).execute(gSQL);
        if (!rs.eof())
            next = static_cast<qint64>(leadingNumber(rs.field("NewRNo")));
    });
    return next;
}

bool DelByKey(const QString &table, const QString &keyColumn, const QVariant &keyValue)
{
    bool result = false;
    guarded("DelByKey", [&] {
        // Unlike QryByKey, the value goes through QuotText, so it is compared as a quoted literal.
        useConnection(gCnn).execute("DELETE From " + table + " WHERE " + keyColumn + " = " + QuotText(keyValue));
        // Reached only after execute returns, so deleting no rows still gives true.
        result = true;
    });
    return result;
}

bool DelByPKey(const QString &table, const QString &keyColumn, const QVariant &keyValue, Connection *cnn)
{
    bool result = false;
    guarded("DelByPKey", [&] {
        // The value's own quotes are doubled (the suite's older code left
        // them alone), so a quote in it cannot end the literal early.
        const QString value = plainText(keyValue).replace("'", "''");
        connectionOrPos(cnn).execute("DELETE FROM " + table + " WHERE " + keyColumn + " = '" + value + "' ");
        result = true;
    });
    return result;
}

bool DelByRNo(const QString &table, qint64 rowKey)
{
    bool result = false;
    guarded("DelByRNo", [&] {
        // Returning from the lambda here leaves result false, and no statement runs.
        if (rowKey < 1)
            return;
        long affected = 0;
        useConnection(gCnn).execute("DELETE FROM " + table + " WHERE RNo = " + QString::number(rowKey), &affected);
        // The affected count comes from the connection, so 0 rows and more than 1 row both give
        // false.
        result = affected == 1;
    });
    return result;
}

bool DelTable(const QString &table, const QString &condition, Connection *cnn)
{
    bool result = false;
    guarded("DelTable", [&] {
        QString sql = "DELETE From " + table;
        if (!condition.isEmpty())
            sql += " WHERE " + condition;
        connectionOrPos(cnn).execute(sql);
        result = true;
    });
    return result;
}

bool DumpTable(Connection &cnn, const QString &table, const QString &path, std::chrono::milliseconds *elapsed)
{
    bool result = false;
    // The file is declared outside the lambda so that it can be closed after a thrown failure as
    // well.
    QFile file(path);
    guarded("DumpTable", [&] {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw fileFailure(file, FileUse::Write);
        const QDateTime start = platform::now();
        gSQL = "SELECT * FROM " + table;
        Recordset rs = cnn.execute(gSQL);
        const int columns = rs.fieldCount();
        QList<bool> timestamp;
        // Each column's type is checked once, before the rows are read; the row loop then only
        // looks up this list by index.
        for (int i = 0; i < columns; ++i)
            timestamp.append(adoTypeCode(rs.fieldType(i)) == AdoType::DBTimeStamp);
        for (; !rs.eof(); rs.moveNext()) {
            QString line;
            for (int i = 0; i < columns; ++i) {
                // The tab comes before the null check, so a null still keeps its column: the
                // values a, null, c give "a\t\tc".
                if (i > 0)
                    line += '\t';
                // A null is written as nothing in every column, the first included.
                const QVariant value = rs.value(i);
                if (value.isNull())
                    continue;
                line += timestamp[i] ? value.toDateTime().toString("yyyy/MM/dd HH:mm:ss") : rs.field(i);
            }
            if (file.write(platform::toCp950(line + "\r\n")) < 0)
                throw fileFailure(file, FileUse::Write);
        }
        if (!file.flush())
            throw fileFailure(file, FileUse::Write);
        if (elapsed)
            *elapsed = std::chrono::milliseconds(start.msecsTo(platform::now()));
        file.close();
        result = true;
    });
    // Whatever was written before a failure stays in the file.
    file.close();
    return result;
}

QDateTime GetDBServerDate()
{
    QDateTime result;
    guarded("GetDBServerDate", [&] {
        Connection &cnn = useConnection(gCnn);
        // The first 7 characters in upper case select the query: "SQLOLEDB.1" gives "SQLOLED", and
        // "SQLite" gives "SQLITE".
        const QString key = cnn.provider().left(7).toUpper();
        QString sql;
        if (key == "SQLOLED") {
            sql = "Select getdate() as SysDate";
        } else if (key == "MSDAORA") {
            sql = "Select SysDate From Dual";
        } else if (key == "MSDASQL" || key == "POSTGRE" || key == "SQLITE") {
            // The native PostgreSQL provider and SQLite read the workstation's
            // clock like ODBC: the suite reached PostgreSQL through ODBC, and
            // an SQLite file lives on this workstation.
            result = platform::now();
            return;
        } else if (key == "MICROSO") {
            sql = "Select Now() as SysDate";
        } else {
            // An unknown provider leaves a null date-time without any report.
            return;
        }
        Recordset rs = cnn.execute(sql);
        if (rs.eof())
            return;
        const QVariant value = rs.value(0);
        if (value.isNull())
            return;
        const std::optional<QDateTime> date = readAsDate(value);
        // A value that readAsDate cannot turn into a date is reported as a type mismatch, and the
        // result stays null.
        if (!date)
            throw Failure{FailureCode::TypeMismatch, standardMessage(FailureCode::TypeMismatch)};
        result = *date;
    });
    return result;
}
