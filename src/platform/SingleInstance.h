#pragma once

#include <QString>

#include <functional>

namespace platform {

// Takes this account's lock of the named program: in the account's runtime
// folder ($XDG_RUNTIME_DIR) when it is its own and closed to others, else in
// a folder of its own, mode 0700, in its state folder ($XDG_STATE_HOME or
// ~/.local/state), where no other account can hold, block or plant it. False
// only when another running copy of this account holds it; the lock of a copy
// that died is taken over; true without a lock when none can be made at all.
// Throws a Failure when that folder is there but is not this account's or
// other accounts may write in it. Held until releaseSingleInstance or the end
// of the process.
bool claimSingleInstance(const QString &programName);
// Gives the lock back; for a way out that skips the normal end of the process.
void releaseSingleInstance();
// While this copy runs, answers a second start of the same account by
// running onCall in the event loop (to bring the window to the front). Only a
// short line said within a few seconds is heard, from a handful of callers at
// once; others are dropped, and a listening socket that is lost is opened
// again. False when no call can be heard (no place for the lock, no socket).
bool answerSecondStarts(const QString &programName, std::function<void()> onCall);
// From a second start: asks the running copy of this account to come to the
// front; true when it answered that it did, within timeoutMs.
bool callRunningCopy(const QString &programName, int timeoutMs = 3000);

} // namespace platform
