#include "platform/SingleInstance.h"

#include <QDir>
#include <QLockFile>

namespace platform {

bool claimSingleInstance(const QString &programName)
{
    // Held for the life of the process; a lock left by a copy that died is
    // recognised by its dead process and taken over.
    static QLockFile *lock = nullptr;
    if (lock)
        return true;
    auto *candidate = new QLockFile(QDir::temp().filePath(programName + ".lock"));
    candidate->setStaleLockTime(0);
    if (!candidate->tryLock(0)) {
        delete candidate;
        return false;
    }
    lock = candidate;
    return true;
}

} // namespace platform
