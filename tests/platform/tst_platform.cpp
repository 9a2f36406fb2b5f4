#include "Fixture.h"
#include "platform/Cp950.h"
#include "platform/Failure.h"
#include "platform/IniFile.h"
#include "platform/Ports.h"
#include "platform/Seam.h"
#include "platform/SingleInstance.h"
#include "platform/SystemNames.h"
#include "platform/UserStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(platform::TextEncoding)

namespace {

// A second copy of this program started by the single-instance tests: it
// claims the lock named in this variable and exits with 0 when it got it.
const char *const kClaimVar = "AZ_TST_CLAIM";
// Set as well: the copy says whether it got the lock and keeps it until its
// standard input is closed.
const char *const kHoldVar = "AZ_TST_HOLD";
// Set as well: the copy then ends at once through the desktop's seam, as the
// main window's exit does, instead of returning from main.
const char *const kEndAtOnceVar = "AZ_TST_END_AT_ONCE";

int claimingCopy()
{
    bool claimed = false;
    try {
        claimed = platform::claimSingleInstance(qEnvironmentVariable(kClaimVar));
    } catch (const Failure &failure) {
        // A folder for the lock that is refused: said, and no copy runs.
        std::fprintf(stderr, "%s\n", qPrintable(failure.description));
        return 2;
    }
    if (qEnvironmentVariableIsSet(kHoldVar)) {
        std::fputs(claimed ? "held\n" : "refused\n", stdout);
        std::fflush(stdout);
        char buffer[64];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {}
    }
    if (qEnvironmentVariableIsSet(kEndAtOnceVar))
        platform::seam().endProgram();
    return claimed ? 0 : 1;
}

// Set instead of the above: the copy answers second starts of the name in
// this variable until its input ends, and says "listening" once it does.
// Told "f" on its input it uses up every open file it may have ("full"),
// told "r" it gives them back ("freed").
const char *const kAnswerVar = "AZ_TST_ANSWER";
// The open files an answering copy may have, few enough for a test to use
// them all up with connections.
constexpr rlim_t kAnsweringFiles = 64;

int answeringCopy()
{
    if (!platform::answerSecondStarts(qEnvironmentVariable(kAnswerVar), [] {}))
        return 1;
    std::fputs("listening\n", stdout);
    std::fflush(stdout);
    std::vector<int> filler;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char command = 0;
        if (::read(STDIN_FILENO, &command, 1) != 1) {
            QCoreApplication::quit();
            return;
        }
        if (command == 'f') {
            for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
                filler.push_back(fd);
            std::fputs("full\n", stdout);
        } else if (command == 'r') {
            for (int fd : filler)
                ::close(fd);
            filler.clear();
            std::fputs("freed\n", stdout);
        }
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

// The highest resident memory a process has had, in kB (-1 when unknown).
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets a variable of this process's environment (unsets it for a null value)
// for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value) : name(name), saved(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name;
    QByteArray saved;
};

// Reads lines of a started process until one is expected; false when it ends first.
bool waitForLine(QProcess &process, const QByteArray &expected)
{
    for (;;) {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000))
                return false;
        if (process.readLine() == expected)
            return true;
    }
}

// A folder made for the account, entered by no other.
bool makeOwnedFolder(const QString &path, uid_t uid, gid_t gid)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), 0700) == 0;
}

// A copy of this program that answers second starts of name, with few open
// files allowed, in this process's environment; false unless it listens.
bool startAnswering(QProcess &copy, const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kAnswerVar, name);
    copy.setProcessEnvironment(env);
    copy.setChildProcessModifier([] {
        const rlimit files{kAnsweringFiles, kAnsweringFiles};
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
            ::_exit(126);
    });
    copy.start(QCoreApplication::applicationFilePath(), {});
    return copy.waitForStarted() && waitForLine(copy, "listening\n");
}

// The files in a folder, hidden ones too.
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

QString repeated(const QString &piece, int count) { return piece.repeated(count); }

// A copy of this program in folder, which every account may enter, and a
// sticky shared temporary folder in it, as /tmp is.
void prepareSharedTemp(const QTemporaryDir &folder, QString &program, QString &shared)
{
    QVERIFY(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther
                                                     | QFile::ReadGroup | QFile::ExeGroup));
    program = folder.filePath("tst_platform");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    shared = folder.filePath("tmp");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
}

