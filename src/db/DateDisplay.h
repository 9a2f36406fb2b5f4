#pragma once

#include <QString>
#include <QVariant>

// The display text of a date in the store's calendar style (settings
// "Calendar" and "DateSep"); empty when the value is not a date.
QString DBDateDisp(const QVariant &value);
// Inserts the date separator into a date typed as six or eight characters;
// a text holding the separator comes back unchanged, any other the empty text.
QString dateAddSep(const QString &text);
