#include "platform/Cp950.h"

#include "platform/Failure.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// One iconv conversion run appended to out; on a sequence it cannot convert
// it emits `replacement` and skips one input unit, so nothing else is lost.
void convertInto(QByteArray &out, iconv_t cd, const char *input, qsizetype size, int unitSize,
                 const QByteArray &replacement)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // a fresh shift state for every run
    qsizetype produced = out.size();
    out.resize(produced + size * 2 + 16);
    char *in = const_cast<char *>(input);
    size_t inLeft = static_cast<size_t>(size);
    while (inLeft > 0) {
        char *dst = out.data() + produced;
        size_t outLeft = static_cast<size_t>(out.size() - produced);
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
        produced = dst - out.data();
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: replace one unit and go on.
        if (produced + replacement.size() > out.size())
            out.resize(out.size() * 2 + replacement.size());
        memcpy(out.data() + produced, replacement.constData(), static_cast<size_t>(replacement.size()));
        produced += replacement.size();
        const size_t skip = qMin(static_cast<size_t>(unitSize), inLeft);
        in += skip;
        inLeft -= skip;
    }
    out.resize(produced);
}

QByteArray convert(const char *to, const char *from, const QByteArray &input, int unitSize,
                   const QByteArray &replacement)
{
    QByteArray out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    convertInto(out, cd, input.constData(), input.size(), unitSize, replacement);
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toCp950(const QString &text)
{
    // ASCII is the same in CP950: only the runs of other characters go
    // through iconv, which is slow per character and most text is ASCII.
    QByteArray out;
    out.reserve(text.size() + 16);
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype end = i;
        while (end < size && chars[end].unicode() < 0x80)
            ++end;
        if (end > i) {
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            std::transform(chars + i, chars + end, out.data() + at,
                           [](QChar c) { return static_cast<char>(c.unicode()); });
            i = end;
        }
        while (end < size && chars[end].unicode() >= 0x80)
            ++end;
        if (end == i)
            continue;
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            cd = iconv_open("CP950", "UCS-4LE");
            if (cd == reinterpret_cast<iconv_t>(-1))
                return {};
        }
        // UCS-4 input so that a character outside the basic plane is one unit.
        const QList<uint> ucs4 = QStringView(chars + i, end - i).toUcs4();
        convertInto(out, cd, reinterpret_cast<const char *>(ucs4.constData()),
                    ucs4.size() * static_cast<qsizetype>(sizeof(uint)), 4, QByteArrayLiteral("?"));
        i = end;
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return out;
}

QString fromCp950(const QByteArray &bytes)
{
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; }))
        return QString::fromLatin1(bytes); // ASCII reads the same in CP950
    const QByteArray utf8 = convert("UTF-8", "CP950", bytes, 1, QByteArrayLiteral("\xEF\xBF\xBD"));
    return QString::fromUtf8(utf8);
}

namespace {

// Which characters of the basic plane CP950 carries there and back, found
// once; a character outside that plane it never carries.
const std::vector<bool> &carriedTable()
{
    static const std::vector<bool> carried = [] {
        std::vector<bool> table(0x10000, false);
        iconv_t to = iconv_open("CP950", "UCS-4LE");
        iconv_t from = iconv_open("UCS-4LE", "CP950");
        if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1))
            return table;
        for (uint code = 0x80; code < 0x10000; ++code) {
            if (code >= 0xD800 && code < 0xE000)
                continue;
            char bytes[8];
            char *in = reinterpret_cast<char *>(&code);
            size_t inLeft = sizeof code;
            char *out = bytes;
            size_t outLeft = sizeof bytes;
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            if (iconv(to, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
                continue;
            uint back = 0;
            char *again = bytes;
            size_t againLeft = static_cast<size_t>(out - bytes);
            char *into = reinterpret_cast<char *>(&back);
            size_t intoLeft = sizeof back;
            iconv(from, nullptr, nullptr, nullptr, nullptr);
            if (iconv(from, &again, &againLeft, &into, &intoLeft) != static_cast<size_t>(-1) && back == code)
                table[code] = true;
        }
        iconv_close(to);
        iconv_close(from);
        return table;
    }();
    return carried;
}

bool carriesCodePoint(char32_t code) { return code < 0x80 || (code < 0x10000 && carriedTable()[code]); }

} // namespace

bool cp950Carries(QStringView text)
{
    const std::vector<bool> &carried = carriedTable();
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= 0x80 && !carried[code])
            return false;
    }
    return true;
}

QString cp950References(QStringView text)
{
    const std::vector<bool> &carried = carriedTable();
    QString out;
    qsizetype done = 0; // text before this is in out already
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80 || carried[unit])
            continue;
        char32_t code = unit;
        qsizetype end = i + 1;
        if (QChar::isHighSurrogate(unit) && end < text.size() && text[end].isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, text[end++].unicode());
        out += text.sliced(done, i - done);
        out += QStringLiteral("&#") + QString::number(code) + u';';
        done = end;
        i = end - 1;
    }
    if (done == 0)
        return text.toString();
    out += text.sliced(done);
    return out;
}

QString resolveCp950References(const QString &text)
{
    if (!text.contains(u"&#"))
        return text;
    static const QRegularExpression reference("&#([0-9]{1,7});");
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const char32_t code = match.capturedView(1).toUInt();
        if (carriesCodePoint(code) || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            continue;
        out += QStringView(text).sliced(done, match.capturedStart() - done);
        out += QString::fromUcs4(&code, 1);
        done = match.capturedEnd();
    }
    if (done == 0)
        return text;
    out += QStringView(text).sliced(done);
    return out;
}

