#include "lib/devices/basBase_Numbers.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"

#include <QDate>
#include <QRegularExpression>
#include <array>

namespace {

// The date a value stands for; a null value or a value that is no date is a
// failure, as the date routines cannot go on without one.
QDate dateOf(const QVariant &value)
{
    if (value.isNull())
        throw Failure{94, standardMessage(94)}; // invalid use of Null
    const std::optional<QDateTime> date = readAsDate(value);
    if (!date)
        throw Failure{FailureCode::TypeMismatch, standardMessage(FailureCode::TypeMismatch)};
    return date->date();
}

// A null date: no value, an invalid date, or the empty text that the
// database client reads from a NULL column.
bool isNullDate(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return !value.toDate().isValid();
    case QMetaType::QDateTime: return !value.toDateTime().isValid();
    case QMetaType::QString: return value.toString().trimmed().isEmpty();
    default: return value.isNull();
    }
}

QString twoDigits(int number)
{
    const QString digits = QString::number(qAbs(number)).rightJustified(2, u'0');
    return number < 0 ? "-" + digits : digits;
}

QString rocYear(const QDate &date) { return twoDigits(date.year() - 1911); }

// Numbers written plainly: digits with an optional sign and one optional
// point, blanks around them allowed.
bool isNumericText(const QString &text)
{
    static const QRegularExpression number("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$");
    return number.match(text).hasMatch();
}

// A value as the text of a number; empty when it is not numeric.
QString numericText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: return numberText(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        return isNumericText(text) ? text.trimmed() : QString();
    }
    default: return {};
    }
}

bool isPlaceholder(QChar ch) { return ch == u'#' || ch == u'0' || ch == u',' || ch == u'.'; }

// A number text (optional sign, digits, at most one point) in a display
// format of digit placeholders: "0" a digit always shown, "#" a digit shown
// when needed, "," thousands separators, "." the decimal point. The number
// is known to fit, so no digit is rounded away.
QString formatNumber(const QString &text, const QString &format)
{
    QString body = text;
    bool negative = false;
    if (body.startsWith(u'+') || body.startsWith(u'-')) {
        negative = body.startsWith(u'-');
        body.remove(0, 1);
    }
    if (body.count(u'.') > 1)
        throw Failure{FailureCode::TypeMismatch, standardMessage(FailureCode::TypeMismatch)};
    const qsizetype point = body.indexOf(u'.');
    QString intDigits = point < 0 ? body : body.left(point);
    const QString decDigits = point < 0 ? QString() : body.mid(point + 1);

    qsizetype first = 0;
    while (first < format.size() && !isPlaceholder(format[first]))
        ++first;
    qsizetype last = format.size();
    while (last > first && !isPlaceholder(format[last - 1]))
        --last;
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last);
    const QString pattern = format.mid(first, last - first);
    const qsizetype formatPoint = pattern.indexOf(u'.');
    const QString intPattern = formatPoint < 0 ? pattern : pattern.left(formatPoint);
    QString decPattern = formatPoint < 0 ? QString() : pattern.mid(formatPoint + 1);
    decPattern.remove(u',').remove(u'.');

    while (intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    intDigits = intDigits.rightJustified(intPattern.count(u'0'), u'0');
    if (intPattern.contains(u',')) {
        for (qsizetype at = intDigits.size() - 3; at > 0; at -= 3)
            intDigits.insert(at, u',');
    }

    // The caller counts decimal places up to the format's end, suffix
    // included, so more decimals than the pattern's digits may come: those
    // are kept.
    QString decimals = decDigits.leftJustified(decPattern.size(), u'0');
    while (!decimals.isEmpty() && decimals.size() <= decPattern.size() && decPattern[decimals.size() - 1] == u'#'
           && decimals.endsWith(u'0'))
        decimals.chop(1);

    const bool zero = !(intDigits + decimals).contains(QRegularExpression("[1-9]"));
    return (negative && !zero ? "-" : "") + prefix + intDigits + (decimals.isEmpty() ? "" : "." + decimals) + suffix;
}

// Integer and decimal places of a number text or a format: the characters in
// front of the first point (or all of them) and those after it.
std::pair<qsizetype, qsizetype> places(const QString &text)
{
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return {text.size(), 0};
    return {point, text.size() - point - 1};
}

} // namespace

