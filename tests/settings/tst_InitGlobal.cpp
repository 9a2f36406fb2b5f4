/*
 * Checks InitGlobal, which reads a settings file from a given folder or from the program's DAT
 * folder into the global strings, falls back to defaults, sets the run log and error file paths
 * and trims oversized logs. Before each test, init creates a fresh temporary folder and a
 * SeamScope and sets every global to junk, so any value seen afterwards came from the InitGlobal
 * call under test. The data-driven tests write the settings file as CP950 or raw bytes, call
 * InitGlobal with an empty file name and the temporary folder, and then compare the globals or the
 * files on disk. cleanup requires that no message was recorded.
 */
#include "Fixture.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "platform/SystemNames.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The values InitGlobal fills, by the settings key (or name) they come from.
QString *globalOf(const QString &name)
{
    // Function-local static, built on the first call; only the ten names listed here may be
    // passed, since QHash::value gives a null pointer for any other name and callers dereference
    // the result at once.
    static const QHash<QString, QString *> globals = {
        {"CustName", &gCustName},   {"CorpName", &gCorpName},       {"Calendar", &gCalendarFmt},
        {"DateSep", &gDateSep},     {"LogoFile", &gLogoFile},       {"DefUserID", &gUserID},
        {"AmtFmt", &gAmtFmt},       {"CaptionFile", &gCaptionFile}, {"ComputerName", &gComputerName},
        {"DateDelim", &gDateDelim},
    };
    return globals.value(name);
}

// Fills every value with junk, so a test sees what InitGlobal set.
void spoilGlobals()
{
    // Must list the same names as the table in globalOf; a name absent there would be dereferenced
    // as null.
    for (const char *name : {"CustName", "CorpName", "Calendar", "DateSep", "LogoFile", "DefUserID", "AmtFmt",
                             "CaptionFile", "ComputerName", "DateDelim"})
        *globalOf(name) = "junk";
}

// Writes size bytes of 'x', so after the logs are moved a file can be told apart by its size
// alone; the write must report exactly size bytes.
void writeBytes(const QString &path, qint64 size)
{
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(QByteArray(size, 'x')), size);
}

} // namespace

class TestInitGlobal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noSettingsFile_data();
    void noSettingsFile();
    void everyKey();
    void settingValue_data();
    void settingValue();
    void settingsFileEncoding_data();
    void settingsFileEncoding();
    void logTrimming_data();
    void logTrimming();
    void fiveEarlierLogsKept();
    void paths_data();
    void paths();

private:
    // Both are recreated for each test function in init and dropped in cleanup, so no files or
    // recorded messages carry over between rows.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<fixture::SeamScope> scope;
};

void TestInitGlobal::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    scope = std::make_unique<fixture::SeamScope>();
    // Junk rather than empty: several expectations are empty strings, and an empty value left over
    // from an earlier test would pass them even if InitGlobal wrote nothing.
    spoilGlobals();
}

void TestInitGlobal::cleanup()
{
    // None of these cases is a failure of InitGlobal.
    QVERIFY(scope->seam.messages.isEmpty());
    scope.reset();
    dir.reset();
}

void TestInitGlobal::noSettingsFile_data()
{
    QTest::addColumn<QByteArray>("content"); // of the settings file; empty: there is none

    QTest::newRow("missing") << QByteArray();
    // Binary noise, zero bytes and line ends included, reads as no setting at all.
    QByteArray noise(8192, Qt::Uninitialized);
    // A fixed seed keeps the 8192 bytes the same on every run, so a failure can be reproduced.
    QRandomGenerator generator(1337);
    for (char &byte : noise)
        byte = static_cast<char>(generator.bounded(256));
    QTest::newRow("binary noise") << noise;
}

