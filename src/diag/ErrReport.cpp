#include "diag/ErrReport.h"

#include "platform/ConnectionText.h"
#include "platform/Cp950.h"
#include "platform/Seam.h"

#include <QRegularExpression>

QString gErrFile;
QString gLogFile;
QString gMsg;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Line 1 of a report and the report text, appended as one piece; a reporter
// never fails its caller.
void appendReport(const QString &reportText)
{
    const QString timeLine = "**記錄時間 - " + platform::now().toString("yy/MM/dd, HH:mm:ss") + " " + kCrLf;
    tolerant([&] { platform::appendToFile(gErrFile, platform::toCp950(timeLine + reportText)); });
}

// One line of a run log, as it is appended: a line break or another control
// character in the text (from a booking code or a dish name) is written as
// a visible escape, so no text can start a line that looks like an entry.
QByteArray runLogLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code == u'\r')
            line += u"\\r";
        else if (code == u'\n')
            line += u"\\n";
        else if (code == u'\t')
            line += u"\\t";
        else if (code < 0x20 || code == 0x7F || code == 0x85 || code == 0x2028 || code == 0x2029)
            line += QString("\\x{%1}").arg(uint(code), 2, 16, QChar(u'0'));
        else
            line += ch;
    }
    return platform::toCp950(platform::now().toString("yyyy-MM-dd HH:mm:ss") + " => " + line + kCrLf);
}

// A failure of the database client also leaves the driver's own reason in
// the run log, on one line and without passwords, where the store's IT
// person looks first. Written directly rather than through WriteLog: a log
// that cannot be written must not add a report of its own.
void logDatabaseReason(const QString &tag, const Failure &failure)
{
    if (!isDatabaseFailure(failure.code))
        return;
    tolerant([&] {
        static const QRegularExpression lineBreak("\\r\\n|[\\r\\n]");
        const QString reason = platform::maskPasswords(QString(failure.description).replace(lineBreak, " "));
        platform::appendToFile(gLogFile, runLogLine("資料庫錯誤 (" + tag + "): " + reason));
    });
}

} // namespace

QString failureReportText(const QString &tag, long code, const QString &message)
{
    return "處理程序: (" + tag + ")" + kCrLf + "執行錯誤, 代碼: " + QString::number(code) + kCrLf + "訊息: " + kCrLf
           + "     " + message + kCrLf + kCrLf;
}

void ErrReport(const QString &tag, const Failure &failure)
{
    platform::beep();
    // The error file keeps the description as raised; the operator reads it
    // in Chinese.
    appendReport(failureReportText(tag, failure.code, failure.description));
    logDatabaseReason(tag, failure);
    const QString shown = failureReportText(tag, failure.code, operatorMessage(failure));
    tolerant([&] { platform::messageBox(shown, platform::Icon::Warning, platform::Buttons::Ok); });
    tolerant([] { platform::seam().setPointer(platform::Pointer::Default); });
}

void ErrFile(const QString &tag, const Failure &failure)
{
    appendReport(failureReportText(tag, failure.code, failure.description));
    logDatabaseReason(tag, failure);
}

void ErrLog(const QString &tag, const Failure &failure)
{
    appendReport(failureReportText(tag, failure.code, standardMessage(failure.code)));
    logDatabaseReason(tag, failure);
}

bool WriteLog(const QString &text, const QString &file)
{
    const QString target = file.isEmpty() ? gLogFile : file;
    try {
        platform::appendToFile(target, runLogLine(text));
        return true;
    } catch (const Failure &failure) {
        ErrLog("WriteLog", failure);
        return false;
    }
}

void basBase_Pause(float seconds)
{
    // Single-precision product, as the caller's number is single precision:
    // 0.29 seconds are 290 ms.
    const float ms = seconds * 1000.0f;
    if (ms >= 1.0f)
        platform::seam().pause(ms >= 2147483647.0f ? 2147483647 : static_cast<int>(ms));
}
