#pragma once

#include <QString>
#include <QVariant>

class Connection;

// The daily master-data and menu-system backups of the store suite's data
// module, in the section format of the transaction backup.

// The connection text of the menu system database; empty unless the suite's
// rights module has filled it.
extern QString gMenuCntStr;

// Writes the master-data sections read on cnn into the file at path, which
// may replace only an earlier backup file or an empty file (requireBackupTarget).
bool fdQN3_GenDDMenu(const QVariant &unused, const QString &path, Connection &cnn);
// Writes the master-data sections read on gCnn into the file at path, as
// fdQN3_GenDDMenu does.
bool fdQN3_DailyMenuBackup(const QVariant &unused, const QString &path);
// Writes one file per table of the menu system database into folder.
bool fdQN3_DailyVXMenuBackup(const QString &folder);