void TestInitGlobal::noSettingsFile()
{
    QFETCH(QByteArray, content);
    if (!content.isEmpty()) {
        QFile file(dir->filePath("VXPARAM.INI"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    // An empty file name selects VXPARAM.INI inside the given folder, as the paths test checks.
    InitGlobal("", dir->path());

    // Defaults without a usable file: calendar YYYY/MM/DD, separator /, amount format #,##0, and a
    // date delimiter of a single quote, which no settings key sets.
    QCOMPARE(gCalendarFmt, "YYYY/MM/DD");
    QCOMPARE(gDateSep, "/");
    QCOMPARE(gAmtFmt, "#,##0");
    // The user id falls back to the logon name cut to 20 characters; the next check rules out an
    // empty logon name making this comparison pass trivially.
    QCOMPARE(gUserID, platform::logonUserName().left(20));
    QVERIFY(!gUserID.isEmpty());
    QCOMPARE(gComputerName, platform::computerName());
    QCOMPARE(gDateDelim, "'");
    QCOMPARE(gCustName, QString());
    QCOMPARE(gCorpName, QString());
    QCOMPARE(gLogoFile, QString());
    QCOMPARE(gCaptionFile, QString());
    // An absent or unreadable settings file is not an error, so the error file is not created.
    QVERIFY(!QFileInfo::exists(gErrFile));
}

void TestInitGlobal::everyKey()
{
    // The last three keys fill no global; the GCNT value itself holds further = signs, so only the
    // first = on a line separates the key from the value.
    fixture::writeCp950File(dir->filePath("VXPARAM.INI"),
                            {"[PARAM]", "CustName=欣葉台菜 忠孝店", "CorpName=欣葉國際餐飲", "Calendar=EEE/MM/DD",
                             "DateSep=-", "LogoFile=C:\\POS\\LOGO.BMP", "DefUserID=0001", "AmtFmt=#,##0.00",
                             "CaptionFile=CAPTION.TXT", "NatecPort=COM2", "GCNT=Provider=SQLite;Data Source=pos.db",
                             "VXMSG=VXMSG.MDB"});
    InitGlobal("", dir->path());

    QCOMPARE(gCustName, "欣葉台菜 忠孝店");
    QCOMPARE(gCorpName, "欣葉國際餐飲");
    QCOMPARE(gCalendarFmt, "EEE/MM/DD");
    QCOMPARE(gDateSep, "-");
    QCOMPARE(gLogoFile, "C:\\POS\\LOGO.BMP");
    QCOMPARE(gUserID, "0001");
    QCOMPARE(gAmtFmt, "#,##0.00");
    QCOMPARE(gCaptionFile, "CAPTION.TXT");
    QCOMPARE(gComputerName, platform::computerName());
    QCOMPARE(gDateDelim, "'");
    // The keys read elsewhere are there for those readers.
    QCOMPARE(GetIniValue(gIniFile, "PARAM", "GCNT"), "Provider=SQLite;Data Source=pos.db");
    // Section and key are matched regardless of case: PARAM and NatecPort are written, while param
    // and natecport are looked up.
    QCOMPARE(GetIniValue(gIniFile, "param", "natecport"), "COM2");
}

void TestInitGlobal::settingValue_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Computed once here, because the DefUserID empty row expects the same 20-character cut as the
    // default.
    const QString logon = platform::logonUserName().left(20);
    QTest::newRow("Calendar empty") << QStringList{"[PARAM]", "Calendar="} << "Calendar"
                                    << "YYYY/MM/DD";
    QTest::newRow("Calendar blanks") << QStringList{"[PARAM]", "Calendar=   "} << "Calendar"
                                     << "YYYY/MM/DD";
    QTest::newRow("DateSep empty") << QStringList{"[PARAM]", "DateSep="} << "DateSep"
                                   << "/";
    QTest::newRow("AmtFmt empty") << QStringList{"[PARAM]", "AmtFmt="} << "AmtFmt"
                                  << "#,##0";
    QTest::newRow("DefUserID wins") << QStringList{"[PARAM]", "DefUserID=ABC"} << "DefUserID"
                                    << "ABC";
    QTest::newRow("DefUserID empty") << QStringList{"[PARAM]", "DefUserID="} << "DefUserID" << logon;
    // Values are cut to 127 bytes of CP950: 200 ASCII characters keep 127, while 65 two-byte
    // characters keep 63 (126 bytes), because a 64th would make 128.
    QTest::newRow("200 characters") << QStringList{"[PARAM]", "CustName=" + QString(200, 'n')} << "CustName"
                                    << QString(127, 'n');
    QTest::newRow("65 Chinese") << QStringList{"[PARAM]", "CorpName=" + QString("欣").repeated(65)} << "CorpName"
                                << QString("欣").repeated(63);
    // Key names match regardless of case, blanks around = and at the end are dropped, and the
    // double quotes around the value are removed.
    QTest::newRow("case and quotes") << QStringList{"[param]", "LOGOFILE = \"logo.bmp\" "} << "LogoFile"
                                     << "logo.bmp";
    // A key outside the PARAM section is not read, so the global ends up as an empty string, not
    // junk.
    QTest::newRow("other section") << QStringList{"[OTHER]", "CustName=x"} << "CustName"
                                   << "";
}

void TestInitGlobal::settingValue()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    fixture::writeCp950File(dir->filePath("VXPARAM.INI"), lines);
    InitGlobal("", dir->path());
    // globalOf maps the row's name onto the global it fills, so one test body serves every key.
    QCOMPARE(*globalOf(name), expected);
}

// A settings file saved as UTF-8, with or without a byte-order mark, is read
// as UTF-8, and the run log says so; a CP950 file leaves the log alone.
void TestInitGlobal::settingsFileEncoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("logged");

    // The 65 two-byte characters check that the 127-byte cut counts CP950 bytes even when the file
    // itself is UTF-8.
    const QString text = "[PARAM]\r\nCustName=欣葉台菜 忠孝店\r\nCorpName=" + QString("欣").repeated(65)
                         + "\r\nGCNT=Provider=SQLite;Data Source=pos.db\r\n";
    // EF BB BF is the UTF-8 byte-order mark; the row without it shows that detection does not
    // depend on the mark.
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << true;
    QTest::newRow("UTF-8 without BOM") << text.toUtf8() << true;
    QTest::newRow("CP950") << platform::toCp950(text) << false;
}

