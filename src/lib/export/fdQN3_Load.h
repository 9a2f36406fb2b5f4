#pragma once

#include <QString>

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

// Loads the table sections of a load file into the connection's tables.
bool LoadCSVtables(const QString &path, Connection &cnn);
// Loads a file of one header line and data lines into table; count gets the data lines read.
bool LoadTextToDB(const QString &path, const QString &table, Connection &cnn, long &count);
// Removes one quote character from each end of a text of two or more characters.
QString StripQuotes(const QString &text);