// Makes a started child process run as the account (a test run as root).
std::function<void()> asAccount(uid_t uid, gid_t gid)
{
    return [uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    };
}

// The code of the Failure that body throws (0 when it throws none). Root may
// read and write anything, so as root body runs as nobody in a child process:
// a refused access is then refused as it would be to a store's account.
long failureCode(const std::function<void()> &body)
{
    auto codeOf = [&]() -> long {
        try {
            body();
        } catch (const Failure &failure) {
            return failure.code;
        }
        return 0;
    };
    if (::geteuid() != 0)
        return codeOf();
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(255);
        ::_exit(int(codeOf())); // the codes of file failures fit into an exit status
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void iniValue_data();
    void iniValue();
    void iniValueUtf8_data();
    void iniValueUtf8();

    void cp950RoundTrip_data();
    void cp950RoundTrip();
    void cp950Bytes_data();
    void cp950Bytes();
    void cp950Left_data();
    void cp950Left();
    void cp950References_data();
    void cp950References();
    void textEncoding_data();
    void textEncoding();

    void appendToFileCreatesAndAppends();
    void appendToFileMode_data();
    void appendToFileMode();
    void appendToFileFailure_data();
    void appendToFileFailure();
    void fileFailureOfDevice_data();
    void fileFailureOfDevice();

    void portDevice_data();
    void portDevice();
    void deviceCanOpen();

    void userStore();
    void singleInstance();
    void singleInstanceWaysOut_data();
    void singleInstanceWaysOut();
    void singleInstanceLockFolder_data();
    void singleInstanceLockFolder();
    void singleInstanceOtherAccount_data();
    void singleInstanceOtherAccount();
    void singleInstancePlantedByAnother();
    void secondStartFlood_data();
    void secondStartFlood();
    void secondStartSocketComesBack();
    void systemNames();

private:
    // A copy of this program that claims the lock of name in env; hold: it
    // keeps the lock until its input is closed (started, "held" read).
    bool startCopy(QProcess &copy, QProcessEnvironment env, const QString &name, bool hold);
    // The exit code of a copy that only claims (0: it got the lock), -1 when it failed.
    int claimInCopy(const QProcessEnvironment &env, const QString &name);

    QTemporaryDir configHome;
    QTemporaryDir dir;
};

void TestPlatform::initTestCase()
{
    QVERIFY(configHome.isValid());
    QVERIFY(dir.isValid());
    // Reachable by the account that the file failure tests use under root.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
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
    QTest::newRow("missing file") << dir.filePath("NONE.INI") << "PARAM"
                                  << "CustName"
                                  << "";
    QTest::newRow("folder") << dir.path() << "PARAM"
                            << "CustName"
                            << "";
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

// A file saved as UTF-8, with a byte-order mark or without, is read as UTF-8
// and the reader says so; the 127-byte cut still counts the value's CP950 bytes.
void TestPlatform::iniValueUtf8_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("utf8");

    const QString text = "[PARAM]\r\nGCNT=Provider=SQLite;Data Source=pos.db\r\nCustName=台北店 許功蓋\r\nLong="
                         + repeated("中", 64) + "\r\n";
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("UTF-8, first section") << bom + text.toUtf8() << "GCNT"
                                          << "Provider=SQLite;Data Source=pos.db" << true;
    QTest::newRow("UTF-8, Chinese") << bom + text.toUtf8() << "CustName"
                                    << "台北店 許功蓋" << true;
    QTest::newRow("UTF-8, cut in CP950 bytes") << bom + text.toUtf8() << "Long" << repeated("中", 63) << true;
    QTest::newRow("UTF-8 without the mark") << text.toUtf8() << "CustName"
                                            << "台北店 許功蓋" << true;
    QTest::newRow("UTF-8, only the mark") << bom << "GCNT"
                                          << "" << true;
    QTest::newRow("CP950") << platform::toCp950(text) << "CustName"
                           << "台北店 許功蓋" << false;
}

