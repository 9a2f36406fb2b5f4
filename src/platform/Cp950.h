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
// The rows of a text file for a person that CP950 cannot carry: each is left
// out of the file and named in a report, never written with "?".
class Cp950LeftOut {
public:
    // True, and the row noted, when a cell of the row holds a character that
    // CP950 lacks; names are the column names of the cells.
    bool leaves(int row, const QStringList &cells, const QStringList &names);
    bool isEmpty() const { return count == 0; }
    // What the operator reads: how many rows path lacks, and the first of them.
    QString report(const QString &path) const;

private:
    int count = 0;
    QStringList named;
};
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
// file; lines are converted in blocks, so that large files cost little.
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

// Reads one line of a CP950 text file without its line end; a read past the
// end fails with 62, as the client's line input does.
QString readCp950Line(QFile &file);

} // namespace platform
