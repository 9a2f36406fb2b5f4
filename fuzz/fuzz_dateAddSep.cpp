// The separator put into a date typed as digits: first byte the settings,
// then the text.
#include "FuzzSupport.h"

#include "db/DateDisplay.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::applySettings(data[0]);
    const QString text = fuzz::utf8(data + 1, size - 1);
    const QString withSep = dateAddSep(text);
    fuzz::require(withSep.isEmpty() || withSep == text || withSep.size() == text.size() + 2 * gDateSep.size(),
                  "separator inserted in the wrong amount");
    return 0;
}
