#include "lib/data/DocumentNumbers.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"

#include <QList>

namespace {

// The text of a number: owner-007 up to 999, owner1000 from 1000 on.
QString numberWithOwner(const QString &noBy, long number)
{
    if (number <= 999)
        return noBy + "-" + QString("%1").arg(number, 3, 10, QChar(u'0'));
    return noBy + QString("%1").arg(number, 4, 10, QChar(u'0'));
}

// One parameter of a stored procedure as the database lists it.
struct ProcedureParameter {
    QString name;
    QString mode; // "RETURN", "IN", "INOUT" or "OUT"
    QString type; // declaration type, e.g. varchar(20)
};

// The parameter list of a SQL Server procedure, with its return value at
// position 0 as the database client of the suite lists it.
QList<ProcedureParameter> procedureParameters(Connection &cnn, const QString &procedure)
{
    QList<ProcedureParameter> parameters{{"@RETURN_VALUE", "RETURN", "int"}};
    Recordset rs = cnn.execute("SELECT PARAMETER_NAME, PARAMETER_MODE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
                               "NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.PARAMETERS "
                               "WHERE SPECIFIC_NAME = "
                               + QuotText(procedure) + " ORDER BY ORDINAL_POSITION");
    while (!rs.eof()) {
        QString type = rs.field("DATA_TYPE");
        const QString length = rs.field("CHARACTER_MAXIMUM_LENGTH");
        if (!length.isEmpty())
            type += "(" + (length == "-1" ? QStringLiteral("max") : length) + ")";
        else if (type.compare("decimal", Qt::CaseInsensitive) == 0 || type.compare("numeric", Qt::CaseInsensitive) == 0)
            type += "(" + rs.field("NUMERIC_PRECISION") + "," + rs.field("NUMERIC_SCALE") + ")";
        parameters.append({rs.field("PARAMETER_NAME"), rs.field("PARAMETER_MODE").toUpper(), type});
        rs.moveNext();
    }
    rs.close();
    return parameters;
}

// The batch that calls the procedure: parameters 1 and 2 are bound to "?",
// outputs go through variables of the same names and come back as one row
// whose columns carry the parameter names; other inputs keep their defaults.
QString procedureCallSql(const QString &procedure, const QList<ProcedureParameter> &parameters)
{
    QStringList declarations{parameters[0].name + " " + parameters[0].type};
    QStringList arguments;
    QStringList outputs{parameters[0].name + " AS [" + parameters[0].name + "]"};
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const ProcedureParameter &parameter = parameters[i];
        if (i <= 2) {
            arguments.append(parameter.name + " = ?");
        } else if (parameter.mode == "INOUT" || parameter.mode == "OUT") {
            declarations.append(parameter.name + " " + parameter.type);
            arguments.append(parameter.name + " = " + parameter.name + " OUTPUT");
            outputs.append(parameter.name + " AS [" + parameter.name + "]");
        } else {
            arguments.append(parameter.name + " = DEFAULT");
        }
    }
    // Without NOCOUNT the counts of the procedure's own statements would come
    // back ahead of the row of outputs.
    return "SET NOCOUNT ON; DECLARE " + declarations.join(", ") + "; EXEC " + parameters[0].name + " = " + procedure
           + " " + arguments.join(", ") + "; SELECT " + outputs.join(", ");
}

// The row of a series among the rows read: getNextNo's rows are all of its
// type; getNoMDB takes the untyped row (NoType null or empty) where the table
// has types, so it never steps a typed series that shares code and owner.
// False when the series has no row yet.
bool seriesRow(Recordset &rs, bool typed, QString &rowKey)
{
    int typeColumn = -1;
    for (int i = 0; !typed && i < rs.fieldCount(); ++i)
        if (rs.fieldName(i).compare("NoType", Qt::CaseInsensitive) == 0)
            typeColumn = i;
    for (; !rs.eof(); rs.moveNext()) {
        if (typeColumn < 0)
            return true;
        if (rs.value(typeColumn).isNull()) {
            rowKey += "   And NoType Is Null";
            return true;
        }
        if (rs.field(typeColumn).isEmpty()) {
            rowKey += "   And NoType = ''";
            return true;
        }
    }
    return false;
}

