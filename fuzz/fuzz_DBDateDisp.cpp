// The display of a date value in each calendar style: first byte the
// settings, then the value (a second line is the pattern of a store's own
// style).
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
    const auto [value, pattern] = fuzz::twoFields(data + 1, size - 1);
    fuzz::applySettings(data[0], pattern);
    (void)DBDateDisp(value);
    return 0;
}