void TestInitGlobal::settingsFileEncoding()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, logged);
    QFile file(dir->filePath("VXPARAM.INI"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();

    InitGlobal("", dir->path());

    QCOMPARE(gCustName, "欣葉台菜 忠孝店");
    QCOMPARE(gCorpName, QString("欣").repeated(63)); // 127 bytes of CP950
    QCOMPARE(GetIniValue(gIniFile, "PARAM", "GCNT"), "Provider=SQLite;Data Source=pos.db");
    // InitGlobal writes to the run log here only when it reads UTF-8, so for a CP950 file the log
    // must not exist at all.
    QCOMPARE(QFileInfo::exists(gLogFile), logged);
    if (logged) {
        // The log is CP950 with CRLF line ends; SkipEmptyParts drops the empty piece after the
        // last CRLF, which leaves one string per entry.
        const QStringList lines = platform::fromCp950(fixture::readFile(gLogFile)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(" => 設定檔 " + gIniFile + " 為 UTF-8，以 UTF-8 讀取"), qPrintable(lines[0]));
    }
}

void TestInitGlobal::logTrimming_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("limitKB"); // 0: the trimming of InitGlobal
    QTest::addColumn<bool>("kept");

    // The limit is 102400 bytes (100 KB): a file of exactly that size stays, and one byte more
    // moves it to .1.
    QTest::newRow("run log at the limit") << ".LOG" << 102400LL << 0 << true;
    QTest::newRow("run log over the limit") << ".LOG" << 102401LL << 0 << false;
    QTest::newRow("error file at the limit") << ".ERR" << 102400LL << 0 << true;
    QTest::newRow("error file over the limit") << ".ERR" << 102401LL << 0 << false;
    // With an explicit limit of 1 KB, 2048 bytes exceed 1024 and the file is moved, while a file
    // of exactly 1024 bytes stays.
    QTest::newRow("run log, limit 1 KB") << ".LOG" << 2048LL << 1 << false;
    QTest::newRow("error file, limit 1 KB") << ".ERR" << 2048LL << 1 << false;
    QTest::newRow("error file of 1 KB, limit 1 KB") << ".ERR" << 1024LL << 1 << true;
}

