/*
 * Provides the shared ground for the command-line subcommands: it splits argument words into
 * options and positional words, turns day words into dates, resolves relative paths, opens the
 * store session and writes UTF-8 lines to standard output and error. Three pieces of file-scope
 * state tie the parts together. startFolder is set by rememberStartFolder before the session
 * changes folder, and absolutePath reads it. longWords is filled by rememberArguments and used by
 * err through shortened. shownBoxes is raised by QuietSeam and read by boxesShown, so a caller can
 * compare the count before and after a library call. Progress runs its own ticker thread, which
 * its destructor stops and joins.
 */
#include "app/Tool.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "platform/Seam.h"
#include "store/fdQN3.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace tool {

namespace {

// Empty until rememberStartFolder runs; until then absolutePath falls back to the current folder.
QString startFolder;
// Never reset. A caller takes boxesShown() before a library call and compares it afterwards: a
// higher count means the call reported a failure in a box.
int shownBoxes = 0;
// Words of the command line longer than kLongWord, the longest first; a
// message shows each by its first kShownPart characters.
QStringList longWords;
constexpr qsizetype kLongWord = 80;
constexpr qsizetype kShownPart = 60;

// Adds the newline, encodes as UTF-8 and flushes at once, so no line is left waiting in the C
// stream buffer.
void write(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// No operator sits at the tool: boxes are written where its caller reads
// them, and nothing of a desktop is touched.
class QuietSeam : public platform::Seam {
public:
    // Normalises CRLF to LF and writes through err, so long command-line words are shortened here
    // too. The answer is the default button: Ok for Ok and OkCancel, Yes for YesNo and
    // YesNoCancel, No for YesNoDefaultNo.
    platform::Answer messageBox(const QString &text, platform::Icon, platform::Buttons buttons,
                                const QString &) override
    {
        ++shownBoxes;
        err(QString(text).replace("\r\n", "\n"));
        switch (buttons) {
        case platform::Buttons::Ok:
        case platform::Buttons::OkCancel: return platform::Answer::Ok;
        case platform::Buttons::YesNo:
        case platform::Buttons::YesNoCancel: return platform::Answer::Yes;
        case platform::Buttons::YesNoDefaultNo: return platform::Answer::No;
        }
        // Reached only when buttons holds a value outside the enumerators.
        return platform::Answer::Ok;
    }
    // Writes the prompt with a note added and answers nullopt, which the library gets as a
    // cancelled input.
    std::optional<QString> inputBox(const QString &prompt, const QString &, const QString &, bool) override
    {
        err(prompt + "（無人輸入，視為取消）");
        return std::nullopt;
    }
    void beep() override {}
    void setPointer(platform::Pointer) override {}
    // Only event processing and pause do real work here; the pointer, key, beep and printer calls
    // do nothing.
    void processEvents() override { QCoreApplication::processEvents(); }
    void pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void sendKey(int, Qt::KeyboardModifiers) override {}
    QString defaultPrinterName() override { return QString(); }
};

} // namespace

// The first bare "--" is dropped and ends the options; it and every word after it become
// positional. Example: "--json a -- --x" gives flag json and the positional words "a" and "--x".
Arguments::Arguments(const QStringList &words, const QStringList &flags, const QStringList &valued)
{
    bool optionsEnd = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        // A size of 2 means the word is exactly "--".
        if (optionsEnd || !word.startsWith("--") || word.size() == 2) {
            if (word == "--" && !optionsEnd)
                optionsEnd = true;
            else
                positional.append(word);
            continue;
        }
        const qsizetype equals = word.indexOf('=');
        // For "--level=3", equals is 7 and mid(2, 5) gives "level". Without "=", mid(2, -1) takes
        // the rest of the word.
        const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
        if (flags.contains(name)) {
            if (equals >= 0)
                throw UsageError{"--" + name + " takes no value"};
            flagsSet.append(name);
        } else if (valued.contains(name)) {
            // The value after "=" may be empty. Otherwise the next word is consumed even when it
            // starts with "--". A repeated option replaces its earlier value, so the last one
            // wins.
            if (equals >= 0)
                values.insert(name, word.mid(equals + 1));
            else if (i + 1 < words.size())
                values.insert(name, words[++i]);
            else
                throw UsageError{"--" + name + " needs a value"};
        } else {
            throw UsageError{"unknown option " + word};
        }
    }
}

