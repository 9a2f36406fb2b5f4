#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Text files of the store suite are in code page 950 (Traditional Chinese)
// with CR LF line ends.
namespace platform {

// Encodes text as CP950; a character that CP950 lacks becomes "?".
QByteArray toCp950(const QString &text);
// Whether CP950 carries every character of text there and back (an emoji,
// 𩸽 or a character of another script it lacks would become "?").
bool cp950Carries(QStringView text);
// Text with every character that CP950 lacks written as a numeric character
// reference ("😀" as "&#128512;"), so that a file in CP950 keeps it.
QString cp950References(QStringView text);
// The characters of the numeric character references in text that CP950
// lacks; a reference of a character CP950 holds ("&#65;") stays as it is.
QString resolveCp950References(const QString &text);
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

// A text file written line by line in CP950 with CR LF through one open
// file; a character CP950 lacks is written as its character reference
// (cp950References). Lines are converted in blocks, so that large files
// cost little.
// Failures to open or write throw Failure (see fileFailure).
class Cp950Writer {
public:
    // Opens the file, emptied or (append) to be added to.
    Cp950Writer(const QString &path, bool append);
    // After a failure the lines reached so far still go into the file.
    ~Cp950Writer();
    Cp950Writer(const Cp950Writer &) = delete;
    Cp950Writer &operator=(const Cp950Writer &) = delete;

    // Adds a line; its CR LF is added here.
    void writeLine(QStringView line);
    // Writes what is pending and closes the file.
    void close();

private:
    void flush();

    static constexpr qsizetype kBlock = 32 * 1024;
    QFile file;
    QString pending;
};

// What a text file to be read is written in.
enum class TextEncoding { Cp950, Utf8, Neither };
// The encoding of a text file's bytes: UTF-8 when they begin with its
// byte-order mark, or when they are valid UTF-8 throughout and hold a
// character beyond ASCII; else CP950 when they are valid CP950; else
// Neither (a file of one encoding damaged, or of another).
TextEncoding textEncoding(QByteArrayView bytes);
// The encoding of an open file, read line by line from its start, as
// textEncoding of its bytes; the file is left at its start again, past a
// UTF-8 byte-order mark. Throws Failure when the file cannot be read.
TextEncoding textEncoding(QFile &file);
// Reads one line of a text file in the given encoding without its line end;
// a read past the end fails with 62, as the client's line input does.
QString readTextLine(QFile &file, TextEncoding encoding);

} // namespace platform