void TestInitGlobal::logTrimming()
{
    QFETCH(QString, suffix);
    QFETCH(qint64, size);
    QFETCH(int, limitKB);
    QFETCH(bool, kept);

    const QString file = dir->filePath(programBaseName() + suffix);
    // The other file, small, is never touched.
    const QString other = dir->filePath(programBaseName() + (suffix == ".LOG" ? ".ERR" : ".LOG"));
    writeBytes(other, 10);
    // With limitKB 0 the file exists before InitGlobal, which trims at start-up; otherwise
    // InitGlobal runs first so that gLogFile and gErrFile are set, and the explicit trim then acts
    // on the file written afterwards.
    if (limitKB == 0) {
        writeBytes(file, size);
        InitGlobal("", dir->path());
    } else {
        InitGlobal("", dir->path());
        writeBytes(file, size);
        if (suffix == ".LOG")
            LimitLogSize(limitKB);
        else
            LimitErrSize(limitKB);
    }
    // The run log and the error file share the program's base name, with .LOG and .ERR, in the
    // given folder.
    QCOMPARE(gLogFile, dir->filePath(programBaseName() + ".LOG"));
    QCOMPARE(gErrFile, dir->filePath(programBaseName() + ".ERR"));
    QCOMPARE(QFileInfo::exists(file), kept);
    // Moved aside, not deleted: the history of transfers stays.
    QCOMPARE(QFileInfo(file + ".1").size(), kept ? 0 : size);
    QCOMPARE(QFileInfo(other).size(), 10);
}

// A log past its limit becomes .1 and the earlier ones move up; the sixth
// oldest goes.
void TestInitGlobal::fiveEarlierLogsKept()
{
    const QString log = dir->filePath(programBaseName() + ".LOG");
    // Each earlier log n gets n bytes, so its size shows where it was moved.
    for (int n = 1; n <= 5; ++n)
        writeBytes(log + "." + QString::number(n), n);
    writeBytes(log, 102401);
    InitGlobal("", dir->path());
    QVERIFY(!QFileInfo::exists(log));
    // The sizes trace the shift: the oversized log becomes .1, old .1 (1 byte) becomes .2, and so
    // on up to old .4 (4 bytes) as .5; old .5 is gone and no .6 appears.
    QCOMPARE(QFileInfo(log + ".1").size(), 102401);
    for (int n = 2; n <= 5; ++n)
        QCOMPARE(QFileInfo(log + "." + QString::number(n)).size(), n - 1);
    QVERIFY(!QFileInfo::exists(log + ".6"));
}

void TestInitGlobal::paths_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("inFolder");
    QTest::addColumn<QString>("iniName");

    // Rows marked program layout pass no folder, so paths are built from the program's folder;
    // rows with another file check that a given name replaces VXPARAM.INI.
    QTest::newRow("program layout") << "" << false << "VXPARAM.INI";
    QTest::newRow("program layout, other file") << "STORE.INI" << false << "STORE.INI";
    QTest::newRow("folder") << "" << true << "VXPARAM.INI";
    QTest::newRow("folder, other file") << "STORE.INI" << true << "STORE.INI";
}

void TestInitGlobal::paths()
{
    QFETCH(QString, fileName);
    QFETCH(bool, inFolder);
    QFETCH(QString, iniName);

    const QString program = QCoreApplication::applicationDirPath();
    // The log names below depend on the executable's base name, so that name is checked first.
    QCOMPARE(programBaseName(), "tst_InitGlobal");
    // The current folder is moved away first, so the last check shows that InitGlobal itself makes
    // the program's folder current.
    QVERIFY(QDir::setCurrent(dir->path()));

    InitGlobal(fileName, inFolder ? dir->path() : QString());

    if (inFolder) {
        QCOMPARE(gIniFile, dir->path() + "/" + iniName);
        QCOMPARE(gLogFile, dir->path() + "/tst_InitGlobal.LOG");
        QCOMPARE(gErrFile, dir->path() + "/tst_InitGlobal.ERR");
    } else {
        // Without a folder, settings come from DAT and logs go to LOG, both siblings of the
        // program's folder, and the paths are written as program/../DAT rather than resolved.
        QCOMPARE(gIniFile, program + "/../DAT/" + iniName);
        QCOMPARE(gLogFile, program + "/../LOG/tst_InitGlobal.LOG");
        QCOMPARE(gErrFile, program + "/../LOG/tst_InitGlobal.ERR");
    }
    // Canonical paths on both sides, so links or .. in the temporary or program path do not make
    // the comparison fail.
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestInitGlobal)

#include "tst_InitGlobal.moc"