QString Arguments::option(const QString &name, const QString &fallback) const { return values.value(name, fallback); }

// Consumes the positional words in order; taken is shared with rest and end.
QString Arguments::next(const QString &what)
{
    if (taken >= positional.size())
        throw UsageError{"missing " + what};
    return positional[taken++];
}

// Marks every word as taken, so a later end() passes.
QStringList Arguments::rest()
{
    const QStringList left = positional.mid(taken);
    taken = positional.size();
    return left;
}

void Arguments::end() const
{
    if (taken < positional.size())
        throw UsageError{"unexpected argument " + positional[taken]};
}

Day parseDay(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word == "today")
        return {Day::Kind::Today, {}};
    if (word == "yesterday")
        return {Day::Kind::Yesterday, {}};
    if (word == "business")
        return {Day::Kind::Business, {}};
    // The backreference \2 forces both separators to match: "2024/1/5" is accepted, "2024/01-05"
    // is not. A month or day that does not exist gives an invalid QDate and therefore the usage
    // error.
    static const QRegularExpression form("^(\\d{4})([/-])(\\d{1,2})\\2(\\d{1,2})$");
    const QRegularExpressionMatch match = form.match(word);
    const QDate date = match.hasMatch()
                           ? QDate(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt())
                           : QDate();
    if (!date.isValid())
        throw UsageError{"bad date " + text + " (YYYY/MM/DD, YYYY-MM-DD, today, yesterday or business)"};
    return {Day::Kind::Date, date};
}

QDate resolveDay(const Day &day)
{
    switch (day.kind) {
    case Day::Kind::Date: return day.date;
    case Day::Kind::Today: return platform::now().date();
    case Day::Kind::Yesterday: return platform::now().date().addDays(-1);
    case Day::Kind::Business: break;
    }
    // Business reads gOPDate8, which only an opened session fills; that is why the check throws
    // instead of returning an invalid date.
    if (const QString problem = businessDateProblem(); !problem.isEmpty())
        throw ToolFailure{problem};
    return QDate::fromString(gOPDate8, "yyyyMMdd");
}

QString businessDateProblem()
{
    if (!gOPDate8.isEmpty())
        return QString();
    // Shows the raw gOPDate, or a not-set marker when it is empty.
    return "營業日期 OPDATE 不是日期：" + (gOPDate.isEmpty() ? QStringLiteral("（未設定）") : gOPDate);
}

QString dayText(const QDate &date) { return date.toString("yyyy/MM/dd"); }

void rememberStartFolder() { startFolder = QDir::currentPath(); }

QString absolutePath(const QString &path)
{
    // Relative paths are taken from the start folder. cleanPath collapses "." and ".." in both
    // relative and absolute paths.
    return QDir::cleanPath(QDir(startFolder.isEmpty() ? QDir::currentPath() : startFolder).absoluteFilePath(path));
}

StoreSession openSession(bool needPos)
{
    // The window program's repair of the business date is left to it: a
    // command that reads changes nothing, and "business" must not quietly
    // become today.
    StoreSession session = openStoreSession("VXPARAM.INI", QString(), false);
    // A caller passing false, such as the menu-system backup, gets the session even without POS. A
    // generic cause is added when the session lists none.
    if (needPos && !session.posOpen) {
        QStringList causes = session.problems;
        if (causes.isEmpty())
            causes << "POS 資料庫未連線";
        throw ToolFailure{QString(causes.join("\n")).replace("\r\n", "\n")};
    }
    return session;
}

QString menuConnectionSetting()
{
    // QSettings parses the file first; the raw scan below only overrides the result for an
    // unquoted line.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "SYS", "SYS");
    const QString value = settings.value("VX/VXMENUCNTSTR").toString();
    // Written by hand without quotes, the text's first ";" would start a
    // comment for QSettings and cut it: such a line is taken as it stands.
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return value;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            // Any other section header ends [VX].
            inSection = line == "[VX]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals < 0 || line.left(equals).trimmed() != "VXMENUCNTSTR")
            continue;
        const QString text = line.mid(equals + 1).trimmed();
        // The first matching line in [VX] decides. A quoted value was parsed correctly by
        // QSettings, so its result is kept; an unquoted one is taken raw after "=".
        return text.startsWith('"') ? value : text;
    }
    return value;
}

