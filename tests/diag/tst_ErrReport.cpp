/*
 * Tests the error reporters ErrReport and ErrLog, the run-log writer WriteLog, basBase_Pause and
 * the guarded procedure wrappers. They run against a fixture Workstation with a fixed clock, whose
 * recording seam captures beeps, message boxes, pointer changes and pauses instead of showing or
 * doing them. init builds a fresh workstation for every test and points the globals gErrFile and
 * gLogFile into a LOG folder inside it; cleanup drops it again. Expected file contents are built
 * as Qt strings and converted to CP950 before being compared byte for byte with what is read back.
 * The database tests use a real SQLite or PostgreSQL test database provided by the fixture.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <memory>
#include <new>
#include <sys/resource.h>

using platform::Pointer;

namespace {

// The line the error file gets ahead of each report, at the workstation's clock of 2024-05-01
// 13:45:10, with the date as two-digit year/month/day; the space before CRLF is part of the
// expected bytes.
const QString kTimeLine = "**記錄時間 - 24/05/01, 13:45:10 \r\n";

// The report of one failure as the error file holds it, without its time line.
QString reportBody(const QString &tag, const QString &code, const QString &message)
{
    // Fields are separated by CRLF, the message is indented by five spaces and a blank line ends
    // the report; tests build whole error files by concatenating kTimeLine and these bodies.
    return "處理程序: (" + tag + ")\r\n執行錯誤, 代碼: " + code + "\r\n訊息: \r\n     " + message + "\r\n\r\n";
}

// The run log as it should read: one line per text, at the test's clock.
QByteArray runLog(const QStringList &lines)
{
    // Each text gets the ISO timestamp, " => " and CRLF; an empty list yields an empty byte array.
    QString text;
    for (const QString &line : lines)
        text += "2024-05-01 13:45:10 => " + line + "\r\n";
    // Encoded to CP950 because the log is compared as raw bytes.
    return platform::toCp950(text);
}

} // namespace

// Lets Backend travel through QFETCH as a data column of databaseReasonLogged_data.
Q_DECLARE_METATYPE(fixture::Backend)

class TestErrReport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void errReport_data();
    void errReport();
    void errLog_data();
    void errLog();
    void reportsAppend();
    void logFolderMissing();
    void fullDisk_data();
    void fullDisk();
    void databaseLineLost();
    void databaseReasonLogged_data();
    void databaseReasonLogged();

    void writeLog();
    void writeLogKeepsLines_data();
    void writeLogKeepsLines();
    void writeLogToGivenFile();
    void writeLogFailure();

    void pause_data();
    void pause();

    void guardedBody_data();
    void guardedBody();

private:
    // Dereferences station, so it is valid only between init and cleanup.
    fixture::RecordingSeam &recorder() { return station->seam(); }
    std::unique_ptr<fixture::Workstation> station;
    QString logFolder;
};

void TestErrReport::init()
{
    // This fixed time is the stamp in every expected line; tests that need a later one set
    // recorder().fixedNow.
    station = std::make_unique<fixture::Workstation>(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)));
    // The reports and the run log in a folder of their own, which a test may take away.
    QVERIFY(QDir(station->folder()).mkdir("LOG"));
    logFolder = station->path("LOG");
    // Reset for every test because databaseLineLost points gLogFile somewhere else.
    gErrFile = logFolder + "/AutoZEL.ERR";
    gLogFile = logFolder + "/AutoZEL.LOG";
}

void TestErrReport::cleanup() { station.reset(); }

// ------------------------------------------------------------------ reporters

void TestErrReport::errReport_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("logLine"); // empty: the run log is not touched
    QTest::addColumn<QString>("shown");   // the message as the box shows it; empty: the description

    // The description stays as it is in the error file; "shown" replaces it in the box for codes
    // the program translates. A non-empty logLine marks a database failure (3709 or a negative
    // code), which adds one line "資料庫錯誤 (tag): description" to the run log.
    QTest::newRow("file not found")
        << "InitGlobal" << 53L << "File not found"
        << "處理程序: (InitGlobal)\r\n執行錯誤, 代碼: 53\r\n訊息: \r\n     File not found\r\n\r\n"
        << "" << "找不到檔案";
    QTest::newRow("own code with detail")
        << "fdORDERI_Load" << 13L << "Conversion failed"
        << "處理程序: (fdORDERI_Load)\r\n執行錯誤, 代碼: 13\r\n訊息: \r\n     Conversion failed\r\n\r\n"
        << "" << "資料型態不符：Conversion failed";
    QTest::newRow("object not set")
        << "cmdQry_Click" << 91L << "Object variable or With block variable not set"
        << "處理程序: (cmdQry_Click)\r\n執行錯誤, 代碼: 91\r\n訊息: \r\n     Object variable or With block variable not set\r\n\r\n"
        << "" << "未連線（物件沒有設定）";
    // An English 3709 text gets both a translated box and a run log line carrying the original
    // text.
    QTest::newRow("closed connection")
        << "cmdQry_Click" << 3709L
        << "The connection cannot be used to perform this operation. It is either closed or invalid in this context."
        << "處理程序: (cmdQry_Click)\r\n執行錯誤, 代碼: 3709\r\n訊息: \r\n     The connection cannot be used to "
           "perform this operation. It is either closed or invalid in this context.\r\n\r\n"
        << "資料庫錯誤 (cmdQry_Click): The connection cannot be used to perform this operation. It is either closed or "
           "invalid in this context."
        << "未連線（連線已關閉或無效）";
    // When the description already states the cause, the box shows it unchanged, but the run log
    // line is still written.
    QTest::newRow("closed connection with its cause")
        << "cmdQry_Click" << 3709L << "未連線：找不到資料庫檔 /opt/autozel/DAT/POS.db"
        << "處理程序: (cmdQry_Click)\r\n執行錯誤, 代碼: 3709\r\n訊息: \r\n     未連線：找不到資料庫檔 /opt/autozel/DAT/POS.db\r\n\r\n"
        << "資料庫錯誤 (cmdQry_Click): 未連線：找不到資料庫檔 /opt/autozel/DAT/POS.db" << "";
    QTest::newRow("closed record set")
        << "cmdQry_Click" << 3704L << "Operation is not allowed when the object is closed."
        << "處理程序: (cmdQry_Click)\r\n執行錯誤, 代碼: 3704\r\n訊息: \r\n     Operation is not allowed when the object is closed.\r\n\r\n"
        << "" << "物件已經關閉，不能執行這個動作";
    // A negative driver code has no translation: the box shows the driver's text and the run log
    // gets it too.
    QTest::newRow("negative code, driver text")
        << "sub_Main" << -2147467259L << "[FreeTDS][SQL Server]Login failed"
        << "處理程序: (sub_Main)\r\n執行錯誤, 代碼: -2147467259\r\n訊息: \r\n     [FreeTDS][SQL Server]Login failed\r\n\r\n"
        << "資料庫錯誤 (sub_Main): [FreeTDS][SQL Server]Login failed" << "";
    QTest::newRow("Chinese description")
        << "cmdOK_Click" << 5L << "日期錯誤"
        << "處理程序: (cmdOK_Click)\r\n執行錯誤, 代碼: 5\r\n訊息: \r\n     日期錯誤\r\n\r\n"
        << "" << "";
    const QString failedOpen = "[unixODBC]FATAL:  password authentication failed for user \"VXSA\" "
                               "(DRIVER={PostgreSQL Unicode};SERVER=10.0.0.7;UID=VXSA;PWD=6053;)";
    // Only the run log line has the password value after PWD= replaced by asterisks; the error
    // file and the box keep the full text.
    QTest::newRow("connection text of a failed open")
        << "fmAutoZEL_InitForm" << -2147467259L << failedOpen
        << "處理程序: (fmAutoZEL_InitForm)\r\n執行錯誤, 代碼: -2147467259\r\n訊息: \r\n     " + failedOpen + "\r\n\r\n"
        << "資料庫錯誤 (fmAutoZEL_InitForm): [unixODBC]FATAL:  password authentication failed for user \"VXSA\" "
           "(DRIVER={PostgreSQL Unicode};SERVER=10.0.0.7;UID=VXSA;PWD=****;)"
        << "";
    const QString lines = "ERROR:  relation \"rsvbook\" does not exist\nLINE 1: Select * From RsvBook\n"
                          "                      ^\r\n(42P01) QPSQL: Unable to create query";
    // In the run log line every line break, LF or CRLF, becomes one space, so the text stays on a
    // single line.
    QTest::newRow("driver text of several lines")
        << "fmAutoZEL_cmdQry_Click" << -2147217900L << lines
        << "處理程序: (fmAutoZEL_cmdQry_Click)\r\n執行錯誤, 代碼: -2147217900\r\n訊息: \r\n     " + lines + "\r\n\r\n"
        << "資料庫錯誤 (fmAutoZEL_cmdQry_Click): ERROR:  relation \"rsvbook\" does not exist LINE 1: Select * From "
           "RsvBook                       ^ (42P01) QPSQL: Unable to create query"
        << "";
}

void TestErrReport::errReport()
{
    QFETCH(QString, tag);
    QFETCH(long, code);
    QFETCH(QString, description);
    QFETCH(QString, body);
    QFETCH(QString, logLine);
    QFETCH(QString, shown);
    // Drops pointer changes recorded before the call, so only the report's own are compared.
    recorder().pointers.clear();

    ErrReport(tag, Failure{code, description});

    QCOMPARE(fixture::readFile(gErrFile), platform::toCp950(kTimeLine + body));
    QCOMPARE(recorder().beeps, 1);
    QCOMPARE(recorder().messages.size(), 1);
    // The error file keeps the description; the operator reads the program's own codes in Chinese.
    QCOMPARE(recorder().messages[0].text, shown.isEmpty() ? body : QString(body).replace(description, shown));
    QCOMPARE(recorder().messages[0].icon, platform::Icon::Warning);
    QCOMPARE(recorder().messages[0].buttons, platform::Buttons::Ok);
    // Exactly one pointer change, back to the default.
    QCOMPARE(recorder().pointers, QList<Pointer>{Pointer::Default});
    // The log file must not even exist, which shows that a non-database failure never creates the
    // run log.
    if (logLine.isEmpty())
        QVERIFY(!QFileInfo::exists(gLogFile));
    else
        QCOMPARE(fixture::readFile(gLogFile), runLog({logLine}));
}

void TestErrReport::errLog_data()
{
    QTest::addColumn<long>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logLine"); // empty: the run log is not touched

    // ErrLog writes a standard message for the code into the error file instead of the
    // description: the database codes get the generic application-defined text and the description
    // goes only to the run log line.
    QTest::newRow("database failure") << -2147467259L << "ERROR: relation \"ORDERI\" does not exist"
                                      << "Application-defined or object-defined error"
                                      << "資料庫錯誤 (getParamValue): ERROR: relation \"ORDERI\" does not exist";
    QTest::newRow("no driver for the provider")
        << 3706L << "Provider cannot be found. It may not be properly installed. (QODBC)"
        << "Application-defined or object-defined error"
        << "資料庫錯誤 (getParamValue): Provider cannot be found. It may not be properly installed. (QODBC)";
    QTest::newRow("closed connection") << 3709L << "The connection cannot be used to perform this operation."
                                       << "Application-defined or object-defined error"
                                       << "資料庫錯誤 (getParamValue): The connection cannot be used to perform "
                                          "this operation.";
    QTest::newRow("file not found") << 53L << "No such file or directory"
                                    << "File not found"
                                    << "";
    // Even with an empty description, code 76 yields its standard message "Path not found".
    QTest::newRow("path not found") << 76L << ""
                                    << "Path not found"
                                    << "";
}

void TestErrReport::errLog()
{
    QFETCH(long, code);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(QString, logLine);

    ErrLog("getParamValue", Failure{code, description});

    QCOMPARE(fixture::readFile(gErrFile),
             platform::toCp950(kTimeLine + reportBody("getParamValue", QString::number(code), message)));
    // ErrLog is silent: no beep, no box and no pointer change.
    QCOMPARE(recorder().beeps, 0);
    QVERIFY(recorder().messages.isEmpty());
    QVERIFY(recorder().pointers.isEmpty());
    if (logLine.isEmpty())
        QVERIFY(!QFileInfo::exists(gLogFile));
    else
        QCOMPARE(fixture::readFile(gLogFile), runLog({logLine}));
}

void TestErrReport::reportsAppend()
{
    const QByteArray earlier = platform::toCp950("前一份報告\r\n");
    // The file already holds a report, so the new reports must be appended after it rather than
    // overwrite it.
    fixture::writeCp950File(gErrFile, {"前一份報告"});

    ErrReport("InitGlobal", Failure{53, "File not found"});
    // Moving the clock between the two reports shows that each time line is taken when its own
    // report is made, giving 24/12/31, 09:05:07 for the second one.
    recorder().fixedNow = QDateTime(QDate(2024, 12, 31), QTime(9, 5, 7));
    // Code 61 is reported as "Disk full" whatever description it carries.
    ErrLog("WriteLog", Failure{61, "No space left on device"});

    QCOMPARE(fixture::readFile(gErrFile),
             earlier
                 + platform::toCp950(kTimeLine + reportBody("InitGlobal", "53", "File not found")
                                     + "**記錄時間 - 24/12/31, 09:05:07 \r\n"
                                     + reportBody("WriteLog", "61", "Disk full")));
}

void TestErrReport::logFolderMissing()
{
    // With the LOG folder gone, neither file can be opened.
    QVERIFY(QDir(logFolder).removeRecursively());

    ErrReport("InitGlobal", Failure{53, "File not found"});
    QCOMPARE(recorder().beeps, 1);
    QCOMPARE(recorder().messages.size(), 1);
    // The box still appears, with the translated message, even though the error file could not be
    // written.
    QCOMPARE(recorder().messages[0].text, reportBody("InitGlobal", "53", "找不到檔案"));
    QCOMPARE(recorder().pointers, QList<Pointer>{Pointer::Default});

    ErrLog("getParamValue", Failure{3021, "EOF"});
    WriteLog("轉入資料筆數：3");

    // The failed writes of ErrLog and WriteLog add no second beep or box.
    QCOMPARE(recorder().beeps, 1);
    QCOMPARE(recorder().messages.size(), 1);
    // Neither reporter recreates the folder.
    QVERIFY(!QFileInfo::exists(logFolder));
}

namespace {

// Files may grow to `bytes` and no further while the object lives, as on a
// disk that fills up there: a write past it fails with EFBIG instead of
// ending the program.
class FileSizeLimit {
public:
    // Saves the current limit and ignores SIGXFSZ before lowering the soft limit, so a write past
    // the limit fails with EFBIG instead of the signal ending the test process; the hard limit is
    // kept.
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(bytes), saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, the reverse order of the constructor.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

} // namespace

void TestErrReport::fullDisk_data()
{
    QTest::addColumn<int>("room"); // bytes the files may still grow by; -1: /dev/full
    // Both files are made symlinks to /dev/full, where every write fails with ENOSPC.
    QTest::newRow("no space left (/dev/full)") << -1;
    QTest::newRow("not a byte more") << 0;
    // Twenty bytes would take part of a report, so this row catches a reporter that writes
    // piecemeal and leaves a partial report behind.
    QTest::newRow("room for the start of a report") << 20;
}

// The operator still sees the report; what the files held stays as it was,
// with nothing half-written after it.
void TestErrReport::fullDisk()
{
    QFETCH(int, room);
    // The earlier content that both files hold before the limit applies.
    const QByteArray earlier = platform::toCp950(kTimeLine + reportBody("InitGlobal", "53", "File not found"));
    // One loud report, plus a quiet database report that also tries to add a run log line.
    auto report = [] {
        ErrReport("fmAutoZEL_cmdExec_Click", Failure{-2147467259, "could not write block"});
        ErrLog("getParamValue", Failure{3709, "closed"});
    };
    if (room < 0) {
        QVERIFY(QFile::link("/dev/full", gErrFile));
        QVERIFY(QFile::link("/dev/full", gLogFile));
        report();
        WriteLog("轉入資料筆數：3");
        // The link is still a link, so the reporters did not replace it with a regular file.
        QCOMPARE(QFileInfo(gErrFile).symLinkTarget(), QString("/dev/full"));
    } else {
        for (const QString &file : {gErrFile, gLogFile}) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(earlier), earlier.size());
        }
        {
            // The files may grow by `room` bytes past their current size; the scope ends before
            // the files are read back, so the reading runs without the limit.
            const FileSizeLimit full(earlier.size() + room);
            report();
            WriteLog("轉入資料筆數：3");
        }
        // Nothing was appended, not even the part that would have fitted.
        QCOMPARE(fixture::readFile(gErrFile), earlier);
        QCOMPARE(fixture::readFile(gLogFile), earlier);
    }
    // Only ErrReport's single box and beep; the failed writes do not produce a further report.
    QCOMPARE(recorder().beeps, 1);
    QCOMPARE(recorder().messages.size(), 1);
    QCOMPARE(recorder().messages[0].text,
             reportBody("fmAutoZEL_cmdExec_Click", "-2147467259", "could not write block"));
    QCOMPARE(recorder().pointers, QList<Pointer>{Pointer::Default});
}

// A run log that cannot be written loses the database line and nothing else:
// no report about it is added to the error file.
void TestErrReport::databaseLineLost()
{
    // The run log now lies in a folder that does not exist, while the error file stays writable.
    gLogFile = station->path("missing/AutoZEL.LOG");

    ErrReport("fmAutoZEL_cmdQry_Click", Failure{-2147467259, "no such table: RsvBook"});
    ErrLog("getParamValue", Failure{3709, "closed"});

    // Both reports reach the error file, but the failed run log write adds no third report, unlike
    // writeLogFailure where WriteLog itself is given an unwritable path.
    QCOMPARE(fixture::readFile(gErrFile),
             platform::toCp950(kTimeLine + reportBody("fmAutoZEL_cmdQry_Click", "-2147467259", "no such table: RsvBook")
                               + kTimeLine
                               + reportBody("getParamValue", "3709", "Application-defined or object-defined error")));
    QCOMPARE(recorder().messages.size(), 1);
    // The missing folder is not created on the way.
    QVERIFY(!QFileInfo::exists(station->path("missing")));
}

void TestErrReport::databaseReasonLogged_data()
{
    QTest::addColumn<fixture::Backend>("backend");
    QTest::addColumn<bool>("wrongPassword"); // else a statement on a missing table
    QTest::addColumn<QString>("reason");

    QTest::newRow("sqlite: missing table") << fixture::Backend::SQLite << false << "no such table: RsvBook";
    QTest::newRow("postgresql: missing table")
        << fixture::Backend::PostgreSQL << false << "ERROR:  relation \"rsvbook\" does not exist";
    QTest::newRow("postgresql: wrong password")
        << fixture::Backend::PostgreSQL << true << "password authentication failed for user";
}

// What the driver said reaches the run log from a real database, through a
// guarded procedure (a statement) or the quiet connection opener.
void TestErrReport::databaseReasonLogged()
{
    QFETCH(fixture::Backend, backend);
    QFETCH(bool, wrongPassword);
    QFETCH(QString, reason);
    // A real database of the chosen backend, whose connection text holds a valid password.
    fixture::TestDatabase db(backend);

    QString tag;
    if (wrongPassword) {
        tag = "ConnectADO";
        std::unique_ptr<Connection> cnn;
        // section() keeps everything before the first "Password=", so the wrong password replaces
        // the original one together with anything after it.
        const QString text = db.connectionText().section("Password=", 0, 0) + "Password=Wr0ngSecret";
        // ConnectADO reports the failure by returning false; its reason is expected in the run log
        // under the tag ConnectADO.
        QVERIFY(!ConnectADO(text, cnn));
    } else {
        tag = "fmAutoZEL_cmdQry_Click";
        std::unique_ptr<Connection> cnn;
        QVERIFY(ConnectADO(db.connectionText(), cnn));
        // guarded catches the failure thrown by execute on the missing table and reports it with a
        // box.
        guarded(tag, [&] { cnn->execute("Select RsvCode From RsvBook Where BookDate = '2024/01/05'"); });
        QCOMPARE(recorder().messages.size(), 1);
    }

    const QString log = platform::fromCp950(fixture::readFile(gLogFile));
    const QString prefix = "2024-05-01 13:45:10 => 資料庫錯誤 (" + tag + "): ";
    // Only the reason is matched, because drivers add further detail around it.
    QVERIFY2(log.startsWith(prefix) && log.contains(reason), qPrintable(log));
    // Exactly one CR and one LF: the driver's text, possibly several lines long, has been
    // flattened to a single line.
    QVERIFY2(log.endsWith("\r\n") && log.count('\n') == 1 && log.count('\r') == 1, qPrintable(log));
    // The wrong password never reaches the log.
    QVERIFY(!log.contains("Wr0ngSecret"));
}

// ------------------------------------------------------------------- run log

void TestErrReport::writeLog()
{
    WriteLog("轉入資料筆數：3");
    // Changing the clock between the two calls shows that each line carries the time of its own
    // call.
    recorder().fixedNow = QDateTime(QDate(2024, 5, 2), QTime(8, 0, 9));
    WriteLog("second");

    QCOMPARE(fixture::readFile(gLogFile),
             platform::toCp950("2024-05-01 13:45:10 => 轉入資料筆數：3\r\n2024-05-02 08:00:09 => second\r\n"));
    // A successful WriteLog never creates the error file.
    QVERIFY(!QFileInfo::exists(gErrFile));
}

void TestErrReport::writeLogKeepsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // CR and LF are written as the two-character escapes \r and \n, so a text cannot forge a
    // timestamped line of its own.
    QTest::newRow("a forged entry") << "R0001\r\n2024-05-01 13:45:11 => 轉入：訂席 R9999"
                                    << "R0001\\r\\n2024-05-01 13:45:11 => 轉入：訂席 R9999";
    QTest::newRow("a lone line feed and a tab") << "蒜蓉\n龍蝦\t" << "蒜蓉\\n龍蝦\\t";
    // Other control characters, DEL, U+2028 and U+0085 become \x{hex} with the code in lower-case
    // hex.
    QTest::newRow("escape and other controls") << QString("a\x1b[2Jb\x7f") + QChar(0x2028) + QChar(0x85)
                                                << "a\\x{1b}[2Jb\\x{7f}\\x{2028}\\x{85}";
}
// Every text stays on its line: control characters are written as visible
// escapes, so no booking code or dish name can start a line of its own.
void TestErrReport::writeLogKeepsLines()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    // WriteLog returns true when the line was written.
    QVERIFY(WriteLog(text));
    QCOMPARE(fixture::readFile(gLogFile), platform::toCp950("2024-05-01 13:45:10 => " + written + "\r\n"));
}

void TestErrReport::writeLogToGivenFile()
{
    const QString other = station->path("other.log");
    // The second argument replaces gLogFile for this call only.
    WriteLog("訂席", other);

    QCOMPARE(fixture::readFile(other), platform::toCp950("2024-05-01 13:45:10 => 訂席\r\n"));
    QVERIFY(!QFileInfo::exists(gLogFile));
    QVERIFY(!QFileInfo::exists(gErrFile));
}

void TestErrReport::writeLogFailure()
{
    // WriteLog returns false when the file cannot be opened.
    QVERIFY(!WriteLog("lost", station->path("missing/other.log")));

    // The failure is reported quietly in the error file under the tag WriteLog as code 76, and the
    // missing folder is not created.
    QCOMPARE(fixture::readFile(gErrFile),
             platform::toCp950(kTimeLine + reportBody("WriteLog", "76", "Path not found")));
    QVERIFY(!QFileInfo::exists(station->path("missing")));
    QVERIFY(!QFileInfo::exists(gLogFile));
    QCOMPARE(recorder().beeps, 0);
    QVERIFY(recorder().messages.isEmpty());
}

// --------------------------------------------------------------------- pause

void TestErrReport::pause_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<QList<int>>("pauses");
    // The seconds are turned into whole milliseconds by rounding: 0.29f is slightly below 0.29, so
    // truncating would give 289, not 290.
    QTest::newRow("0.05") << 0.05f << QList<int>{50};
    QTest::newRow("0.29") << 0.29f << QList<int>{290};
    QTest::newRow("1") << 1.0f << QList<int>{1000};
    // 0.0004 s rounds to 0 ms, and a zero pause is not requested at all.
    QTest::newRow("fraction of a ms") << 0.0004f << QList<int>{};
    QTest::newRow("0") << 0.0f << QList<int>{};
}

void TestErrReport::pause()
{
    QFETCH(float, seconds);
    QFETCH(QList<int>, pauses);
    // The seam records the requested milliseconds instead of sleeping.
    basBase_Pause(seconds);
    QCOMPARE(recorder().pauses, pauses);
}

// ---------------------------------------------------------- guarded procedures

namespace {

// A procedure in the program's shape: sets its result on the way and fails
// (or not) half-way through.
enum class Fault { None, Failure, OutOfMemory };

// The result shows how far the body got: "reached" means it failed after the first assignment,
// "done" that it finished; getting it back shows that the wrapper swallows the failure and the
// caller carries on.
QString guardedProcedure(bool quiet, Fault fault)
{
    QString result;
    auto body = [&] {
        result = "reached";
        if (fault == Fault::Failure)
            throw Failure{13, "Conversion failed"};
        if (fault == Fault::OutOfMemory)
            throw std::bad_alloc();
        result = "done";
    };
    if (quiet)
        guardedQuiet("fdORDERI_Load", body);
    else
        guarded("fdORDERI_Load", body);
    return result;
}

} // namespace

void TestErrReport::guardedBody_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown"); // the box's message line

    // The report prefix shared by the code 13 rows.
    const QString typeMismatch = "處理程序: (fdORDERI_Load)\r\n執行錯誤, 代碼: 13\r\n訊息: \r\n     ";
    QTest::newRow("guarded, no failure") << false << Fault::None << "done"
                                         << "" << "";
    QTest::newRow("guarded, failure") << false << Fault::Failure << "reached"
                                      << typeMismatch + "Conversion failed\r\n\r\n" << "資料型態不符：Conversion failed";
    // The error file gets the English "Out of memory", while the box shows its Chinese text.
    QTest::newRow("guarded, out of memory")
        << false << Fault::OutOfMemory << "reached"
        << "處理程序: (fdORDERI_Load)\r\n執行錯誤, 代碼: 7\r\n訊息: \r\n     Out of memory\r\n\r\n" << "記憶體不足";
    QTest::newRow("quiet, no failure") << true << Fault::None << "done"
                                       << "" << "";
    // guardedQuiet writes the code's standard message "Type mismatch" instead of the description,
    // and shows no box.
    QTest::newRow("quiet, failure") << true << Fault::Failure << "reached" << typeMismatch + "Type mismatch\r\n\r\n"
                                    << "";
}

void TestErrReport::guardedBody()
{
    QFETCH(bool, quiet);
    QFETCH(Fault, fault);
    QFETCH(QString, result);
    QFETCH(QString, body);
    QFETCH(QString, shown);

    QCOMPARE(guardedProcedure(quiet, fault), result);

    // Rows without a failure expect the error file to read back empty.
    QCOMPARE(fixture::readFile(gErrFile), body.isEmpty() ? QByteArray() : platform::toCp950(kTimeLine + body));
    // Only guarded with a failure beeps and shows a box; guardedQuiet never does.
    const bool loud = !quiet && !body.isEmpty();
    QCOMPARE(recorder().beeps, loud ? 1 : 0);
    QCOMPARE(recorder().messages.size(), loud ? 1 : 0);
    if (loud)
        QCOMPARE(recorder().messages[0].text, body.section("訊息: \r\n     ", 0, 0) + "訊息: \r\n     " + shown + "\r\n\r\n");
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestErrReport)

#include "tst_ErrReport.moc"
