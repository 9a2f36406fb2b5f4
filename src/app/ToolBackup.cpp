// The daily backups, the loaders and the day's deletion from the command line.
#include "app/Tool.h"
#include "app/ToolCommands.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Backup.h"
#include "lib/export/fdQN3_Load.h"
#include "lib/export/fdQN3_Menu.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

namespace tool {

namespace {

// Dated backups in a folder: TXN_YYYYMMDD.TXT.
const QRegularExpression kDatedBackup("^TXN_(\\d{8})\\.TXT$");
constexpr int kDefaultKeepDays = 60;

QString datedBackupName(const QDate &day) { return "TXN_" + day.toString("yyyyMMdd") + ".TXT"; }

// Days a dated backup is kept: the setting BackupKeepDays, 60 when it is
// not set or no whole number; 0 or less keeps every backup.
int keepDays()
{
    bool ok = false;
    const int days = GetIniValue(gIniFile, "PARAM", "BackupKeepDays").toInt(&ok);
    return ok ? days : kDefaultKeepDays;
}

// Removes the dated backups older than the days kept, counted from today,
// but never the one just written; the names of those removed.
QStringList removeOldBackups(const QString &folder, const QString &written)
{
    QStringList removed;
    const int days = keepDays();
    if (days <= 0)
        return removed;
    const QDate oldestKept = platform::now().date().addDays(-days);
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = kDatedBackup.match(name);
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), "yyyyMMdd") : QDate();
        if (day.isValid() && day < oldestKept && name != written && QFile::remove(QDir(folder).filePath(name)))
            removed << name;
    }
    return removed;
}

// A file the tool is to write: its folder must be there and writable, and
// the file itself no folder.
void requireWritableFile(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        throw ToolFailure{"找不到資料夾 " + folder.filePath() + "，未寫入 " + path};
    if (file.isDir())
        throw ToolFailure{path + " 是資料夾"};
    if (!folder.isWritable() || (file.exists() && !file.isWritable()))
        throw ToolFailure{"不能寫入 " + path + "（沒有寫入權限）"};
}

// The day's transaction backup into file, with a line of progress.
DayBackup backupDayInto(const QDate &day, const QString &file)
{
    const Progress progress([&file](int seconds) {
        return QString("備份中：已寫入 %1 MB，%2 秒")
            .arg(double(workFileSize(file)) / 1048576.0, 0, 'f', 1)
            .arg(seconds);
    });
    return backupDay(dayText(day), file);
}

// Tells on standard error and in the run log what the backup of day into
// file found, but for a file written, which the caller tells.
void tellDayBackup(const QDate &day, const QString &file, DayBackup state)
{
    switch (state) {
    case DayBackup::Written: break;
    case DayBackup::NoBills:
        WriteLog("交易備份：" + dayText(day) + " 沒有交易，未寫入備份檔");
        err("沒有交易：" + dayText(day) + " 沒有帳單，未寫入備份檔");
        break;
    case DayBackup::NotClosed:
        WriteLog("交易備份失敗：" + dayText(day) + " 日結未完成（有帳單，沒有日結 M_CHECK），未寫入 " + file);
        err("日結未完成：" + dayText(day) + " 有帳單但沒有日結（M_CHECK），未寫入備份檔；日結後再備份");
        break;
    case DayBackup::Failed:
        WriteLog("交易備份失敗：" + dayText(day) + " → " + file);
        err("交易備份失敗，" + file + " 未寫入（原因如上，也記在 " + gErrFile + "）");
        break;
    }
}

// A file the tool is to read.
void requireReadableFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        throw ToolFailure{"找不到檔案 " + path};
    if (!file.isReadable())
        throw ToolFailure{"不能讀取 " + path + "（沒有讀取權限）"};
}

// A table name that goes into the loader's statement as it is.
void requireTableName(const QString &table)
{
    static const QRegularExpression plainName("^[A-Za-z_][A-Za-z0-9_]*$");
    if (!plainName.match(table).hasMatch())
        throw UsageError{"bad table name " + table};
}

// The day of the newest dated backup in folder up to today; invalid when
// there is none.
QDate newestBackup(const QString &folder, const QDate &today)
{
    QDate newest;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = kDatedBackup.match(name);
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), "yyyyMMdd") : QDate();
        if (day.isValid() && day <= today && (!newest.isValid() || day > newest))
            newest = day;
    }
    return newest;
}

