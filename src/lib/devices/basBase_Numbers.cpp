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
        throw standardFailure(FailureCode::InvalidUseOfNull);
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

// A double as the suite's platform writes numbers: at most 15 significant
// digits (so 0.1 + 0.2 is 0.3; 7 for single precision), in scientific form
// outside the usual range.
QString doubleText(double value, int digits)
{
    if (value == 0.0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(value, 'G', digits);
}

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
    case QMetaType::Double: return doubleText(value.toDouble(), 15);
    case QMetaType::Float: return doubleText(value.toDouble(), 7);
    case QMetaType::QString: {
        const QString text = value.toString();
        return isNumericText(text) ? text.trimmed() : QString();
    }
    default: return {};
    }
}

// One part of a section of a display format.
struct FormatToken {
    enum Kind { Digit, Point, Comma, Percent, Literal } kind;
    QString text; // the placeholder ("0" or "#") or the literal text
};

// The sections of a display format (positive;negative;zero), split at
// semicolons that are neither quoted nor escaped.
QStringList formatSections(const QString &format)
{
    QStringList sections{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch == u';' && !quoted) {
            sections << QString();
            continue;
        }
        sections.last() += ch;
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u'\\' && !quoted && i + 1 < format.size())
            sections.last() += format[++i];
    }
    return sections;
}

