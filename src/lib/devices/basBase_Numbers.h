#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QVariant>

// Texts of Taiwanese business documents: dates in the ROC (Minguo) calendar,
// amounts in financial Chinese numerals, the Chinese weekday, the unified
// business number check and the check of a typed number against a display
// format. A date is a QDate, a QDateTime or a text "YYYY/MM/DD" or
// "YYYY-MM-DD" (with an optional time); the ROC year is the year - 1911 with
// at least two digits.

// ROC year + "MMDD" of date ("1130501"); now when omitted.
QString ROCDate6(const QVariant &date = QVariant(platform::now()));
// The same text as ROCDate6.
QString ROCSDate(const QVariant &date = QVariant(platform::now()));
// ROC year + "/MM/DD" of date ("113/05/01"); now when omitted.
QString ROCDate8(const QVariant &date = QVariant(platform::now()));
// ROC year + "年MM月DD日" of date ("113年05月01日"); "  年  月  日" for a null
// date (no value, an invalid date or an empty text); now when omitted.
QString ROCDate12(const QVariant &date = QVariant(platform::now()));
// The digits of a number as eight financial numerals, filled with "零" on the
// left (1234 gives 零零零零壹貳參肆); empty when value is not numeric.
QString basBase_Num2Cstr8(const QVariant &value);
// The Chinese weekday character of a date ("一" to "日"); empty when value is
// not a date.
QString basBase_CWeekDay(const QVariant &value);
// True when number is a valid eight-digit unified business number.
bool basBase_CheckBNO(const QString &number);
// 0 when the typed number text fits the display format (such as #,##0.00),
// with formatted holding it written as the classic Format function writes it
// (sections positive;negative;zero, thousands separators, percent, literal
// text with \ and quotes); 1 otherwise, formatted then empty.
int IdCkNum(const QString &text, const QString &format, QString &formatted);