// Backs up into folder, in date order, every closed day that has no dated
// file there yet: from the day after the newest dated backup, at most the
// days kept back (60 when every backup is kept), to today. A day before the
// business date with bills but no day close fails the run and is passed
// over; the business day and those after it are still open. The first
// backup that fails ends the run, so that the newest backup never passes a
// day still to do.
int backupMissing(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw ToolFailure{"找不到資料夾 " + folder};
    openSession();
    const QDate today = platform::now().date();
    const int kept = keepDays() > 0 ? keepDays() : kDefaultKeepDays;
    QDate first = today.addDays(-kept);
    if (const QDate newest = newestBackup(folder, today); newest.isValid() && newest >= first)
        first = newest.addDays(1);
    const QDate business = businessDateProblem().isEmpty() ? QDate::fromString(gOPDate8, "yyyyMMdd") : today;

    bool failed = false;
    int written = 0;
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        const QString file = QDir(folder).filePath(datedBackupName(day));
        if (QFileInfo(file).exists() || QFileInfo(file).isSymLink())
            continue;
        requireWritableFile(file);
        // Days without bills, and the days still open, pass quietly.
        const DayBackup state = backupDayInto(day, file);
        if (state == DayBackup::Written) {
            WriteLog("交易備份：" + dayText(day) + " → " + file);
            out(file);
            ++written;
        } else if (state == DayBackup::NotClosed && day < business) {
            tellDayBackup(day, file, state);
            failed = true;
        } else if (state == DayBackup::Failed) {
            tellDayBackup(day, file, state);
            failed = true;
            break;
        }
    }
    const QStringList removed = removeOldBackups(folder, QString());
    if (!removed.isEmpty())
        WriteLog("交易備份：刪除超過 " + QString::number(keepDays()) + " 天的備份：" + removed.join("、"));
    if (written == 0 && !failed)
        err("沒有缺少的備份：" + dayText(first) + " 起已日結的營業日都已備份");
    return failed ? Failed : Done;
}

} // namespace

int runBackup(const QStringList &words)
{
    Arguments args(words, {}, {"missing"});
    if (args.has("missing")) {
        args.end();
        return backupMissing(absolutePath(args.option("missing")));
    }
    const Day given = parseDay(args.next("DATE"));
    const QString target = args.next("FILE or FOLDER");
    args.end();
    const QString path = absolutePath(target);
    const bool intoFolder = QFileInfo(path).isDir() || target.endsWith('/');
    if (intoFolder && !QFileInfo(path).isDir())
        throw ToolFailure{"找不到資料夾 " + path};

    openSession();
    const QDate day = resolveDay(given);
    const QString file = intoFolder ? QDir(path).filePath(datedBackupName(day)) : path;
    requireWritableFile(file);

    const DayBackup state = backupDayInto(day, file);
    tellDayBackup(day, file, state);
    switch (state) {
    case DayBackup::Written: break;
    case DayBackup::NoBills: return Done;
    case DayBackup::NotClosed:
    case DayBackup::Failed: return Failed;
    }
    QString line = "交易備份：" + dayText(day) + " → " + file;
    if (intoFolder) {
        const QStringList removed = removeOldBackups(path, datedBackupName(day));
        if (!removed.isEmpty())
            line += "，刪除超過 " + QString::number(keepDays()) + " 天的備份：" + removed.join("、");
    }
    WriteLog(line);
    out(file);
    return Done;
}

int runBackupMenu(const QStringList &words)
{
    Arguments args(words, {});
    const QString path = absolutePath(args.next("FILE"));
    args.end();
    openSession();
    requireWritableFile(path);
    const int boxes = boxesShown();
    if (!fdQN3_DailyMenuBackup(QVariant(), path)) {
        if (boxesShown() > boxes) {
            err("基本資料備份失敗，" + path + " 未寫入（原因如上，也記在 " + gErrFile + "）");
            return Failed;
        }
        err("沒有桌區資料（TBLAREA），未寫入備份檔");
        return Done;
    }
    WriteLog("基本資料備份 → " + path);
    out(path);
    return Done;
}

int runBackupMenuSystem(const QStringList &words)
{
    Arguments args(words, {});
    const QString folder = absolutePath(args.next("FOLDER"));
    args.end();
    openSession(false);
    // Where the suite's rights module keeps the menu system's connection.
    gMenuCntStr = menuConnectionSetting();
    if (gMenuCntStr.isEmpty())
        throw ToolFailure{"沒有設定選單系統資料庫連線（個人設定 SYS 的 [VX] VXMENUCNTSTR）"};
    const int boxes = boxesShown();
    if (!fdQN3_DailyVXMenuBackup(folder)) {
        if (boxesShown() == boxes)
            err(QFileInfo(folder).isDir() ? QStringLiteral("選單系統資料庫連線失敗") : "不能建立資料夾 " + folder);
        return Failed;
    }
    WriteLog("選單系統備份 → " + folder);
    out(folder);
    return Done;
}

