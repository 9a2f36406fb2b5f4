// Date literals of the POS dialect from arbitrary texts: first byte the
// settings (the delimiter among them), then the value; the first bit of the
// second byte asks for the Oracle form.
#include "FuzzSupport.h"

#include "db/SqlLiterals.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz::applySettings(data[0]);
    const QString provider = (data[1] & 1) ? QStringLiteral("MSDAORA") : QString();
    const QString value = fuzz::utf8(data + 2, size - 2);
    const QString literal = QuotDate(value, provider);
    // Whatever the text, the literal never carries a quote of its own.
    fuzz::require(literal == "NULL"
                      || !QString(literal)
                              .remove("TO_DATE('")
                              .remove("','YYYY/MM/DD HH24:MI:SS')")
                              .remove(gDateDelim)
                              .contains(u'\''),
                  "date literal carries text of the value");
    return 0;
}
