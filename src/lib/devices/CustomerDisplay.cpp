#include "lib/devices/CustomerDisplay.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "platform/Ports.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QFile>
#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One step of a display protocol: a write of bytes, a pause, or letting
// pending window messages be processed.
struct Step {
    enum Kind { Write, Pause, Events } kind;
    QByteArray bytes;
    float seconds = 0;
};

Step put(const QByteArray &bytes) { return {Step::Write, bytes}; }
Step pause(float seconds) { return {Step::Pause, {}, seconds}; }
Step events() { return {Step::Events, {}}; }

QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray result;
    for (const unsigned char byte : list)
        result.append(static_cast<char>(byte));
    return result;
}

const QByteArray kEsc = bytes({0x1B});
const QByteArray kCr = bytes({0x0D});
const QByteArray kLf = bytes({0x0A});

// The first n characters of text, in CP950, not padded.
QByteArray firstChars(const QString &text, int n)
{
    const QList<uint> codePoints = text.toUcs4();
    const qsizetype count = qMin<qsizetype>(qMax(n, 0), codePoints.size());
    return platform::toCp950(QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), count));
}

// The writes of fdQN3_DispCD, whose caller holds the port open.
QList<Step> openPortSteps(const QString &model, const QString &line1, const QString &line2, const QString &line3)
{
    if (model == "D110")
        return {put(bytes({0x1B, 0x40})), pause(0.05f), put(CDAlignLeft(line1, 20)), put(CDAlignLeft(line2, 20))};
    if (model == "CD7110")
        return {put(bytes({0x1B, 0x40})), pause(0.05f), put(CDAlignRight(line1, 10))};
    if (model == "D300")
        return {put(bytes({0x0C})), events(), put(CDAlignLeft(line1, 20) + kCr), put(CDAlignLeft(line2, 20) + kCr),
                put(CDAlignLeft(line3, 30) + kCr)};
    if (model == "WD304")
        return {put(bytes({0x0C})), put(kEsc + "qA" + CDAlignLeft(line1, 30) + kCr),
                put(kEsc + "qB" + CDAlignLeft(line2, 30) + kCr), put(kEsc + "qC" + CDAlignLeft(line3, 30) + kCr)};
    if (model == "Noritake")
        return {put(bytes({0x0E})), put(bytes({0x1B, 0x48, 0x00})), put(CDAlignLeft(line1, 20)),
                put(CDAlignLeft(line2, 20))};
    if (model == "CD8240")
        return {put(bytes({0x0C})), put(kEsc + "QA" + CDAlignLeft(line1, 15) + kCr),
                put(kEsc + "QB" + CDAlignLeft(line2, 15) + kCr), put(kEsc + "uK" + CDAlignLeft(line3, 40) + kCr)};
    if (model == "PD7120")
        return {put(bytes({0x15, 0x12, 0x0E})), pause(0.01f), put(CDAlignLeft(line1, 18)), put(CDAlignLeft(line2, 18))};
    if (model == "PD7220")
        return {put(bytes({0x15})), pause(0.01f), put(firstChars(line1, 18)), put(bytes({0x01, 0x02, 0x01})),
                put(firstChars(line2, 18))};
    return {};
}

// The writes of fdQN3_CDshowstring, which opens the port itself; widths and
// pauses differ from fdQN3_DispCD on purpose, per model.
QList<Step> ownPortSteps(const QString &model, const QString &line1, const QString &line2, const QString &line3)
{
    if (model == "D110")
        return {put(bytes({0x1B, 0x40})), put(CDAlignLeft(line1, 20)), put(CDAlignLeft(line2, 20))};
    if (model == "CD7110")
        return {put(bytes({0x1B, 0x40})), put(CDAlignLeft(line1, 10))};
    if (model == "WD304")
        return {put(bytes({0x0C})), pause(0.1f), put(kEsc + "qA" + CDAlignLeft(line1, 30) + kCr),
                put(kEsc + "qB" + CDAlignLeft(line2, 30) + kCr), put(kEsc + "qC" + CDAlignLeft(line3, 30) + kCr)};
    if (model == "D300")
        return {put(bytes({0x0C})), pause(0.05f), put(CDAlignLeft(line1, 20) + kCr), put(CDAlignLeft(line2, 20) + kCr),
                put(CDAlignLeft(line3, 30) + kCr)};
    if (model == "Noritake")
        return {put(bytes({0x0E})), pause(0.1f), put(bytes({0x1B, 0x48, 0x00})), put(CDAlignLeft(line1, 20)),
                put(CDAlignLeft(line2, 20))};
    if (model == "CD8240")
        return {put(bytes({0x0C})), pause(0.1f), put(firstChars(line1, 14) + kLf + kCr),
                put(firstChars(line2, 14) + kLf + kCr), put(firstChars(line3, 14) + kLf + kCr)};
    if (model == "PD7120")
        return {put(bytes({0x15, 0x12, 0x0E})), pause(0.1f), put(CDAlignLeft(line1, 20)), put(CDAlignLeft(line2, 20))};
    if (model == "PD7220")
        return {put(bytes({0x15})),
                pause(0.1f),
                put(firstChars(line1, 18)),
                put(bytes({0x01, 0x02, 0x01})),
                pause(0.1f),
                put(firstChars(line2, 18))};
    return {};
}

