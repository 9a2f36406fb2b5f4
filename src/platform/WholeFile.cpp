#include "platform/WholeFile.h"

#include "platform/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Flushes a file or folder to the disk.
int syncPath(const QByteArray &name, int flags)
{
    const int fd = ::open(name.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// Gives a new hidden name beside path to a file by make (a call that fails
// with EEXIST when the name is taken), trying a few names; the name given.
// Throws Failure.
template <class Make>
QString nameBeside(const QString &path, Make make)
{
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate = info.path() + "/." + info.fileName() + "."
                                  + QString::number(QRandomGenerator::global()->generate(), 36) + ".part";
        if (make(QFile::encodeName(candidate)))
            return candidate;
        if (errno != EEXIST)
            throw fileFailure(path, errno);
    }
    throw fileFailure(path, EEXIST);
}

// Refuses a path that is no regular file, naming it and what it is.
void requireRegularFile(const QString &path)
{
    if (const QString what = notRegularFile(path); !what.isEmpty())
        throw Failure{FailureCode::PathFileAccess, "不取代 " + path + "：它" + what + "。"};
}

} // namespace

QString notRegularFile(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("是資料夾");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("是符號連結");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("是裝置檔");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("是具名管道（FIFO）");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("是 socket");
    return QString();
}

WholeFile::WholeFile(const QString &path, mode_t mode) : target(path)
{
    requireRegularFile(path);
    // An unnamed file in the path's folder where the file system offers one:
    // a try that is killed leaves nothing behind.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    unnamed = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        if ((mode & 077) == 0 && ::fchmod(unnamed, mode) != 0) {
            const int err = errno;
            ::close(unnamed);
            unnamed = -1;
            throw fileFailure(path, err);
        }
        work = "/proc/self/fd/" + QString::number(unnamed);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw fileFailure(path, errno);
    // Else a hidden name of its own beside the path, made new: never an
    // older file or a link someone planted.
    int fd = -1;
    work = nameBeside(path, [&](const QByteArray &name) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd >= 0;
    });
    if ((mode & 077) == 0 && ::fchmod(fd, mode) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(work).constData());
        throw fileFailure(path, err);
    }
    ::close(fd);
}

WholeFile::~WholeFile()
{
    if (unnamed >= 0)
        ::close(unnamed);
    else if (!committed && !work.isEmpty())
        ::unlink(QFile::encodeName(work).constData());
}

void WholeFile::commit(bool replace)
{
    const QByteArray from = QFile::encodeName(work);
    const QByteArray to = QFile::encodeName(target);
    if (const int err = unnamed >= 0 ? (::fsync(unnamed) == 0 ? 0 : errno) : syncPath(from, O_RDONLY))
        throw fileFailure(target, err);
    // Something else may have taken the path while the file was written.
    requireRegularFile(target);
    if (unnamed >= 0) {
        if (!replace) {
            // Named at the path only when the path is free.
            if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) != 0)
                throw fileFailure(target, errno);
        } else {
            // Named beside the path, then moved over it in one step.
            const QByteArray name = QFile::encodeName(nameBeside(target, [&](const QByteArray &candidate) {
                return ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0;
            }));
            if (::rename(name.constData(), to.constData()) != 0) {
                const int err = errno;
                ::unlink(name.constData());
                throw fileFailure(target, err);
            }
        }
        ::close(unnamed);
        unnamed = -1;
    } else if (replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            throw fileFailure(target, errno);
    } else {
        // A second name that fails when the path is taken, then the work name goes.
        if (::link(from.constData(), to.constData()) != 0)
            throw fileFailure(target, errno);
        ::unlink(from.constData());
    }
    committed = true;
    // The move itself reaches the disk with its folder.
    syncPath(QFile::encodeName(QFileInfo(target).path()), O_RDONLY | O_DIRECTORY);
}

} // namespace platform
