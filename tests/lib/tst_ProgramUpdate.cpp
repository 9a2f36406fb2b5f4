// Program file update in real temporary folders: which files are copied by
// their times, where they go, what the run log says, the refusal of the root
// folder, and the program's own file left alone.
#include "Fixture.h"
#include "Workstation.h"
#include "diag/ErrReport.h"
#include "lib/devices/ProgramUpdate.h"
#include "platform/Cp950.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <memory>

namespace {

// Time given to every source file; target times are set as whole days before or after it.
const QDateTime kSourceTime(QDate(2024, 4, 1), QTime(9, 0, 0));

// Parent folders are created first; the modification time is set last, so no later step can move
// it away from the time the test compares against.
void makeFile(const QString &path, const QByteArray &content, const QDateTime &modified,
              QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                               | QFile::ReadOther)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush()); // the time is set after the last write
    QVERIFY(file.setPermissions(permissions));
    // The update routines choose what to copy by this time.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Used to check that a copy keeps the source's modification time.
QDateTime modified(const QString &path) { return QFileInfo(path).lastModified(); }

// The running test program's own file name.
QString ownName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

} // namespace

// Source and target live under a fresh workstation folder whose clock is fixed, so every run-log
// line carries a known time.
class TestProgramUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // "dist" under the workstation folder; init creates it.
    QString source;
    // "ws" under the workstation folder; it is not created, so tests can check that nothing was
    // made there.
    QString target;

    fixture::RecordingSeam &seam() { return station->seam(); }
    QString path(const QString &relative) const { return station->path(relative); }

    // The texts of the run-log lines written so far.
    QStringList logged() const
    {
        // The workstation clock set in init; a line with any other prefix makes the whole result a
        // single "unexpected line" entry, so the comparison fails and shows that line.
        const QString prefix = "2024-05-01 13:45:10 => ";
        QStringList lines;
        // The log is read as CP950 and split on CR LF; empty parts are skipped so that the final
        // line break adds no empty entry.
        for (const QString &line : platform::fromCp950(fixture::readFile(gLogFile)).split("\r\n", Qt::SkipEmptyParts)) {
            if (!line.startsWith(prefix))
                return {"unexpected line: " + line};
            lines << line.mid(prefix.size());
        }
        return lines;
    }
    // Removing the log lets a second run be checked on its own.
    void clearLog() { QFile::remove(gLogFile); }

