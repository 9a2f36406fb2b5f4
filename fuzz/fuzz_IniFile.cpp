// The settings reader on arbitrary file contents: the first byte picks the
// key asked for, the rest is the file.
#include "FuzzSupport.h"

#include "platform/Cp950.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Lookup {
    const char *section;
    const char *key;
};
const Lookup kLookups[] = {{"PARAM", "GCNT"},
                           {"PARAM", "Calendar"},
                           {"param", "datesep"},
                           {"PARAM", "CustName"},
                           {"PARAM", "VXMSG"},
                           {"PORTS", "COM3"},
                           {"", ""},
                           {"PARAM", "DefUserID"}};

QString gFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    static QTemporaryDir dir;
    gFile = dir.filePath("VXPARAM.INI");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Lookup &lookup = kLookups[data[0] % std::size(kLookups)];
    QFile out(gFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    out.write(reinterpret_cast<const char *>(data + 1), static_cast<qint64>(size - 1));
    out.close();

    const QString value = platform::readIniValue(gFile, lookup.section, lookup.key);
    fuzz::require(platform::cp950Length(value) <= platform::kIniValueMaxBytes, "value longer than 127 CP950 bytes");
    fuzz::require(!value.contains(QChar(0)), "value holds a zero character");
    // Lines end at LF; a lone CR inside a line is kept as it is.
    fuzz::require(!value.contains(u'\n'), "value holds a line feed");
    return 0;
}
