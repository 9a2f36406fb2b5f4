// Customer display and cash drawer: every model's bytes as they arrive at a
// pseudo-terminal that stands in for the port (mapped through [PORTS]), with
// the pauses and window-message processing at the places they were asked
// for; field alignment; the time-text check.
#include "Fixture.h"
#include "diag/ErrReport.h"
#include "lib/devices/CustomerDisplay.h"
#include "platform/Cp950.h"
#include "platform/Ports.h"
#include "settings/InitGlobal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal standing in for a port: the program writes to its slave
// device, the test reads the bytes at the master side. The test keeps a
// slave open of its own, so the line stays up between the program's opens.
class PseudoTerminal {
public:
    // Opens the master without blocking and without making it the controlling terminal, then
    // unlocks the slave side; if any step fails, the constructor returns early, slave stays -1 and
    // ok() reports false.
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        device = QString::fromLocal8Bit(ptsname(master));
        // The test's own slave stays open for the terminal's whole life, so the line stays up
        // between the program's opens and closes of the same device, and bytes written in between
        // are not lost.
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    // Both ends are required: the master to read from, and the slave that keeps the line up.
    bool ok() const { return master >= 0 && slave >= 0; }

    // What has arrived so far.
    QByteArray drain()
    {
        QByteArray bytes;
        char buffer[512];
        for (;;) {
            // The master is non-blocking, so once nothing is left the read fails and the loop ends
            // instead of waiting.
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, n);
                continue;
            }
            // Only an interrupted read is retried; end of data, no data yet or any other error all
            // end the loop.
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        // received counts every byte ever drained from this terminal, including bytes drained by
        // the seam at pause and event marks, not only the bytes this call returns.
        received += bytes.size();
        return bytes;
    }
    // What arrives until total bytes have come in all, or a generous deadline.
    QByteArray drainUntil(qsizetype total)
    {
        QByteArray bytes = drain();
        // If fewer bytes than expected ever come, the loop gives up after five seconds and returns
        // what it has, so the comparison then fails instead of hanging.
        const QDeadlineTimer deadline(5000);
        // total is compared with the running count, so a caller passes the byte count of the whole
        // expected stream even when part of it was already drained at the seam's marks.
        while (received < total && !deadline.hasExpired()) {
            // Waits up to 50 ms for the master to become readable before draining again, rather
            // than spinning on reads.
            pollfd readable{master, POLLIN, 0};
            ::poll(&readable, 1, 50);
            bytes += drain();
        }
        return bytes;
    }

    QString device;
    int slave = -1;
    qsizetype received = 0;

private:
    int master = -1;
};

// Bytes as readable text: printable ASCII as it is, anything else as <XX>.
QString render(const QByteArray &bytes)
{
    QString text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // '<' and '{' are escaped as well, so a real byte can never look like a <XX> escape or a
        // {pause}/{events} mark. For example, byte 0x1B renders as "<1B>" and '<' renders as
        // "<3C>".
        if (value >= 0x20 && value <= 0x7E && value != '<' && value != '{')
            text += QChar(value);
        else
            text += QString("<%1>").arg(value, 2, 16, QChar(u'0')).toUpper();
    }
    return text;
}

// Records, besides what the recording seam keeps, where in the byte stream
// each pause and each processing of window messages was asked for.
class StreamSeam : public fixture::RecordingSeam {
public:
    PseudoTerminal *pty = nullptr;
    QString stream;
    void pause(int ms) override
    {
        // The base class still records the length, so tests can check seam.pauses as well as the
        // stream.
        RecordingSeam::pause(ms);
        // Draining before appending the mark puts the mark after the bytes that are readable at
        // the moment of the call, which is how the stream shows where in the output each pause was
        // asked for.
        stream += render(pty->drain()) + QString("{pause %1}").arg(ms);
    }
    void processEvents() override { stream += render(pty->drain()) + "{events}"; }
};

// The field of a display line, worked out here on its own: whole characters
// while they fit into width bytes, blanks for the rest.
QByteArray field(const QString &text, int width, bool right)
{
    QByteArray kept;
    for (const QChar ch : text) {
        // Each character is encoded on its own, so a double-byte character is either kept whole or
        // not at all.
        const QByteArray encoded = platform::toCp950(QString(ch));
        // The loop stops at the first character that does not fit; later characters are dropped
        // even if they would fit. For example, "ABC歡迎" in 6 bytes keeps A, B, C and 歡 for 5 bytes,
        // stops at 迎 because it would make 7, and pads one blank.
        if (kept.size() + encoded.size() > width)
            break;
        kept += encoded;
    }
    const QByteArray blanks(width - kept.size(), ' ');
    return right ? blanks + kept : kept + blanks;
}

