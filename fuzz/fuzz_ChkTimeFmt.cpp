// The time-of-day check: the first byte picks the length asked for
// (4, 5, 8 or another), the rest is the text.
#include "FuzzSupport.h"

#include "lib/devices/CustomerDisplay.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int kLengths[] = {4, 5, 8, 0, 6, -1};
    const int length = kLengths[data[0] % std::size(kLengths)];
    const QString text = fuzz::utf8(data + 1, size - 1);
    if (fdQN3_ChkTimeFmt(text, length))
        fuzz::require(text.size() == length, "a time of another length accepted");
    return 0;
}
