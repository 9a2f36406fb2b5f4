// The leading number of a text, and the plain decimal text of the result.
#include "FuzzSupport.h"

#include "db/SqlLiterals.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const double value = leadingNumber(fuzz::utf8(data, size));
    fuzz::require(std::isfinite(value), "leading number not finite");
    const QString text = numberText(value);
    bool ok = false;
    text.toDouble(&ok);
    fuzz::require(ok, "number text does not read back");
    return 0;
}
