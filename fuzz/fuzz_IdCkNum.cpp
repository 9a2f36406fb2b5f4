// A typed number against a display format: first line the number, the rest
// the format.
#include "FuzzSupport.h"

#include "lib/devices/basBase_Numbers.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [text, format] = fuzz::twoFields(data, size);
    QString formatted;
    const int rc = IdCkNum(text, format, formatted);
    fuzz::require(rc == 0 || rc == 1, "IdCkNum returns 0 or 1");
    fuzz::require(rc == 0 || formatted.isEmpty(), "a refused number leaves text behind");
    return 0;
}
