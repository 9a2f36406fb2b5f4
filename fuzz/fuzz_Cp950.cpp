// Code page 950 in both directions: the input read as CP950 bytes and as
// UTF-16 text (lone surrogates included), then cut with cp950Left.
#include "FuzzSupport.h"

#include "platform/Cp950.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype limit = size > 0 ? data[0] % 140 : 0;

    const QString decoded = platform::fromCp950(bytes);
    const QByteArray encoded = platform::toCp950(decoded);
    // What we wrote ourselves must read back to the same bytes.
    fuzz::require(platform::toCp950(platform::fromCp950(encoded)) == encoded, "CP950 output does not round-trip");

    const QString left = platform::cp950Left(decoded, limit);
    fuzz::require(decoded.startsWith(left), "cp950Left is not a start of the text");
    fuzz::require(platform::cp950Length(left) <= limit, "cp950Left longer than asked");

    // Copied, as the input need not be aligned for char16_t.
    QString utf16(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    memcpy(utf16.data(), data, size / 2 * sizeof(char16_t));
    const QByteArray fromUtf16 = platform::toCp950(utf16);
    const QString cut = platform::cp950Left(utf16, limit);
    fuzz::require(platform::cp950Length(cut) <= limit, "cp950Left longer than asked (UTF-16 input)");
    (void)fromUtf16;
    return 0;
}