void installQuietSeam()
{
    // Static, because the seam keeps only a pointer and the object must outlive every later
    // library call.
    static QuietSeam quiet;
    platform::installSeam(&quiet);
}

int boxesShown() { return shownBoxes; }

Progress::Progress(std::function<QString(int)> textOf) : text(std::move(textOf))
{
    // When standard error is not a terminal, no thread starts; ticker stays unjoinable and the
    // destructor returns at once.
    if (::isatty(STDERR_FILENO) != 1)
        return;
    ticker = std::thread([this] {
        std::unique_lock lock(mutex);
        // wait_for returns true once done is set, which ends the loop. A one-second timeout
        // returns false and runs the body, so the first line appears at about two seconds.
        for (int seconds = 1; !wake.wait_for(lock, std::chrono::seconds(1), [this] { return done; }); ++seconds) {
            if (seconds < 2)
                continue;
            // "\r\033[K" returns to the line start and clears it, so each tick overwrites the one
            // before. text runs on this thread while mutex is held.
            const QByteArray line = ("\r\033[K" + text(seconds)).toUtf8();
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            std::fflush(stderr);
            shown = true;
        }
        if (shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
    });
}

Progress::~Progress()
{
    if (!ticker.joinable())
        return;
    {
        std::lock_guard lock(mutex);
        // done is set under the mutex so the waiting predicate cannot miss it before notify.
        done = true;
    }
    wake.notify_all();
    ticker.join();
}

qint64 workFileSize(const QString &path)
{
    const QFileInfo target(path);
    // The unnamed work file this process holds open in the path's folder.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Looks for a descriptor whose link target sits in the path's folder, starts with "#" and ends
    // " (deleted)". Its size comes through the /proc link.
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        // readlink does not add a terminator, so the returned length bounds the QByteArray; a
        // failed read gives an empty name.
        const ssize_t size = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link);
        const QString name = size > 0 ? QFile::decodeName(QByteArray(link, size)) : QString();
        if (name.startsWith(target.absolutePath() + "/#") && name.endsWith(" (deleted)"))
            return QFileInfo(fds.filePath(fd)).size();
    }
    // Else its hidden work file beside the path.
    qint64 size = 0;
    // Takes the largest ".NAME.*.part" hidden file; returns 0 when there is none.
    for (const QFileInfo &work :
         QDir(target.absolutePath()).entryInfoList({"." + target.fileName() + ".*.part"}, QDir::Files | QDir::Hidden))
        size = std::max(size, work.size());
    return size;
}

void rememberArguments(const QStringList &words)
{
    longWords.clear();
    for (const QString &word : words) {
        if (word.size() > kLongWord)
            longWords << word;
        // The value of --name=value is quoted alone.
        const qsizetype equals = word.startsWith("--") ? word.indexOf('=') : -1;
        // For "--file=" followed by 100 characters, both the 107-character word and the
        // 100-character value are listed.
        if (equals > 0 && word.size() - equals - 1 > kLongWord)
            longWords << word.mid(equals + 1);
    }
    // Longest first, so a whole "--name=value" word is replaced before its value, which is a
    // substring of it.
    std::sort(longWords.begin(), longWords.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

QString shortened(const QString &message)
{
    QString text = message;
    for (const QString &word : longWords)
        text.replace(word, word.left(kShownPart) + "…");
    return text;
}

void out(const QString &line) { write(stdout, line); }

// Only standard error is shortened; out writes results unchanged.
void err(const QString &line) { write(stderr, shortened(line)); }

void outJson(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object, so a scalar is wrapped in a one-element
    // array, e.g. 5 becomes [5]. Compact output stays on one line.
    const QByteArray bytes = value.isArray()    ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                                : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out(QString::fromUtf8(bytes));
}

QString number(double value) { return numberText(value); }

} // namespace tool