// The record-set method of getNoMDB and getNextNo, noType set for the latter.
bool drawFromRow(const QString &tag, const QString *noType, const QString &noCode, const QString &noBy, long &noNext,
                 QString *noNextStr)
{
    bool result = false;
    guarded(tag, [&] {
        QString where = " Where NoCode = " + QuotText(noCode) + "   And NoBy = " + QuotText(noBy);
        if (noType)
            where += "   And NoType = " + QuotText(*noType);
        const QString sql = "Select * From xxNO" + where;
        // getNoMDB assembles its statement in the shared buffer; getNextNo keeps its own.
        if (!noType)
            gSQL = sql;
        Connection &cnn = useConnection(gCnn);
        // The row stays locked until the transaction ends: by the transaction
        // itself on SQLite, by FOR UPDATE where the database has it, by lock
        // hints on SQL Server, whose HOLDLOCK also holds the place of a
        // series without a row, so its first draws queue as well.
        const bool forUpdate = gDBType == "PG_SQL" || gDBType == "ORACLE";
        const bool sqlServer = gDBType == "MS_SQL" || gDBType == "SQL_DB";
        const QString read = forUpdate   ? QString(sql + " FOR UPDATE")
                             : sqlServer ? "Select * From xxNO WITH (UPDLOCK, HOLDLOCK)" + where
                                         : sql;
        long drawn = 0;
        cnn.beginTrans();
        try {
            const QString now = QuotDate(platform::now());
            QString rowKey = where;
            Recordset rs = cnn.execute(read);
            bool found = seriesRow(rs, noType != nullptr, rowKey);
            if (!found && forUpdate) {
                // A series without a row has nothing to lock: its first draws
                // are made one at a time, and the row another made meanwhile
                // is read again. On PostgreSQL a lock of the series' own, which
                // no row or table lock waits for, so a later draw holding the
                // row cannot deadlock with it.
                rs.close();
                cnn.execute(gDBType == "PG_SQL" ? "Select pg_advisory_xact_lock(hashtext('xxNO'), hashtext("
                                                      + QuotText(noCode + "|" + noBy) + "))"
                                                : QString("LOCK TABLE xxNO IN SHARE ROW EXCLUSIVE MODE"));
                rowKey = where;
                rs = cnn.execute(read);
                found = seriesRow(rs, noType != nullptr, rowKey);
            }
            QString write;
            if (found) {
                drawn = static_cast<long>(leadingNumber(rs.field("NoNext")));
                write = "Update xxNO Set UpdDate = " + now + ", NoNext = " + QString::number(drawn + 1) + rowKey;
            } else {
                write = "Insert Into xxNO (" + QString(noType ? "NoType, " : "")
                        + "NoCode, NoBy, NoNext, FileDate, UpdDate) Values ("
                        + (noType ? QuotText(*noType) + ", " : QString()) + QuotText(noCode) + ", " + QuotText(noBy)
                        + ", 2, " + now + ", " + now + ")";
                drawn = 1;
            }
            rs.close();
            cnn.execute(write);
            cnn.commitTrans();
        } catch (...) {
            // Nothing is written back, and the row is free again before the
            // report waits for the operator.
            tolerant([&] { cnn.rollbackTrans(); });
            throw;
        }
        // A number is handed out only once it is taken for good.
        noNext = drawn;
        if (noNextStr)
            *noNextStr = numberWithOwner(noBy, noNext);
        result = true;
    });
    return result;
}

} // namespace

bool basADODB_getXXNo(const QString &noCode, const QString &noBy, long &noNext, QString &noNextStr)
{
    bool result = false;
    guarded("basADODB_getXXNo", [&] {
        bool drawn = false;
        QString action;
        if (gDBType == "SQLITE") {
            // SQLite's now function is not "now()", which would send it to the
            // stored procedure; it has none, and its transaction locks the
            // whole file, so the record-set method serves it.
            action = "getNoMDB";
            drawn = getNoMDB(noCode, noBy, noNext, &noNextStr);
        } else if (gNowFunc != "now()") {
            action = "getNoNext";
            drawn = getNoNext(noCode, noBy, noNextStr, &noNext);
        } else if (gDateDelim != "'") {
            action = "getNoMDB";
            drawn = getNoMDB(noCode, noBy, noNext, &noNextStr);
        } else {
            action = "getNo_PGSQL";
            gSQL = "Select * From getnonext( " + QuotText(noCode) + ", " + QuotText(noBy) + " )";
            // A query that draws a number: sent once, even when its answer is lost.
            Recordset rs = useConnection(gCnn).executeWrite(gSQL);
            if (!rs.eof()) {
                noNext = static_cast<long>(leadingNumber(rs.field("pnonext")));
                noNextStr = rs.field("pnonextstr");
                drawn = true;
            }
        }
        if (drawn) {
            result = true;
            return;
        }
        gMsg = "編號程序錯誤-" + QStringLiteral("NoCode:") + noCode + "/NoBy:" + noBy;
        WriteAPLog(programBaseName(), action, gMsg);
    });
    return result;
}

bool getNoNext(const QString &noCode, const QString &noBy, QString &noNextStr, long *noNext)
{
    bool result = false;
    guarded("getNoNext", [&] {
        const QString procedure = "getNoNext";
        Connection &cnn = useConnection(gCnn);
        const QList<ProcedureParameter> parameters = procedureParameters(cnn, procedure);
        if (parameters.size() < 3)
            throw Failure{FailureCode::ItemNotFound,
                          "Item cannot be found in the collection corresponding to the requested name or ordinal. "
                          "(The database lists no parameters 1 and 2 of the stored procedure "
                              + procedure + ".)"};
        Recordset rs = cnn.executePrepared(procedureCallSql(procedure, parameters), {noCode, noBy});
        noNextStr = rs.field("@pNoStr");
        if (noNext)
            *noNext = static_cast<long>(leadingNumber(rs.field("@pNoNext")));
        result = true;
    });
    return result;
}

bool getNoMDB(const QString &noCode, const QString &noBy, long &noNext, QString *noNextStr)
{
    return drawFromRow("getNoMDB", nullptr, noCode, noBy, noNext, noNextStr);
}

bool getNextNo(const QString &noType, const QString &noCode, const QString &noBy, long &noNext, QString *noNextStr)
{
    return drawFromRow("getNextNo", &noType, noCode, noBy, noNext, noNextStr);
}

void WriteAPLog(const QString &progID, const QString &actionID, const QString &logMsg, const QString &remark)
{
    guardedQuiet("WriteAPLog", [&] {
        const bool withRemark = !remark.isEmpty();
        QString sql = "INSERT INTO xxAPLOG ( " + QStringLiteral(" UserID, ") + " LoginWS, " + " ProgID, "
                      + " ActionID, " + " LogMsg, " + (withRemark ? " Remark, " : "") + " FileDate " + " ) VALUES ( ";
        sql += QuotText(gUserID) + ", " + QuotText(gComputerName) + ", " + QuotText(progID) + ", " + QuotText(actionID)
               + ", " + QuotText(logMsg) + ", ";
        if (withRemark)
            sql += QuotText(remark) + ", ";
        sql += gNowFunc + ") ";
        useConnection(gCnn).execute(sql);
    });
}
