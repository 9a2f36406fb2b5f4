#pragma once

#include <QString>

// Document numbering and the application log. These routines belong to the
// suite's database module (basADODB) but live in the library layer: no
// window and no start-up step of this program calls them.
//
// A series of xxNO is named by its code (NoCode) and owner (NoBy), for
// getNextNo also by its type (NoType). A number is handed out with its text:
// the owner, "-" and three digits up to 999, the owner and four
// digits from 1000 on (A1000).

// Draws the next number of a series on gCnn by the method of the POS
// dialect: the record set on SQLite and Access, the stored procedure
// getNoNext on SQL Server, Oracle and before the dialect is set, the
// function getnonext on PostgreSQL. False when no number was drawn; the
// failure is then logged in xxAPLOG, with gMsg holding its message.
bool basADODB_getXXNo(const QString &noCode, const QString &noBy, long &noNext, QString &noNextStr);

// Draws the next number through the POS database's stored procedure
// getNoNext: its parameters 1 and 2 take the code and the owner, its outputs
// @pNoStr and @pNoNext give the number text and the number. The procedure
// is called in one Transact-SQL batch that hands the outputs back as a row.
bool getNoNext(const QString &noCode, const QString &noBy, QString &noNextStr, long *noNext = nullptr);

// Draws the next number from the series' row of xxNO, read and written back
// in one transaction that locks it; a new series starts at 1.
bool getNoMDB(const QString &noCode, const QString &noBy, long &noNext, QString *noNextStr = nullptr);

// As getNoMDB for a series that is also keyed by its type.
bool getNextNo(const QString &noType, const QString &noCode, const QString &noBy, long &noNext,
               QString *noNextStr = nullptr);

// Adds one entry to the application log xxAPLOG, stamped by the database's
// clock; an empty remark leaves the Remark column out. Failures are logged
// quietly.
void WriteAPLog(const QString &progID, const QString &actionID, const QString &logMsg,
                const QString &remark = QString());
