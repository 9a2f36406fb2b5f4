#include "lib/export/fdQN3_Load.h"

#include "db/Client.h"
#include "db/ColumnTypes.h"
#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace {

const QString kLoadMarker = QStringLiteral("TABLECSV:");

// Opens a load file and finds its encoding: UTF-8 (as a text editor may
// save it) or CP950. A file that is neither is refused before anything is
// loaded, as its texts would go in garbled.
platform::TextEncoding openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw fileFailure(file, FileUse::Read);
    const platform::TextEncoding encoding = platform::textEncoding(file);
    if (encoding == platform::TextEncoding::Neither)
        throw Failure{FailureCode::InvalidCall, QDir::toNativeSeparators(file.fileName())
                                                    + " is neither UTF-8 nor code page 950 (Big5): nothing was loaded."};
    return encoding;
}

QString shortened(const QString &text) { return text.size() > 80 ? text.left(80) + "..." : text; }

Failure refusal(const QString &path, int lineNumber, const QString &what)
{
    return Failure{FailureCode::InvalidCall,
                   QString("Line %1 of %2 refused: %3").arg(lineNumber).arg(QDir::toNativeSeparators(path), what)};
}

// The values of a data line: it is split at the commas outside quoted
// literals, so a text holding a comma ('少辣, 不要香菜') stays one value; a
// doubled quote inside a literal leaves it open.
QStringList splitValues(QStringView line)
{
    QStringList values;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\'')
            quoted = !quoted;
        else if (line[i] == u',' && !quoted) {
            values.append(line.sliced(start, i - start).toString());
            start = i + 1;
        }
    }
    values.append(line.sliced(start).toString());
    return values;
}

// A header line with the quotes taken off its names.
QString headerOf(const QString &line)
{
    QStringList names = line.split(u',');
    for (QString &name : names)
        name = StripQuotes(name);
    return names.join(u',');
}

// The table and the column names go into the statement as they are: they
// must be names and nothing else.
void requireNames(const QString &table, const QString &header, const QString &path, int lineNumber)
{
    if (!isPlainSqlName(table, true))
        throw refusal(path, lineNumber, "the table name \"" + shortened(table) + "\" is not a plain name");
    for (const QString &name : header.split(u','))
        if (!isPlainSqlName(name, false))
            throw refusal(path, lineNumber, "the column name \"" + shortened(name) + "\" is not a plain name");
}

// Values of a file are spliced into an INSERT; a value that is anything but
// a literal is refused, so that a crafted file cannot run SQL of its own.
void requireLiterals(const QStringList &values, const QString &path, int lineNumber)
{
    for (const QString &value : values)
        if (!isSqlLiteral(value))
            throw refusal(path, lineNumber, "the value " + shortened(value) + " is not an SQL literal");
}

// Which columns of a load's header are date columns of an SQLite table;
// empty on other databases, which turn a date text into a date themselves.
QList<bool> sqliteDateColumns(Connection &cnn, const QString &table, const QString &header)
{
    QList<bool> dates;
    if (cnn.provider() != "SQLite")
        return dates;
    // A table that cannot be read fails at its first insert, as anywhere else.
    tolerant([&] {
        Recordset rs = cnn.execute("SELECT " + header + " FROM " + table + " WHERE 1 <> 1");
        bool any = false;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const int code = adoTypeCode(rs.fieldType(i));
            dates.append(code == AdoType::DBDate || code == AdoType::DBTimeStamp);
            any = any || dates.last();
        }
        if (!any)
            dates.clear();
    });
    return dates;
}

// SQLite keeps a date as the text it is given, and the day's queries compare
// it with "YYYY/MM/DD hh:mm:ss": a date that a file gives as a quoted text of
// another form ('2024/03/05', the backup's OPDate, or a short '2024/3/5') is
// written in that form.
void storedDates(QStringList &values, const QList<bool> &dates)
{
    for (qsizetype i = 0; i < values.size() && i < dates.size(); ++i) {
        QString &value = values[i];
        if (!dates[i] || value.size() < 3 || !value.startsWith(u'\'') || !value.endsWith(u'\''))
            continue;
        if (const std::optional<QDateTime> date = readAsDate(value.mid(1, value.size() - 2)))
            value = "'" + date->toString("yyyy/MM/dd HH:mm:ss") + "'";
    }
}

} // namespace

