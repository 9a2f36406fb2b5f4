#include "settings/InitGlobal.h"

#include "diag/ErrReport.h"
#include "platform/IniFile.h"
#include "platform/SystemNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString gIniFile;
QString gCustName;
QString gCorpName;
QString gCalendarFmt;
QString gDateSep;
QString gLogoFile;
QString gUserID;
QString gComputerName;
QString gAmtFmt;
QString gCaptionFile;
QString gDateDelim;

namespace {

// How many earlier logs are kept beside a log (file.1 the newest).
constexpr int kKeptLogs = 5;

// Moves file aside when it is strictly larger than limitKB kilobytes: it
// becomes file.1, file.1 becomes file.2 and so on, and the oldest beyond
// five goes, so the history of transfers outlives the limit. Every failure
// is ignored.
void limitFileSize(const QString &file, double limitKB)
{
    tolerant([&] {
        const QFileInfo info(file);
        if (file.isEmpty() || !info.isFile())
            return;
        if (static_cast<double>(info.size()) <= limitKB * 1024.0)
            return;
        QFile::remove(file + "." + QString::number(kKeptLogs));
        for (int n = kKeptLogs - 1; n >= 1; --n)
            QFile::rename(file + "." + QString::number(n), file + "." + QString::number(n + 1));
        QFile::rename(file, file + ".1");
    });
}

} // namespace

QString programFolder() { return QCoreApplication::applicationDirPath(); }

QString programBaseName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

void InitGlobal(const QString &fileName, const QString &folder)
{
    guarded("InitGlobal", [&] {
        QDir::setCurrent(programFolder());
        const QString name = fileName.isEmpty() ? QStringLiteral("VXPARAM.INI") : fileName;
        const QString base = programBaseName();
        // Paths are kept as written, with the ".." step unresolved.
        const QString dat = folder.isEmpty() ? programFolder() + "/../DAT" : folder;
        const QString log = folder.isEmpty() ? programFolder() + "/../LOG" : folder;
        gIniFile = dat + '/' + name;
        gLogFile = log + '/' + base + ".LOG";
        gErrFile = log + '/' + base + ".ERR";

        LimitLogSize(100);
        LimitErrSize(100);

        // A file saved as UTF-8 is read as such; the first read tells, and
        // the run log keeps it, so a garbled setting can be traced.
        bool utf8 = false;
        gCustName = platform::readIniValue(gIniFile, "PARAM", "CustName", &utf8);
        if (utf8)
            WriteLog("設定檔 " + gIniFile + " 為 UTF-8，以 UTF-8 讀取");
        gCorpName = GetIniValue(gIniFile, "PARAM", "CorpName");
        gCalendarFmt = GetIniValue(gIniFile, "PARAM", "Calendar");
        if (gCalendarFmt.isEmpty())
            gCalendarFmt = "YYYY/MM/DD";
        gDateSep = GetIniValue(gIniFile, "PARAM", "DateSep");
        if (gDateSep.isEmpty())
            gDateSep = "/";
        gLogoFile = GetIniValue(gIniFile, "PARAM", "LogoFile");

        const QString defUser = GetIniValue(gIniFile, "PARAM", "DefUserID");
        gUserID = defUser.isEmpty() ? GetWinUserName().left(20) : defUser;
        gComputerName = GetWinComputerName();

        gAmtFmt = GetIniValue(gIniFile, "PARAM", "AmtFmt");
        if (gAmtFmt.isEmpty())
            gAmtFmt = "#,##0";
        gCaptionFile = GetIniValue(gIniFile, "PARAM", "CaptionFile");

        gDateDelim = "'";
    });
}

QString GetIniValue(const QString &file, const QString &section, const QString &key)
{
    return platform::readIniValue(file, section, key);
}

void LimitLogSize(double limitKB) { limitFileSize(gLogFile, limitKB); }

void LimitErrSize(double limitKB) { limitFileSize(gErrFile, limitKB); }

QString GetWinUserName() { return platform::logonUserName(); }

QString GetWinComputerName() { return platform::computerName(); }
