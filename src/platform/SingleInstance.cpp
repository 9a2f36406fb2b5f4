#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The lock of this copy; destroyed, and so released, at the normal end of the process.
std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

// A folder of this account's own in the shared temporary folder, made with
// mode 0700. A name that is there already counts only when it is this
// account's folder, no link, and closed to others: a name another account
// planted is passed over for the next one. Empty when none can be had.
QString ownTempFolder(const QString &base)
{
    for (int n = 0; n < 10; ++n) {
        const QString path = QDir::temp().filePath(n == 0 ? base : base + "-" + QString::number(n));
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            return QString();
        struct stat info {};
        if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
            && (info.st_mode & 077) == 0)
            return path;
    }
    return QString();
}

// The lock file of the named program for this account; empty when there is
// no place for one.
QString lockFile(const QString &programName)
{
    // One lock per account: a copy of another account, running or dead, never
    // keeps this one out.
    const QString account = QString::number(::geteuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo folder(runtime);
    if (!runtime.isEmpty() && folder.isAbsolute() && folder.isDir() && folder.ownerId() == ::geteuid()
        && folder.isWritable())
        return QDir(runtime).filePath(programName + "-" + account + ".lock");
    // In the shared temporary folder only a folder of this account's own
    // holds it, where no other account can plant a file.
    const QString own = ownTempFolder(programName + "-" + account);
    return own.isEmpty() ? QString() : QDir(own).filePath(programName + ".lock");
}

// The socket on which the running copy hears a second start: beside its lock,
// in a folder only this account can enter.
QString callSocket(const QString &programName)
{
    const QString lock = lockFile(programName);
    return lock.isEmpty() ? QString() : lock.chopped(int(qstrlen(".lock"))) + ".sock";
}

// What a second start says and the running copy answers.
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";

} // namespace

bool claimSingleInstance(const QString &programName)
{
    std::unique_ptr<QLockFile> &lock = heldLock();
    if (lock)
        return true;
    const QString path = lockFile(programName);
    // No place for a lock is no sign of another copy: the program runs without one.
    if (path.isEmpty())
        return true;
    auto candidate = std::make_unique<QLockFile>(path);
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

bool answerSecondStarts(const QString &programName, std::function<void()> onCall)
{
    const QString path = callSocket(programName);
    if (path.isEmpty())
        return false;
    // This copy holds the lock: a socket left there is a dead copy's.
    QLocalServer::removeServer(path);
    static QLocalServer *server = nullptr;
    delete server;
    server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return false;
    QObject::connect(server, &QLocalServer::newConnection, server, [onCall = std::move(onCall)] {
        while (QLocalSocket *caller = server->nextPendingConnection()) {
            QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            QObject::connect(caller, &QLocalSocket::readyRead, caller, [caller, onCall] {
                if (!caller->canReadLine())
                    return;
                if (caller->readLine() == kRaise) {
                    onCall();
                    caller->write(kRaised);
                    caller->flush();
                }
                caller->disconnectFromServer();
            });
        }
    });
    return true;
}

bool callRunningCopy(const QString &programName, int timeoutMs)
{
    const QString path = callSocket(programName);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == kRaised;
}

} // namespace platform