// The failure of a port device: a missing device is unavailable, the rest
// fails as a file would (a device is never a file missing from its folder).
Failure deviceFailure(int err)
{
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return standardFailure(FailureCode::DeviceUnavailable);
    case EBADF: return standardFailure(FailureCode::BadFileNumber);
    case EIO: return standardFailure(FailureCode::DeviceIOError);
    default: return fileFailure(QString(), err);
    }
}

// One write of the whole buffer.
void writeAll(int fd, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw deviceFailure(errno);
        }
        written += n;
    }
}

void run(int fd, const QList<Step> &steps)
{
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Write:
            if (!step.bytes.isEmpty())
                writeAll(fd, step.bytes);
            break;
        case Step::Pause: basBase_Pause(step.seconds); break;
        case Step::Events: platform::processEvents(); break;
        }
    }
}

// A port opened for writing raw bytes, closed when it goes out of scope.
class RawPort {
public:
    // Opens the device of port; -1 in fd() when it cannot be opened, with
    // the reason in error().
    explicit RawPort(const QString &port)
    {
        QString device = platform::portDevice(port, gIniFile);
        if (device.isEmpty())
            device = port.trimmed(); // a device path given as it is
        // Non-blocking open, so a serial line without carrier cannot hang it;
        // the writes then block as usual.
        handle = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0) {
            openError = errno;
            return;
        }
        const int flags = ::fcntl(handle, F_GETFL);
        if (flags != -1)
            ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
        // Raw bytes: a terminal must not turn LF into CR LF on the way out.
        termios line{};
        if (::isatty(handle) && ::tcgetattr(handle, &line) == 0) {
            line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            ::tcsetattr(handle, TCSANOW, &line);
        }
    }
    ~RawPort()
    {
        if (handle >= 0)
            ::close(handle);
    }
    RawPort(const RawPort &) = delete;
    RawPort &operator=(const RawPort &) = delete;

    int fd() const { return handle; }
    int error() const { return openError; }

private:
    int handle = -1;
    int openError = 0;
};

QByteArray alignField(const QString &text, int width, bool right)
{
    if (width <= 0)
        return {};
    // A cut inside a double-byte character would leave half a character,
    // which the display shows as garbage; the field keeps its width with a
    // blank in that place instead.
    const QByteArray kept = platform::toCp950(platform::cp950Left(text, width));
    const QByteArray blanks(width - kept.size(), ' ');
    return right ? blanks + kept : kept + blanks;
}

} // namespace

QByteArray CDAlignLeft(const QString &text, int width)
{
    QByteArray result;
    try {
        result = alignField(text, width, false);
    } catch (...) {
        result = QByteArray(qMax(width, 0), ' ');
    }
    return result;
}

QByteArray CDAlignRight(const QString &text, int width)
{
    QByteArray result;
    try {
        result = alignField(text, width, true);
    } catch (...) {
        result = QByteArray(qMax(width, 0), ' ');
    }
    return result;
}

void fdQN3_DispCD(const QString &model, int fd, const QString &line1, const QString &line2, const QString &line3)
{
    guarded("fdQN3_DispCD", [&] {
        if (model.isEmpty() || fd < 1)
            return;
        run(fd, openPortSteps(model, line1, line2, line3));
    });
}

void fdQN3_CDshowstring(const QString &model, const QString &port, const QString &line1, const QString &line2,
                        const QString &line3)
{
    guarded("fdQN3_CDshowstring", [&] {
        if (model.isEmpty())
            return;
        if (!PortCanOpen(port)) {
            gMsg = "CD連接埠:" + port + "無法開啟";
            WriteLog(gMsg);
            return;
        }
        gMsg = model + " CD連接埠:" + port + "開啟";
        const RawPort device(port);
        if (device.fd() < 0)
            throw deviceFailure(device.error());
        run(device.fd(), ownPortSteps(model, line1, line2, line3));
    });
}

void OpenCashDrawer(const QString &kind, const QString &port)
{
    // Nothing here is reported: an unusable port is silent, and opening a
    // device needs no free handle number that could run out.
    const RawPort device(port);
    if (device.fd() < 0)
        return;
    tolerant([&] {
        // STAR drawers open on BEL; ESC/POS: ESC "p", pin "0", on 50 and off 250 times 2 ms.
        writeAll(device.fd(), kind == "STAR" ? bytes({0x07}) : bytes({0x1B, 0x70, 0x30, 0x32, 0xFA}));
    });
}

bool fdQN3_ChkTimeFmt(const QString &text, int length)
{
    bool result = false;
    guarded("fdQN3_ChkTimeFmt", [&] {
        if (text.size() != length)
            return;
        const QString hourText = text.left(2);
        QString minuteText;
        QString secondText;
        switch (length) {
        case 4:
        case 5: minuteText = text.right(2); break;
        case 8:
            minuteText = text.mid(3, 2);
            secondText = text.right(2);
            break;
        default: return;
        }
        const double hour = leadingNumber(hourText);
        const double minute = leadingNumber(minuteText);
        const double second = leadingNumber(secondText);
        result = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59
                 && (length != 8 || (second >= 0 && second <= 59));
    });
    return result;
}
