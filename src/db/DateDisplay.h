#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The display text of a date in the store's calendar style (settings
// "Calendar" and "DateSep"); empty when the value is not a date.
QString DBDateDisp(const QVariant &value);
// Inserts the date separator into a date typed as six or eight characters;
// a text holding the separator comes back unchanged, any other the empty text.
QString dateAddSep(const QString &text);

// The day named by a date text in the store's calendar style, as the
// operator types it (with the style's separators or as bare digits) and as
// dayDisp writes it; an invalid date when the text names no day. A style that
// shows no day (YYYY/MM) takes the day as YYYY/MM/DD with the date separator.
QDate typedDay(const QString &text);
// The text of a day in the store's calendar style, which typedDay reads
// back; for a style that shows no day, YYYY/MM/DD with the date separator.
QString dayDisp(const QDate &date);
