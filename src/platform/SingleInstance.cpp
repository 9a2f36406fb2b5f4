#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

// The lock of this copy; destroyed, and so released, at the normal end of the process.
std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

// The lock file of the named program for this account.
QString lockFile(const QString &programName)
{
    // One lock per account: a copy of another account, running or dead, never
    // keeps this one out.
    const QString name = programName + "-" + QString::number(::geteuid()) + ".lock";
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo folder(runtime);
    if (!runtime.isEmpty() && folder.isAbsolute() && folder.isDir() && folder.ownerId() == ::geteuid()
        && folder.isWritable())
        return QDir(runtime).filePath(name);
    return QDir::temp().filePath(name);
}

} // namespace

bool claimSingleInstance(const QString &programName)
{
    std::unique_ptr<QLockFile> &lock = heldLock();
    if (lock)
        return true;
    auto candidate = std::make_unique<QLockFile>(lockFile(programName));
    // Only a dead copy's lock is stale, however old a running copy's is.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return true;
    }
    // A lock that cannot be made at all (no temporary folder, no room) is no
    // sign of another copy: the program runs without one.
    return candidate->error() != QLockFile::LockFailedError;
}

void releaseSingleInstance() { heldLock().reset(); }

} // namespace platform