QList<FormatToken> formatTokens(const QString &section)
{
    QList<FormatToken> tokens;
    bool point = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        if (ch == u'\\') {
            if (i + 1 < section.size())
                tokens.append({FormatToken::Literal, section[++i]});
        } else if (ch == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            tokens.append({FormatToken::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (ch == u'0' || ch == u'#') {
            tokens.append({FormatToken::Digit, ch});
        } else if (ch == u'.' && !point) {
            point = true;
            tokens.append({FormatToken::Point, ch});
        } else if (ch == u',') {
            tokens.append({FormatToken::Comma, ch});
        } else if (ch == u'%') {
            tokens.append({FormatToken::Percent, ch});
        } else {
            tokens.append({FormatToken::Literal, ch});
        }
    }
    return tokens;
}

// Moves the point of a number held as integer and decimal digits by places
// to the right (to the left when negative).
void movePoint(QString &intDigits, QString &decDigits, int places)
{
    if (places > 0) {
        decDigits = decDigits.leftJustified(places, u'0');
        intDigits += decDigits.left(places);
        decDigits.remove(0, places);
    } else if (places < 0) {
        intDigits = intDigits.rightJustified(-places, u'0');
        decDigits.prepend(intDigits.right(-places));
        intDigits.chop(-places);
    }
}

// Rounds the digits to the given decimals, half away from zero, as the
// typed digits stand (no binary fraction comes in between).
void roundDigits(QString &intDigits, QString &decDigits, qsizetype decimals)
{
    if (decDigits.size() <= decimals)
        return;
    const bool up = decDigits[decimals] >= u'5';
    decDigits.truncate(decimals);
    if (!up)
        return;
    QString all = intDigits + decDigits;
    qsizetype at = all.size() - 1;
    for (; at >= 0 && all[at] == u'9'; --at)
        all[at] = u'0';
    if (at < 0)
        all.prepend(u'1');
    else
        all[at] = QChar(all[at].unicode() + 1);
    intDigits = all.left(all.size() - decimals);
    decDigits = all.right(decimals);
}

// The magnitude of a number in one section of a display format, as the
// classic Format function writes it: "0" a digit always shown, "#" a digit
// shown when needed (digits beyond the placeholders go to the leftmost one),
// "," between digit placeholders thousands separators and in front of the
// point (or at the end) a division by 1000, "%" a percentage, "\" and quotes
// literal text, any other character itself.
QString formatSection(QString intDigits, QString decDigits, const QList<FormatToken> &tokens)
{
    qsizetype point = tokens.size();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == FormatToken::Point) {
            point = i;
            break;
        }
    }
    QList<qsizetype> intPlaces;
    QString decPattern;
    bool percent = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == FormatToken::Digit && i < point)
            intPlaces << i;
        else if (tokens[i].kind == FormatToken::Digit)
            decPattern += tokens[i].text;
        percent = percent || tokens[i].kind == FormatToken::Percent;
    }
    bool grouped = false;
    int scale = 0;
    for (qsizetype i = 0; i < point; ++i) {
        if (tokens[i].kind != FormatToken::Comma || intPlaces.isEmpty() || i < intPlaces.first())
            continue;
        if (i > intPlaces.last())
            ++scale;
        else
            grouped = true;
    }

    movePoint(intDigits, decDigits, (percent ? 2 : 0) - 3 * scale);
    roundDigits(intDigits, decDigits, decPattern.size());
    while (intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    // Zeros are shown from the leftmost "0" placeholder on.
    qsizetype shownPlaces = 0;
    for (qsizetype k = intPlaces.size() - 1; k >= 0; --k) {
        if (tokens[intPlaces[k]].text == u"0")
            shownPlaces = intPlaces.size() - k;
    }
    intDigits = intDigits.rightJustified(shownPlaces, u'0');
    decDigits = decDigits.leftJustified(decPattern.size(), u'0');
    while (!decDigits.isEmpty() && decPattern[decDigits.size() - 1] == u'#' && decDigits.endsWith(u'0'))
        decDigits.chop(1);

    // The integer digits that the placeholder at place k (from the left) shows.
    const auto digitsAt = [&](qsizetype k) {
        const qsizetype fromRight = intPlaces.size() - 1 - k;
        const qsizetype last = intDigits.size() - 1 - fromRight;
        const qsizetype first = k == 0 ? 0 : last;
        QString text;
        for (qsizetype at = first; at <= last; ++at) {
            if (at < 0)
                continue;
            text += intDigits[at];
            const qsizetype position = intDigits.size() - at;
            if (grouped && position > 1 && (position - 1) % 3 == 0)
                text += u',';
        }
        return text;
    };

    QString result;
    qsizetype intPlace = 0;
    qsizetype decPlace = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const FormatToken &token = tokens[i];
        // No integer placeholder: the integer digits stand before the point.
        if (i == point && intPlaces.isEmpty())
            result += intDigits;
        switch (token.kind) {
        case FormatToken::Digit:
            if (i < point)
                result += digitsAt(intPlace++);
            else if (decPlace < decDigits.size())
                result += decDigits[decPlace++];
            break;
        case FormatToken::Point:
        case FormatToken::Percent:
        case FormatToken::Literal: result += token.text; break;
        case FormatToken::Comma: break;
        }
    }
    return result;
}

// A number text (optional sign, digits, at most one point) in a display
// format of one to three sections: positive;negative;zero. An empty section
// falls back to the first, which writes a negative number with a minus in
// front.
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
    const QString intDigits = point < 0 ? body : body.left(point);
    const QString decDigits = point < 0 ? QString() : body.mid(point + 1);
    const bool zero = !body.contains(QRegularExpression("[1-9]"));
    negative = negative && !zero;

    const QStringList sections = formatSections(format);
    QString section = sections[0];
    bool minus = negative;
    if (negative && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        minus = false;
    } else if (zero && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    return (minus ? "-" : "") + formatSection(intDigits, decDigits, formatTokens(section));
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

// ROC year + "MMDD" of date, the text of ROCDate6 and ROCSDate; a failure is
// reported under the name of the one called.
QString rocDigits(const QString &name, const QVariant &date)
{
    QString result;
    guarded(name, [&] {
        const QDate day = dateOf(date);
        result = rocYear(day) + day.toString("MMdd");
    });
    return result;
}

} // namespace

QString ROCDate6(const QVariant &date) { return rocDigits("ROCDate6", date); }

QString ROCSDate(const QVariant &date) { return rocDigits("ROCSDate", date); }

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
    static const std::array<QString, 10> numerals = {"零", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖"};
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