qsizetype cp950Length(const QString &text) { return toCp950(text).size(); }

QString cp950Left(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    QString result;
    for (const uint codePoint : text.toUcs4()) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
        const qsizetype width = toCp950(ch).size();
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        result += ch;
    }
    return result;
}

namespace {

// Opens a file for appending, creating it when missing. A file it creates is
// group-writable whatever the umask: the operators of a workstation share the
// LOG folder through a group, and every one of them appends to the files the
// first one created. A file that exists keeps its mode.
int openForAppend(const QByteArray &name)
{
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    const int fd = ::open(name.constData(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const int created = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (created < 0)
        return errno == EEXIST ? ::open(name.constData(), flags) : -1; // made meanwhile by another copy
    struct stat info {};
    if (::fstat(created, &info) == 0) {
        // Should the mode not change, the file is still written, as the umask made it.
        [[maybe_unused]] const int changed = ::fchmod(created, (info.st_mode & 07777) | S_IRGRP | S_IWGRP);
    }
    return created;
}

} // namespace

void appendToFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = path.isEmpty() ? -1 : openForAppend(name);
    if (fd < 0)
        throw fileFailure(path, path.isEmpty() ? ENOENT : errno);
    // A disk that fills up half-way through takes part of the piece: it is
    // cut off again, so that no half report or half line is left behind.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            if (written > 0 && end >= 0) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, end);
            }
            ::close(fd);
            throw fileFailure(path, err);
        }
        written += n;
    }
    if (::close(fd) != 0)
        throw fileFailure(path, errno);
}

Cp950Writer::Cp950Writer(const QString &path, bool append) : file(path)
{
    if (!file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate)))
        throw fileFailure(file, FileUse::Write);
}

Cp950Writer::~Cp950Writer()
{
    try {
        flush();
    } catch (...) {}
    file.close();
}

void Cp950Writer::writeLine(QStringView line)
{
    pending += cp950References(line);
    pending += u"\r\n";
    if (pending.size() >= kBlock)
        flush();
}

void Cp950Writer::close()
{
    flush();
    if (!file.flush())
        throw fileFailure(file, FileUse::Write);
    file.close();
}

void Cp950Writer::flush()
{
    if (pending.isEmpty())
        return;
    const QByteArray bytes = toCp950(pending);
    pending.resize(0); // keeps its capacity for the next block
    if (file.write(bytes) != bytes.size())
        throw fileFailure(file, FileUse::Write);
}

namespace {

const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

// Finds the encoding of a text's bytes a line at a time: neither a UTF-8
// sequence nor a CP950 character holds a line feed, so a line is whole in
// both.
class EncodingProbe {
public:
    EncodingProbe() : cp950(iconv_open("UCS-4LE", "CP950")) {}
    ~EncodingProbe()
    {
        if (cp950 != reinterpret_cast<iconv_t>(-1))
            iconv_close(cp950);
    }
    EncodingProbe(const EncodingProbe &) = delete;
    EncodingProbe &operator=(const EncodingProbe &) = delete;

    void add(QByteArrayView line)
    {
        if (first) {
            first = false;
            marked = line.startsWith(kUtf8Mark);
            if (marked)
                line = line.sliced(kUtf8Mark.size());
        }
        if (isAscii(line))
            return;
        beyondAscii = true;
        if (utf8) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder(line);
            utf8 = !decoder.hasError();
        }
        if (cp950Valid && !marked)
            cp950Valid = isCp950(line);
    }
    TextEncoding result() const
    {
        if (marked)
            return utf8 ? TextEncoding::Utf8 : TextEncoding::Neither;
        if (utf8 && beyondAscii)
            return TextEncoding::Utf8;
        return cp950Valid ? TextEncoding::Cp950 : TextEncoding::Neither;
    }

private:
    bool isCp950(QByteArrayView bytes)
    {
        if (cp950 == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv(cp950, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes.data());
        size_t inLeft = static_cast<size_t>(bytes.size());
        char buffer[4096];
        while (inLeft > 0) {
            char *out = buffer;
            size_t outLeft = sizeof buffer;
            if (iconv(cp950, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG)
                return false; // EILSEQ or EINVAL: no CP950 character
        }
        return true;
    }

    iconv_t cp950;
    bool first = true;
    bool marked = false;
    bool beyondAscii = false;
    bool utf8 = true;
    bool cp950Valid = true;
};

} // namespace

TextEncoding textEncoding(QByteArrayView bytes)
{
    EncodingProbe probe;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const qsizetype size = end < 0 ? bytes.size() : end + 1;
        probe.add(bytes.first(size));
        bytes = bytes.sliced(size);
    }
    return probe.result();
}

TextEncoding textEncoding(QFile &file)
{
    if (!file.seek(0))
        throw fileFailure(file, FileUse::Read);
    EncodingProbe probe;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            throw fileFailure(file, FileUse::Read);
        probe.add(line);
    }
    const TextEncoding encoding = probe.result();
    if (!file.seek(0))
        throw fileFailure(file, FileUse::Read);
    if (encoding == TextEncoding::Utf8 && file.peek(kUtf8Mark.size()) == kUtf8Mark)
        file.seek(kUtf8Mark.size());
    return encoding;
}

QString readTextLine(QFile &file, TextEncoding encoding)
{
    if (file.atEnd())
        throw standardFailure(FailureCode::InputPastEnd);
    QByteArray bytes = file.readLine();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : fromCp950(bytes);
}

} // namespace platform
