// HexToStr on arbitrary texts, and Encrypt with text and key from the input
// (first line the text, the rest the key, both also read as hexadecimal).
#include "FuzzSupport.h"

#include "store/fdQN3.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [text, key] = fuzz::twoFields(data, size);
    const QString decoded = HexToStr(text);
    fuzz::require(decoded.size() == text.size() / 2, "HexToStr gives one character per pair");

    for (const auto &[plain, secret] : {std::pair{text, key}, std::pair{decoded, HexToStr(key)}}) {
        const QString scrambled = Encrypt(plain, secret);
        // The same call unscrambles what it scrambled.
        if (!scrambled.isEmpty())
            fuzz::require(Encrypt(scrambled, secret) == plain, "Encrypt does not undo itself");
    }
    return 0;
}
