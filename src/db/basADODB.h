#pragma once

#include "db/Client.h"

#include <QString>
#include <memory>

// The POS connection, open from start-up to the end of the program.
extern std::unique_ptr<Connection> gCnn;
// The POS connection text from the settings file, with a typed password clause.
extern QString gCnnStr;
// The shared SQL text buffer in which most statements are assembled.
extern QString gSQL;
// The dialect of the POS database: type code, now function, identity
// statement and LIKE wildcard (the date delimiter gDateDelim is a setting).
extern QString gDBType;
extern QString gNowFunc;
extern QString gIdentitySQL;
extern QString gWildcard;

// The message database, its prepared lookup and the record set of a lookup.
extern std::unique_ptr<Connection> gMsgCnn;
extern std::unique_ptr<Command> gMsgCmd;
extern std::unique_ptr<Recordset> gMsgRs;

// Closes the message database and the POS connection while Qt still runs,
// before the program returns from its event loop.
void releaseDatabases();

// Seconds a statement waits for another connection's lock before it fails:
// the settings key LockWait, 30 when it is not set.
int lockWaitSeconds();
// Opens a new connection into cnn (10 s to connect, no statement limit,
// lockWaitSeconds for a lock).
// True when it is open; a failure is logged quietly.
bool ConnectADO(const QString &connectionText, std::unique_ptr<Connection> &cnn);
// Opens gCnn from the settings key GCNT, asking for a SQL Server password
// when the text carries none, and fixes the dialect. True when open. A
// connection that could not be opened keeps its cause (openProblem): the
// caller tells the operator.
bool basADODB_InitINIgCNT();
// Classifies gCnn and sets the dialect texts.
void basADODB_SetDBType();
// The detection key of a connection: "POSTGRE" when its text names
// PostgreSQL after the first character, else the provider's first seven
// letters in upper case.
QString dialectKey(const QString &provider, const QString &connectionText);
// Sets the dialect texts of a detection key (the last row for unknown keys).
void applyDialect(const QString &key);
// True when a SQL Server connection text needs the password prompt.
bool needsPasswordPrompt(const QString &connectionText);

// Reads a parameter of xxPARAM into value; true when it is set (not empty).
// A row that is missing leaves value unchanged. A query that cannot run is
// logged and passed on to the caller as a failure.
bool getParamValue(const QString &name, QString &value);
// Updates the parameter's row, or inserts it; true when a row was written.
bool SetParamValue(const QString &name, const QVariant &value);
// Looks up the rows of table whose keyColumn equals keyValue; true when there is one.
bool QryByKeyText(const QString &table, const QString &keyColumn, const QVariant &keyValue, Recordset &rs);

// Opens the message database named by the settings key VXMSG (default
// "VXMSG.MDB" in the program folder) and prepares its lookup. When it
// cannot, the text for the operator goes into problem when one is given
// (the failure into the error file), into a message box otherwise.
bool InitMsgDB(QString *problem = nullptr);
