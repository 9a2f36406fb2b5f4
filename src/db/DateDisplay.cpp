#include "db/DateDisplay.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "settings/InitGlobal.h"

#include <QRegularExpression>

namespace {

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

// A style of the store's own: YYYY, YY, MM and DD stand for the date parts,
// every other character for itself.
QString formatWithPattern(const QDate &date, const QString &pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"YYYY")) {
            out += QString::number(date.year()).rightJustified(4, u'0');
            i += 4;
        } else if (rest.startsWith(u"YY")) {
            out += twoDigits(date.year() % 100);
            i += 2;
        } else if (rest.startsWith(u"MM")) {
            out += twoDigits(date.month());
            i += 2;
        } else if (rest.startsWith(u"DD")) {
            out += twoDigits(date.day());
            i += 2;
        } else {
            out += pattern.at(i++);
        }
    }
    return out;
}

// A date pattern of the styles that typedDay reads: YYYY, YY, MM, DD and,
// in the ROC styles only, CC for the ROC year; other characters stand for
// themselves.
struct DayPattern {
    QString text;
    bool rocYear = false;
};

// Reads text as the pattern, with its separators or, when bareDigits, with
// only its date parts.
QDate readPattern(const QString &text, const DayPattern &pattern, bool bareDigits);

// The store's calendar style as a pattern, when the style's display of a day
// reads back as that day; else the full Western form with the date separator.
DayPattern dayPattern()
{
    const QString &sep = gDateSep;
    DayPattern style{gCalendarFmt};
    if (gCalendarFmt == "CCMMDD")
        style = {"CCMMDD", true};
    else if (gCalendarFmt == "CC/MM/DD")
        style = {"CC" + sep + "MM" + sep + "DD", true};
    else if (gCalendarFmt == "YYYY/MM/DD" || gCalendarFmt == "YY/MM/DD")
        style = {QString(gCalendarFmt).replace(u'/', sep)};
    // A day with a distinct year, month and day, past 2000 for two-digit years.
    const QDate probe(2024, 12, 31);
    if (readPattern(DBDateDisp(probe), style, false) == probe)
        return style;
    return {"YYYY" + sep + "MM" + sep + "DD"};
}

QDate readPattern(const QString &text, const DayPattern &pattern, bool bareDigits)
{
    QString expression;
    QList<QChar> parts; // Y (Western year), y (two digits), C (ROC year), M, D
    for (qsizetype i = 0; i < pattern.text.size();) {
        const QStringView rest = QStringView(pattern.text).mid(i);
        auto take = [&](QChar part, const QString &digits, qsizetype length) {
            parts.append(part);
            expression += "(" + digits + ")";
            i += length;
        };
        if (rest.startsWith(u"YYYY"))
            take(u'Y', "\\d{4}", 4);
        else if (rest.startsWith(u"YY"))
            take(u'y', "\\d{2}", 2);
        else if (pattern.rocYear && rest.startsWith(u"CC"))
            take(u'C', "\\d{2,3}", 2);
        else if (rest.startsWith(u"MM"))
            take(u'M', "\\d{2}", 2);
        else if (rest.startsWith(u"DD"))
            take(u'D', "\\d{2}", 2);
        else if (!bareDigits)
            expression += QRegularExpression::escape(pattern.text.mid(i++, 1));
        else
            ++i;
    }
    const QRegularExpressionMatch match = QRegularExpression("^" + expression + "$").match(text);
    if (!match.hasMatch())
        return {};
    int year = 0, month = 0, day = 0;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const int value = match.captured(static_cast<int>(k) + 1).toInt();
        switch (parts[k].unicode()) {
        case 'Y': year = value; break;
        case 'y': year = 2000 + value; break; // as the stored form reads a two-digit year
        case 'C': year = value + 1911; break;
        case 'M': month = value; break;
        default: day = value; break;
        }
    }
    return QDate(year, month, day);
}

} // namespace

QString DBDateDisp(const QVariant &value)
{
    QString result;
    guarded("DBDateDisp", [&] {
        const std::optional<QDateTime> when = readAsDate(value);
        if (!when)
            return;
        const QDate date = when->date();
        const QString roc = twoDigits(date.year() - 1911);
        const QString year = QString::number(date.year()).rightJustified(4, u'0');
        const QString yy = twoDigits(date.year() % 100);
        const QString mm = twoDigits(date.month());
        const QString dd = twoDigits(date.day());
        const QString &sep = gDateSep;
        if (gCalendarFmt == "CCMMDD")
            result = roc + mm + dd;
        else if (gCalendarFmt == "CC/MM/DD")
            result = roc + sep + mm + sep + dd;
        else if (gCalendarFmt == "YYYY/MM/DD")
            result = year + sep + mm + sep + dd;
        else if (gCalendarFmt == "YY/MM/DD")
            result = yy + sep + mm + sep + dd;
        else if (gCalendarFmt == "YYMMDD")
            result = yy + mm + dd;
        else if (gCalendarFmt == "YYYY/MM")
            result = year + "/" + mm;
        else
            result = formatWithPattern(date, gCalendarFmt);
    });
    return result;
}

QString dateAddSep(const QString &text)
{
    QString result;
    guarded("dateAddSep", [&] {
        if (!gDateSep.isEmpty() && text.contains(gDateSep))
            result = text;
        else if (text.size() == 6)
            result = text.left(2) + gDateSep + text.mid(2, 2) + gDateSep + text.right(2);
        else if (text.size() == 8)
            result = text.left(4) + gDateSep + text.mid(4, 2) + gDateSep + text.right(2);
    });
    return result;
}

QDate typedDay(const QString &text)
{
    const DayPattern pattern = dayPattern();
    const QString trimmed = text.trimmed();
    const QDate separated = readPattern(trimmed, pattern, false);
    return separated.isValid() ? separated : readPattern(trimmed, pattern, true);
}

QString dayDisp(const QDate &date)
{
    const QString shown = DBDateDisp(date);
    return typedDay(shown) == date ? shown : formatWithPattern(date, dayPattern().text);
}