int runLoad(const QStringList &words)
{
    Arguments args(words, {"replace"});
    const QString path = absolutePath(args.next("FILE"));
    args.end();
    const bool replace = args.flag("replace");
    openSession();
    if (QFileInfo(path).isDir())
        throw ToolFailure{path + " 是資料夾，不是載入檔"};
    requireReadableFile(path);
    WriteLog(QString(replace ? "載入開始（取代同一天的資料）：" : "載入開始：") + path);
    TablesLoad load;
    {
        const Progress progress([](int seconds) { return QString("載入中：%1 秒").arg(seconds); });
        load = loadTables(path, useConnection(gCnn), replace);
    }
    QStringList rows;
    for (const auto &[table, count] : std::as_const(load.dayRows))
        rows << table + " " + QString::number(count) + " 筆";
    if (!load.loaded) {
        WriteLog("載入失敗：" + path);
        if (!replace && !rows.isEmpty())
            err("載入失敗：" + path + "：資料庫已有同一門市同一天的資料（" + rows.join("、")
                + "），未載入任何資料；要以檔案的資料取代，加上 --replace");
        else
            err("載入失敗：" + path + "（原因如上；未載入任何資料）");
        return Failed;
    }
    const QString replaced = rows.isEmpty() ? QString() : "，取代原有的 " + rows.join("、");
    WriteLog("載入完成：" + path + replaced);
    err("已載入 " + path + replaced);
    return Done;
}

int runLoadTable(const QStringList &words)
{
    Arguments args(words, {"json"});
    const QString path = absolutePath(args.next("FILE"));
    const QString table = args.next("TABLE");
    args.end();
    requireTableName(table);
    openSession();
    requireReadableFile(path);
    WriteLog("載入開始：" + path + " → " + table);
    long count = 0;
    bool loaded = false;
    {
        const Progress progress([](int seconds) { return QString("載入中：%1 秒").arg(seconds); });
        loaded = LoadTextToDB(path, table, useConnection(gCnn), count);
    }
    WriteLog(QString(loaded ? "載入完成：" : "載入失敗：") + path + " → " + table + "，" + QString::number(count)
             + " 筆");
    // A failed load has no count to print: its reason only.
    if (!loaded)
        throw ToolFailure{"載入失敗：" + path + " → " + table + "（原因如上；未載入任何資料）"};
    if (args.flag("json"))
        outJson(QJsonObject{{"file", path}, {"table", table}, {"lines", static_cast<qint64>(count)}, {"ok", loaded}});
    else
        out(QString::number(count));
    return loaded ? Done : Failed;
}

int runClear(const QStringList &words)
{
    Arguments args(words, {"yes", "json"});
    const Day given = parseDay(args.next("DATE"));
    args.end();
    if (!args.flag("yes"))
        throw UsageError{"clear deletes the day's transactions: give --yes to do it (back the day up first)"};
    openSession();
    const QDate day = resolveDay(given);
    const int boxes = boxesShown();
    QList<std::pair<QString, long>> deleted;
    ClearAnswer answer = ClearAnswer::Answered;
    const bool cleared = fdQN3_ClearTxnData(dayText(day), &deleted, &answer) && boxesShown() == boxes;
    if (!cleared && answer == ClearAnswer::LostUnknown) {
        WriteLog("刪除交易資料結果不明：" + dayText(day) + "，操作員 " + gUserID);
        err("刪除 " + dayText(day) + " 的交易資料結果不明（原因如上）：無法確認是否已刪除；連線恢復後請查看 "
            + dayText(day) + " 的交易資料");
        return Failed;
    }
    if (!cleared) {
        WriteLog("刪除交易資料失敗：" + dayText(day) + "，操作員 " + gUserID + "，沒有刪除任何資料");
        err("刪除 " + dayText(day) + " 的交易資料失敗（原因如上），沒有刪除任何資料");
        return Failed;
    }
    if (answer == ClearAnswer::LostButDone)
        err("伺服器在刪除後沒有回覆，但 " + dayText(day) + " 的交易資料已不在資料庫：刪除已完成");
    QStringList counts;
    QJsonObject rows;
    long total = 0;
    for (const auto &[table, count] : deleted) {
        counts << table + " " + QString::number(count) + " 筆";
        rows.insert(table, static_cast<qint64>(count));
        total += count;
    }
    WriteLog("刪除交易資料：" + dayText(day) + "，" + counts.join("、") + "，操作員 " + gUserID);
    if (args.flag("json")) {
        outJson(QJsonObject{{"date", dayText(day)}, {"deleted", rows}});
    } else {
        for (const auto &[table, count] : deleted)
            out(table + "\t" + QString::number(count));
    }
    err("已刪除 " + dayText(day) + " 的交易資料，共 " + QString::number(total) + " 筆");
    return Done;
}

} // namespace tool
