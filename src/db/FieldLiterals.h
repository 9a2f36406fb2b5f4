#pragma once

#include <QLatin1StringView>
#include <QStringView>
#include <algorithm>
#include <string>

class Recordset;

// The SQL literals of record-set fields as the backup files carry them, one
// line of literals at a time.

// How a column's values are written as literals, by its type code.
enum class ColumnKind { Text, Date, Number, Other };

// The kind of a column of the given ADO type code.
ColumnKind columnKind(int typeCode);

// A line of the backup being composed. Its appends are inline: a day's
// backup makes tens of millions of them, and QString's are calls.
class LineBuffer {
public:
    void clear() { text.clear(); }
    qsizetype size() const { return qsizetype(text.size()); }
    QStringView view() const { return QStringView(text.data(), qsizetype(text.size())); }
    LineBuffer &operator+=(char16_t c)
    {
        text.push_back(c);
        return *this;
    }
    LineBuffer &operator+=(QChar c) { return *this += c.unicode(); }
    LineBuffer &operator+=(QStringView part)
    {
        text.append(part.utf16(), size_t(part.size()));
        return *this;
    }
    LineBuffer &operator+=(QLatin1StringView part)
    {
        const size_t at = text.size();
        text.resize(at + size_t(part.size()));
        std::transform(part.begin(), part.end(), text.begin() + qsizetype(at),
                       [](char c) { return char16_t(static_cast<uchar>(c)); });
        return *this;
    }

private:
    std::u16string text;
};

// Appends the literal of a field of the current row of rs: a text quoted as
// QuotText quotes it, a date as '<YYYY/MM/DD hh:mm:ss>' (NULL when it has
// none), a number in plain decimal (0 when it has none), any other value as
// its text. Taken from the server's own text where it can be.
void appendFieldLiteral(LineBuffer &line, const Recordset &rs, int column, ColumnKind kind);
