/*
 * Reads one key of one INI section: the whole file is read once, its encoding is chosen once for
 * all lines, and the lines are then scanned in order for the section header and the key under it.
 */
#include "platform/IniFile.h"

#include "platform/Cp950.h"

#include <QFile>

namespace platform {

QString readIniValue(const QString &file, const QString &section, const QString &key, bool *utf8)
{
    if (utf8)
        *utf8 = false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    // UTF-8 with its byte-order mark, or valid UTF-8 throughout (as an editor
    // saves it); anything else is read as CP950.
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const bool isUtf8 = marked || textEncoding(bytes) == TextEncoding::Utf8;
    if (marked)
        bytes.remove(0, 3);
    if (utf8)
        *utf8 = isUtf8;
    const QList<QByteArray> lines = bytes.split('\n');

    bool inSection = false;
    for (const QByteArray &raw : lines) {
        // trimmed also drops the carriage return that ends each line of a file saved with CRLF.
        const QString line = (isUtf8 ? QString::fromUtf8(raw) : fromCp950(raw)).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // "[Ports]" gives close 6 and mid(1, 5), that is "Ports"; with no closing bracket the
            // rest of the line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // The first section of that name is the one read.
            if (inSection)
                return {};
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' or with another key are skipped, so the first line of the key in the
        // section is the one returned.
        if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;

        QString value = line.mid(eq + 1).trimmed();
        // 'COM1' or "COM1" loses its quotes; a lone quote character, size 1, is kept as it is.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const qsizetype zero = value.indexOf(QChar(0));
        if (zero >= 0)
            value.truncate(zero);
        return cp950Left(value, kIniValueMaxBytes);
    }
    return {};
}

} // namespace platform
