/*
 * Opens and classifies the POS database connection and the message database, and runs the small
 * parameter and key lookups over the shared gCnn. basADODB_InitINIgCNT reads the connection text
 * from the settings file, may prompt for a password, opens gCnn through ConnectADO and then calls
 * basADODB_SetDBType. That call picks a row of kDialects and fills gNowFunc, gDateDelim,
 * gIdentitySQL, gDBType and gWildcard. SetParamValue builds its statements with gNowFunc, so it
 * needs the dialect set first. InitMsgDB opens gMsgCnn and prepares gMsgCmd on it;
 * releaseDatabases drops them and gCnn.
 */
#include "db/basADODB.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"

#include <QFile>
#include <QFileInfo>

std::unique_ptr<Connection> gCnn;
QString gCnnStr;
QString gSQL;
QString gDBType;
QString gNowFunc;
QString gIdentitySQL;
QString gWildcard;

std::unique_ptr<Connection> gMsgCnn;
std::unique_ptr<Command> gMsgCmd;
std::unique_ptr<Recordset> gMsgRs;

namespace {

// One row of dialect texts; a null key marks the fallback row that ends the search in
// applyDialect.
struct Dialect {
    const char *key;
    const char *type;
    const char *nowFunc;
    const char *dateDelim;
    const char *identitySQL;
};

// The dialects by detection key; the last row serves every other key.
constexpr Dialect kDialects[] = {
    {"SQLOLED", "MS_SQL", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
    {"MSDAORA", "ORACLE", "SYSDATE", "TO_DATE", " SELECT @@IDENTITY AS 'NewRNo' "},
    {"MSDASQL", "PG_SQL", "now()", "'", " SELECT lastval() AS NewRNo "},
    {"MICROSO", "ACCESS", "now()", "#", " SELECT @@IDENTITY AS 'NewRNo' "},
    {"POSTGRE", "PG_SQL", "now()", "'", " SELECT lastval() AS NewRNo "},
    {"SQLITE", "SQLITE", "strftime('%Y/%m/%d %H:%M:%S','now','localtime')", "'",
     " SELECT last_insert_rowid() AS NewRNo "},
    {nullptr, "SQL_DB", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
};

// The settings-file default answer of the password prompt.
QString defaultDbPassword()
{
    const QString value = GetIniValue(gIniFile, "PARAM", "DefDBPassword");
    return value.isEmpty() ? QStringLiteral("mmmm") : value;
}

// The connection text of the message database, chosen by the file's content.
QString messageDbConnectionText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileFailure(file, FileUse::Read);
    // At most 32 bytes: the SQLite header is checked with its terminating zero (16 bytes), the Jet
    // or ACE signature at bytes 4 to 18; a shorter file matches neither and ends in the
    // DatabaseError.
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return "Provider=SQLite;Data Source=" + path;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return "Provider=Microsoft.Jet.OLEDB.4.0;data source=" + path + ";";
    throw Failure{FailureCode::DatabaseError, "Unrecognized database format '" + path + "'."};
}

} // namespace

// The record set and command go before the connection they use, since gMsgCmd holds a plain
// pointer to gMsgCnn.
void releaseDatabases()
{
    gMsgRs.reset();
    gMsgCmd.reset();
    gMsgCnn.reset();
    gCnn.reset();
}

int lockWaitSeconds()
{
    bool ok = false;
    const int seconds = GetIniValue(gIniFile, "PARAM", "LockWait").toInt(&ok);
    // A setting that is no number, zero or negative ("abc", "0", "-5") gives 30.
    return ok && seconds > 0 ? seconds : 30;
}

bool ConnectADO(const QString &connectionText, std::unique_ptr<Connection> &cnn)
{
    bool result = false;
    guardedQuiet("ConnectADO", [&] {
        // The new Connection replaces whatever cnn held even when open fails, so the caller sees
        // the failed object rather than an earlier connection.
        cnn = std::make_unique<Connection>();
        cnn->setConnectionTimeout(10);
        cnn->setCommandTimeout(0);
        cnn->setLockTimeout(lockWaitSeconds());
        cnn->setConnectionString(connectionText);
        cnn->open();
        result = true;
    });
    return result;
}

bool needsPasswordPrompt(const QString &connectionText)
{
    // Only a match after the first character counts: "Provider=SQLOLEDB;..." finds it at 9 and
    // prompts, while a text starting with "SQLOLE" does not.
    return connectionText.indexOf("SQLOLE", 0, Qt::CaseInsensitive) > 0
           && !connectionText.contains("Password=", Qt::CaseInsensitive);
}

bool basADODB_InitINIgCNT()
{
    bool result = false;
    guardedQuiet("basADODB_InitINIgCNT", [&] {
        gCnnStr = GetIniValue(gIniFile, "PARAM", "GCNT");
        if (gCnnStr.trimmed().isEmpty()) {
            // An unopened Connection carrying the reason, so the caller can read its openProblem;
            // result stays false.
            gCnn = std::make_unique<Connection>();
            gCnn->setOpenProblem("設定檔 " + gIniFile + " 沒有 GCNT（POS 資料庫的連線設定）");
            return;
        }
        if (needsPasswordPrompt(gCnnStr)) {
            // Masked: the password is a secret, and so is any PWD= the text holds.
            const std::optional<QString> answer = platform::seam().inputBox(maskPasswords(gCnnStr), "資料庫連線密碼",
                                                                            defaultDbPassword(), true);
            // A cancelled prompt gives no answer and appends the clause with an empty password,
            // "Password=;".
            gCnnStr += ";Password=" + answer.value_or(QString()) + ";";
        }
        if (!ConnectADO(gCnnStr, gCnn))
            return;
        basADODB_SetDBType();
        result = true;
    });
    return result;
}

QString dialectKey(const QString &provider, const QString &connectionText)
{
    if (connectionText.indexOf("PostgreSQL", 0, Qt::CaseInsensitive) > 0)
        return QStringLiteral("POSTGRE");
    // "SQLOLEDB.1" gives "SQLOLED", "Microsoft.Jet.OLEDB.4.0" gives "MICROSO", "SQLite" gives
    // "SQLITE", which matches its six-letter row.
    return provider.left(7).toUpper();
}

void applyDialect(const QString &key)
{
    const Dialect *dialect = kDialects;
    // The search stops at the null-key row, so an unknown key such as "MSDAOSP" gets SQL_DB with
    // getDate().
    while (dialect->key && key != QLatin1String(dialect->key))
        ++dialect;
    gNowFunc = dialect->nowFunc;
    gWildcard = "%";
    gDateDelim = dialect->dateDelim;
    gIdentitySQL = dialect->identitySQL;
    gDBType = dialect->type;
}

void basADODB_SetDBType()
{
    guarded("basADODB_SetDBType", [&] {
        Connection &cnn = useConnection(gCnn);
        applyDialect(dialectKey(cnn.provider(), cnn.connectionString()));
    });
}

bool getParamValue(const QString &name, QString &value)
{
    bool result = false;
    Recordset rs;
    try {
        // QuotText trims the name's end spaces: " A " is looked up as 'A'.
        gSQL = "Select * " + QStringLiteral(" from xxPARAM") + " WHERE ParamID = " + QuotText(name);
        rs = useConnection(gCnn).execute(gSQL);
        if (!rs.eof()) {
            value = rs.field("ParamValue");
            // A row whose ParamValue is empty still overwrites value with the empty text and
            // returns false.
            result = !value.isEmpty();
        }
        rs.close();
        return result;
    } catch (const Failure &failure) {
        ErrLog("getParamValue", failure);
    }
    // A record set that was never filled cannot be closed: that failure
    // reaches the caller, which reports it under its own tag.
    rs.close();
    return result;
}

bool SetParamValue(const QString &name, const QVariant &value)
{
    bool result = false;
    guarded("SetParamValue", [&] {
        Connection &cnn = useConnection(gCnn);
        long affected = 0;
        // The update runs first; the insert follows only when no row was changed, so an existing
        // parameter is never duplicated.
        gSQL = "Update xxPARAM " + QStringLiteral(" Set ParamValue = ") + QuotText(value) + " , UpdDate = " + gNowFunc
               + " WHERE ParamID = " + QuotText(name);
        cnn.execute(gSQL, &affected);
        if (affected >= 1) {
            result = true;
            return;
        }
        gSQL = "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) " + QStringLiteral(" VALUES ( ") + QuotText(name)
               + " , " + QuotText(value) + " , " + gNowFunc + ")";
        affected = 0;
        cnn.execute(gSQL, &affected);
        result = affected >= 1;
    });
    return result;
}

bool QryByKeyText(const QString &table, const QString &keyColumn, const QVariant &keyValue, Recordset &rs)
{
    bool result = false;
    guarded("QryByKeyText", [&] {
        // table and keyColumn go into the text as given; only keyValue is quoted, with its end
        // spaces trimmed by QuotText.
        const QString sql = "SELECT * from " + table + " WHERE " + keyColumn + " = " + QuotText(keyValue);
        rs = useConnection(gCnn).execute(sql);
        result = !rs.eof();
    });
    return result;
}

bool InitMsgDB(QString *problem)
{
    bool result = false;
    QString path;
    try {
        QString file = GetIniValue(gIniFile, "PARAM", "VXMSG");
        if (file.isEmpty())
            file = "VXMSG.MDB";
        path = programFolder() + "/" + file;
        // A missing file is told without a Failure: the text goes to problem, or to a message box
        // when none is given.
        if (!QFileInfo(path).isFile()) {
            gMsg = "Error Open MSGDB" + QStringLiteral(":") + path;
            if (problem)
                *problem = gMsg;
            else
                platform::messageBox(gMsg, platform::Icon::Information, platform::Buttons::Ok);
            return false;
        }
        gMsgCnn = std::make_unique<Connection>();
        gMsgCnn->setConnectionString(messageDbConnectionText(path));
        gMsgCnn->open();
        gMsgCmd = std::make_unique<Command>();
        // A plain pointer: gMsgCnn must outlive gMsgCmd.
        gMsgCmd->activeConnection = gMsgCnn.get();
        gMsgCmd->commandText = "Select * From Msg Where MsgID = ?";
        gMsgCmd->commandTimeout = 5;
        gMsgCmd->parameterSizes = {30};
        gMsgRs = std::make_unique<Recordset>();
        result = true;
    } catch (const Failure &failure) {
        // Without problem the failure is fully reported with a box; with it, only the error file
        // is written and the text is composed for the caller.
        if (!problem) {
            ErrReport("InitMsgDB", failure);
            return false;
        }
        ErrFile("InitMsgDB", failure);
        // gMsgCnn is null, or a connection from an earlier call, when the failure came before it
        // was created here.
        QString cause = gMsgCnn ? gMsgCnn->openProblem() : QString();
        // A file whose first bytes are of no database the program reads.
        if (cause.isEmpty() && failure.code == FailureCode::DatabaseError)
            cause = path + " 不是資料庫檔或已損壞（" + failure.description + "）";
        *problem = "訊息資料庫 " + path + " 無法開啟：" + (cause.isEmpty() ? operatorMessage(failure) : cause);
    }
    return result;
}
