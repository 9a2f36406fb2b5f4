#pragma once

#include "session/StoreSession.h"

#include <QDate>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// autozel-tool: the store suite's library from a terminal or a timer, with no
// window. Results go to standard output, messages to standard error; the exit
// status is 0 when the work was done, 1 when it failed, 2 for a usage error.
namespace tool {

enum Exit { Done = 0, Failed = 1, Usage = 2 };

// A command line the command cannot run with: exit 2, nothing touched.
struct UsageError {
    QString text;
};
// Work that could not be done, with its cause: exit 1.
struct ToolFailure {
    QString text;
};

// The words of one subcommand after its name: options (--name, --name value,
// --name=value; "--" ends them) and positional words in order.
class Arguments {
public:
    // flags take no value, valued options take one; anything else that
    // starts with "--" is a usage error.
    Arguments(const QStringList &words, const QStringList &flags, const QStringList &valued = {});
    bool flag(const QString &name) const { return flagsSet.contains(name); }
    bool has(const QString &name) const { return values.contains(name); }
    QString option(const QString &name, const QString &fallback = QString()) const;
    // The next positional word; a usage error naming what when there is none.
    QString next(const QString &what);
    // The positional words not taken yet.
    QStringList rest();
    // A usage error when positional words are left over.
    void end() const;

private:
    QStringList positional;
    qsizetype taken = 0;
    QStringList flagsSet;
    QHash<QString, QString> values;
};

// A day as given on the command line: a date, or a word the store's clock or
// business date gives.
struct Day {
    enum class Kind { Date, Today, Yesterday, Business } kind = Kind::Date;
    QDate date;
};
// Reads YYYY/MM/DD, YYYY-MM-DD, today, yesterday or business; a usage error
// otherwise.
Day parseDay(const QString &text);
// The date of a day; the business date needs the store parameters (read by
// openSession). A business date that is no date fails.
QDate resolveDay(const Day &day);
// Why the store's business date is no date; empty when it is one.
QString businessDateProblem();
// "YYYY/MM/DD", as the library takes dates.
QString dayText(const QDate &date);

// The folder the tool was started in: relative paths of the command line are
// taken from it, although the store session changes the current folder.
void rememberStartFolder();
QString absolutePath(const QString &path);

// Opens the store session as the window program does (settings, message
// database, POS connection, store parameters), except that a business date
// that is no date is left as stored: the tool writes only what its command
// asks for. Without a POS connection the work cannot start: a ToolFailure
// with the causes.
StoreSession openSession(bool needPos = true);

// The menu system's connection text: the per-user setting VXMENUCNTSTR of
// the application SYS, section VX, with or without quotes around it.
QString menuConnectionSetting();

// Installs the seam of a program without windows: a box the library would
// show is written to standard error (and, as always, to the error file by the
// reporter) and answered with its default button; an input box is answered as
// cancelled.
void installQuietSeam();
// How many boxes have been written since the start: a library routine that
// returns false after a box failed; without one, it found nothing to do.
int boxesShown();

// A line of progress on standard error while long work runs, only when
// standard error is a terminal (a timer's journal stays quiet). The text is
// asked for once a second, from a thread of its own, from the second second
// on; the line is wiped when the work ends.
class Progress {
public:
    explicit Progress(std::function<QString(int seconds)> text);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

private:
    std::function<QString(int)> text;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    bool shown = false;
    std::thread ticker;
};
// The size of the file this process writes whole at path (its unnamed work
// file in the path's folder, or the hidden one beside it), in bytes; 0 when
// there is none.
qint64 workFileSize(const QString &path);

// The words of the command line: one too long to read in a message is
// shown there by its first characters (see err).
void rememberArguments(const QStringList &words);
// A message with each long word of the command line shortened.
QString shortened(const QString &message);

// Standard output and standard error, in UTF-8; err shortens long words of
// the command line.
void out(const QString &line);
void err(const QString &line);
// Writes a JSON value on one line of standard output.
void outJson(const QJsonValue &value);
// A number as the library's files write it: plain decimal, "." as the point.
QString number(double value);

} // namespace tool