// The bytes and marks a table row stands for. Tokens, separated by blanks:
// hex bytes ("1B40"), an ASCII text ('qA'), a pause (~50), window messages
// (@), line n aligned left or right in w bytes (L1:20, R1:10), the first w
// characters of line n (F2:18).
QString expectedStream(const QString &tokens, const QStringList &lines, qsizetype *byteCount)
{
    QString text;
    *byteCount = 0;
    // Only real bytes are added to the count; pause and event marks take no bytes, which matches
    // what drainUntil waits for.
    auto add = [&](const QByteArray &bytes) {
        text += render(bytes);
        *byteCount += bytes.size();
    };
    static const QRegularExpression lineToken("^([LRF])([123]):(\\d+)$");
    for (const QString &token : tokens.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = lineToken.match(token);
        // The token kinds are tested in this order, and any token that matches no other kind is
        // read as hex, so a malformed token turns into whatever fromHex makes of it.
        if (token.startsWith(u'~')) {
            text += QString("{pause %1}").arg(token.mid(1));
        } else if (token == "@") {
            text += "{events}";
        } else if (token.startsWith(u'\'')) {
            // The surrounding quotes are stripped: 'qA' gives the two bytes "qA".
            add(token.mid(1, token.size() - 2).toLatin1());
        } else if (match.hasMatch()) {
            // Line numbers are 1-based, so L1 reads lines[0]; a call with no lines, as the cash
            // drawer test makes, must use no line tokens.
            const QString &line = lines[match.captured(2).toInt() - 1];
            const int width = match.captured(3).toInt();
            if (match.captured(1) == "F")
                add(platform::toCp950(line.left(width)));
            else
                add(field(line, width, match.captured(1) == "R"));
        } else {
            add(QByteArray::fromHex(token.toLatin1()));
        }
    }
    return text;
}

// Display lines that show the differences between the models: line 1 has a
// double-byte character across byte 15, line 2 is longer than every field,
// line 3 has fewer characters than bytes.
const QStringList kLines = {"小計 NT$1,234 元", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn",
                            "謝謝光臨 Thank you, please come again"};

} // namespace

class TestCustomerDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // One seam per test object; init replaces its contents before every test.
    StreamSeam seam;
    // A fresh terminal per test, so received and the pending bytes start at zero each time.
    std::unique_ptr<PseudoTerminal> pty;

    // Maps the ports to the pseudo-terminal; unmapped ports lead nowhere.
    void mapPorts(const QStringList &ports)
    {
        // Rewrites the whole settings file, so any earlier mapping is gone; gIniFile must already
        // point into the temporary folder.
        QStringList ini{"[PORTS]"};
        for (const QString &port : ports)
            ini << port + "=" + pty->device;
        // COM2 and LPT2 name a path that is never created in the temporary folder, so opening them
        // fails; those are the ports the open-failure tests use.
        ini << "COM2=" + folder.filePath("no-such-device") << "LPT2=" + folder.filePath("no-such-device");
        fixture::writeCp950File(gIniFile, ini);
    }
    QString logText() const { return platform::fromCp950(fixture::readFile(gLogFile)); }

