// A typed date stored in each calendar style: first byte the settings,
// then the text (a second line is the pattern of a store's own style).
#include "FuzzSupport.h"

#include "db/SqlLiterals.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto [text, pattern] = fuzz::twoFields(data + 1, size - 1);
    fuzz::applySettings(data[0], pattern);
    const QString stored = DBDateSave(text);
    fuzz::require(stored.isEmpty() || readAsDate(stored).has_value(), "stored date does not read as a date");
    return 0;
}
