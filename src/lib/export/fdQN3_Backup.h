#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class Connection;
class Recordset;

// The daily transaction backup of the store suite's data module: one
// business day of transactions written into a text file of table sections
// (CP950, CR LF) and deleted; fdQN3_Load.h loads such files back.

// Writes the transactions of date into sections of the file at path.
// False when M_CHECK has no rows for the date (nothing written) or after a failure.
bool fdQN3_DailTXNbackup(const QVariant &date, const QString &path);

// What the backup of a day found and did.
enum class DayBackup {
    Written,   // the file holds the day's sections
    NoBills,   // the day has no bill (OCHECK) and no day close: nothing to write
    NotClosed, // the day has bills but no day close (M_CHECK): nothing written
    Failed,    // reported
};
// The backup of fdQN3_DailTXNbackup, telling a day without bills from a day
// that was never closed.
DayBackup backupDay(const QVariant &date, const QString &path);
// Throws a Failure naming path and why, unless a backup may replace what is
// there: nothing, an empty file, or an earlier backup file of the suite (its
// first line a TABLECSV_ tag). A database, the settings file or any other
// file, a folder, a device, a FIFO, a socket or a symbolic link is refused.
void requireBackupTarget(const QString &path);
// Writes a header line and one line of SQL literals per row of rs into the
// file (appended when append is true); false for an empty record set or
// after a failure. A line break in a value is written as a space (see
// writeSection).
bool SaveRST2CSV(Recordset &rs, const QString &path, bool append = false);

// What became of a record set written as a section of a file.
struct SectionWrite {
    bool complete = false;  // the header and the rows were written and the file closed
    long lineBreakRows = 0; // rows with a line break in a value, written as a space
};
// Writes rs as SaveRST2CSV does and tells what became of it. Every value is
// an SQL literal, so a comma inside a quoted text is no separator and stays.
// A line break in a value, which a file of lines cannot carry, is written as
// a space, and the rows are named in a warning (ErrReport); the section is
// still complete.
// The report names the file as shown (path when empty): a file written whole
// is written under another name until it is complete.
SectionWrite writeSection(Recordset &rs, const QString &path, bool append, const QString &shown = QString());
// Appends rs as the section under the tag line just written; a section not
// written completely fails with a Failure naming the tag.
void writeTableSection(Recordset &rs, const QString &path, const QString &tag, const QString &shown = QString());
// What became of the answer to a clear's COMMIT.
enum class ClearAnswer {
    Answered,    // the server answered (or the clear failed before its COMMIT)
    LostButDone, // lost, and the day's rows, counted again, are all gone: done
    LostUnknown, // lost, and the day's rows cannot be read: it may have been done
};
// Deletes the transaction rows of date, all in one transaction: after a
// failure none is deleted. deleted, when given, gets the rows deleted from
// each table, in the order of the deletions. When the answer to the COMMIT
// is lost, the day's rows are counted again: all gone, the clear succeeded;
// any there, it failed and deleted nothing; unreadable, it failed and may
// have been done. answer, when given, says which.
bool fdQN3_ClearTxnData(const QVariant &date, QList<std::pair<QString, long>> *deleted = nullptr,
                        ClearAnswer *answer = nullptr);
// True when table can be read on an open connection; reports nothing.
bool fdQN3_DBTableExists(Connection *cnn, const QString &table);
