#pragma once

#include <QString>
#include <sys/types.h>

namespace platform {

// A file written whole or not at all. The writing goes to a new file in the
// path's folder (so the move cannot cross file systems): an unnamed one where
// the file system offers it, so that a killed program leaves nothing behind,
// else a hidden one beside the path. commit() flushes it to the disk and
// moves it over the path in one step. A writer that fails, or a program that
// is killed, leaves the path as it was: an earlier file stays whole, a new
// one is never there half written.
// What is at path when it is something that a file written whole must not
// take the place of: "是資料夾", "是符號連結", "是裝置檔", "是具名管道（FIFO）"
// or "是 socket" (moving a file over a device node or a FIFO destroys it, and
// over a link replaces the link instead of its file). Empty when nothing or
// a regular file is there.
QString notRegularFile(const QString &path);

class WholeFile {
public:
    // Makes the work file with the given mode (the umask applies, but a mode
    // of the owner only is kept exactly). Throws Failure when the folder
    // cannot take it, or when the path is no regular file (notRegularFile).
    explicit WholeFile(const QString &path, mode_t mode = 0666);
    // Removes the work file unless it was committed.
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Where the writer writes (opened anew by name, as any file).
    const QString &workPath() const { return work; }
    // Flushes the work file and moves it over the path; with replace false
    // it only takes the path when nothing is there yet (a file that appeared
    // meanwhile stays, and the commit fails). Throws Failure, also when what
    // is at the path now is no regular file.
    void commit(bool replace = true);

private:
    QString target;
    QString work;
    int unnamed = -1; // the unnamed work file, kept open until it is named
    bool committed = false;
};

} // namespace platform