bool LoadCSVtables(const QString &path, Connection &cnn)
{
    bool result = false;
    QFile file(path);
    bool inTransaction = false;
    bool insertFailed = false;
    QString table;
    QString header;
    QList<bool> dates;
    long rowCount = -1;
    qint64 firstRow = 0; // where the data lines of the current table begin
    int lineNumber = 0;
    bool namesChecked = false;
    platform::TextEncoding encoding = platform::TextEncoding::Cp950;

    // Inserts the data line at lineNumber into the current table.
    auto insertRow = [&](const QString &line) {
        QStringList values = splitValues(platform::resolveCp950References(line));
        const QString provider = cnn.provider().startsWith("MSDAORA") ? QStringLiteral("MSDAORA") : QString();
        for (qsizetype i = 1; i < values.size(); ++i) {
            if (values[i].isEmpty())
                values[i] = QStringLiteral("NULL");
            else if (readAsDate(values[i]))
                values[i] = QuotDate(values[i], provider);
        }
        if (!namesChecked) // data before any marker: a table without a name
            requireNames(table, header, path, lineNumber);
        requireLiterals(values, path, lineNumber);
        storedDates(values, dates);
        try {
            cnn.execute("INSERT INTO " + table + " ( " + header + " ) " + " Values ( " + values.join(u',') + " ) ");
        } catch (const Failure &) {
            insertFailed = true;
            throw;
        }
    };

    guarded("LoadCSVtables", [&] {
        encoding = openForReading(file);
        while (!file.atEnd()) {
            QString line = platform::readTextLine(file, encoding);
            ++lineNumber;
            if (line.startsWith(kLoadMarker)) {
                table = line.mid(kLoadMarker.size());
                line = platform::readTextLine(file, encoding);
                ++lineNumber;
                while (line.startsWith(kLoadMarker)) {
                    table = line.mid(kLoadMarker.size());
                    line = platform::readTextLine(file, encoding);
                    ++lineNumber;
                }
                header = headerOf(line);
                requireNames(table, header, path, lineNumber);
                namesChecked = true;
                if (rowCount >= 0) {
                    cnn.commitTrans();
                    inTransaction = false;
                }
                rowCount = 0;
                firstRow = file.pos();
                dates = sqliteDateColumns(cnn, table, header);
                cnn.beginTrans();
                inTransaction = true;
                continue;
            }
            ++rowCount;
            insertRow(line);
        }
        file.close();
        // A file without any table has no transaction to end.
        if (inTransaction) {
            inTransaction = false;
            cnn.commitTrans();
        }
        result = true;
    });
    if (!result && inTransaction) {
        // The rows of the current table inserted before the failure stay.
        // PostgreSQL undoes the whole transaction after a failed statement:
        // there the rows before the failed one are inserted again.
        if (insertFailed && cnn.provider() == "PostgreSQL") {
            tolerant([&] { cnn.rollbackTrans(); });
            guarded("LoadCSVtables", [&] {
                cnn.beginTrans();
                if (!file.seek(firstRow))
                    throw fileFailure(file, FileUse::Read);
                const long before = rowCount - 1;
                lineNumber -= int(rowCount);
                for (long row = 0; row < before; ++row) {
                    ++lineNumber;
                    insertRow(platform::readTextLine(file, encoding));
                }
                cnn.commitTrans();
            });
        } else {
            tolerant([&] { cnn.commitTrans(); });
        }
    }
    file.close();
    return result;
}

bool LoadTextToDB(const QString &path, const QString &table, Connection &cnn, long &count)
{
    bool result = false;
    QFile file(path);
    guarded("LoadTextToDB", [&] {
        const platform::TextEncoding encoding = openForReading(file);
        count = 0;
        const QString header = headerOf(platform::readTextLine(file, encoding));
        int lineNumber = 1;
        requireNames(table, header, path, lineNumber);
        const QList<bool> dates = sqliteDateColumns(cnn, table, header);
        while (!file.atEnd()) {
            QStringList values = splitValues(platform::resolveCp950References(platform::readTextLine(file, encoding)));
            ++lineNumber;
            ++count;
            for (QString &value : values) {
                if (value.isEmpty())
                    value = QStringLiteral("NULL");
                else if (value.startsWith(u'#'))
                    value.replace(u'#', u'\'');
            }
            requireLiterals(values, path, lineNumber);
            storedDates(values, dates);
            cnn.execute("INSERT INTO " + table + " ( " + header + " ) " + " Values ( " + values.join(u',') + " ) ");
        }
        file.close();
        result = true;
    });
    return result;
}

QString StripQuotes(const QString &text)
{
    if (text.size() < 2)
        return text;
    if (text == "''")
        return {};
    auto isQuote = [](QChar c) { return c == u'\'' || c == u'"'; };
    qsizetype from = isQuote(text.front()) ? 1 : 0;
    qsizetype to = isQuote(text.back()) ? text.size() - 1 : text.size();
    if (to <= from)
        return text;
    return text.mid(from, to - from);
}
