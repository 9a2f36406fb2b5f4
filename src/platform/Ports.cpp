/*
 * Maps a DOS port name to a device file, with an entry in the settings file's PORTS section
 * winning over the built-in numbering, and checks whether a device opens.
 */
#include "platform/Ports.h"

#include "platform/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

QString portDevice(const QString &portName, const QString &iniFile)
{
    const QString name = portName.trimmed().toUpper();
    // The mapping is asked first, so an entry can also name ports other than COMn or LPTn.
    const QString mapped = readIniValue(iniFile, "PORTS", name);
    if (!mapped.isEmpty())
        return mapped;
    static const QRegularExpression dosName("^(COM|LPT)([1-9][0-9]*)$");
    const QRegularExpressionMatch match = dosName.match(name);
    if (!match.hasMatch())
        return {};
    // COM1 gives index 0, /dev/ttyS0; LPT2 gives /dev/lp1; COM0 and COM01 do not match the pattern
    // and give empty.
    const int index = match.captured(2).toInt() - 1;
    return (match.captured(1) == "COM" ? QString("/dev/ttyS%1") : QString("/dev/lp%1")).arg(index);
}

bool deviceCanOpen(const QString &device)
{
    if (device.isEmpty())
        return false;
    // Non-blocking, so a serial line without carrier does not hang the open.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace platform
