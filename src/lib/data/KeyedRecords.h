#pragma once

#include "db/Client.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <chrono>

// Small routines that read, count, delete and dump rows of any POS table by a
// key, a row key (RNo) or a condition, on gCnn unless a connection is given.
// Table names, column names and conditions are SQL text of the caller and go
// into the statements as they are. Failures are reported under the routine's
// name and give false, 0 or a null date.

// The rows of table whose keyColumn equals keyValue, written unquoted (for
// numeric keys), into rs; true when there is a first row.
bool QryByKey(const QString &table, const QString &keyColumn, const QVariant &keyValue, Recordset &rs);
// The rows of table that meet condition into rs; true when there is a first row.
bool getRec(const QString &table, const QString &condition, Recordset &rs);
// The row of table with row key rowKey into rs; true when there is one.
bool getRecByRNo(const QString &table, qint64 rowKey, Recordset &rs);
// The rows of an SQL text into rs; true when there is a first row.
bool getRst(const QString &sql, Recordset &rs);
// The number of rows of an SQL text, counted row by row; 0 after a failure.
qint64 basADODB_GetRecCount(const QString &sql);
// The highest RNo of table plus 1; 0 for an empty table and, without any
// report, after a failure.
qint64 basADODB_GetNextRNo(const QString &table);
// Deletes the rows of table whose keyColumn equals keyValue as a quoted text
// literal (QuotText). True when the statement ran.
bool DelByKey(const QString &table, const QString &keyColumn, const QVariant &keyValue);
// Deletes the rows of table whose keyColumn equals keyValue put between
// quotes as it is (not trimmed), on cnn or gCnn. True when the statement ran.
bool DelByPKey(const QString &table, const QString &keyColumn, const QVariant &keyValue, Connection *cnn = nullptr);
// Deletes the row of table with row key rowKey; true when exactly one row
// went. A key below 1 runs nothing and gives false.
bool DelByRNo(const QString &table, qint64 rowKey);
// Deletes the rows of table that meet condition, or every row when it is
// empty, on cnn or gCnn. True when the statement ran.
bool DelTable(const QString &table, const QString &condition = QString(), Connection *cnn = nullptr);
// Writes every row of table on cnn into the file at path, replacing it: one
// line per row, columns separated by tabs, timestamps as
// yyyy/MM/dd HH:mm:ss, nulls empty, CP950 with CR LF. elapsed, when given,
// receives the time the dump took. True when the file was written.
bool DumpTable(Connection &cnn, const QString &table, const QString &path,
               std::chrono::milliseconds *elapsed = nullptr);
// The current date and time of the POS database, by the provider of gCnn:
// the server's clock, the workstation's clock for ODBC, native PostgreSQL and
// SQLite, or a null date-time for a provider that cannot be asked.
QDateTime GetDBServerDate();
