#include "lib/export/fdQN3_Load.h"

#include "db/Client.h"
#include "db/ColumnTypes.h"
#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringEncoder>
#include <algorithm>
#include <functional>
#include <iconv.h>
#include <memory>
#include <optional>

namespace {

const QString kLoadMarker = QStringLiteral("TABLECSV:");
// The tag of a section as the backups write it, taken as a marker too.
const QString kBackupTag = QStringLiteral("TABLECSV_");

bool isMarker(const QString &line) { return line.startsWith(kLoadMarker) || line.startsWith(kBackupTag); }

// Opens a load file and finds its encoding: UTF-8 (as a text editor may
// save it) or CP950. A file that is neither is refused before anything is
// loaded, as its texts would go in garbled.
platform::TextEncoding openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw fileFailure(file, FileUse::Read);
    const platform::TextEncoding encoding = platform::textEncoding(file);
    if (encoding == platform::TextEncoding::Neither)
        throw Failure{FailureCode::InvalidCall,
                      QDir::toNativeSeparators(file.fileName())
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

// The names of a header line, trimmed and in capitals, for comparing.
QStringList upperNames(const QString &header)
{
    QStringList names;
    for (const QString &name : header.split(u','))
        names << name.trimmed().toUpper();
    return names;
}

// The store and the day of a backup from a data line of its M_CHECK section:
// the literal of its StoreID and the date text of its OPDate. Left empty
// when the section lacks either or the day is no date.
void storeAndDay(const QString &header, const QString &line, QString &store, QString &day)
{
    const QStringList names = upperNames(header);
    const QStringList values = splitValues(line);
    const qsizetype storeAt = names.indexOf("STOREID");
    const qsizetype dayAt = names.indexOf("OPDATE");
    if (storeAt < 0 || dayAt < 0 || storeAt >= values.size() || dayAt >= values.size()
        || !isSqlLiteral(values[storeAt]))
        return;
    const QString date = StripQuotes(values[dayAt].trimmed());
    if (!readAsDate(date))
        return;
    store = values[storeAt].trimmed();
    day = date;
}

// The condition that finds the rows of a store's day in a table of a backup
// section, by the day column the backup takes the table's rows by; empty
// for a table without one, or a section that does not carry its store
// (VCardLog).
QString dayCondition(const QString &table, const QString &header, const QString &store, const QString &day)
{
    static const QHash<QString, QString> dayColumns{
        {"M_CHECK", "OPDate"},   {"OCHECK", "OPDate"}, {"ORDERH", "OPDate"},      {"ORDERI", "OPDate"},
        {"INVOICE", "OPDate"},   {"MATRPT", "SCDate"}, {"MATORDER", "OrderDate"}, {"M_SLIP", "SlipDate"},
        {"PRODRPT", "ProdDate"}, {"MATIO", "OPDate"},  {"PRODI", "OPDate"},       {"TK_H", "TKDateS"},
    };
    const QStringList names = upperNames(header);
    const QString name = table.trimmed().toUpper();
    if (name == "TK_I") {
        if (!names.contains("STOREID") || !names.contains("TKDATES") || !names.contains("USTOREID")
            || !names.contains("TKDATEU"))
            return {};
        return "(TKDateS = " + day + " AND StoreID = " + store + ") OR (TKDateU = " + day + " AND UStoreID = " + store
               + ")";
    }
    const QString column = dayColumns.value(name);
    if (column.isEmpty() || !names.contains("STOREID") || !names.contains(column.toUpper()))
        return {};
    return "StoreID = " + store + " AND " + column + " = " + day;
}

// The rows for COPY are made from the file's text or, faster, straight from
// its UTF-8 bytes: every character the conversion looks at is ASCII, which
// is one byte in UTF-8 and never part of another character. These read a
// character (unit) of either alike.
char16_t unit(QChar c) { return c.unicode(); }
char16_t unit(char c) { return static_cast<uchar>(c); }
template <typename Unit>
bool isDigit(Unit c)
{
    return unit(c) >= u'0' && unit(c) <= u'9';
}
void put(QString &row, const char *ascii) { row += QLatin1StringView(ascii); }
void put(QByteArray &row, const char *ascii) { row += ascii; }
QString textOf(QStringView value) { return value.toString(); }
QString textOf(QByteArrayView value) { return QString::fromUtf8(value); }
// Whether a value is an ASCII word, in any case.
template <typename View>
bool isWord(View value, QLatin1StringView word)
{
    if (value.size() != word.size())
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = unit(value[i]);
        if ((c >= u'a' && c <= u'z' ? c - 32 : c) != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// Whether a value may be a date written plainly: what readAsDate asks of a
// text before it reads it (blanks, four digits and "/" or "-"), asked here
// without making the value a QVariant, as most values of a file are none.
template <typename View>
bool mayBeDate(View value)
{
    qsizetype i = 0;
    while (i < value.size() && (unit(value[i]) == u' ' || (unit(value[i]) >= u'\t' && unit(value[i]) <= u'\r')))
        ++i;
    if (value.size() - i < 5)
        return false;
    for (qsizetype k = i; k < i + 4; ++k)
        if (!isDigit(value[k]))
            return false;
    return unit(value[i + 4]) == u'/' || unit(value[i + 4]) == u'-';
}

// The literal a value of a data line (the first at 0) is in its INSERT: an
// empty value after the first is NULL, a date written plainly the
// dialect's date literal, any other value itself.
QString insertLiteral(QStringView value, qsizetype index, const QString &provider)
{
    if (index == 0)
        return value.toString();
    if (value.isEmpty())
        return QStringLiteral("NULL");
    if (mayBeDate(value)) {
        const QString text = value.toString();
        if (readAsDate(text))
            return QuotDate(text, provider);
        return text;
    }
    return value.toString();
}

// The literals of a data line of a section (its references of characters
// resolved), as its INSERT gives them.
QStringList insertLiterals(const QString &line, const QString &provider)
{
    QStringList values = splitValues(line);
    for (qsizetype i = 1; i < values.size(); ++i)
        values[i] = insertLiteral(values[i], i, provider);
    return values;
}

// How a PostgreSQL column takes the literal of an INSERT, which decides
// what COPY must be given for the same value.
enum class Taking { Text, Integer, Decimal, Boolean, Other };

QList<Taking> takingsOf(const QList<unsigned> &typeIds)
{
    QList<Taking> takings;
    for (const unsigned id : typeIds) {
        switch (id) {
        case 25:   // text
        case 1042: // char(n)
        case 1043: // varchar(n)
            takings.append(Taking::Text);
            break;
        case 20: // int8
        case 21: // int2
        case 23: // int4
            takings.append(Taking::Integer);
            break;
        case 700:  // float4
        case 701:  // float8
        case 1700: // numeric
            takings.append(Taking::Decimal);
            break;
        case 16: takings.append(Taking::Boolean); break;
        default: takings.append(Taking::Other);
        }
    }
    return takings;
}

// Appends to row the COPY text (text format) that gives a column of the
// taking the value that the literal gives it in an INSERT: false, with
// nothing promised about row, when COPY cannot be given the same value
// plainly (the row then goes in by INSERT).
template <typename Row, typename View>
bool appendCopyField(Row &row, View literal, Taking taking)
{
    // The blanks that the statement would skip around the literal.
    while (!literal.isEmpty() && (unit(literal.front()) == u' ' || unit(literal.front()) == u'\t'))
        literal = literal.sliced(1);
    while (!literal.isEmpty() && (unit(literal.back()) == u' ' || unit(literal.back()) == u'\t'))
        literal.chop(1);
    const qsizetype n = literal.size();
    if (n == 0)
        return false;
    if (unit(literal[0]) == u'\'') {
        // A quoted text goes to the column's input as it is, whatever its
        // type: its doubled quotes undone, COPY's special characters escaped.
        if (n < 2 || unit(literal[n - 1]) != u'\'')
            return false;
        qsizetype run = 1; // the first character not appended yet
        for (qsizetype i = 1; i < n - 1; ++i) {
            const char16_t c = unit(literal[i]);
            if (c != u'\'' && c != u'\\' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\0')
                continue;
            row += literal.sliced(run, i - run);
            switch (c) {
            case u'\'':
                if (i + 1 >= n - 1 || unit(literal[i + 1]) != u'\'')
                    return false;
                ++i;
                put(row, "'");
                break;
            case u'\\': put(row, "\\\\"); break;
            case u'\t': put(row, "\\t"); break;
            case u'\n': put(row, "\\n"); break;
            case u'\r': put(row, "\\r"); break;
            default: return false; // a NUL, which no statement can carry either
            }
            run = i + 1;
        }
        row += literal.sliced(run, n - 1 - run);
        return true;
    }
    if (isWord(literal, QLatin1StringView("NULL"))) {
        put(row, "\\N");
        return true;
    }
    if (isWord(literal, QLatin1StringView("TRUE")) || isWord(literal, QLatin1StringView("FALSE"))) {
        if (taking != Taking::Boolean)
            return false;
        put(row, literal.size() == 4 ? "true" : "false");
        return true;
    }
    // A number: [+-] digits [. digits] or [+-] . digits, an exponent after.
    qsizetype i = unit(literal[0]) == u'+' || unit(literal[0]) == u'-' ? 1 : 0;
    const qsizetype digitsFrom = i;
    qsizetype whole = 0;
    while (i < n && isDigit(literal[i]))
        ++i, ++whole;
    bool point = false;
    qsizetype fraction = 0;
    if (i < n && unit(literal[i]) == u'.') {
        point = true;
        ++i;
        while (i < n && isDigit(literal[i]))
            ++i, ++fraction;
    }
    if (whole + fraction == 0)
        return false;
    bool exponent = false;
    if (i < n && (unit(literal[i]) == u'e' || unit(literal[i]) == u'E')) {
        exponent = true;
        ++i;
        if (i < n && (unit(literal[i]) == u'+' || unit(literal[i]) == u'-'))
            ++i;
        const qsizetype from = i;
        while (i < n && isDigit(literal[i]))
            ++i;
        if (i == from)
            return false;
    }
    if (i != n)
        return false;
    switch (taking) {
    case Taking::Decimal:
        // The column's input reads every form of a number literal as the
        // statement reads it.
        break;
    case Taking::Integer:
        // A number with a point or an exponent is rounded by the statement
        // and refused by the input: only whole numbers go through COPY.
        if (point || exponent)
            return false;
        break;
    case Taking::Text: {
        // A text column gets the number as the server writes it back: only a
        // number already in that form is the same text.
        if (exponent || unit(literal[0]) == u'+' || (point && (whole == 0 || fraction == 0))
            || (whole > 1 && unit(literal[digitsFrom]) == u'0'))
            return false;
        if (unit(literal[0]) == u'-') {
            bool zero = true;
            for (qsizetype k = digitsFrom; k < n && zero; ++k)
                zero = unit(literal[k]) == u'0' || unit(literal[k]) == u'.';
            if (zero)
                return false; // written back without its sign
        }
        break;
    }
    default: return false;
    }
    row += literal;
    return true;
}

// Appends the literal a value gives in its INSERT, as appendCopyField does.
bool appendLiteral(QString &row, const QString &literal, Taking taking)
{
    return appendCopyField(row, QStringView(literal), taking);
}
bool appendLiteral(QByteArray &row, const QString &literal, Taking taking)
{
    const QByteArray utf8 = literal.toUtf8();
    return appendCopyField(row, QByteArrayView(utf8), taking);
}

// Appends the COPY line (text format, ended by a line break) of a data line
// (its references of characters resolved) for columns of the takings: its
// values split as splitValues splits them, each the literal insertLiteral
// gives; false, with part of a line appended, when a value cannot be given
// through COPY as the INSERT gives it.
template <typename Row, typename View>
bool copyLine(Row &row, View line, const QList<Taking> &takings, const QString &provider)
{
    qsizetype index = 0;
    auto field = [&](View value) {
        if (index >= takings.size())
            return false;
        if (index > 0)
            put(row, "\t");
        bool taken = false;
        if (index == 0 || (!value.isEmpty() && !mayBeDate(value)))
            taken = appendCopyField(row, value, takings[index]);
        else
            taken = appendLiteral(row, insertLiteral(textOf(value), index, provider), takings[index]);
        ++index;
        return taken;
    };
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (unit(line[i]) == u'\'')
            quoted = !quoted;
        else if (unit(line[i]) == u',' && !quoted) {
            if (!field(line.sliced(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    if (!field(line.sliced(start)) || index != takings.size())
        return false;
    put(row, "\n");
    return true;
}

// Whether COPY into a PostgreSQL table does what its INSERTs would: a
// table, not a view, without rules (which COPY does not apply) and without
// triggers of its own (a trigger for each statement would run once for the
// COPY). The table's name is a checked plain name.
bool copyActsAsInserts(Connection &cnn, const QString &table)
{
    const Recordset rs = cnn.execute("SELECT count(*) FROM pg_class c WHERE c.oid = '" + table.trimmed()
                                     + "'::regclass AND c.relkind IN ('r', 'p') AND NOT c.relhasrules AND NOT EXISTS "
                                       "(SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal)");
    return !rs.eof() && rs.field(0) == "1";
}

// Rows for COPY are sent in pieces of about this size.
constexpr qsizetype kCopyChunk = 256 * 1024;

// The lines of a load file read a block of whole lines at a time, as
// bytes: as the file has them (raw), or in UTF-8, a block of CP950 turned
// into UTF-8 at once. A load file is valid text throughout (its encoding
// is checked first) and a line break is never part of a character of
// either encoding, so a block converts as its lines one by one would.
class LineReader {
public:
    LineReader(QFile &file, platform::TextEncoding encoding, bool raw) : file(file), encoding(encoding), raw(raw) {}
    ~LineReader()
    {
        if (cp950 != reinterpret_cast<iconv_t>(-1))
            iconv_close(cp950);
    }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool atEnd() const { return at >= block.size() && file.atEnd(); }
    // The next line without its line end, valid until the next call; past
    // the end it fails as platform::readTextLine does.
    QByteArrayView next()
    {
        if (at >= block.size())
            fill();
        qsizetype end = block.indexOf('\n', at);
        if (end < 0)
            end = block.size();
        qsizetype last = end;
        if (last > at && block[last - 1] == '\r')
            --last;
        const QByteArrayView line = QByteArrayView(block).sliced(at, last - at);
        at = end + 1;
        return line;
    }
    // A line that next gave (raw) as platform::readTextLine gives it.
    QString text(QByteArrayView line) const
    {
        if (encoding == platform::TextEncoding::Utf8 || !raw)
            return QString::fromUtf8(line);
        return platform::fromCp950(line.toByteArray());
    }

private:
    void fill()
    {
        if (file.atEnd())
            throw standardFailure(FailureCode::InputPastEnd);
        QByteArray bytes = file.read(1 << 20);
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
            throw fileFailure(file, FileUse::Read);
        if (!bytes.endsWith('\n') && !file.atEnd())
            bytes += file.readLine();
        block = raw || encoding == platform::TextEncoding::Utf8 ? bytes : utf8Of(bytes);
        at = 0;
    }

    // CP950 bytes in UTF-8, as platform::fromCp950 reads them.
    QByteArray utf8Of(const QByteArray &bytes)
    {
        if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; }))
            return bytes;
        if (cp950 == reinterpret_cast<iconv_t>(-1))
            cp950 = iconv_open("UTF-8", "CP950");
        if (cp950 != reinterpret_cast<iconv_t>(-1)) {
            iconv(cp950, nullptr, nullptr, nullptr, nullptr);
            QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
            char *in = const_cast<char *>(bytes.constData());
            size_t inLeft = static_cast<size_t>(bytes.size());
            char *to = out.data();
            size_t toLeft = static_cast<size_t>(out.size());
            if (iconv(cp950, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1) && inLeft == 0) {
                out.truncate(to - out.constData());
                return out;
            }
        }
        // Not converted whole here: as the platform converts it.
        return platform::fromCp950(bytes).toUtf8();
    }

    QFile &file;
    platform::TextEncoding encoding;
    bool raw;
    iconv_t cp950 = reinterpret_cast<iconv_t>(-1);
    QByteArray block; // the lines of the block
    qsizetype at = 0;
};

} // namespace

TablesLoad loadTables(const QString &path, Connection &cnn, bool replaceDay, bool insertsOnly)
{
    TablesLoad load;
    QFile file(path);
    bool inTransaction = false;
    guarded("LoadCSVtables", [&] {
        if (QFileInfo(path).isDir())
            throw Failure{FailureCode::PathFileAccess,
                          QDir::toNativeSeparators(path) + " is a folder, not a load file: nothing was loaded."};
        const platform::TextEncoding encoding = openForReading(file);
        if (file.atEnd())
            throw Failure{FailureCode::InvalidCall, QDir::toNativeSeparators(path) + " is empty: nothing was loaded."};
        const qint64 start = file.pos();
        const QString provider = cnn.provider().startsWith("MSDAORA") ? QStringLiteral("MSDAORA") : QString();

        // Reads a marker line and the lines after it up to the header: the
        // last of markers in a row names the table.
        int lineNumber = 0;
        auto readSection = [&](QString line, QString &table, QString &header,
                               const std::function<QString()> &nextLine) {
            while (isMarker(line)) {
                table = line.mid(kLoadMarker.size());
                line = nextLine();
                ++lineNumber;
            }
            header = headerOf(line);
            requireNames(table, header, path, lineNumber);
        };

        // First the whole file is read through: its names are checked, and
        // a backup's store and day are found in its M_CHECK section.
        QList<std::pair<QString, QString>> sections; // table and header
        QString store;
        QString day;
        int strayLine = 0; // the first data line before any section
        // A data line is decoded only where it is read (M_CHECK's): a marker
        // is ASCII at the start of a line, which no character of either
        // encoding runs into, so its bytes tell it.
        const QByteArray markerBytes = kLoadMarker.toLatin1();
        const QByteArray tagBytes = kBackupTag.toLatin1();
        auto isMarkerLine = [&](QByteArrayView bytes) {
            return bytes.startsWith(markerBytes) || bytes.startsWith(tagBytes);
        };
        {
            LineReader scan(file, encoding, true);
            while (!scan.atEnd()) {
                const QByteArrayView bytes = scan.next();
                ++lineNumber;
                if (isMarkerLine(bytes)) {
                    QString table;
                    QString header;
                    readSection(scan.text(bytes), table, header, [&] { return scan.text(scan.next()); });
                    sections.append({table, header});
                    continue;
                }
                if (sections.isEmpty()) {
                    strayLine = strayLine > 0 ? strayLine : lineNumber;
                    continue;
                }
                if (day.isEmpty() && sections.last().first.compare("M_CHECK", Qt::CaseInsensitive) == 0)
                    storeAndDay(sections.last().second, scan.text(bytes), store, day);
            }
        }
        if (sections.isEmpty())
            throw Failure{FailureCode::InvalidCall, QDir::toNativeSeparators(path)
                                                        + " holds no table section (a line TABLECSV:table or "
                                                          "TABLECSV_table): nothing was loaded."};
        if (strayLine > 0)
            throw refusal(path, strayLine, "a data line before the first table section");

        // The rows of the file's store and day already in the database.
        QList<std::pair<QString, QString>> dayRows; // table and the condition that finds them
        if (!day.isEmpty()) {
            for (const auto &[table, header] : std::as_const(sections)) {
                const QString condition = dayCondition(table, header, store, QuotDate(day, provider));
                if (condition.isEmpty() || std::any_of(dayRows.cbegin(), dayRows.cend(), [&](const auto &found) {
                        return found.first.compare(table, Qt::CaseInsensitive) == 0;
                    }))
                    continue;
                const Recordset rs = cnn.execute("SELECT count(*) FROM " + table + " WHERE " + condition);
                const long rows = rs.eof() ? 0 : rs.field(0).toLong();
                if (rows > 0) {
                    dayRows.append({table, condition});
                    load.dayRows.append({table, rows});
                }
            }
        }
        if (!load.dayRows.isEmpty() && !replaceDay) {
            QStringList found;
            for (const auto &[table, rows] : std::as_const(load.dayRows))
                found << QString("%1 %2 row(s)").arg(table).arg(rows);
            throw Failure{FailureCode::InvalidCall,
                          QString("%1: the database holds the day %2 of store %3 already (%4): nothing was loaded.")
                              .arg(QDir::toNativeSeparators(path), day, store, found.join(", "))};
        }

        // All sections or none: one transaction, which first takes out the
        // rows of the day the file replaces.
        cnn.beginTrans();
        inTransaction = true;
        for (const auto &[table, condition] : std::as_const(dayRows))
            cnn.execute("DELETE FROM " + table + " WHERE " + condition);
        if (!file.seek(start))
            throw fileFailure(file, FileUse::Read);
        lineNumber = 0;
        QString table;
        QString header;
        QList<bool> dates;
        // On PostgreSQL the rows of a section go in by COPY, as far as COPY
        // gives them the values their INSERTs would; a row it cannot take so
        // goes in by its INSERT between two COPYs.
        QList<Taking> takings;
        bool typesAsked = false;
        std::unique_ptr<CopyIn> copy;
        QByteArray chunk; // rows in UTF-8, COPY's text format
        chunk.reserve(kCopyChunk * 2);
        QString row;
        QStringEncoder utf8(QStringEncoder::Utf8);
        // The server names a refused row by its place in the COPY; the
        // failure names its line of the file too.
        QList<int> copyLines; // the line of the file of each row of the COPY
        auto located = [&](const Failure &failure) {
            static const QRegularExpression place("\\bCOPY [^,\\s]+, line (\\d+)");
            const QRegularExpressionMatch match = place.match(failure.description);
            const qsizetype at = match.hasMatch() ? match.captured(1).toLongLong() - 1 : -1;
            if (at < 0 || at >= copyLines.size())
                return failure;
            return Failure{failure.code,
                           failure.description
                               + QString(" (line %1 of %2)").arg(copyLines.at(at)).arg(QDir::toNativeSeparators(path))};
        };
        auto send = [&] {
            try {
                copy->send(chunk);
            } catch (const Failure &failure) {
                throw located(failure);
            }
            chunk.truncate(0); // keeps its room for the next piece
        };
        auto endCopy = [&] {
            if (!copy)
                return;
            send();
            try {
                copy->finish();
            } catch (const Failure &failure) {
                throw located(failure);
            }
            copy.reset();
        };
        // Appends the COPY line of a data line to chunk; false (chunk as it
        // was) when COPY cannot take it as its INSERT. A line without
        // character references is made from its UTF-8 bytes as they are.
        auto copied = [&](QByteArrayView bytes, const LineReader &lines) {
            const qsizetype at = chunk.size();
            bool taken = false;
            if (!bytes.contains("&#")) {
                taken = copyLine(chunk, bytes, takings, provider);
            } else {
                row.truncate(0); // keeps its room for the next line
                const QString resolved = platform::resolveCp950References(lines.text(bytes));
                taken = copyLine(row, QStringView(resolved), takings, provider);
                if (taken) {
                    chunk.resize(at + row.size() * 3);
                    chunk.truncate(utf8.appendToBuffer(chunk.data() + at, row) - chunk.constData());
                }
            }
            if (!taken)
                chunk.truncate(at);
            return taken;
        };
        LineReader lines(file, encoding, false);
        while (!lines.atEnd()) {
            const QByteArrayView bytes = lines.next();
            ++lineNumber;
            if (isMarkerLine(bytes)) {
                endCopy();
                readSection(lines.text(bytes), table, header, [&] { return lines.text(lines.next()); });
                dates = sqliteDateColumns(cnn, table, header);
                takings.clear();
                typesAsked = false;
                continue;
            }
            if (!typesAsked && !insertsOnly) {
                takings = takingsOf(cnn.columnTypeIds("SELECT " + header + " FROM " + table + " WHERE 1 <> 1"));
                if (!takings.isEmpty() && !copyActsAsInserts(cnn, table))
                    takings.clear();
                typesAsked = true;
            }
            if (!takings.isEmpty()) {
                const qsizetype at = chunk.size();
                if (copied(bytes, lines)) {
                    if (!copy) {
                        copy = cnn.copyIn("COPY " + table + " ( " + header + " ) FROM STDIN");
                        copyLines.clear();
                    }
                    if (copy) {
                        copyLines.append(lineNumber);
                        if (chunk.size() >= kCopyChunk)
                            send();
                        continue;
                    }
                    chunk.truncate(at);
                }
            }
            QStringList values = insertLiterals(platform::resolveCp950References(lines.text(bytes)), provider);
            requireLiterals(values, path, lineNumber);
            endCopy();
            storedDates(values, dates);
            cnn.execute("INSERT INTO " + table + " ( " + header + " ) " + " Values ( " + values.join(u',') + " ) ");
        }
        endCopy();
        cnn.commitTrans();
        inTransaction = false;
        load.loaded = true;
    });
    if (inTransaction)
        tolerant([&] { cnn.rollbackTrans(); });
    file.close();
    return load;
}

bool LoadCSVtables(const QString &path, Connection &cnn) { return loadTables(path, cnn, false).loaded; }

bool LoadTextToDB(const QString &path, const QString &table, Connection &cnn, long &count)
{
    bool result = false;
    bool inTransaction = false;
    QFile file(path);
    guarded("LoadTextToDB", [&] {
        const platform::TextEncoding encoding = openForReading(file);
        count = 0;
        const QString header = headerOf(platform::readTextLine(file, encoding));
        int lineNumber = 1;
        requireNames(table, header, path, lineNumber);
        const QList<bool> dates = sqliteDateColumns(cnn, table, header);
        // Every line or none.
        cnn.beginTrans();
        inTransaction = true;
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
        cnn.commitTrans();
        inTransaction = false;
        file.close();
        result = true;
    });
    if (inTransaction)
        tolerant([&] { cnn.rollbackTrans(); });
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
