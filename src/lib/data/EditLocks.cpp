/*
 * Marks records as being edited by writing a name and the database clock into their EditInfo and
 * EditTime columns, and clears that mark again. Records are found by the numeric RNo or by a
 * caller-named key column. Each lock call reads the mark, reports a missing record, asks the
 * operator when a mark is already there, then overwrites it. All statements run on gCnn and leave
 * their text in gSQL. Both message lookups share one helper that runs the global message command
 * and keeps its record set in gMsgRs.
 */
#include "lib/data/EditLocks.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"

namespace {

// Separates the lines of the operator messages built below.
const QString kCrLf = QStringLiteral("\r\n");

QString messageLookup(const QString &tag, const QString &key, const std::optional<QString> &arg1,
                      const std::optional<QString> &arg2, const std::optional<QString> &arg3)
{
    QString result;
    // Any failure is logged quietly and leaves result empty, so callers get the empty text rather
    // than an exception.
    guardedQuiet(tag, [&] {
        // Without a message database there is no command to run.
        if (!gMsgCmd)
            throw standardFailure(FailureCode::ObjectNotSet);
        // The record set replaces the previous one in gMsgRs and outlives this call.
        gMsgRs = std::make_unique<Recordset>(gMsgCmd->execute({key}));
        if (gMsgRs->eof()) {
            // An unknown key comes back as itself, so the caller still has something to show.
            result = key;
            return;
        }
        QString text = gMsgRs->field("MsgText");
        // Replaces every occurrence: "%%1 of %%2" with arg1 "3" and arg2 "5" gives "3 of 5". A
        // placeholder whose argument is not given stays in the text.
        if (arg1)
            text.replace("%%1", *arg1);
        if (arg2)
            text.replace("%%2", *arg2);
        if (arg3)
            text.replace("%%3", *arg3);
        result = text;
    });
    return result;
}

} // namespace

bool TXChkLock(const QString &table, qint64 rowKey)
{
    bool result = false;
    guarded("TXChkLock", [&] {
        Connection &cnn = useConnection(gCnn);
        const QString key = QString::number(rowKey);
        gSQL = "SELECT EditInfo, EditTime " + QStringLiteral(" FROM ") + table + " WHERE RNo = " + key;
        Recordset rs = cnn.execute(gSQL);
        // No such record: the message is shown, no lock is written and the result stays false.
        if (rs.eof()) {
            gMsg = VXMSG("ErrorRNo");
            platform::messageBox(gMsg, platform::Icon::None, platform::Buttons::Ok);
            return;
        }
        const QString editInfo = rs.field("EditInfo");
        // Only an empty EditInfo counts as free. Any other name, this workstation's own included,
        // leads to the question.
        if (!editInfo.isEmpty()) {
            gMsg = "<TXChkLOCK>" + kCrLf + "本筆記錄已被工作站(" + editInfo + ")鎖定編輯" + kCrLf
                   + "    鎖定時間:" + rs.field("EditTime") + kCrLf + "    是否要繼續執行作業?";
            // Any answer but Yes leaves the existing mark untouched and returns false.
            if (platform::messageBox(gMsg, platform::Icon::Warning, platform::Buttons::YesNo, "資料使用中")
                != platform::Answer::Yes)
                return;
        }
        // The name goes in as a text literal: a name holding a quote must not
        // change the statement.
        gSQL = "UPDATE " + table + " SET " + " EditInfo = " + QuotText(gComputerName) + ", " + " EditTime = " + gNowFunc
               + " WHERE RNo = " + key;
        cnn.execute(gSQL);
        result = true;
    });
    return result;
}

bool TXUnLock(const QString &table, qint64 rowKey)
{
    bool result = false;
    guarded("TXUnLock", [&] {
        // Releasing also stamps EditTime with the database clock, so it records when the mark was
        // cleared.
        gSQL = "UPDATE " + table + " SET " + " EditInfo = '', " + " EditTime = " + gNowFunc
               + " WHERE RNo = " + QString::number(rowKey);
        useConnection(gCnn).execute(gSQL);
        result = true;
    });
    return result;
}

bool TXChkLockByKey(const QString &table, const QString &keyColumn, const QString &keyText)
{
    bool result = false;
    guarded("TXChkLockByKey", [&] {
        Connection &cnn = useConnection(gCnn);
        // The same condition serves the read and the update, so both address the same records. The
        // column name itself goes into the statement unquoted.
        const QString where = " WHERE " + keyColumn + " = " + QuotText(keyText);
        gSQL = "SELECT EditInfo, EditTime " + QStringLiteral(" FROM ") + table + where;
        Recordset rs = cnn.execute(gSQL);
        if (rs.eof()) {
            gMsg = VXMSG("ErrorKey");
            platform::messageBox(gMsg, platform::Icon::None, platform::Buttons::Ok);
            return;
        }
        const QString editInfo = rs.field("EditInfo");
        if (!editInfo.isEmpty()) {
            gMsg = "<TXChkLOCKByKey>" + kCrLf + "USERID" + editInfo + kCrLf + "EDITTIME" + rs.field("EditTime") + kCrLf
                   + "ConfirmEXEC?";
            if (platform::messageBox(gMsg, platform::Icon::Question, platform::Buttons::YesNo) != platform::Answer::Yes)
                return;
        }
        // Quoted like the computer name of TXChkLock.
        gSQL = "UPDATE " + table + " SET " + " EditInfo = " + QuotText(gUserID) + ", " + " EditTime = " + gNowFunc
               + where;
        cnn.execute(gSQL);
        result = true;
    });
    return result;
}

bool TXUnLockByKEY(const QString &table, const QString &keyColumn, const QString &keyText)
{
    bool result = false;
    guarded("TXUnLockByKEY", [&] {
        gSQL = "UPDATE " + table + " SET " + " EditInfo = '', " + " EditTime = " + gNowFunc + " WHERE " + keyColumn
               + " = " + QuotText(keyText);
        useConnection(gCnn).execute(gSQL);
        result = true;
    });
    return result;
}

QString LocalMsg(const QString &key, const std::optional<QString> &arg1, const std::optional<QString> &arg2,
                 const std::optional<QString> &arg3)
{
    return messageLookup("LocalMsg", key, arg1, arg2, arg3);
}

QString VXMSG(const QString &key, const std::optional<QString> &arg1, const std::optional<QString> &arg2,
              const std::optional<QString> &arg3)
{
    return messageLookup("VXMSG", key, arg1, arg2, arg3);
}