private slots:
    void init()
    {
        // The fixed clock makes the run-log prefix predictable.
        station = std::make_unique<fixture::Workstation>(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)));
        // A marker: gMsg still reading "before" shows that nothing was logged.
        gMsg = "before";
        source = path("dist");
        target = path("ws");
        QVERIFY(QDir().mkpath(source));
    }
    void cleanup() { station.reset(); }

    // A target is copied over by its time: UpdateDirFiles on any difference,
    // UpdateEXE only when the source is newer.
    void targetTimes_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<int>("targetDays"); // target time in days after the source's; 99: no target
        QTest::addColumn<bool>("copied");
        QTest::newRow("UpdateDirFiles, no target") << "UpdateDirFiles" << 99 << true;
        QTest::newRow("UpdateDirFiles, same time") << "UpdateDirFiles" << 0 << false;
        QTest::newRow("UpdateDirFiles, older target") << "UpdateDirFiles" << -1 << true;
        QTest::newRow("UpdateDirFiles, newer target") << "UpdateDirFiles" << 1 << true;
        QTest::newRow("UpdateEXE, no target") << "UpdateEXE" << 99 << true;
        QTest::newRow("UpdateEXE, same time") << "UpdateEXE" << 0 << false;
        QTest::newRow("UpdateEXE, older target") << "UpdateEXE" << -1 << true;
        // UpdateEXE leaves a newer target alone, while UpdateDirFiles copies over it.
        QTest::newRow("UpdateEXE, newer target") << "UpdateEXE" << 1 << false;
    }
    void targetTimes()
    {
        QFETCH(QString, routine);
        QFETCH(int, targetDays);
        QFETCH(bool, copied);
        // MENU.DAT goes straight into the target under UpdateDirFiles, and into its DAT subfolder
        // under UpdateEXE.
        const bool dirFiles = routine == "UpdateDirFiles";
        const QString file = (dirFiles ? target : target + "/DAT") + "/MENU.DAT";
        makeFile(source + "/MENU.DAT", "new menu", kSourceTime);
        const QDateTime targetTime = kSourceTime.addDays(targetDays);
        // 99 stands for no target file.
        if (targetDays != 99)
            makeFile(file, "old", targetTime);
        // The target folder must exist for UpdateDirFiles to copy into it.
        QVERIFY(QDir().mkpath(target));

        if (dirFiles)
            QVERIFY(UpdateDirFiles(source, target));
        else
            UpdateEXE(source, target);

        QCOMPARE(fixture::readFile(file), copied ? QByteArray("new menu") : QByteArray("old"));
        // A copy is expected to carry the source's time.
        QCOMPARE(modified(file), copied ? kSourceTime : targetTime);
        QStringList lines;
        // UpdateEXE logs every file it looks at, with both times and "00:00:00" for a missing
        // target; UpdateDirFiles logs only a copy, as ADDNEW for a new file and UPDATE for a
        // replaced one.
        if (!dirFiles)
            lines << "MENU.DAT, UpdateTime:" + generalDateTime(kSourceTime)
                         + ", LocalTime:" + (targetDays == 99 ? QString("00:00:00") : generalDateTime(targetTime));
        else if (copied)
            lines << (targetDays == 99 ? "ADDNEW:" : "UPDATE:") + file;
        QCOMPARE(logged(), lines);
        // gMsg is expected to hold the last log line, or to stay "before" when nothing was logged.
        QCOMPARE(gMsg, lines.isEmpty() ? QString("before") : lines.last());
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    // Copies keep the source's time to the millisecond and its permissions,
    // so a second run finds nothing to do.
    void secondRunCopiesNothing()
    {
        // The extra 250 ms checks that copies keep the time to the millisecond.
        const QDateTime time = kSourceTime.addMSecs(250);
        // Execute bits on the source, so that the permission comparison below means something.
        makeFile(source + "/EXE/pos", "#!/bin/sh\n", time,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        makeFile(source + "/DAT/menu.csv", "a,b\r\n", time);

        basBase_UpdateAP(source, target);
        QCOMPARE(logged(), (QStringList{"ADDNEW:" + target + "/EXE/pos", "ADDNEW:" + target + "/DAT/menu.csv"}));
        QCOMPARE(modified(target + "/EXE/pos"), time);
        QCOMPARE(modified(target + "/DAT/menu.csv"), time);
        QCOMPARE(QFile::permissions(target + "/EXE/pos"), QFile::permissions(source + "/EXE/pos"));

        clearLog();
        // Both files now match their sources, so nothing is expected in the log.
        basBase_UpdateAP(source, target);
        QCOMPARE(logged(), QStringList());

        // UpdateEXE still tells of every file it looked at.
        makeFile(source + "/flat/POS.EXE", "program", time);
        // The first call copies POS.EXE; the log is cleared before the second.
        UpdateEXE(source + "/flat", target);
        clearLog();
        UpdateEXE(source + "/flat", target);
        // Even an unchanged file is logged, with equal update and local times.
        QCOMPARE(logged(), QStringList{"POS.EXE, UpdateTime:" + generalDateTime(kSourceTime)
                                       + ", LocalTime:" + generalDateTime(kSourceTime)});
        QVERIFY(!QFile::exists(gErrFile));
    }

    // UpdateEXE sorts a flat folder by the last three letters of each name.
    void updateExeSortsFiles()
    {
        // Names whose last three letters read "exe" in any case go to EXE, "notexe" among them;
        // the others go to DAT.
        const QStringList exe = {"POS.EXE", "Setup.Exe", "notexe", "pos.exe"};
        const QStringList dat = {"AutoZEL", "VXPARAM.INI", "readme.txt"};
        for (const QString &name : exe + dat)
            makeFile(source + "/" + name, name.toUtf8(), kSourceTime);
        // Neither the hidden file nor the file inside a subfolder appears in the expected lists,
        // so neither is expected to be copied.
        makeFile(source + "/.hidden", "hidden", kSourceTime);
        makeFile(source + "/sub/inner.exe", "inner", kSourceTime);

        // Trailing slashes on both folders are expected to change nothing.
        UpdateEXE(source + "/", target + "/");

        QStringList exeFiles = QDir(target + "/EXE").entryList(QDir::Files | QDir::Hidden);
        QStringList datFiles = QDir(target + "/DAT").entryList(QDir::Files | QDir::Hidden);
        exeFiles.sort();
        datFiles.sort();
        QCOMPARE(exeFiles, exe);
        QCOMPARE(datFiles, dat);
        // A LOG folder is expected as well, and it stays empty.
        QVERIFY(QFileInfo(target + "/LOG").isDir());
        QCOMPARE(QDir(target + "/LOG").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // POS.EXE and pos.exe are expected as separate files, each with its own content.
        QCOMPARE(fixture::readFile(target + "/EXE/pos.exe"), QByteArray("pos.exe"));
        QStringList expected;
        for (const QString &name : exe + dat)
            expected << name + ", UpdateTime:" + generalDateTime(kSourceTime) + ", LocalTime:00:00:00";
        QStringList lines = logged();
        lines.sort();
        expected.sort();
        QCOMPARE(lines, expected);
    }

    // The running program's own file, in any case, is never copied.
    void ownFileNeverCopied()
    {
        // The name as it stands and in upper case, to check that the comparison ignores case.
        const QStringList own = {ownName(), ownName().toUpper()};
        // The two spellings must differ, or the upper-case case would test nothing.
        QVERIFY(own[0] != own[1]);
        for (const QString &name : own) {
            makeFile(source + "/" + name, "running", kSourceTime);
            makeFile(source + "/EXE/" + name, "running", kSourceTime);
        }
        makeFile(source + "/other.exe", "other", kSourceTime);
        QVERIFY(QDir().mkpath(target));

        // UpdateDirFiles skips both spellings.
        QVERIFY(UpdateDirFiles(source, target));
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{"other.exe"});
        clearLog();

        // UpdateEXE skips them as well and logs only other.exe.
        UpdateEXE(source, target);
        QCOMPARE(QDir(target + "/EXE").entryList(QDir::Files), QStringList{"other.exe"});
        QCOMPARE(QDir(target + "/DAT").entryList(QDir::Files), QStringList());
        QCOMPARE(logged().size(), 1);
        QVERIFY(logged().first().startsWith("other.exe, UpdateTime:"));

        // basBase_UpdateAP skips the copy in the EXE subfolder too.
        basBase_UpdateAP(source, target);
        QCOMPARE(QDir(target + "/EXE").entryList(QDir::Files), QStringList{"other.exe"});
    }

    // The EXE and DAT subfolders are mirrored, each only when the source has it.
    void updateApSubfolders_data()
    {
        QTest::addColumn<QStringList>("sourceFiles");
        QTest::addColumn<QStringList>("folders"); // the target's folders afterwards
        QTest::addColumn<QStringList>("lines");   // "@" stands for the target folder
        QTest::newRow("EXE and DAT") << QStringList{"EXE/pos.exe", "DAT/menu.csv", "readme.txt"}
                                     << QStringList{"DAT", "EXE", "LOG"}
                                     << QStringList{"ADDNEW:@/EXE/pos.exe", "ADDNEW:@/DAT/menu.csv"};
        QTest::newRow("no EXE") << QStringList{"DAT/menu.csv"} << QStringList{"DAT", "LOG"}
                                << QStringList{"ADDNEW:@/DAT/menu.csv"};
        // Top-level files are not copied by basBase_UpdateAP; only the LOG folder is made.
        QTest::newRow("neither") << QStringList{"pos.exe"} << QStringList{"LOG"} << QStringList{};
    }
    void updateApSubfolders()
    {
        QFETCH(QStringList, sourceFiles);
        QFETCH(QStringList, lines);
        for (const QString &file : sourceFiles)
            makeFile(source + "/" + file, file.toUtf8(), kSourceTime);

        // Trailing slashes on both folders.
        basBase_UpdateAP(source + "/", target + "/");

        // Compared with the "folders" data column, sorted by name.
        QTEST(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), "folders");
        lines.replaceInStrings("@", target);
        QCOMPARE(logged(), lines);
        QVERIFY(seam().messages.isEmpty());
    }

    // A file that cannot be copied ends UpdateDirFiles at once; the failed
    // subfolder is logged and the next one is still updated.
    void failedSubfolderIsLogged()
    {
        // Three files, so the one after the failing b.exe shows whether the copy stops at the
        // failure.
        for (const char *name : {"a.exe", "b.exe", "c.exe"})
            makeFile(source + "/EXE/" + name, QByteArray(name), kSourceTime);
        makeFile(source + "/DAT/menu.csv", "menu", kSourceTime);
        // A folder in the way of b.exe.
        makeFile(target + "/EXE/b.exe/keep", "keep", kSourceTime);

        basBase_UpdateAP(source, target);

        // a.exe is copied, the EXE failure is logged and c.exe is never reached, then DAT is still
        // updated.
        QCOMPARE(logged(), (QStringList{"ADDNEW:" + target + "/EXE/a.exe", "Update Dir Failed:" + source + "/EXE",
                                        "ADDNEW:" + target + "/DAT/menu.csv"}));
        QVERIFY(!QFile::exists(target + "/EXE/c.exe"));
        QVERIFY(QFileInfo(target + "/EXE/b.exe").isDir());
        // The failure raises no message box and only one entry in the error file.
        QVERIFY(seam().messages.isEmpty());
        const QString report = platform::fromCp950(fixture::readFile(gErrFile));
        QVERIFY(report.contains("處理程序: (UpdateDirFiles)\r\n"));
        QCOMPARE(report.count("處理程序: ("), 1);

        clearLog();
        QVERIFY(!UpdateDirFiles(source + "/EXE", target + "/EXE"));
        // a.exe is unchanged, so nothing is logged before the copy of b.exe fails again.
        QCOMPARE(logged(), QStringList()); // a.exe is up to date, b.exe fails
    }

    void rootRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("source is the root") << "/"
                                            << "ws";
        QTest::newRow("source is the root, spelled otherwise") << "/."
                                                               << "ws";
        QTest::newRow("destination is the root") << "dist"
                                                 << "/";
        QTest::newRow("destination is the root, two slashes") << "dist"
                                                              << "//";
    }
    void rootRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        makeFile(source + "/EXE/pos.exe", "pos", kSourceTime);
        // Absolute paths are passed as written; relative ones are placed under the workstation
        // folder.
        basBase_UpdateAP(from.startsWith(u'/') ? from : path(from), to.startsWith(u'/') ? to : path(to));
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, QString("Can Not Use root dir for update.."));
        QCOMPARE(seam().messages.first().icon, platform::Icon::None);
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::Ok);
        // The refusal text is stored in gMsg as well.
        QCOMPARE(gMsg, QString("Can Not Use root dir for update.."));
        // Nothing is created in the target, and no LOG folder at the root.
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo::exists("/LOG"));
        QCOMPARE(logged(), QStringList());
    }

    void missingSourceDoesNothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("empty") << "";
        QTest::newRow("missing") << "nowhere";
    }
    void missingSourceDoesNothing()
    {
        QFETCH(QString, from);
        // An empty folder name is passed as it is, not placed under the workstation folder.
        const QString folder = from.isEmpty() ? from : path(from);
        basBase_UpdateAP(folder, target);
        UpdateEXE(folder, target);
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(seam().messages.isEmpty());
        // A missing source counts as success for UpdateDirFiles.
        QVERIFY(UpdateDirFiles(path("nowhere"), target));
    }

    void pathTests_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("file");
        QTest::newRow("folder") << "dist" << true << false;
        QTest::newRow("folder with slash") << "dist/" << true << false;
        QTest::newRow("file") << "dist/a.txt" << false << true;
        QTest::newRow("missing") << "dist/b.txt" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void pathTests()
    {
        QFETCH(QString, name);
        makeFile(source + "/a.txt", "a", kSourceTime);
        // An empty name is checked as it stands, not as the workstation folder.
        const QString full = name.isEmpty() ? name : path(name);
        QTEST(FolderExists(full), "folder");
        QTEST(FileExists(full), "file");
    }

    void makeFolderPath_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected"); // empty: nothing is made
        QTest::newRow("nested") << "a/b/c"
                                << "a/b/c";
        QTest::newRow("doubled and trailing slashes") << "a//b/c/"
                                                      << "a/b/c";
        QTest::newRow("existing start") << "dist/x"
                                        << "dist/x";
        // A file named "file" blocks the path, so nothing is made and no message is raised.
        QTest::newRow("a file in the way") << "dist/file/sub"
                                           << "";
    }
    void makeFolderPath()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        // Creates dist/file, the file that blocks the last row.
        makeFile(source + "/file", "x", kSourceTime);
        MakeFolderPath(path(made));
        if (expected.isEmpty())
            QVERIFY(!QFileInfo::exists(path(made)));
        else
            QVERIFY(QFileInfo(path(expected)).isDir());
        QVERIFY(seam().messages.isEmpty());
    }

    void makeFolderPathRelative()
    {
        const QString current = QDir::currentPath();
        // A relative path is expected to be made under the current folder.
        QVERIFY(QDir::setCurrent(station->folder()));
        MakeFolderPath("r/s");
        // The current folder is restored before the check, so a failure cannot leave it changed
        // for later tests.
        QDir::setCurrent(current);
        QVERIFY(QFileInfo(path("r/s")).isDir());
    }

    void generalTimeFormat()
    {
        // An invalid time gives "00:00:00", the same text the UpdateEXE log shows for a missing
        // target.
        QCOMPARE(generalDateTime(QDateTime()), QString("00:00:00"));
        const QDateTime time(QDate(2024, 4, 1), QTime(21, 5, 9));
        // The date in the system's short format, then the time with a 24-hour clock and seconds.
        QCOMPARE(generalDateTime(time), QLocale::system().toString(time.date(), QLocale::ShortFormat) + " 21:05:09");
    }
};

// Runs with a QCoreApplication, which applicationFilePath needs in ownName.
QTEST_GUILESS_MAIN(TestProgramUpdate)
#include "tst_ProgramUpdate.moc"
