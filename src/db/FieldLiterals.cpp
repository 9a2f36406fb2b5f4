#include "db/FieldLiterals.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"

#include <QDateTime>
#include <QVariant>
#include <optional>

ColumnKind columnKind(int typeCode)
{
    switch (typeCode) {
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203: return ColumnKind::Text;
    case 7:
    case 133:
    case 134:
    case 135: return ColumnKind::Date;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131: return ColumnKind::Number;
    default: return ColumnKind::Other;
    }
}

namespace {

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// Appends QuotText's literal of text: spaces at both ends dropped, quotes
// doubled, in quotes. Built in place, as it is the bulk of a large backup.
void appendTextLiteral(LineBuffer &line, QStringView text)
{
    text = trimSpaces(text);
    line += u'\'';
    if (!text.contains(u'\'')) {
        line += text;
    } else {
        for (const QChar c : text) {
            if (c == u'\'')
                line += u'\'';
            line += c;
        }
    }
    line += u'\'';
}

// Appends n as digits zero-padded to width.
void appendPadded(LineBuffer &line, int n, int width)
{
    char digits[12];
    int i = sizeof digits;
    do {
        digits[--i] = char('0' + n % 10);
        n /= 10;
    } while (n > 0 && i > 0);
    for (int pad = width - int(sizeof digits - i); pad > 0; --pad)
        line += u'0';
    line += QLatin1StringView(digits + i, qsizetype(sizeof digits - i));
}

// Appends the literal '<date> <time>' as "yyyy/MM/dd HH:mm:ss" would write
// it. Composed by hand: a day's backup writes two of these per row, and the
// format-string route of QDateTime::toString was its largest single cost.
void appendStampLiteral(LineBuffer &line, QDate date, QTime time)
{
    const int year = date.year();
    if (year < 0 || year > 9999) {
        appendTextLiteral(line, QDateTime(date, time, Qt::UTC).toString("yyyy/MM/dd HH:mm:ss"));
        return;
    }
    line += u'\'';
    appendPadded(line, year, 4);
    line += u'/';
    appendPadded(line, date.month(), 2);
    line += u'/';
    appendPadded(line, date.day(), 2);
    line += u' ';
    appendPadded(line, time.hour(), 2);
    line += u':';
    appendPadded(line, time.minute(), 2);
    line += u':';
    appendPadded(line, time.second(), 2);
    line += u'\'';
}

// Appends the literal of one field of the current row.
void appendLiteral(LineBuffer &line, const Recordset &rs, int column, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: appendTextLiteral(line, rs.field(column)); return;
    case ColumnKind::Date: {
        // "YYYY/MM/DD hh:mm:ss"; a time of day alone is one of the client's
        // day zero, 1899/12/30.
        const QVariant value = rs.value(column);
        if (value.isNull()) {
            line += u"NULL";
            return;
        }
        switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            if (stamp.isValid()) {
                appendStampLiteral(line, stamp.date(), stamp.time());
                return;
            }
            appendTextLiteral(line, stamp.toString("yyyy/MM/dd HH:mm:ss"));
            return;
        }
        case QMetaType::QDate: {
            const QDate day = value.toDate();
            if (day.isValid()) {
                appendStampLiteral(line, day, QTime(0, 0));
                return;
            }
            appendTextLiteral(line, day.toString("yyyy/MM/dd 00:00:00"));
            return;
        }
        case QMetaType::QTime: appendTextLiteral(line, value.toTime().toString("1899/12/30 HH:mm:ss")); return;
        default: break;
        }
        const QString text = rs.field(column);
        if (text.isEmpty()) {
            line += u"NULL";
            return;
        }
        const std::optional<QDateTime> stamp = readAsDate(text);
        appendTextLiteral(line, stamp ? stamp->toString("yyyy/MM/dd HH:mm:ss") : text);
        return;
    }
    case ColumnKind::Number: {
        const QVariant value = rs.value(column);
        if (value.isNull()) {
            line += u'0';
            return;
        }
        // Integers are written whole: through a double, a large one (Qt's
        // PostgreSQL driver gives a positive BIGINT as unsigned) lost digits.
        if (isIntegerType(value.typeId())) {
            const bool isUnsigned = value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong;
            line += isUnsigned ? QString::number(value.toULongLong()) : QString::number(value.toLongLong());
            return;
        }
        // A double needs no round trip through its text: the shortest text
        // of a double reads back as the same double.
        if (value.typeId() == QMetaType::Double && qIsFinite(value.toDouble())) {
            line += numberText(value.toDouble());
            return;
        }
        const QString text = rs.field(column);
        // Most values are plain numbers already; the general rule takes the rest.
        bool ok = false;
        const double number = text.toDouble(&ok);
        line += numberText(ok && qIsFinite(number) ? number : leadingNumber(text));
        return;
    }
    case ColumnKind::Other: break;
    }
    line += rs.field(column);
}

