#include "db/DateDisplay.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "startup/InitGlobal.h"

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
