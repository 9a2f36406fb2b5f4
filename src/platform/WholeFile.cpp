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

} // namespace

WholeFile::WholeFile(const QString &path, mode_t mode) : target(path)
{
    // A hidden name of its own beside the path, made new: never an older
    // file or a link someone planted.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QFileInfo info(path);
        const QString candidate = info.path() + "/." + info.fileName() + "."
                                  + QString::number(QRandomGenerator::global()->generate(), 36) + ".part";
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw fileFailure(path, errno);
        }
        if ((mode & 077) == 0 && ::fchmod(fd, mode) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(name.constData());
            throw fileFailure(path, err);
        }
        ::close(fd);
        work = candidate;
        return;
    }
    throw fileFailure(path, EEXIST);
}

WholeFile::~WholeFile()
{
    if (!committed && !work.isEmpty())
        ::unlink(QFile::encodeName(work).constData());
}

void WholeFile::commit(bool replace)
{
    const QByteArray from = QFile::encodeName(work);
    const QByteArray to = QFile::encodeName(target);
    if (const int err = syncPath(from, O_RDONLY))
        throw fileFailure(target, err);
    if (replace) {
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