void TestPlatform::iniValueUtf8()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    const QString file = dir.filePath("UTF8.INI");
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(content), content.size());
    }
    bool utf8 = false;
    QTEST(platform::readIniValue(file, "PARAM", key, &utf8), "expected");
    QTEST(utf8, "utf8");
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
    QTest::newRow("中A") << "中A"
                         << QByteArray("\xA4\xA4"
                                       "A");
    // 堃 is not in CP950 (glibc's table agrees).
    QTest::newRow("堃") << "堃" << QByteArray("?");
    QTest::newRow("emoji") << "A😀B" << QByteArray("A?B");
    QTest::newRow("é") << "café" << QByteArray("caf?");
    QTest::newRow("runs of both") << "A中B😀C堃\r\n碁"
                                  << QByteArray("A\xA4\xA4"
                                                "B?C?\r\n\xF9\xD6");
}

void TestPlatform::cp950Bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(platform::toCp950(text), bytes);
}

// A character CP950 lacks is written as its numeric character reference and
// read back from it; a reference of a character CP950 holds is data.
void TestPlatform::cp950References_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("emoji") << "生日快樂😀"
                           << "生日快樂&#128512;";
    QTest::newRow("outside the basic plane") << "𩸽定食"
                                             << "&#171581;定食";
    QTest::newRow("堃 and é") << "堃 café"
                              << "&#22531; caf&#233;";
    QTest::newRow("Thai") << "ต้ม"
                          << "&#3605;&#3657;&#3617;";
    QTest::newRow("CP950 only") << "碁許功, O'Neil"
                                << "碁許功, O'Neil";
    QTest::newRow("a reference in the data") << "A&#65;&#20013;B"
                                             << "A&#65;&#20013;B";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPlatform::cp950References()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(platform::cp950References(text), written);
    QVERIFY(platform::cp950Carries(written));
    QCOMPARE(platform::resolveCp950References(written), text);
    QCOMPARE(platform::fromCp950(platform::toCp950(written)), written);
}

// A text file is UTF-8 with a byte-order mark, or when it is valid UTF-8
// with characters beyond ASCII; else CP950 when it is valid CP950. Its
// first line as it is read in that encoding.
void TestPlatform::textEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<platform::TextEncoding>("encoding");
    QTest::addColumn<QString>("firstLine");
    const QByteArray mark("\xEF\xBB\xBF");
    const QString lines = "'K1','碁許功',12\r\n'K2','鹽'\r\n";
    QTest::newRow("ASCII") << QByteArray("'K1',12\r\n") << platform::TextEncoding::Cp950 << "'K1',12";
    QTest::newRow("empty") << QByteArray() << platform::TextEncoding::Cp950 << QString();
    QTest::newRow("CP950") << platform::toCp950(lines) << platform::TextEncoding::Cp950 << "'K1','碁許功',12";
    QTest::newRow("UTF-8") << lines.toUtf8() << platform::TextEncoding::Utf8 << "'K1','碁許功',12";
    QTest::newRow("UTF-8 with its mark") << mark + "'K1',12\r\n" << platform::TextEncoding::Utf8 << "'K1',12";
    QTest::newRow("UTF-8 mark, then no UTF-8")
        << mark + platform::toCp950("'碁'\r\n") << platform::TextEncoding::Neither << QString();
    QTest::newRow("CP950 cut in a character") << platform::toCp950("'碁'\r\n") + "'\xA4\r\n"
                                              << platform::TextEncoding::Neither << QString();
    QTest::newRow("UTF-8 cut in a character") << QString("'碁'\r\n").toUtf8() + "'\xE7\xA2\r\n"
                                              << platform::TextEncoding::Neither << QString();
}

void TestPlatform::textEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(platform::TextEncoding, encoding);
    QFETCH(QString, firstLine);
    QCOMPARE(platform::textEncoding(bytes), encoding);

    // A file the same, read from its start and left there, past a mark.
    QTemporaryDir folder;
    QFile file(folder.filePath("load.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.seek(bytes.size() / 2);
    QCOMPARE(platform::textEncoding(file), encoding);
    if (!firstLine.isEmpty())
        QCOMPARE(platform::readTextLine(file, encoding), firstLine);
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

void TestPlatform::appendToFileMode_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existingMode"); // 0: the file is new
    QTest::addColumn<int>("mode");
    QTest::newRow("new, usual umask") << 022 << 0 << 0664;
    QTest::newRow("new, private umask") << 077 << 0 << 0660;
    QTest::newRow("existing file keeps its mode") << 022 << 0640 << 0640;
}

// The operators of a workstation share the LOG folder through a group: a log
// file that one of them creates is group-writable whatever the umask, so the
// next operator's lines land in it too; a file that exists keeps its mode.
void TestPlatform::appendToFileMode()
{
    QFETCH(int, mask);
    QFETCH(int, existingMode);
    QFETCH(int, mode);
    const QString path = dir.filePath("mode.LOG");
    QFile::remove(path);
    if (existingMode != 0) {
        fixture::writeCp950File(path, {"x"});
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(existingMode)), 0);
    }
    const mode_t previous = ::umask(static_cast<mode_t>(mask));
    platform::appendToFile(path, "line\r\n");
    ::umask(previous);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(static_cast<int>(info.st_mode & 07777), mode);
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
    QTest::newRow("full disk") << QString("/dev/full") << FailureCode::DiskFull;
}

