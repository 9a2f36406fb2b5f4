#include "lib/devices/ProgramUpdate.h"

#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace {

// One trailing "/" goes; the root "/" itself stays, so it never turns into
// the empty text (which would name the current folder).
QString withoutTrailingSlash(const QString &path)
{
    if (path.size() > 1 && path.endsWith(u'/'))
        return path.chopped(1);
    return path;
}

// The file-system root, however it is spelled ("/", "//", "/tmp/..").
bool isRoot(const QString &path) { return QDir::cleanPath(QDir(path).absolutePath()) == "/"; }

// The running program's own file name: never copied, as it may be running.
bool isOwnFile(const QString &name)
{
    const QString executable = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                            : QFile::symLinkTarget("/proc/self/exe");
    return name.compare(QFileInfo(executable).fileName(), Qt::CaseInsensitive) == 0;
}

// The plain files of a folder by name: no folders, no hidden files.
QStringList plainFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The last-modified time of a file to the second, as the file times compare.
std::optional<QDateTime> fileTime(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(info.lastModified().toSecsSinceEpoch());
}

qint64 secondsOf(const std::optional<QDateTime> &time)
{
    return time ? time->toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Copies source over target with the source's permissions and modification
// time. The copy is written beside the target and renamed over it, so a
// program that is running from the target keeps its old file and picks up the
// new one at its next start, and a failed copy leaves the old target intact.
void copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw fileFailure(in, FileUse::Read);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw fileFailure(out, FileUse::Write);
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw fileFailure(in, FileUse::Read);
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            throw fileFailure(out, FileUse::Write);
    }
    out.setPermissions(in.permissions());
    if (!out.commit())
        throw fileFailure(out, FileUse::Write);

    struct stat sourceStat {};
    if (::stat(QFile::encodeName(source).constData(), &sourceStat) != 0)
        throw fileFailure(source, errno);
    const timespec times[2] = {{0, UTIME_NOW}, sourceStat.st_mtim};
    if (::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0) != 0)
        throw fileFailure(target, errno);
}

} // namespace

QString generalDateTime(const QDateTime &time)
{
    // The system's short date and a 24-hour time with seconds: Qt's long time
    // formats carry a time zone and, in some locales, marks it cannot print.
    // Time 0 (an invalid time) is midnight without a date.
    if (!time.isValid())
        return QStringLiteral("00:00:00");
    return QLocale::system().toString(time.date(), QLocale::ShortFormat) + " " + time.toString("HH:mm:ss");
}

bool FolderExists(const QString &path)
{
    bool result = false;
    tolerant([&] { result = !path.isEmpty() && QFileInfo(path).isDir(); });
    return result;
}

bool FileExists(const QString &path)
{
    bool result = false;
    tolerant([&] {
        const QFileInfo info(path);
        result = !path.isEmpty() && info.exists() && !info.isDir();
    });
    return result;
}

void MakeFolderPath(const QString &path)
{
    QString current = path.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        current += part;
        if (!FolderExists(current))
            tolerant([&] { QDir().mkdir(current); });
        current += u'/';
    }
}

bool UpdateDirFiles(const QString &source, const QString &destination)
{
    bool result = false;
    guardedQuiet("UpdateDirFiles", [&] {
        for (const QString &name : plainFiles(source)) {
            if (isOwnFile(name))
                continue;
            const QString from = source + "/" + name;
            const QString target = destination + "/" + name;
            const std::optional<QDateTime> sourceTime = fileTime(from);
            if (QFileInfo::exists(target)) {
                if (secondsOf(fileTime(target)) != secondsOf(sourceTime)) {
                    copyFile(from, target);
                    gMsg = "UPDATE:" + target;
                    WriteLog(gMsg);
                }
            } else {
                copyFile(from, target);
                gMsg = "ADDNEW:" + target;
                WriteLog(gMsg);
            }
        }
        result = true;
    });
    return result;
}

void basBase_UpdateAP(const QString &source, const QString &destination)
{
    if (source.isEmpty() || !FolderExists(source))
        return;
    const QString from = withoutTrailingSlash(source);
    const QString root = withoutTrailingSlash(destination.isEmpty() ? programFolder() : destination);
    if (isRoot(from) || isRoot(root)) {
        gMsg = "Can Not Use root dir for update..";
        tolerant([] { platform::messageBox(gMsg, platform::Icon::None, platform::Buttons::Ok); });
        return;
    }
    tolerant([&] {
        if (!FolderExists(root + "/LOG"))
            MakeFolderPath(root + "/LOG");
    });
    for (const QString &sub : {QStringLiteral("EXE"), QStringLiteral("DAT")}) {
        tolerant([&] {
            if (!FolderExists(from + "/" + sub))
                return;
            if (!FolderExists(root + "/" + sub))
                MakeFolderPath(root + "/" + sub);
            if (!UpdateDirFiles(from + "/" + sub, root + "/" + sub)) {
                gMsg = "Update Dir Failed:" + from + "/" + sub;
                WriteLog(gMsg);
            }
        });
    }
}

void UpdateEXE(const QString &source, const QString &destination)
{
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    const QString from = withoutTrailingSlash(source);
    const QString root = withoutTrailingSlash(destination.isEmpty() ? programFolder() : destination);
    for (const QString &sub : {QStringLiteral("EXE"), QStringLiteral("DAT"), QStringLiteral("LOG")}) {
        tolerant([&] {
            if (!FolderExists(root + "/" + sub))
                MakeFolderPath(root + "/" + sub);
        });
    }
    QStringList names;
    tolerant([&] { names = plainFiles(from); });
    for (const QString &name : names) {
        tolerant([&] {
            if (isOwnFile(name))
                return;
            const QString target = root + (name.right(3).compare("EXE", Qt::CaseInsensitive) == 0 ? "/EXE/" : "/DAT/")
                                   + name;
            const std::optional<QDateTime> sourceTime = fileTime(from + "/" + name);
            const std::optional<QDateTime> targetTime = FileExists(target) ? fileTime(target) : std::nullopt;
            if (secondsOf(sourceTime) > secondsOf(targetTime))
                tolerant([&] { copyFile(from + "/" + name, target); });
            gMsg = name + ", UpdateTime:" + generalDateTime(sourceTime.value_or(QDateTime()))
                   + ", LocalTime:" + generalDateTime(targetTime.value_or(QDateTime()));
            WriteLog(gMsg);
        });
    }
}
