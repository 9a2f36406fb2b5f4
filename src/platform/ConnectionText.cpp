/*
 * Splits connection texts into key=value clauses located by position, and builds on them to quote
 * values and mask passwords. parseConnectionClauses records each clause's bounds, key and value.
 * maskPasswords uses those positions to overwrite password values, then makes a second
 * regular-expression pass for libpq's blank-separated form. bracedValue writes a value so that the
 * parser reads it back whole.
 */
#include "platform/ConnectionText.h"

#include <QRegularExpression>

namespace platform {

QList<ConnectionClause> parseConnectionClauses(const QString &text)
{
    QList<ConnectionClause> clauses;
    qsizetype i = 0;
    while (i < text.size()) {
        ConnectionClause clause;
        clause.start = i;
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        // With no "=" before the next ";", the clause has no key. For "abc;X=1", the first clause
        // covers 0..3 with an empty key and an empty value.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            clause.end = semi < 0 ? text.size() : semi;
            clause.valueStart = clause.valueEnd = clause.end;
        } else {
            clause.key = text.mid(i, eq - i).trimmed().toUpper();
            qsizetype j = eq + 1;
            while (j < text.size() && text.at(j).isSpace())
                ++j;
            clause.valueStart = j;
            const QChar open = j < text.size() ? text.at(j) : QChar();
            qsizetype k = j;
            if (open == u'{' || open == u'"' || open == u'\'') {
                const QChar close = open == u'{' ? QChar(u'}') : open;
                // A doubled close character stands for itself: "{a}}b}" gives the value "a}b". An
                // unclosed value runs to the end of the text.
                for (++k; k < text.size(); ++k) {
                    if (text.at(k) != close) {
                        clause.value += text.at(k);
                    } else if (k + 1 < text.size() && text.at(k + 1) == close) {
                        clause.value += close;
                        ++k;
                    } else {
                        ++k;
                        break;
                    }
                }
                clause.valueEnd = k;
            } else {
                const qsizetype semiAfter = text.indexOf(u';', j);
                clause.value = text.mid(j, (semiAfter < 0 ? text.size() : semiAfter) - j).trimmed();
                // Leading blanks were already skipped, so the trimmed length ends the value before
                // any trailing blanks.
                clause.valueEnd = j + clause.value.size();
            }
            const qsizetype semiAfter = text.indexOf(u';', clause.valueEnd);
            clause.end = semiAfter < 0 ? text.size() : semiAfter;
        }
        clauses.append(clause);
        // Moving past the ";" means a trailing ";" adds no empty clause: "A=1;" yields one clause.
        i = clause.end + 1;
    }
    return clauses;
}

QString bracedValue(const QString &value)
{
    // Plain means no ";", brace or "=", and no quote or blank at the start nor a blank at the end.
    static const QRegularExpression plain("^[^;{}=\"'\\s](?:[^;{}=]*[^;{}=\\s])?$");
    if (value.isEmpty() || plain.match(value).hasMatch())
        return value;
    return '{' + QString(value).replace("}", "}}") + '}';
}

QString maskPasswords(const QString &connectionText)
{
    // Driver messages go through here too: their text outside key=value
    // clauses is left as it is.
    QString masked = connectionText;
    const auto clauses = parseConnectionClauses(connectionText);
    // Working from the last clause back keeps earlier positions valid while "****" changes the
    // text's length.
    for (auto clause = clauses.crbegin(); clause != clauses.crend(); ++clause)
        if ((clause->key == "PASSWORD" || clause->key == "PWD" || clause->key == "JET OLEDB:DATABASE PASSWORD")
            && clause->valueEnd > clause->valueStart)
            masked.replace(clause->valueStart, clause->valueEnd - clause->valueStart, "****");
    // libpq's keyword form, key=value pairs split by blanks, as its messages
    // and conninfo texts write them: a quoted value may hold blanks.
    static const QRegularExpression keyword("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|[^\\s;'][^\\s;]*)",
                                            QRegularExpression::CaseInsensitiveOption);
    masked.replace(keyword, "\\1****");
    return masked;
}

} // namespace platform
