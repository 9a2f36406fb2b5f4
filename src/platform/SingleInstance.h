#pragma once

#include <QString>

namespace platform {

// Takes the system-wide lock of the named program in the temporary folder.
// True when this is the only running copy; the lock is held until the process ends.
bool claimSingleInstance(const QString &programName);

} // namespace platform
