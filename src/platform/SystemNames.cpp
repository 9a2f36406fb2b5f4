/*
 * Names the running account from the password database, falling back to the USER variable, and
 * names the host through gethostname, giving empty text on failure.
 */
#include "platform/SystemNames.h"

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString logonUserName()
{
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString computerName()
{
    char name[256] = {};
    // The last byte is held back, so a name that fills the buffer still ends in a zero.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace platform
