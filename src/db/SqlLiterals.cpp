#include "db/SqlLiterals.h"

#include "diag/ErrReport.h"
#include "settings/InitGlobal.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

std::optional<QDateTime> readAsDate(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isValid())
            return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        return std::nullopt;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid())
            return value.toDateTime();
        return std::nullopt;
    case QMetaType::QString: break;
    default: return std::nullopt;
    }
    // Most texts a loader asks about are no dates: a text that does not
    // begin with four digits and a separator is turned away before the
    // expression runs.
    {
        const QString text = value.toString();
        qsizetype i = 0;
        while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
            ++i;
        if (text.size() - i < 5)
            return std::nullopt;
        for (qsizetype k = i; k < i + 4; ++k)
            if (text[k] < u'0' || text[k] > u'9')
                return std::nullopt;
        if (text[i + 4] != u'/' && text[i + 4] != u'-')
            return std::nullopt;
    }
    static const QRegularExpression form(
        "^\\s*(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$");
    const QRegularExpressionMatch match = form.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    // In UTC, which skips no hour: the wall-clock value as written, in any zone.
    return QDateTime(date, time, Qt::UTC);
}

double leadingNumber(const QString &text)
{
    // A text of plain digits with at most one point is its own number; the
    // expression is for the rest.
    {
        bool digits = false;
        bool point = false;
        qsizetype pointAt = -1;
        quint64 whole = 0; // the digits read as one whole number (the first 15)
        int count = 0;     // digits
        int decimals = 0;  // digits after the point
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char16_t ch = text[i].unicode();
            if (ch >= u'0' && ch <= u'9') {
                digits = true;
                if (++count <= 15)
                    whole = whole * 10 + (ch - u'0');
                if (point)
                    ++decimals;
            } else if (ch == u'.' && !point) {
                point = true;
                pointAt = i;
            } else {
                break;
            }
        }
        if (digits && i == text.size()) {
            // At most 15 digits with digits on both sides of any point: the
            // whole number and the power of ten are exact doubles, so their
            // quotient is the correctly rounded value, the one toDouble gives.
            static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            if (count <= 15 && (!point || (pointAt > 0 && pointAt < text.size() - 1)))
                return static_cast<double>(whole) / kPowersOfTen[decimals];
            bool ok = false;
            const double value = text.toDouble(&ok);
            return ok && std::isfinite(value) ? value : 0.0;
        }
    }
    static const QRegularExpression number("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?");
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(0).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString numberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // never "-0"
    // A whole number below 2^53 is written with its digits alone, as the
    // shortest form writes it, without the general conversion (nor the
    // locale's, which QString::number of an integer still goes through).
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, static_cast<qint64>(value)).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString numberLiteral(const QVariant &field)
{
    return numberText(leadingNumber(field.isNull() ? QString() : field.toString()));
}

QStringView trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString QuotText(const QVariant &value)
{
    QString text;
    if (value.isNull())
        text.clear();
    else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        text = numberText(value.toDouble());
    else
        text = value.toString();
    text.replace("'", "''");
    // Only spaces: a text that ends in a full-width space or a line break is
    // stored with it.
    return "'" + trimSpaces(text).toString() + "'";
}

QString storedTextLiteral(const QString &text) { return "'" + QString(text).replace("'", "''") + "'"; }

QString QuotDate(const QVariant &value, const QString &providerCode)
{
    QString result;
    guarded("QuotDate", [&] {
        const std::optional<QDateTime> date = readAsDate(value);
        if (!date) {
            result = "NULL";
            return;
        }
        const QString formatted = date->toString("yyyy/MM/dd HH:mm:ss");
        if (gDateDelim == "TO_DATE" || providerCode == "MSDAORA")
            result = "TO_DATE('" + formatted + "','YYYY/MM/DD HH24:MI:SS')";
        else
            result = gDateDelim + formatted + gDateDelim;
    });
    return result;
}