// PostgreSQL type ids of the columns the export writes from the server's text.
enum : unsigned { kPgInt8 = 20, kPgInt2 = 21, kPgInt4 = 23, kPgDate = 1082, kPgTimestamp = 1114, kPgNumeric = 1700 };

bool isDigits(QByteArrayView text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "YYYY-MM-DD", the server's date text.
bool isServerDate(QByteArrayView text)
{
    return text.size() >= 10 && isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) && text[7] == '-'
           && isDigits(text, 8, 2);
}

// Appends "'YYYY/MM/DD" from the server's "YYYY-MM-DD".
void appendServerDay(LineBuffer &line, QByteArrayView text)
{
    line += u'\'';
    line += QLatin1StringView(text.first(4));
    line += u'/';
    line += QLatin1StringView(text.sliced(5, 2));
    line += u'/';
    line += QLatin1StringView(text.sliced(8, 2));
}

// Appends the literal of a field from the server's own text, as appendLiteral
// would write the value Qt's driver makes of it; false for a text it leaves
// to appendLiteral. Most fields of a day are plain ASCII numbers, codes and
// times, and go straight from the text into the line.
bool appendServerLiteral(LineBuffer &line, const DatabaseText &field, ColumnKind kind)
{
    const QByteArrayView text = field.text;
    switch (kind) {
    case ColumnKind::Text: {
        if (field.isNull) {
            line += u"''";
            return true;
        }
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uchar>(c) >= 0x80; }))
            return false;
        // ASCII: spaces at both ends dropped, as trimSpaces does.
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin] == ' ')
            ++begin;
        while (end > begin && text[end - 1] == ' ')
            --end;
        line += u'\'';
        QByteArrayView rest = text.sliced(begin, end - begin);
        for (qsizetype quote = rest.indexOf('\''); quote >= 0; quote = rest.indexOf('\'')) {
            line += QLatin1StringView(rest.first(quote + 1));
            line += u'\'';
            rest = rest.sliced(quote + 1);
        }
        line += QLatin1StringView(rest);
        line += u'\'';
        return true;
    }
    case ColumnKind::Number:
        if (field.isNull) {
            line += u'0';
            return true;
        }
        switch (field.typeId) {
        case kPgInt2:
        case kPgInt4:
        case kPgInt8: line += QLatin1StringView(text); return true;
        case kPgNumeric: {
            // Without the zeros of the column's scale, a decimal of at most
            // 15 digits is the shortest text of its double, as numberText writes it.
            const qsizetype point = text.indexOf('.');
            qsizetype end = text.size();
            if (point >= 0) {
                while (end > point + 1 && text[end - 1] == '0')
                    --end;
                if (end == point + 1)
                    --end;
            }
            const QByteArrayView number = text.first(end);
            qsizetype digits = 0;
            for (qsizetype i = 0; i < number.size(); ++i) {
                const char c = number[i];
                if (c >= '0' && c <= '9')
                    digits += (digits > 0 || c != '0') ? 1 : 0;
                else if (i != point && !(c == '-' && i == 0))
                    return false;
            }
            if (digits > 15 || number.isEmpty() || number.back() == '-')
                return false;
            line += (number == "-0" || number.isEmpty()) ? QLatin1StringView("0") : QLatin1StringView(number);
            return true;
        }
        default: return false;
        }
    case ColumnKind::Date:
        if (field.isNull) {
            line += u"NULL";
            return true;
        }
        if (!isServerDate(text))
            return false;
        if (field.typeId == kPgDate && text.size() == 10) {
            appendServerDay(line, text);
            line += u" 00:00:00'";
            return true;
        }
        // "YYYY-MM-DD hh:mm:ss" and perhaps a fraction, which the literal
        // drops; one that rounds up to the next second in whole milliseconds
        // is left to the value (the driver rounds it so).
        if (field.typeId == kPgTimestamp && text.size() >= 19 && text[10] == ' ' && isDigits(text, 11, 2)
            && text[13] == ':' && isDigits(text, 14, 2) && text[16] == ':' && isDigits(text, 17, 2)
            && (text.size() == 19
                || (text[19] == '.' && text.size() > 20 && isDigits(text, 20, text.size() - 20)
                    && text.sliced(20).first(std::min<qsizetype>(4, text.size() - 20)) < "9995"))) {
            appendServerDay(line, text);
            line += QLatin1StringView(text.sliced(10, 9)); // " hh:mm:ss"
            line += u'\'';
            return true;
        }
        return false;
    case ColumnKind::Other: return false;
    }
    return false;
}

} // namespace

void appendFieldLiteral(LineBuffer &line, const Recordset &rs, int column, ColumnKind kind)
{
    const std::optional<DatabaseText> raw = rs.databaseText(column);
    if (!raw || !appendServerLiteral(line, *raw, kind))
        appendLiteral(line, rs, column, kind);
}
