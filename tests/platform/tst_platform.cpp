#include "Fixture.h"
#include "platform/Cp950.h"
#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "platform/Ports.h"
#include "platform/SingleInstance.h"
#include "platform/SystemNames.h"
#include "platform/UserStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A second copy of this program started by the single-instance test: it
// claims the lock named in this variable and exits with 0 when it got it.
const char *const kClaimVar = "AZ_TST_CLAIM";
// Set as well: the copy keeps the lock until its standard input is closed.
const char *const kHoldVar = "AZ_TST_HOLD";

int claimingCopy()
{
    const bool claimed = platform::claimSingleInstance(qEnvironmentVariable(kClaimVar));
    if (qEnvironmentVariableIsSet(kHoldVar)) {
        std::fputs(claimed ? "held\n" : "refused\n", stdout);
        std::fflush(stdout);
        char buffer[64];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
    }
    return claimed ? 0 : 1;
}

QString repeated(const QString &piece, int count) { return piece.repeated(count); }

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void iniValue_data();
    void iniValue();

    void cp950RoundTrip_data();
    void cp950RoundTrip();
    void cp950Bytes_data();
    void cp950Bytes();
    void cp950Left_data();
    void cp950Left();

    void appendToFileCreatesAndAppends();
    void appendToFileFailure_data();
    void appendToFileFailure();

    void portDevice_data();
    void portDevice();
    void deviceCanOpen();

    void userStore();
    void singleInstance();
    void systemNames();

private:
    QTemporaryDir configHome;
    QTemporaryDir dir;
};

void TestPlatform::initTestCase()
{
    QVERIFY(configHome.isValid());
    QVERIFY(dir.isValid());
    // QSettings fixes the user's configuration folder on first use.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
}

// ---------------------------------------------------------------- INI reader

void TestPlatform::iniValue_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString ini = dir.filePath("VXPARAM.INI");
    {
        QByteArray bytes;
        auto line = [&](const QString &text) { bytes += platform::toCp950(text) + "\r\n"; };
        line("; workstation settings");
        line("Orphan=before any section");
        line("[Param]");
        line("  CustName  =   台北店   ");
        line("corpname=\"  欣葉餐廳  \"");
        line("Single='abc'");
        line("Tabs=\tv\t");
        line("Empty=");
        line("Long=" + repeated("x", 200));
        line("Chinese=" + repeated("中", 64));
        line("Mixed=A" + repeated("中", 64));
        line("Odd=AB" + repeated("中", 64));
        line("QuotedLong=\"" + repeated("y", 130) + "\"");
        bytes += "Zero=abc";
        bytes += '\0';
        bytes += "def\r\n";
        line("Big5=許功蓋碁銹");
        line("Dup=first");
        line("Dup=second");
        line("[ OTHER ]");
        line("OnlyOther=x");
        line("[PARAM]");
        line("CustName=second section");
        line("Later=only in the second section");
        QFile out(ini);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    auto row = [&](const char *name, const QString &section, const QString &key, const QString &expected) {
        QTest::newRow(name) << ini << section << key << expected;
    };
    row("case and blanks", "PARAM", "CUSTNAME", "台北店");
    row("double quotes", "param", "CorpName", "  欣葉餐廳  ");
    row("single quotes", "PARAM", "Single", "abc");
    row("tabs", "PARAM", "Tabs", "v");
    row("nothing after =", "PARAM", "Empty", "");
    row("200 characters", "PARAM", "Long", repeated("x", 127));
    row("64 Chinese", "PARAM", "Chinese", repeated("中", 63));
    row("1 + 64 Chinese", "PARAM", "Mixed", "A" + repeated("中", 63));
    row("2 + 64 Chinese", "PARAM", "Odd", "AB" + repeated("中", 62));
    row("quotes then cut", "PARAM", "QuotedLong", repeated("y", 127));
    row("zero byte", "PARAM", "Zero", "abc");
    row("CP950 trail bytes", "PARAM", "Big5", "許功蓋碁銹");
    row("first key wins", "PARAM", "Dup", "first");
    row("missing key", "PARAM", "Nope", "");
    row("key of another section", "PARAM", "OnlyOther", "");
    row("blanks in section name", "other", "OnlyOther", "x");
    row("missing section", "NOSUCH", "CustName", "");
    row("before any section", "", "Orphan", "");
    row("key only in repeated section", "PARAM", "Later", "");
    QTest::newRow("missing file") << dir.filePath("NONE.INI") << "PARAM" << "CustName" << "";
    QTest::newRow("folder") << dir.path() << "PARAM" << "CustName" << "";
}

