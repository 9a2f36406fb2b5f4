#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// The date and time a value stands for: a date or date-time value, or a text
// of year, month and day in this order separated by "/" or "-", with an
// optional time of day. Empty when the value is no valid calendar date.
std::optional<QDateTime> readAsDate(const QVariant &value);

// The number a text begins with (sign, digits, decimal point, exponent);
// 0 when it begins with none: "3桌" gives 3, "1.5.2" gives 1.5.
double leadingNumber(const QString &text);
// A number in plain decimal with "." as the decimal point: 999, 2.5, -1, 0.
QString numberText(double value);
// The number literal of a record field: the leading number of its text in
// plain decimal, 0 when there is none (a field holding nothing included).
QString numberLiteral(const QVariant &field);

// The text without the spaces at its ends; tabs, line breaks and other
// blanks (a full-width space) are part of the text and stay.
QStringView trimSpaces(QStringView text);
// A quoted SQL text literal: the value as text, quotes doubled, spaces at
// both ends removed. A null value gives ''.
QString QuotText(const QVariant &value);
// A quoted SQL text literal of a key as a database stores it: quotes
// doubled, nothing trimmed, so a code stored with spaces at its end is found.
QString storedTextLiteral(const QString &text);
// A date literal of the POS dialect ('...', #...# or TO_DATE(...)), or NULL
// when the value is no date; providerCode "MSDAORA" asks for the Oracle form.
QString QuotDate(const QVariant &value, const QString &providerCode = QString());
// The stored date text "YYYY/MM/DD" of a date typed in the store's calendar
// style, or the empty text when it is not a date in that style.
QString DBDateSave(const QString &text);

// True when a value read from a load file is an SQL literal that may be
// spliced into an INSERT: a quoted text with its quotes doubled, a number,
// NULL, TRUE or FALSE, or a date literal ('...', #...#, TO_DATE('...','...')).
bool isSqlLiteral(const QString &value);
// True when a table or column name of a load file is a plain name (letters,
// digits, "_"); a table name may be qualified by up to two dotted names.
bool isPlainSqlName(const QString &name, bool qualified);
