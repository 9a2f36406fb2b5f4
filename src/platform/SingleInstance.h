#pragma once

#include <QString>

#include <functional>

namespace platform {

// Takes this account's lock of the named program: in the account's runtime
// folder ($XDG_RUNTIME_DIR) when it is usable, else in the temporary folder,
// named with the account's user id either way. False only when another running
// copy of this account holds it; the lock of a copy that died is taken over.
// Held until releaseSingleInstance or the end of the process.
bool claimSingleInstance(const QString &programName);
// Gives the lock back; for a way out that skips the normal end of the process.
void releaseSingleInstance();
// While this copy runs, answers a second start of the same account by
// running onCall in the event loop (to bring the window to the front). False
// when no call can be heard (no place for the lock, no socket).
bool answerSecondStarts(const QString &programName, std::function<void()> onCall);
// From a second start: asks the running copy of this account to come to the
// front; true when it answered that it did, within timeoutMs.
bool callRunningCopy(const QString &programName, int timeoutMs = 3000);

} // namespace platform