void TestPlatform::iniValue()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString value = platform::readIniValue(file, section, key);
    QCOMPARE(value, expected);
    QVERIFY(platform::cp950Length(value) <= platform::kIniValueMaxBytes);
}

// ----------------------------------------------------------------- code page

void TestPlatform::cp950RoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << "訂席資料轉入";
    QTest::newRow("trail byte 0x5C") << "許功蓋";
    QTest::newRow("ETen extension") << "碁銹裏墻恒粧嫺";
    QTest::newRow("punctuation") << "，。：「」";
    QTest::newRow("ASCII and CR LF") << "AutoZEL 1.0\r\n";
    QTest::newRow("empty") << "";
}

void TestPlatform::cp950RoundTrip()
{
    QFETCH(QString, text);
    const QByteArray bytes = platform::toCp950(text);
    QCOMPARE(platform::fromCp950(bytes), text);
    QCOMPARE(platform::cp950Length(text), bytes.size());
}

void TestPlatform::cp950Bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("碁") << "碁" << QByteArray("\xF9\xD6");
    QTest::newRow("中A") << "中A" << QByteArray("\xA4\xA4" "A");
    // 堃 is not in CP950 (glibc's table agrees).
    QTest::newRow("堃") << "堃" << QByteArray("?");
    QTest::newRow("emoji") << "A😀B" << QByteArray("A?B");
    QTest::newRow("é") << "café" << QByteArray("caf?");
    QTest::newRow("runs of both") << "A中B😀C堃\r\n碁" << QByteArray("A\xA4\xA4" "B?C?\r\n\xF9\xD6");
}

void TestPlatform::cp950Bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(platform::toCp950(text), bytes);
}

void TestPlatform::cp950Left_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ASCII") << "ABCDEF" << 3 << "ABC";
    QTest::newRow("fits") << "AB中" << 4 << "AB中";
    QTest::newRow("no split") << "中文字" << 5 << "中文";
    QTest::newRow("no split after ASCII") << "A中" << 2 << "A";
    QTest::newRow("zero") << "中" << 0 << "";
    QTest::newRow("empty") << "" << 5 << "";
}

void TestPlatform::cp950Left()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QCOMPARE(platform::cp950Left(text, maxBytes), expected);
}

void TestPlatform::appendToFileCreatesAndAppends()
{
    const QString path = dir.filePath("append.txt");
    QFile::remove(path);
    platform::appendToFile(path, platform::toCp950("第一行\r\n"));
    platform::appendToFile(path, "second\r\n");
    QCOMPARE(fixture::readFile(path), platform::toCp950("第一行\r\n") + "second\r\n");
}

void TestPlatform::appendToFileFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<long>("code");

    const QString plainFile = dir.filePath("plain.txt");
    fixture::writeCp950File(plainFile, {"x"});
    const QString readOnly = dir.filePath("readonly");
    QVERIFY(QDir(dir.path()).mkpath("readonly"));
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));

    QTest::newRow("missing folder") << dir.filePath("LOG/AutoZEL.ERR") << FailureCode::PathNotFound;
    QTest::newRow("parent is a file") << plainFile + "/AutoZEL.ERR" << FailureCode::PathNotFound;
    QTest::newRow("empty path") << QString() << FailureCode::PathNotFound;
    QTest::newRow("a folder") << dir.path() << FailureCode::PathFileAccess;
    QTest::newRow("read-only folder") << readOnly + "/AutoZEL.ERR" << FailureCode::PermissionDenied;
}

void TestPlatform::appendToFileFailure()
{
    QFETCH(QString, path);
    QFETCH(long, code);
    if (code == FailureCode::PermissionDenied && geteuid() == 0)
        QSKIP("root writes into read-only folders");
    try {
        platform::appendToFile(path, "x");
        QFAIL("no failure raised");
    } catch (const Failure &failure) {
        QCOMPARE(failure.code, code);
        QCOMPARE(failure.description, standardMessage(code));
    }
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        QVERIFY(!QFileInfo::exists(path));
}

// --------------------------------------------------------------------- ports

