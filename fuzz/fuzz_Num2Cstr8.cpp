// Financial numerals of a value: the input as a text value, and its first
// eight bytes as an integer and as a double.
#include "FuzzSupport.h"

#include "lib/devices/basBase_Numbers.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

namespace {

void check(const QVariant &value)
{
    const QString numerals = basBase_Num2Cstr8(value);
    // Signs and points write no numeral, so a value may give fewer than eight.
    fuzz::require(numerals.size() <= 8, "more than eight numerals");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(QVariant(fuzz::utf8(data, size)));
    if (size >= 8) {
        qint64 whole;
        double real;
        memcpy(&whole, data, sizeof whole);
        memcpy(&real, data, sizeof real);
        check(QVariant(whole));
        check(QVariant(static_cast<int>(whole)));
        check(QVariant(real));
    }
    return 0;
}