private slots:
    void init()
    {
        // The terminal is created first, because the seam needs its pointer and the port mapping
        // needs its device name.
        pty = std::make_unique<PseudoTerminal>();
        QVERIFY(pty->ok());
        // Assigning a fresh seam clears what the previous test recorded and sets pty back to null,
        // so the pointer is set again right after.
        seam = StreamSeam();
        seam.pty = pty.get();
        // A fixed clock makes the run-log timestamp predictable; showStringPortMissing compares
        // the whole log line.
        seam.fixedNow = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10));
        platform::installSeam(&seam);
        gIniFile = folder.filePath("VXPARAM.INI");
        gLogFile = folder.filePath("AutoZEL.LOG");
        gErrFile = folder.filePath("AutoZEL.ERR");
        // The log and error files are removed so a file left by an earlier test cannot satisfy or
        // break the existence checks.
        QFile::remove(gLogFile);
        QFile::remove(gErrFile);
        // gMsg is cleared so a test without any message can compare it with an empty string.
        gMsg.clear();
        mapPorts({"COM1", "LPT1"});
    }
    void cleanup()
    {
        // The seam is removed before the terminal is freed, since it holds a raw pointer to it.
        platform::installSeam(nullptr);
        pty.reset();
    }

    // fdQN3_DispCD writes to a port its caller opened.
    void dispCD_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");
        // Each expected string uses the token language of expectedStream. Models that differ only
        // in where they pause or process window messages can be told apart here.
        QTest::newRow("D110") << "D110"
                              << "1B40 ~50 L1:20 L2:20";
        QTest::newRow("CD7110") << "CD7110"
                                << "1B40 ~50 R1:10";
        QTest::newRow("D300") << "D300"
                              << "0C @ L1:20 0D L2:20 0D L3:30 0D";
        QTest::newRow("WD304") << "WD304"
                               << "0C 1B 'qA' L1:30 0D 1B 'qB' L2:30 0D 1B 'qC' L3:30 0D";
        QTest::newRow("Noritake") << "Noritake"
                                  << "0E 1B4800 L1:20 L2:20";
        QTest::newRow("CD8240") << "CD8240"
                                << "0C 1B 'QA' L1:15 0D 1B 'QB' L2:15 0D 1B 'uK' L3:40 0D";
        QTest::newRow("PD7120") << "PD7120"
                                << "15120E ~10 L1:18 L2:18";
        QTest::newRow("PD7220") << "PD7220"
                                << "15 ~10 F1:18 010201 F2:18";
        // Model names are matched exactly: the lower-case, unknown and empty names all produce no
        // bytes and no marks.
        QTest::newRow("lower-case model") << "d110"
                                          << "";
        QTest::newRow("unknown model") << "CD5220"
                                       << "";
        QTest::newRow("empty model") << ""
                                     << "";
    }
    void dispCD()
    {
        QFETCH(QString, model);
        QFETCH(QString, expected);
        // The caller's own open of COM1, raw as the routine expects it.
        const int fd = ::open(QFile::encodeName(platform::portDevice("COM1", gIniFile)).constData(),
                              O_WRONLY | O_NOCTTY);
        QVERIFY(fd >= 0);
        // cfmakeraw turns off the terminal's output processing, so bytes such as 0D and 0A reach
        // the master exactly as the routine wrote them.
        termios line{};
        QCOMPARE(tcgetattr(fd, &line), 0);
        cfmakeraw(&line);
        QCOMPARE(tcsetattr(fd, TCSANOW, &line), 0);

        qsizetype total = 0;
        const QString want = expectedStream(expected, kLines, &total);
        // Marks and the bytes before them are collected by the seam during the call; the rest is
        // drained afterwards.
        fdQN3_DispCD(model, fd, kLines[0], kLines[1], kLines[2]);
        ::close(fd);
        seam.stream += render(pty->drainUntil(total));
        QCOMPARE(seam.stream, want);
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    void dispCDWithoutPort()
    {
        // Both 0 and -1 count as no port here: nothing is written or paused, and no message is
        // raised.
        fdQN3_DispCD("D110", 0, "A", "B");
        fdQN3_DispCD("D110", -1, "A", "B");
        QVERIFY(seam.pauses.isEmpty());
        QCOMPARE(render(pty->drain()), QString());
        QVERIFY(seam.messages.isEmpty());
    }

    // A write that fails is reported under the routine's tag.
    void dispCDWriteFailure()
    {
        // The settings file opened read-only gives a valid descriptor that cannot be written, so
        // the first write fails.
        const int fd = ::open(QFile::encodeName(gIniFile).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        fdQN3_DispCD("D110", fd, "A", "B");
        ::close(fd);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages.first().text.startsWith("處理程序: (fdQN3_DispCD)\r\n執行錯誤, 代碼: 52\r\n"));
        // D110 pauses after its first bytes, so an empty pause list shows the routine stopped at
        // the failed first write.
        QCOMPARE(seam.pauses, QList<int>()); // the first write failed already
    }

    // fdQN3_CDshowstring opens the port itself; widths and pauses are its own.
    void showString_data()
    {
        // Unlike fdQN3_DispCD, this routine takes a port name and opens it itself through the
        // [PORTS] mapping set up in init.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("D110") << "D110"
                              << "COM1"
                              << "1B40 L1:20 L2:20";
        QTest::newRow("CD7110") << "CD7110"
                                << "COM1"
                                << "1B40 L1:10";
        QTest::newRow("WD304") << "WD304"
                               << "COM1"
                               << "0C ~100 1B 'qA' L1:30 0D 1B 'qB' L2:30 0D 1B 'qC' L3:30 0D";
        QTest::newRow("D300") << "D300"
                              << "COM1"
                              << "0C ~50 L1:20 0D L2:20 0D L3:30 0D";
        QTest::newRow("Noritake") << "Noritake"
                                  << "COM1"
                                  << "0E ~100 1B4800 L1:20 L2:20";
        QTest::newRow("CD8240") << "CD8240"
                                << "COM1"
                                << "0C ~100 F1:14 0A0D F2:14 0A0D F3:14 0A0D";
        QTest::newRow("PD7120") << "PD7120"
                                << "COM1"
                                << "15120E ~100 L1:20 L2:20";
        QTest::newRow("PD7220") << "PD7220"
                                << "COM1"
                                << "15 ~100 F1:18 010201 ~100 F2:18";
        // Port names match regardless of case, unlike model names.
        QTest::newRow("parallel port, lower-case name") << "D110"
                                                        << "lpt1"
                                                        << "1B40 L1:20 L2:20";
        QTest::newRow("lower-case model") << "d110"
                                          << "COM1"
                                          << "";
    }
    void showString()
    {
        QFETCH(QString, model);
        QFETCH(QString, port);
        QFETCH(QString, expected);
        qsizetype total = 0;
        const QString want = expectedStream(expected, kLines, &total);
        fdQN3_CDshowstring(model, port, kLines[0], kLines[1], kLines[2]);
        seam.stream += render(pty->drainUntil(total));
        QCOMPARE(seam.stream, want);
        // A successful open leaves gMsg naming the model and port and writes nothing to the run
        // log.
        QCOMPARE(gMsg, model + " CD連接埠:" + port + "開啟");
        QCOMPARE(logText(), QString());
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    // A port that cannot be opened leaves a run-log line and nothing else.
    void showStringPortMissing_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("logged");
        QTest::newRow("serial port without device") << "D110"
                                                    << "COM2"
                                                    << "CD連接埠:COM2無法開啟";
        QTest::newRow("parallel port without device") << "PD7220"
                                                      << "LPT2"
                                                      << "CD連接埠:LPT2無法開啟";
        // USB1 has no entry under [PORTS], so it fails the same way as a mapped port whose device
        // is missing.
        QTest::newRow("no port name") << "D110"
                                      << "USB1"
                                      << "CD連接埠:USB1無法開啟";
        // With no model nothing is attempted: neither the log nor gMsg gets a line.
        QTest::newRow("empty model: no test at all") << ""
                                                     << "COM2"
                                                     << "";
    }
    void showStringPortMissing()
    {
        QFETCH(QString, model);
        QFETCH(QString, port);
        QFETCH(QString, logged);
        fdQN3_CDshowstring(model, port, "A", "B", "C");
        // A log line is the fixed timestamp, " => ", the message and CRLF; gMsg gets the same
        // message without the timestamp.
        QCOMPARE(logText(), logged.isEmpty() ? QString() : "2024-05-01 13:45:10 => " + logged + "\r\n");
        QCOMPARE(gMsg, logged);
        QCOMPARE(render(pty->drain()), QString());
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(seam.pauses.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    void cashDrawer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("STAR") << "STAR"
                              << "COM1"
                              << "07";
        // Only the exact kind "STAR" gets its own sequence; every other kind, including empty and
        // lower-case, gets the other sequence.
        QTest::newRow("ESC/POS") << "EPSON"
                                 << "LPT1"
                                 << "1B70 3032 FA";
        QTest::newRow("no kind") << ""
                                 << "COM1"
                                 << "1B70 3032 FA";
        QTest::newRow("lower-case star is ESC/POS") << "star"
                                                    << "COM1"
                                                    << "1B70 3032 FA";
        // The "pty" row passes the terminal's device path itself instead of a port name, so a path
        // is opened directly.
        QTest::newRow("device path") << "STAR"
                                     << "pty"
                                     << "07";
        // A port that cannot be opened writes nothing and, unlike fdQN3_CDshowstring, leaves no
        // run-log line.
        QTest::newRow("port without device") << "STAR"
                                             << "COM2"
                                             << "";
        QTest::newRow("no such device") << "EPSON"
                                        << "USB9"
                                        << "";
    }
    void cashDrawer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, port);
        QFETCH(QString, expected);
        qsizetype total = 0;
        // No lines are passed, since drawer sequences use only hex tokens.
        const QString want = expectedStream(expected, {}, &total);
        OpenCashDrawer(kind, port == "pty" ? pty->device : port);
        QCOMPARE(render(pty->drainUntil(total)), want);
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(seam.pauses.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
        QVERIFY(!QFile::exists(gLogFile));
    }

    void align_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::newRow("short text") << "ABC" << 5 << QByteArray("ABC  ") << QByteArray("  ABC");
        QTest::newRow("exact width") << "ABCDE" << 5 << QByteArray("ABCDE") << QByteArray("ABCDE");
        QTest::newRow("cut") << "ABCDEFG" << 5 << QByteArray("ABCDE") << QByteArray("ABCDE");
        // Twenty-four bytes of characters are cut to the ten characters that fit in 20 bytes, so
        // left and right alignment give the same result.
        QTest::newRow("twelve Chinese characters in 20 bytes")
            << "歡迎歡迎歡迎歡迎歡迎歡迎" << 20 << QByteArray::fromHex("c577aaef").repeated(5)
            << QByteArray::fromHex("c577aaef").repeated(5);
        QTest::newRow("Chinese padded") << "小計" << 6 << QByteArray::fromHex("a470ad702020")
                                        << QByteArray::fromHex("2020a470ad70");
        QTest::newRow("half a character becomes a blank")
            << "ABC歡迎" << 6 << QByteArray::fromHex("414243c57720") << QByteArray::fromHex("20414243c577");
        // A double-byte character that cannot fit into one byte is dropped entirely and the byte
        // becomes a blank.
        QTest::newRow("nothing but half a character") << "歡" << 1 << QByteArray(" ") << QByteArray(" ");
        QTest::newRow("empty text") << "" << 3 << QByteArray("   ") << QByteArray("   ");
        // A width of zero gives an empty result, whatever the text.
        QTest::newRow("no width") << "ABC" << 0 << QByteArray() << QByteArray();
    }
    void align()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        // The expected values come from fixed bytes here rather than from field() above, so both
        // the routine and the helper are checked against the same data.
        QTEST(CDAlignLeft(text, width), "left");
        QTEST(CDAlignRight(text, width), "right");
    }

    void timeFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        // The text must have 4, 5 or 8 characters and match the length given; hours run 0 to 23
        // and minutes 0 to 59, and a second of 75 is rejected.
        QTest::newRow("minute 60") << "2360" << 4 << false;
        QTest::newRow("HHMM") << "2359" << 4 << true;
        QTest::newRow("midnight") << "0000" << 4 << true;
        QTest::newRow("hour 24") << "2400" << 4 << false;
        QTest::newRow("HH:MM") << "23:59" << 5 << true;
        QTest::newRow("second 75") << "12:30:75" << 8 << false;
        QTest::newRow("HH:MM:SS") << "23:59:59" << 8 << true;
        QTest::newRow("minute 60 of eight") << "12:60:00" << 8 << false;
        QTest::newRow("length does not match") << "12:30" << 4 << false;
        QTest::newRow("other length") << "123456" << 6 << false;
        // Only the number fields are read, at their positions; separator characters are not
        // checked, and a field that is not a number counts as zero.
        QTest::newRow("separators are not checked") << "12-30.15" << 8 << true;
        QTest::newRow("parts without a number read 0") << "ab:cd" << 5 << true;
        QTest::newRow("negative hour") << "-1:30" << 5 << false;
        QTest::newRow("empty") << "" << 0 << false;
    }
    void timeFormat()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QTEST(fdQN3_ChkTimeFmt(text, length), "valid");
        QVERIFY(seam.messages.isEmpty());
    }
};

// Runs the tests without a GUI application, which suits code that only writes to ports and files.
QTEST_GUILESS_MAIN(TestCustomerDisplay)
#include "tst_CustomerDisplay.moc"
