#include "platform/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <unistd.h>

QString standardMessage(long code)
{
    using namespace FailureCode;
    static const QHash<long, QString> messages = {
        {3, "Return without GoSub"},
        {InvalidCall, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {OutOfMemory, "Out of memory"},
        {SubscriptOutOfRange, "Subscript out of range"},
        {11, "Division by zero"},
        {TypeMismatch, "Type mismatch"},
        {BadFileNumber, "Bad file name or number"},
        {FileNotFound, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {DeviceIOError, "Device I/O error"},
        {58, "File already exists"},
        {DiskFull, "Disk full"},
        {InputPastEnd, "Input past end of file"},
        {67, "Too many files"},
        {DeviceUnavailable, "Device unavailable"},
        {PermissionDenied, "Permission denied"},
        {71, "Disk not ready"},
        {PathFileAccess, "Path/File access error"},
        {PathNotFound, "Path not found"},
        {ObjectNotSet, "Object variable or With block variable not set"},
        {InvalidUseOfNull, "Invalid use of Null"},
    };
    // Codes outside the table, those of database failures and of the
    // printer and object errors above all, carry no standard message of
    // their own.
    return messages.value(code, "Application-defined or object-defined error");
}

Failure standardFailure(long code) { return Failure{code, standardMessage(code)}; }

bool isDatabaseFailure(long code)
{
    return code == FailureCode::DatabaseError || code == FailureCode::CommandError
           || code == FailureCode::ProviderNotFound || code == FailureCode::ConnectionClosed;
}

Failure fileFailure(const QString &path, int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return standardFailure(FailureCode::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS: return standardFailure(FailureCode::PermissionDenied);
    case ENOENT:
    case ENOTDIR: {
        const bool inFolder = !path.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).isDir();
        return standardFailure(inFolder ? FailureCode::FileNotFound : FailureCode::PathNotFound);
    }
    default: return standardFailure(FailureCode::PathFileAccess);
    }
}

namespace {

// The error number of using path as use asks, as access() finds it; EIO when
// the file system allows it and the failure lies elsewhere.
int accessError(const QString &path, FileUse use)
{
    if (path.isEmpty())
        return ENOENT;
    if (QFileInfo(path).isDir())
        return EISDIR; // a folder is no file, whoever may write into it
    if (::access(QFile::encodeName(path).constData(), use == FileUse::Read ? R_OK : W_OK) == 0)
        return EIO;
    const int err = errno;
    if (err != ENOENT || use == FileUse::Read)
        return err;
    // A new file: its folder must take it.
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return EIO;
    return errno;
}

} // namespace

Failure fileFailure(const QFileDevice &file, FileUse use)
{
    // Qt reports a full disk (and too many open files) as ResourceError.
    if (file.error() == QFileDevice::ResourceError)
        return fileFailure(file.fileName(), ENOSPC);
    return fileFailure(file.fileName(), accessError(file.fileName(), use));
}
