#pragma once

#include <QString>
#include <sys/types.h>

namespace platform {

// A file written whole or not at all. The writing goes to a new file beside
// the path (same folder, so the move cannot cross file systems); commit()
// flushes it to the disk and moves it over the path in one step. A writer
// that fails, or a program that is killed, leaves the path as it was: an
// earlier file stays whole, a new one is never there half written.
class WholeFile {
public:
    // Makes the work file with the given mode (the umask applies, but a mode
    // of the owner only is kept exactly). Throws Failure when the folder
    // cannot take it.
    explicit WholeFile(const QString &path, mode_t mode = 0666);
    // Removes the work file unless it was committed.
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Where the writer writes.
    const QString &workPath() const { return work; }
    // Flushes the work file and moves it over the path; with replace false
    // it only takes the path when nothing is there yet (a file that appeared
    // meanwhile stays, and the commit fails). Throws Failure.
    void commit(bool replace = true);

private:
    QString target;
    QString work;
    bool committed = false;
};

} // namespace platform