void TestPlatform::portDevice_data()
{
    QTest::addColumn<QString>("iniFile");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("device");

    const QString ini = dir.filePath("PORTS.INI");
    fixture::writeCp950File(ini, {"[PARAM]", "COM4=/dev/wrong", "[PORTS]", "COM3=/dev/ttyUSB0"});
    const QString none = dir.filePath("NONE.INI");

    QTest::newRow("COM1") << ini << "COM1" << "/dev/ttyS0";
    QTest::newRow("com2") << ini << "com2" << "/dev/ttyS1";
    QTest::newRow("COM10") << ini << "COM10" << "/dev/ttyS9";
    QTest::newRow("LPT1") << ini << "LPT1" << "/dev/lp0";
    QTest::newRow("LPT2") << ini << "LPT2" << "/dev/lp1";
    QTest::newRow("COM3 mapped") << ini << "COM3" << "/dev/ttyUSB0";
    QTest::newRow("COM3 without settings") << none << "COM3" << "/dev/ttyS2";
    QTest::newRow("map of another section") << ini << "COM4" << "/dev/ttyS3";
    QTest::newRow("COM0") << ini << "COM0" << "";
    QTest::newRow("COM") << ini << "COM" << "";
    QTest::newRow("PRN") << ini << "PRN" << "";
    QTest::newRow("empty") << ini << "" << "";
}

void TestPlatform::portDevice()
{
    QFETCH(QString, iniFile);
    QFETCH(QString, port);
    QFETCH(QString, device);
    QCOMPARE(platform::portDevice(port, iniFile), device);
}

void TestPlatform::deviceCanOpen()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0);
    QVERIFY(unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    QVERIFY(platform::deviceCanOpen(slave));
    ::close(master);

    QVERIFY(!platform::deviceCanOpen(dir.filePath("ttyS99")));
    QVERIFY(!platform::deviceCanOpen(QString()));
}

// ------------------------------------------------------ per-user store, names

void TestPlatform::userStore()
{
    QCOMPARE(platform::userSetting("SYS", "POSID"), QString());
    platform::saveUserSetting("SYS", "POSID", "02");
    platform::saveUserSetting("CD", "CDtype", "客顯 1");
    QCOMPARE(platform::userSetting("SYS", "POSID"), "02");
    QCOMPARE(platform::userSetting("CD", "CDtype"), "客顯 1");
    QCOMPARE(platform::userSetting("CD", "CDport"), QString());

    const QString file = configHome.filePath("QN3/QN3.ini");
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QSettings stored(file, QSettings::IniFormat);
    QStringList groups = stored.childGroups();
    groups.sort();
    QCOMPARE(groups, QStringList({"CD", "SYS"}));
    QCOMPARE(stored.value("SYS/POSID").toString(), "02");
    QCOMPARE(stored.value("CD/CDtype").toString(), "客顯 1");
}

void TestPlatform::singleInstance()
{
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    const QString lockFile = QDir::temp().filePath(name + ".lock");
    auto copyEnvironment = [&](bool hold) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kClaimVar, name);
        if (hold)
            env.insert(kHoldVar, "1");
        return env;
    };
    // Exit code of a copy that only claims: 0 when it got the lock.
    auto claimInCopy = [&] {
        QProcess copy;
        copy.setProcessEnvironment(copyEnvironment(false));
        copy.start(QCoreApplication::applicationFilePath(), {});
        if (!copy.waitForFinished() || copy.exitStatus() != QProcess::NormalExit)
            return -1;
        return copy.exitCode();
    };

    QProcess holder;
    holder.setProcessEnvironment(copyEnvironment(true));
    holder.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead());
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    QCOMPARE(claimInCopy(), 1);

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(holder.exitCode(), 0);

    // The lock of a copy that ended is taken over.
    QCOMPARE(claimInCopy(), 0);
    QVERIFY(platform::claimSingleInstance(name));
    QCOMPARE(claimInCopy(), 1);
    QFile::remove(lockFile);
}

void TestPlatform::systemNames()
{
    const passwd *entry = getpwuid(geteuid());
    QVERIFY(entry);
    QVERIFY(!platform::logonUserName().isEmpty());
    QCOMPARE(platform::logonUserName(), QString::fromLocal8Bit(entry->pw_name));

    char host[256] = {};
    QCOMPARE(gethostname(host, sizeof host - 1), 0);
    QVERIFY(!platform::computerName().isEmpty());
    QCOMPARE(platform::computerName(), QString::fromLocal8Bit(host));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kClaimVar))
        return claimingCopy();
    TestPlatform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
