#pragma once

#include <QString>

namespace platform {

// Longest value the settings reader hands back, in CP950 bytes.
constexpr int kIniValueMaxBytes = 127;

// Reads a value from a private-profile (INI) file in CP950: section and key
// matched regardless of case, blanks around the value dropped, one pair of
// surrounding quotes removed, the value cut to 127 CP950 bytes without
// splitting a character and ended at a zero byte. Anything missing or
// unreadable gives the empty text; nothing is reported. A file that starts
// with the UTF-8 byte-order mark (as modern editors save it) is read as UTF-8
// and the cut counts the value's CP950 bytes; *utf8, when given, tells
// whether the file was read so.
QString readIniValue(const QString &file, const QString &section, const QString &key, bool *utf8 = nullptr);

} // namespace platform
