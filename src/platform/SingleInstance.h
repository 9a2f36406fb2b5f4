#pragma once

#include <QString>

namespace platform {

// Takes this account's lock of the named program: in the account's runtime
// folder ($XDG_RUNTIME_DIR) when it is usable, else in the temporary folder,
// named with the account's user id either way. False only when another running
// copy of this account holds it; the lock of a copy that died is taken over.
// Held until releaseSingleInstance or the end of the process.
bool claimSingleInstance(const QString &programName);
// Gives the lock back; for a way out that skips the normal end of the process.
void releaseSingleInstance();

} // namespace platform
