// The unified business number check on arbitrary texts.
#include "FuzzSupport.h"

#include "lib/devices/basBase_Numbers.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString number = fuzz::utf8(data, size);
    if (basBase_CheckBNO(number)) {
        fuzz::require(number.size() == 8, "an accepted number has eight characters");
        // A sign, a point or blanks count as digit 0, as the check has it.
        for (const QChar ch : number)
            fuzz::require((ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' || ch == u'.' || ch.isSpace(),
                          "an accepted number has only digits, a sign, a point or blanks");
    }
    return 0;
}