namespace {

bool readsAsDate(const QString &text) { return readAsDate(text).has_value(); }

// The leading whole number of a text, 0 when it starts with none.
int leadingDigits(const QString &text)
{
    static const QRegularExpression digits("^\\s*(\\d+)");
    const QRegularExpressionMatch match = digits.match(text);
    return match.hasMatch() ? match.captured(1).left(6).toInt() : 0;
}

// A ROC date typed as digits (YYMMDD or YYYMMDD) or with separators.
QString rocDigitsToStored(const QString &text)
{
    QString year, month, day;
    if (text.contains(gDateSep)) {
        const QStringList parts = text.split(gDateSep);
        if (parts.size() != 3)
            return {};
        year = parts[0];
        month = parts[1];
        day = parts[2];
    } else {
        if (text.size() != 6 && text.size() != 7)
            return {};
        year = text.left(text.size() - 4);
        month = text.mid(text.size() - 4, 2);
        day = text.right(2);
    }
    static const QRegularExpression number("^\\d{1,3}$");
    static const QRegularExpression twoDigits("^\\d{2}$");
    if (!number.match(year).hasMatch() || !twoDigits.match(month).hasMatch() || !twoDigits.match(day).hasMatch())
        return {};
    const QString candidate = QString::number(year.toInt() + 1911) + "/" + month + "/" + day;
    return readsAsDate(candidate) ? candidate : QString();
}

} // namespace

QString DBDateSave(const QString &text)
{
    QString result;
    guarded("DBDateSave", [&] {
        const QString trimmed = text.trimmed();
        if (gCalendarFmt == "CC/MM/DD") {
            if (text.size() != 8 && text.size() != 9)
                return;
            const int rocYear = leadingDigits(trimmed.left(trimmed.size() - 6));
            const QString candidate = QString::number(rocYear + 1911) + "/" + trimmed.mid(trimmed.size() - 5, 2) + "/"
                                      + trimmed.right(2);
            if (readsAsDate(candidate))
                result = candidate;
        } else if (gCalendarFmt == "YYYY/MM/DD") {
            if (text.size() == 10 && readsAsDate(trimmed))
                result = trimmed;
        } else if (gCalendarFmt == "CCMMDD") {
            // Shown as ROC year, month and day digits; also accepted with the
            // separators that dateAddSep puts into six digits.
            result = rocDigitsToStored(trimmed);
        } else if (readsAsDate("20" + trimmed)) {
            result = "20" + trimmed;
        }
    });
    return result;
}

namespace {

// The plain cases of isSqlLiteral, recognised without the expression: a
// quoted text whose inner quotes are doubled, a plain decimal number, NULL.
// Anything else goes to the expression.
bool isPlainLiteral(const QString &value)
{
    const qsizetype n = value.size();
    if (n >= 2 && value[0] == u'\'' && value[n - 1] == u'\'') {
        for (qsizetype i = 1; i < n - 1; ++i)
            if (value[i] == u'\'') {
                if (i + 1 >= n - 1 || value[i + 1] != u'\'')
                    return false;
                ++i;
            }
        return true;
    }
    if (value == u"NULL")
        return true;
    qsizetype i = n > 0 && (value[0] == u'+' || value[0] == u'-') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        if (value[i] >= u'0' && value[i] <= u'9')
            digits = true;
        else if (value[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

bool isSqlLiteral(const QString &value)
{
    if (isPlainLiteral(value))
        return true;
    // A quoted text with its quotes doubled; a number; NULL, TRUE or FALSE;
    // an Access date #...#; an Oracle TO_DATE('...','...').
    // The date between # signs is not quoted for the other databases, so it
    // may not hold "--", which would start a comment there.
    static const QRegularExpression literal("^\\s*(?:'(?:[^']|'')*'"
                                            "|[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?"
                                            "|NULL|TRUE|FALSE"
                                            "|#(?:[0-9/:. ]|-(?!-))*#"
                                            "|TO_DATE\\(\\s*'[0-9/:. -]*'\\s*,\\s*'[A-Za-z0-9/:. -]*'\\s*\\))\\s*$",
                                            QRegularExpression::CaseInsensitiveOption);
    return literal.match(value).hasMatch();
}

bool isPlainSqlName(const QString &name, bool qualified)
{
    static const QRegularExpression plain("^\\s*[\\p{L}_][\\p{L}\\p{N}_]*\\s*$");
    static const QRegularExpression dotted("^\\s*[\\p{L}_][\\p{L}\\p{N}_]*(?:\\.[\\p{L}_][\\p{L}\\p{N}_]*){0,2}\\s*$");
    return (qualified ? dotted : plain).match(name).hasMatch();
}