void TestPlatform::appendToFileFailure()
{
    QFETCH(QString, path);
    QFETCH(long, code);
    QCOMPARE(failureCode([&] { platform::appendToFile(path, "x"); }), code);
    if (path.startsWith(dir.path()) && !QFileInfo(path).isDir())
        QVERIFY(!QFileInfo::exists(path));
}

// One mapping from a failed file device to a code, whatever the device was
// doing: Qt reports a refused open as OpenError, a full disk as ResourceError.
void TestPlatform::fileFailureOfDevice_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("write");
    QTest::addColumn<long>("code");

    const QString files = dir.filePath("files");
    QVERIFY(QDir().mkpath(files + "/readonly"));
    QVERIFY(QFile::setPermissions(files, QFile::permissions(files) | QFile::ExeOther | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(files + "/readonly",
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    fixture::writeCp950File(files + "/plain.txt", {"x"});
    fixture::writeCp950File(files + "/secret.txt", {"x"});
    QVERIFY(QFile::setPermissions(files + "/secret.txt", QFile::WriteOwner));
    fixture::writeCp950File(files + "/locked.txt", {"x"});
    QVERIFY(QFile::setPermissions(files + "/locked.txt", QFile::ReadOwner | QFile::ReadOther));

    QTest::newRow("read: missing file") << files + "/none.txt" << false << FailureCode::FileNotFound;
    QTest::newRow("read: missing folder") << files + "/none/x.txt" << false << FailureCode::PathNotFound;
    QTest::newRow("read: parent is a file") << files + "/plain.txt/x.txt" << false << FailureCode::PathNotFound;
    QTest::newRow("read: unreadable file") << files + "/secret.txt" << false << FailureCode::PermissionDenied;
    QTest::newRow("read: a folder") << files << false << FailureCode::PathFileAccess;
    QTest::newRow("write: missing folder") << files + "/none/x.txt" << true << FailureCode::PathNotFound;
    QTest::newRow("write: read-only folder") << files + "/readonly/x.txt" << true << FailureCode::PermissionDenied;
    QTest::newRow("write: read-only file") << files + "/locked.txt" << true << FailureCode::PermissionDenied;
    QTest::newRow("write: a folder") << files << true << FailureCode::PathFileAccess;
    QTest::newRow("write: full disk") << QString("/dev/full") << true << FailureCode::DiskFull;
}

void TestPlatform::fileFailureOfDevice()
{
    QFETCH(QString, path);
    QFETCH(bool, write);
    QFETCH(long, code);
    const FileUse use = write ? FileUse::Write : FileUse::Read;
    QCOMPARE(failureCode([&] {
                 QFile file(path);
                 if (!file.open(write ? QIODevice::WriteOnly : QIODevice::ReadOnly))
                     throw fileFailure(file, use);
                 if (write && (file.write("x") != 1 || !file.flush()))
                     throw fileFailure(file, use);
             }),
             code);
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

    QTest::newRow("COM1") << ini << "COM1"
                          << "/dev/ttyS0";
    QTest::newRow("com2") << ini << "com2"
                          << "/dev/ttyS1";
    QTest::newRow("COM10") << ini << "COM10"
                           << "/dev/ttyS9";
    QTest::newRow("LPT1") << ini << "LPT1"
                          << "/dev/lp0";
    QTest::newRow("LPT2") << ini << "LPT2"
                          << "/dev/lp1";
    QTest::newRow("COM3 mapped") << ini << "COM3"
                                 << "/dev/ttyUSB0";
    QTest::newRow("COM3 without settings") << none << "COM3"
                                           << "/dev/ttyS2";
    QTest::newRow("map of another section") << ini << "COM4"
                                            << "/dev/ttyS3";
    QTest::newRow("COM0") << ini << "COM0"
                          << "";
    QTest::newRow("COM") << ini << "COM"
                         << "";
    QTest::newRow("PRN") << ini << "PRN"
                         << "";
    QTest::newRow("empty") << ini << ""
                           << "";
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

bool TestPlatform::startCopy(QProcess &copy, QProcessEnvironment env, const QString &name, bool hold)
{
    env.insert(kClaimVar, name);
    if (hold)
        env.insert(kHoldVar, "1");
    copy.setProcessEnvironment(env);
    copy.start(QCoreApplication::applicationFilePath(), {});
    if (!copy.waitForStarted())
        return false;
    if (!hold)
        return true;
    while (!copy.canReadLine())
        if (!copy.waitForReadyRead())
            return false;
    return copy.readLine() == "held\n";
}

int TestPlatform::claimInCopy(const QProcessEnvironment &env, const QString &name)
{
    QProcess copy;
    if (!startCopy(copy, env, name, false) || !copy.waitForFinished() || copy.exitStatus() != QProcess::NormalExit)
        return -1;
    return copy.exitCode();
}

// Copies of one account: the first keeps the others out while it runs, in
// the account's runtime folder.
void TestPlatform::singleInstance()
{
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir runtime;
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("TMPDIR", temp.path());

    QProcess holder;
    QVERIFY(startCopy(holder, env, name, true));
    QCOMPARE(filesIn(runtime.path()).size(), 1);
    QVERIFY(filesIn(temp.path()).isEmpty());
    QCOMPARE(claimInCopy(env, name), 1);

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(holder.exitCode(), 0);
    QCOMPARE(claimInCopy(env, name), 0);

    // This process's own claim keeps copies out too, until it gives it back.
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QVERIFY(platform::claimSingleInstance(name));
    QCOMPARE(claimInCopy(env, name), 1);
    platform::releaseSingleInstance();
    QVERIFY(filesIn(runtime.path()).isEmpty());
    QCOMPARE(claimInCopy(env, name), 0);
    if (ownRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", ownRuntime);
}

void TestPlatform::singleInstanceWaysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("returns from main") << "returns";
    QTest::newRow("ends at once") << "ends at once";
    QTest::newRow("is killed") << "killed";
}
// However a copy ends, the next start of the account runs: a copy that
// ends by itself gives its lock back, a dead copy's lock is taken over.
void TestPlatform::singleInstanceWaysOut()
{
    QFETCH(QString, way);
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("TMPDIR", runtime.path());

    QProcessEnvironment holderEnv = env;
    if (way == "ends at once")
        holderEnv.insert(kEndAtOnceVar, "1");
    QProcess holder;
    QVERIFY(startCopy(holder, holderEnv, name, true));
    QCOMPARE(filesIn(runtime.path()).size(), 1);
    if (way == "killed")
        holder.kill();
    else
        holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    if (way != "killed") {
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(filesIn(runtime.path()), QStringList());
    }
    QCOMPARE(claimInCopy(env, name), 0);
}

void TestPlatform::singleInstanceLockFolder_data()
{
    QTest::addColumn<QString>("runtime"); // "usable", "unset", "missing", "a file", "relative", "open to others"
    QTest::addColumn<QString>("state");   // $XDG_STATE_HOME: "set", "relative", "unset"; or "no home" at all
    QTest::addColumn<QString>("found");   // the lock's own folder before the start: "", "open to others",
                                          // "another account's", "a link"
    QTest::addColumn<QString>("place");   // where the lock goes: "runtime", "state", "home", "none", "refused"
    QTest::newRow("runtime folder") << "usable"
                                    << "set"
                                    << ""
                                    << "runtime";
    QTest::newRow("no runtime folder") << "unset"
                                       << "set"
                                       << ""
                                       << "state";
    QTest::newRow("runtime folder missing") << "missing"
                                            << "set"
                                            << ""
                                            << "state";
    QTest::newRow("runtime folder is a file") << "a file"
                                              << "set"
                                              << ""
                                              << "state";
    QTest::newRow("runtime folder relative") << "relative"
                                             << "set"
                                             << ""
                                             << "state";
    QTest::newRow("runtime folder open to others") << "open to others"
                                                   << "set"
                                                   << ""
                                                   << "state";
    QTest::newRow("state folder in the home") << "unset"
                                              << "unset"
                                              << ""
                                              << "home";
    QTest::newRow("state folder relative") << "unset"
                                           << "relative"
                                           << ""
                                           << "home";
    QTest::newRow("no folder to lock in") << "unset"
                                          << "no home"
                                          << ""
                                          << "none";
    QTest::newRow("lock folder open to others") << "unset"
                                                << "set"
                                                << "open to others"
                                                << "refused";
    QTest::newRow("lock folder of another account") << "unset"
                                                    << "set"
                                                    << "another account's"
                                                    << "refused";
    QTest::newRow("lock folder is a link") << "unset"
                                           << "set"
                                           << "a link"
                                           << "refused";
}
// The lock lies in the account's runtime folder when it has a usable one,
// else in a folder of the account's own in its state folder, made closed to
// others; a folder there that another account could have made or may write
// in is refused, and no copy runs. Where no lock can be made at all the copy
// runs without one. Nothing goes to the shared temporary folder.
void TestPlatform::singleInstanceLockFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, state);
    QFETCH(QString, found);
    QFETCH(QString, place);
    const passwd *nobody = ::getpwnam("nobody");
    if (found == "another account's" && (::geteuid() != 0 || !nobody))
        QSKIP("a folder of another account needs root");
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    const QString account = name + "-" + QString::number(::geteuid());
    QTemporaryDir folder;
    const QString runtimeFolder = folder.filePath("run");
    const QString stateFolder = folder.filePath("state");
    const QString home = folder.filePath("home");
    const QString temp = folder.filePath("tmp");
    QVERIFY(QDir().mkpath(runtimeFolder) && QDir().mkpath(temp) && QDir().mkpath(home));
    QFile file(folder.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp);
    env.insert("HOME", home);
    env.remove("XDG_RUNTIME_DIR");
    env.remove("XDG_STATE_HOME");
    if (runtime == "usable") {
        env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    } else if (runtime == "missing") {
        env.insert("XDG_RUNTIME_DIR", folder.filePath("gone"));
    } else if (runtime == "a file") {
        env.insert("XDG_RUNTIME_DIR", file.fileName());
    } else if (runtime == "relative") {
        env.insert("XDG_RUNTIME_DIR", "run");
    } else if (runtime == "open to others") {
        QVERIFY(::chmod(QFile::encodeName(runtimeFolder).constData(), 0777) == 0);
        env.insert("XDG_RUNTIME_DIR", runtimeFolder);
    }
    if (state == "set")
        env.insert("XDG_STATE_HOME", stateFolder);
    else if (state == "relative")
        env.insert("XDG_STATE_HOME", "state");
    else if (state == "no home")
        env.insert("HOME", file.fileName() + "/home");

    const QString lockFolder = place == "runtime" ? runtimeFolder
                               : place == "home"  ? home + "/.local/state/" + account
                                                  : QDir(stateFolder).filePath(account);
    if (!found.isEmpty()) {
        const QByteArray path = QFile::encodeName(lockFolder);
        if (found == "a link") {
            const QString elsewhere = folder.filePath("elsewhere");
            QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(stateFolder));
            QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
            QVERIFY(QFile::link(elsewhere, lockFolder));
        } else {
            QVERIFY(QDir().mkpath(lockFolder));
            QVERIFY(::chmod(path.constData(), found == "open to others" ? 0777 : 0700) == 0);
            if (found == "another account's")
                QVERIFY(::chown(path.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        }
    }

    if (place == "refused") {
        QCOMPARE(claimInCopy(env, name), 2);
        QVERIFY(filesIn(lockFolder).isEmpty());
        return;
    }
    QProcess holder;
    holder.setWorkingDirectory(folder.path());
    QVERIFY(startCopy(holder, env, name, true));
    const QStringList inRuntime = filesIn(runtimeFolder);
    const QStringList inLockFolder = filesIn(lockFolder);
    // Held: a second copy is kept out, unless there is no lock at all.
    QCOMPARE(claimInCopy(env, name), place == "none" ? 0 : 1);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(holder.exitCode(), 0);
    QCOMPARE(inRuntime, place == "runtime" ? QStringList{account + ".lock"} : QStringList());
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    if (place == "state" || place == "home") {
        QCOMPARE(inLockFolder, QStringList{name + "-" + QSysInfo::machineHostName() + ".lock"});
        QCOMPARE(QFile::permissions(lockFolder) & 0x0077, QFileDevice::Permissions());
    }
    if (place == "none")
        QVERIFY(!QFileInfo::exists(QDir(stateFolder).filePath(account)));
}

void TestPlatform::singleInstanceOtherAccount_data()
{
    QTest::addColumn<bool>("otherRunning"); // else it died and left its lock
    QTest::newRow("another account's copy runs") << true;
    QTest::newRow("another account's copy died") << false;
}
// Accounts that share a sticky temporary folder and have no runtime folder
// never keep each other out, neither by a running copy nor by a dead one's
// lock.
void TestPlatform::singleInstanceOtherAccount()
{
    QFETCH(bool, otherRunning);
    if (::geteuid() != 0)
        QSKIP("running a copy as another account needs root");
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;

    // A copy of this program, a shared folder and a home for each account
    // that nobody can reach.
    QTemporaryDir folder;
    QString program;
    QString shared;
    prepareSharedTemp(folder, program, shared);
    if (QTest::currentTestFailed())
        return;
    const QString rootHome = folder.filePath("home-root");
    const QString nobodyHome = folder.filePath("home-nobody");
    QVERIFY(makeOwnedFolder(rootHome, 0, 0) && makeOwnedFolder(nobodyHome, nobodyUid, nobodyGid));

    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.remove("XDG_STATE_HOME");
    env.insert("TMPDIR", shared);
    env.insert(kClaimVar, name);
    const std::function<void()> asNobody = asAccount(nobodyUid, nobodyGid);

    // The other account is nobody while it runs; a dead copy is root's.
    QProcess other;
    QProcessEnvironment otherEnv = env;
    otherEnv.insert(kHoldVar, "1");
    otherEnv.insert("HOME", otherRunning ? nobodyHome : rootHome);
    other.setProcessEnvironment(otherEnv);
    if (otherRunning)
        other.setChildProcessModifier(asNobody);
    other.start(program, {});
    QVERIFY(other.waitForStarted());
    while (!other.canReadLine())
        QVERIFY(other.waitForReadyRead());
    QCOMPARE(other.readLine(), QByteArray("held\n"));
    if (!otherRunning) {
        other.kill();
        QVERIFY(other.waitForFinished());
    }

    QProcess mine;
    QProcessEnvironment mineEnv = env;
    mineEnv.insert("HOME", otherRunning ? rootHome : nobodyHome);
    mine.setProcessEnvironment(mineEnv);
    if (!otherRunning)
        mine.setChildProcessModifier(asNobody);
    mine.start(program, {});
    QVERIFY(mine.waitForFinished());
    QCOMPARE(mine.exitStatus(), QProcess::NormalExit);
    QCOMPARE(mine.exitCode(), 0);

    if (otherRunning) {
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
    }
}

// Another account plants, in the shared temporary folder, every name under
// which an account's lock could be looked for there: a lock file that names
// a live process, files and open folders. The account has no runtime folder;
// its copies keep each other out all the same, from a folder in its home.
void TestPlatform::singleInstancePlantedByAnother()
{
    if (::geteuid() != 0)
        QSKIP("planting as another account needs root");
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    QTemporaryDir folder;
    QString program;
    QString shared;
    prepareSharedTemp(folder, program, shared);
    if (QTest::currentTestFailed())
        return;
    const QString home = folder.filePath("home");
    QVERIFY(makeOwnedFolder(home, nobody->pw_uid, nobody->pw_gid));

    // Root is the other account here; nobody starts the copies.
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    const QString account = name + "-" + QString::number(nobody->pw_uid);
    QFile planted(QDir(shared).filePath(account + ".lock"));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("1\ntst_platform\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    planted.close();
    for (int n = 0; n < 10; ++n) {
        const QString path = QDir(shared).filePath(n == 0 ? account : account + "-" + QString::number(n));
        if (n % 2 == 0) {
            QFile blocker(path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.remove("XDG_STATE_HOME");
    env.insert("TMPDIR", shared);
    env.insert("HOME", home);
    env.insert(kClaimVar, name);
    const std::function<void()> asNobody = asAccount(nobody->pw_uid, nobody->pw_gid);
    QProcess first;
    QProcessEnvironment firstEnv = env;
    firstEnv.insert(kHoldVar, "1");
    first.setProcessEnvironment(firstEnv);
    first.setChildProcessModifier(asNobody);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    QVERIFY(waitForLine(first, "held\n"));

    QProcess second;
    second.setProcessEnvironment(env);
    second.setChildProcessModifier(asNobody);
    second.start(program, {});
    QVERIFY(second.waitForFinished());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);

    first.closeWriteChannel();
    QVERIFY(first.waitForFinished());
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(QFileInfo(home + "/.local/state/" + account).isDir());
}

void TestPlatform::secondStartFlood_data()
{
    QTest::addColumn<QString>("caller"); // "endless line" or "silent callers"
    QTest::newRow("a line that never ends") << "endless line";
    QTest::newRow("many callers that say nothing") << "silent callers";
}
// A caller on the second-start socket that sends more than a short line, or
// nothing at all, is dropped; the running copy keeps its memory and its open
// files, and answers a real second start once the flood is over.
void TestPlatform::secondStartFlood()
{
    QFETCH(QString, caller);
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir runtime;
    const ScopedEnv runtimeVar("XDG_RUNTIME_DIR", runtime.path());
    QProcess copy;
    QVERIFY(startAnswering(copy, name));
    const QString socket = runtime.filePath(name + "-" + QString::number(::geteuid()) + ".sock");
    QVERIFY(platform::callRunningCopy(name));
    const qint64 peakBefore = peakMemoryKb(copy.processId());
    QVERIFY(peakBefore > 0);

    if (caller == "endless line") {
        constexpr qint64 total = qint64(64) << 20;
        QLocalSocket flood;
        flood.connectToServer(socket);
        QVERIFY(flood.waitForConnected());
        qint64 sent = 0;
        connect(&flood, &QLocalSocket::bytesWritten, this, [&](qint64 bytes) { sent += bytes; });
        const QByteArray chunk(1 << 20, 'x');
        while (sent < total && flood.state() == QLocalSocket::ConnectedState) {
            if (flood.bytesToWrite() == 0)
                flood.write(chunk);
            if (!flood.waitForBytesWritten(5000))
                break;
        }
        // Dropped long before the end.
        QVERIFY(flood.state() == QLocalSocket::UnconnectedState || flood.waitForDisconnected(5000));
        QVERIFY2(sent < total / 4, qPrintable(QString("%1 bytes taken").arg(sent)));
    } else {
        // More than the copy may have open files.
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int n = 0; n < 300; ++n) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(socket);
            silent.back()->waitForConnected(1000);
        }
        // All dropped within a few seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(silent.begin(), silent.end(), [](const std::unique_ptr<QLocalSocket> &one) {
                    return one->state() == QLocalSocket::UnconnectedState;
                });
            },
            15000));
    }
    const qint64 grown = peakMemoryKb(copy.processId()) - peakBefore;
    QVERIFY2(grown < 8 * 1024, qPrintable(QString("grew by %1 kB").arg(grown)));
    QVERIFY(QTest::qWaitFor([&] { return platform::callRunningCopy(name, 1000); }, 10000));
    QCOMPARE(copy.state(), QProcess::Running);
    copy.closeWriteChannel();
    QVERIFY(copy.waitForFinished());
}

// A copy that loses its listening socket (no open file left when a caller
// came, so it could not be accepted) listens again once it has files again.
void TestPlatform::secondStartSocketComesBack()
{
    const QString name = "tst_platform_" + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir runtime;
    const ScopedEnv runtimeVar("XDG_RUNTIME_DIR", runtime.path());
    QProcess copy;
    QVERIFY(startAnswering(copy, name));
    const QString socket = runtime.filePath(name + "-" + QString::number(::geteuid()) + ".sock");

    copy.write("f");
    QVERIFY(waitForLine(copy, "full\n"));
    QLocalSocket caller;
    caller.connectToServer(socket);
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(socket); }, 5000));
    QVERIFY(!platform::callRunningCopy(name, 1000));

    copy.write("r");
    QVERIFY(waitForLine(copy, "freed\n"));
    QVERIFY(QTest::qWaitFor([&] { return platform::callRunningCopy(name, 1000); }, 10000));
    copy.closeWriteChannel();
    QVERIFY(copy.waitForFinished());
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
    if (qEnvironmentVariableIsSet(kAnswerVar))
        return answeringCopy();
    TestPlatform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
