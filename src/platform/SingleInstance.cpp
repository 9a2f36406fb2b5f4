#include "platform/SingleInstance.h"

#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Limits of the socket on which a second start calls. A second start sends
// one short line at once and reads the answer; anything longer, slower or
// more numerous is no second start, and must cost this copy neither memory
// nor open files (a copy out of open files can no longer take calls).
constexpr qint64 kLongestCall = 64;  // bytes of a call's line, its end included; more is dropped
constexpr int kCallTimeMs = 3000;    // a caller that has not said its line by then is dropped
constexpr int kMostCallers = 8;      // callers heard at once; a further one is dropped at once
constexpr int kListenAgainMs = 2000; // how often a lost listening socket is tried again

// The lock of this copy; destroyed, and so released, at the normal end of the process.
std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

// True for a folder (a link to one counts only when followLink) of this
// account in which no other account may write.
bool ownClosedFolder(const QString &path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    const int found = followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    return found == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The account's state folder: $XDG_STATE_HOME, else .local/state in its home.
QString stateHome()
{
    const QString set = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(set))
        return set;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        if (const passwd *account = ::getpwuid(::geteuid()))
            home = QFile::decodeName(account->pw_dir);
    return QDir::isAbsolutePath(home) ? QDir(home).filePath(".local/state") : QString();
}

// Where the lock of the named program for this account lies.
struct LockPlace {
    QString file;    // empty when there is no place for it
    QString refused; // a folder for it that is there but could be another account's
};

LockPlace lockPlace(const QString &programName)
{
    // One lock per account: a copy of another account, running or dead, never
    // keeps this one out.
    const QString account = QString::number(::geteuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && ownClosedFolder(runtime, true)
        && ::access(QFile::encodeName(runtime).constData(), W_OK) == 0)
        return {QDir(runtime).filePath(programName + "-" + account + ".lock"), {}};
    // Else a folder of the account's own in its state folder, where no other
    // account can make or plant anything. The account's id keeps copies of
    // accounts that share a home apart, the workstation's name copies on
    // workstations that share it.
    const QString state = stateHome();
    if (state.isEmpty())
        return {};
    const QString folder = QDir(state).filePath(programName + "-" + account);
    if (!QDir().mkpath(state) || (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST))
        return {};
    if (!ownClosedFolder(folder, false))
        return {{}, folder};
    return {QDir(folder).filePath(programName + "-" + QSysInfo::machineHostName() + ".lock"), {}};
}

// The socket on which the running copy hears a second start: beside its lock,
// in a folder only this account can write in.
QString callSocket(const QString &programName)
{
    const QString lock = lockPlace(programName).file;
    return lock.isEmpty() ? QString() : lock.chopped(int(qstrlen(".lock"))) + ".sock";
}

// What a second start says and the running copy answers.
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";

// Listens at path; a socket file left there is a dead copy's, since this copy
// holds the lock.
bool listenAt(QLocalServer &server, const QString &path)
{
    QLocalServer::removeServer(path);
    return server.listen(path);
}

// Hears one caller: its line "raise" runs onCall and is answered; any other
// line, a line too long, or none in time ends the call.
void hear(QLocalSocket *caller, const std::function<void()> &onCall)
{
    auto drop = [caller] {
        caller->abort();
        caller->deleteLater();
    };
    // Never more than one line is kept of what a caller sends.
    caller->setReadBufferSize(kLongestCall);
    QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
    QTimer::singleShot(kCallTimeMs, caller, drop);
    QObject::connect(caller, &QLocalSocket::readyRead, caller, [caller, onCall, drop] {
        if (!caller->canReadLine()) {
            if (caller->bytesAvailable() >= kLongestCall)
                drop();
            return;
        }
        if (caller->readLine() == kRaise) {
            onCall();
            caller->write(kRaised);
            caller->flush();
        }
        caller->disconnectFromServer();
    });
}

} // namespace

bool claimSingleInstance(const QString &programName)
{
    std::unique_ptr<QLockFile> &lock = heldLock();
    if (lock)
        return true;
    const LockPlace place = lockPlace(programName);
    // A folder for the lock that another account could have made or may
    // write in could let that account keep this one out or let two copies
    // run: refused, and said.
    if (!place.refused.isEmpty())
        throw Failure{
            FailureCode::PermissionDenied,
            QStringLiteral(
                "單一執行鎖的資料夾 %1 不是這個帳號自己的，或其他帳號可以寫入：請移走它，或改為只有這個帳號能用"
                "（chmod 700），再開一次。")
                .arg(place.refused)};
    // No place for a lock is no sign of another copy: the program runs without one.
    if (place.file.isEmpty())
        return true;
    auto candidate = std::make_unique<QLockFile>(place.file);
    // Only a dead copy's lock is stale, however old a running copy's is.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return true;
    }
    // A lock that cannot be made at all (no room) is no sign of another copy:
    // the program runs without one.
    return candidate->error() != QLockFile::LockFailedError;
}

void releaseSingleInstance() { heldLock().reset(); }

bool answerSecondStarts(const QString &programName, std::function<void()> onCall)
{
    const QString path = callSocket(programName);
    if (path.isEmpty())
        return false;
    static QPointer<QLocalServer> server;
    delete server;
    server = new QLocalServer(QCoreApplication::instance());
    QLocalServer *listener = server;
    listener->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(listener, &QLocalServer::newConnection, listener, [listener, onCall = std::move(onCall)] {
        while (QLocalSocket *caller = listener->nextPendingConnection()) {
            // The caller counts itself: it is a child of the server already.
            if (listener->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly).size() > kMostCallers)
                delete caller;
            else
                hear(caller, onCall);
        }
    });
    // Qt closes the listening socket for good when a caller cannot be
    // accepted (no open file left, say): then it listens again.
    auto *watch = new QTimer(listener);
    QObject::connect(watch, &QTimer::timeout, listener, [listener, path] {
        if (!listener->isListening())
            listenAt(*listener, path);
    });
    watch->start(kListenAgainMs);
    return listenAt(*listener, path);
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
