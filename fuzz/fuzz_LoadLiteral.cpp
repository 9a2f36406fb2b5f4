// The checks a load file's values and names pass before they are spliced
// into an INSERT, and StripQuotes on the header names: the whole input is
// one value.
#include "FuzzSupport.h"

#include "db/SqlLiterals.h"
#include "lib/export/fdQN3_Load.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

namespace {

// True when, outside '...' quotes, the text has no statement end, no comment
// start and no unbalanced quote: what a value accepted as a literal must not
// bring into a statement.
bool inertOutsideQuotes(const QString &text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (ch == u';' || ch == u'"' || (ch == u'-' && next == u'-') || (ch == u'/' && next == u'*'))
            return false;
    }
    return !quoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString value = fuzz::utf8(data, size);
    if (isSqlLiteral(value))
        fuzz::require(inertOutsideQuotes(value), "a value that is not inert passed as a literal");

    const QString name = StripQuotes(value);
    fuzz::require(name.size() >= value.size() - 2 && name.size() <= value.size(),
                  "StripQuotes took more than two quotes");
    for (const bool qualified : {false, true}) {
        if (isPlainSqlName(name, qualified)) {
            const QString bare = name.trimmed();
            // By code point: a letter outside the basic plane is a letter too.
            for (const char32_t ch : bare.toUcs4())
                fuzz::require(QChar::isLetterOrNumber(ch) || ch == U'_' || (qualified && ch == U'.'),
                              "a name with other characters passed as plain");
        }
    }
    return 0;
}
