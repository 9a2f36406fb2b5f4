/*
 * Reads and writes per-user text values in an INI-format QSettings store named QN3, each key
 * written as section/key; every call opens its own store object.
 */
#include "platform/UserStore.h"

#include <QSettings>

namespace platform {

namespace {
QSettings store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "QN3", "QN3"); }
} // namespace

QString userSetting(const QString &section, const QString &key)
{
    return store().value(section + '/' + key).toString();
}

void saveUserSetting(const QString &section, const QString &key, const QString &value)
{
    QSettings settings = store();
    settings.setValue(section + '/' + key, value);
    // sync writes the value out before returning instead of leaving it pending.
    settings.sync();
}

} // namespace platform
