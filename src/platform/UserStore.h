#pragma once

#include <QString>

// The per-user settings store of the store suite: application "QN3",
// sections as groups, kept in the user's configuration folder.
namespace platform {

// The stored value, or the empty text when the entry is missing.
QString userSetting(const QString &section, const QString &key);
// Stores a value for the current user.
void saveUserSetting(const QString &section, const QString &key, const QString &value);

} // namespace platform
