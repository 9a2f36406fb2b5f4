#pragma once

#include <QList>
#include <QString>
#include <utility>

class Connection;

// The loaders of the store suite's data module: text files of table
// sections or of one table's lines inserted into the tables of a connection.
// A file is read as UTF-8 when it begins with a UTF-8 byte-order mark or is
// valid UTF-8 with characters beyond ASCII, else as CP950; a file that is
// neither is refused before anything is loaded. A data line is split at the
// commas outside its quoted literals. A numeric character reference of a
// character that CP950 lacks ("&#128512;", as the backups write one) is
// loaded as the character. Every name and value of a file is checked before
// it goes into a statement.

// What a load of table sections found and did.
struct TablesLoad {
    bool loaded = false; // every section loaded; after a failure none is
    // The rows of the file's store and day that the database held, by
    // table: refused, or deleted when the load replaces them.
    QList<std::pair<QString, long>> dayRows;
};
// Loads the table sections of a file in one transaction: all or none. A
// section begins with a line "TABLECSV:" + table, or "TABLECSV_" + table as
// the backups write it. A backup of a day (its M_CHECK section gives the
// store and the day) is refused when the database holds rows of that store
// and day already, naming the tables and counts, unless replaceDay: then
// those rows are deleted first, in the same transaction. Another store's
// rows of the day are no conflict. An empty file, a folder or a file without
// any section is refused. On PostgreSQL's own client the rows of a section
// go in by COPY, each value given as its INSERT would give it; a row that
// COPY cannot take so, and every row on other databases or with insertsOnly,
// goes in by an INSERT.
TablesLoad loadTables(const QString &path, Connection &cnn, bool replaceDay, bool insertsOnly = false);
// Loads the table sections of a load file into the connection's tables, as
// loadTables without replacing.
bool LoadCSVtables(const QString &path, Connection &cnn);
// Loads a file of one header line and data lines into table, in one
// transaction: every line or none; count gets the data lines read.
bool LoadTextToDB(const QString &path, const QString &table, Connection &cnn, long &count);
// Removes one quote character from each end of a text of two or more characters.
QString StripQuotes(const QString &text);
