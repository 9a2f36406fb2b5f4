#include "diag/ErrReport.h"

#include "platform/Cp950.h"
#include "platform/Seam.h"

QString gErrFile;
QString gLogFile;
QString gMsg;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Line 1 of a report and the report text, appended as one piece; a reporter
// never fails its caller.
void appendReport(const QString &reportText)
{
    const QString timeLine =
        "**記錄時間 - " + platform::now().toString("yy/MM/dd, HH:mm:ss") + " " + kCrLf;
    tolerant([&] { platform::appendToFile(gErrFile, platform::toCp950(timeLine + reportText)); });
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
    const QString text = failureReportText(tag, failure.code, failure.description);
    appendReport(text);
    tolerant([&] { platform::messageBox(text, platform::Icon::Warning, platform::Buttons::Ok); });
    tolerant([] { platform::seam().setPointer(platform::Pointer::Default); });
}

void ErrLog(const QString &tag, const Failure &failure)
{
    appendReport(failureReportText(tag, failure.code, standardMessage(failure.code)));
}

void WriteLog(const QString &text, const QString &file)
{
    const QString target = file.isEmpty() ? gLogFile : file;
    try {
        const QString line = platform::now().toString("yyyy-MM-dd HH:mm:ss") + " => " + text + kCrLf;
        platform::appendToFile(target, platform::toCp950(line));
    } catch (const Failure &failure) {
        ErrLog("WriteLog", failure);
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
