#pragma once

#include <QString>

// Serial and parallel ports by their DOS names: COMn is /dev/ttyS(n-1) and
// LPTn is /dev/lp(n-1), unless the section "PORTS" of the settings file maps
// the name to another device (COM3=/dev/ttyUSB0).
namespace platform {

// The device file of a port name such as "COM1"; empty for other names.
QString portDevice(const QString &portName, const QString &iniFile);
// Opens the device for reading and writing and closes it again at once.
bool deviceCanOpen(const QString &device);

} // namespace platform
