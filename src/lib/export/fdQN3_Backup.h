#pragma once

#include <QString>
#include <QVariant>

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
// file (appended when append is true); false for an empty record set, after
// a failure, or when a row was left out (see writeSection).
bool SaveRST2CSV(Recordset &rs, const QString &path, bool append = false);

// What became of a record set written as a section of a file.
struct SectionWrite {
    bool complete = false; // the header and the rows were written and the file closed
    long rowsLeftOut = 0;  // rows holding a value the file cannot carry
};
// Writes rs as SaveRST2CSV does and tells what became of it. A row holding a
// value with a line break or a comma, which a file of lines split at commas
// cannot carry, is left out and named in a report; every other row is written.
// The report names the file as shown (path when empty): a file written whole
// is written under another name until it is complete.
SectionWrite writeSection(Recordset &rs, const QString &path, bool append, const QString &shown = QString());
// Appends rs as the section under the tag line just written; a section not
// written completely fails with a Failure naming the tag. False when rows
// were left out.
bool writeTableSection(Recordset &rs, const QString &path, const QString &tag, const QString &shown = QString());
// Deletes the transaction rows of date.
bool fdQN3_ClearTxnData(const QVariant &date);
// True when table can be read on an open connection; reports nothing.
bool fdQN3_DBTableExists(Connection *cnn, const QString &table);
