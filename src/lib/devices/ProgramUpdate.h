#pragma once

#include <QDateTime>
#include <QString>

// Brings a workstation's program and data files up to date from a
// distribution folder. The destination root D (the program folder when none
// is given) gets the subfolders D/EXE, D/DAT and D/LOG. Copies keep the
// source's modification time, and every copy is written to the run log. The
// running program's own file is never copied.

// Mirrors source/EXE into D/EXE and source/DAT into D/DAT with
// UpdateDirFiles; refuses the file-system root as source or destination.
void basBase_UpdateAP(const QString &source, const QString &destination = QString());
// Sorts the files of a flat source folder into D/EXE (names ending in EXE,
// regardless of case) and D/DAT (all others), copying a file only when it is
// newer than its target; logs one line per file.
void UpdateEXE(const QString &source, const QString &destination = QString());
// Copies every file of source into destination whose target is missing or
// has another modification time; false after the first failure.
bool UpdateDirFiles(const QString &source, const QString &destination);
// True when path names an existing folder.
bool FolderExists(const QString &path);
// True when path names an existing file that is not a folder.
bool FileExists(const QString &path);
// Creates each missing folder along path, from the left.
void MakeFolderPath(const QString &path);
// A file time as the update log lines show it: the system's short date and
// the time as HH:mm:ss; "00:00:00" for time 0 (an invalid time).
QString generalDateTime(const QDateTime &time);