QString ROCDate6(const QVariant &date)
{
    QString result;
    guarded("ROCDate6", [&] {
        const QDate day = dateOf(date);
        result = rocYear(day) + day.toString("MMdd");
    });
    return result;
}

QString ROCSDate(const QVariant &date)
{
    QString result;
    guarded("ROCSDate", [&] {
        const QDate day = dateOf(date);
        result = rocYear(day) + day.toString("MMdd");
    });
    return result;
}

QString ROCDate8(const QVariant &date)
{
    QString result;
    guarded("ROCDate8", [&] {
        const QDate day = dateOf(date);
        result = rocYear(day) + "/" + day.toString("MM/dd");
    });
    return result;
}

QString ROCDate12(const QVariant &date)
{
    QString result;
    guarded("ROCDate12", [&] {
        if (isNullDate(date)) {
            result = "  年  月  日";
            return;
        }
        const QDate day = dateOf(date);
        result = rocYear(day) + "年" + day.toString("MM") + "月" + day.toString("dd") + "日";
    });
    return result;
}

QString basBase_Num2Cstr8(const QVariant &value)
{
    static const std::array<QString, 10> numerals = {"零", "壹", "貳", "參", "肆",
                                                     "伍", "陸", "柒", "捌", "玖"};
    QString result;
    guarded("basBase_Num2Cstr8", [&] {
        const QString s = numericText(value);
        if (s.isEmpty())
            return;
        // More than eight characters leave no room: the fill cannot be negative.
        if (s.size() > 8)
            throw Failure{FailureCode::InvalidCall, standardMessage(FailureCode::InvalidCall)};
        QString text = numerals[0].repeated(8 - s.size());
        for (const QChar ch : s) {
            if (ch.isDigit() && ch.unicode() < 128)
                text += numerals[ch.unicode() - u'0'];
        }
        result = text;
    });
    return result;
}

QString basBase_CWeekDay(const QVariant &value)
{
    static const std::array<QString, 7> days = {"一", "二", "三", "四", "五", "六", "日"};
    QString result;
    guardedQuiet("basBase_CWeekDay", [&] {
        const std::optional<QDateTime> date = readAsDate(value);
        if (!date)
            return;
        result = days[date->date().dayOfWeek() - 1];
    });
    return result;
}

bool basBase_CheckBNO(const QString &number)
{
    static const std::array<int, 8> weights = {1, 2, 1, 2, 1, 2, 4, 1};
    bool result = false;
    guarded("basBase_CheckBNO", [&] {
        if (number.size() != 8 || !isNumericText(number))
            return;
        const auto digit = [&](int position) {
            const QChar ch = number[position];
            return ch >= u'0' && ch <= u'9' ? ch.unicode() - u'0' : 0;
        };
        const bool seventhIsSeven = digit(6) == 7;
        int sum = 0;
        for (int position = 0; position < 8; ++position) {
            if (position == 6 && seventhIsSeven)
                continue;
            const int product = digit(position) * weights[position];
            sum += product / 10 + product % 10;
        }
        // A seventh digit 7 gives 28, whose digit sum 10 counts as 1 or 0.
        result = sum % 10 == 0 || (seventhIsSeven && (sum + 1) % 10 == 0);
    });
    return result;
}

int IdCkNum(const QString &text, const QString &format, QString &formatted)
{
    int result = 1;
    formatted.clear();
    guarded("IdCkNum", [&] {
        QString number = text.trimmed();
        const QString pattern = format.trimmed();

        int digits = 0;
        for (qsizetype i = 0; i < number.size(); ++i) {
            const QChar ch = number[i];
            if (ch >= u'0' && ch <= u'9')
                ++digits;
            else if (ch == u'.' || (i == 0 && (ch == u'+' || ch == u'-')))
                continue;
            else
                return;
        }
        if (digits == 0)
            number = "0";
        if (pattern.isEmpty())
            return;

        const auto [textInt, textDec] = places(number);
        auto [formatInt, formatDec] = places(pattern);
        formatInt -= pattern.count(u',');
        if ((textInt <= 0 && textDec <= 0) || (formatInt <= 0 && formatDec <= 0) || textInt > formatInt
            || textDec > formatDec)
            return;

        formatted = formatNumber(number, pattern);
        result = 0;
    });
    return result;
}
