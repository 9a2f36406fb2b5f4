#pragma once

#include <QByteArray>
#include <QString>

// Text files of the store suite are in code page 950 (Traditional Chinese)
// with CR LF line ends.
namespace platform {

// Encodes text as CP950; a character that CP950 lacks becomes "?".
QByteArray toCp950(const QString &text);
// Decodes CP950 bytes; a byte sequence that is not CP950 becomes U+FFFD.
QString fromCp950(const QByteArray &bytes);
// The length of text in CP950 bytes.
qsizetype cp950Length(const QString &text);
// The longest start of text that fits into maxBytes CP950 bytes without
// splitting a double-byte character.
QString cp950Left(const QString &text, qsizetype maxBytes);

// Appends bytes to a file as one piece, creating it when missing, and closes
// it again; a piece that does not fit leaves the file as it was. Throws
// Failure (76 path not found, 70 permission denied, 61 disk full, 75 other
// access errors). A file it creates is group-writable, so that the operators
// sharing a LOG folder append to the same files.
void appendToFile(const QString &path, const QByteArray &bytes);

} // namespace platform
