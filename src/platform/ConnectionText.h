#pragma once

#include <QList>
#include <QString>

namespace platform {

// One key=value clause of a connection text, located in the text so that it
// can be dropped or masked without touching the rest.
struct ConnectionClause {
    qsizetype start = 0;      // first character of the clause
    qsizetype end = 0;        // the ";" that ends it, or the end of the text
    QString key;              // trimmed, in upper case; empty for a clause without "="
    qsizetype valueStart = 0; // the value as written (braces or quotes included,
    qsizetype valueEnd = 0;   // surrounding blanks left out)
    QString value;            // the value itself, braces or quotes removed
};

// The clauses of a connection text. A value that starts with a brace or a
// quote runs to the matching close, so it may hold ";"; a doubled close
// character inside it stands for itself.
QList<ConnectionClause> parseConnectionClauses(const QString &text);

// A value as a connection text (ADO or ODBC) carries it: in braces, a
// closing brace doubled, when it holds ";", a brace, "=" or blanks at either
// end, or starts with a quote; as it is otherwise.
QString bracedValue(const QString &value);

// The text with every password value replaced by "****": the keys Password,
// PWD and Jet OLEDB:Database Password of connection texts, and password= of
// libpq's keyword form (in driver messages too).
QString maskPasswords(const QString &connectionText);

} // namespace platform
