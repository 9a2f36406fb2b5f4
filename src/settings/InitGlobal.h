#pragma once

#include <QString>

// Workstation settings of the section "PARAM" of the settings file, and the
// paths of the program's files; empty until InitGlobal has run.
extern QString gIniFile;      // settings file
extern QString gCustName;     // store name
extern QString gCorpName;     // company name
extern QString gCalendarFmt;  // date display style
extern QString gDateSep;      // date separator
extern QString gLogoFile;     // logo picture file
extern QString gUserID;       // current user id
extern QString gComputerName; // this workstation's name
extern QString gAmtFmt;       // amount display pattern
extern QString gCaptionFile;  // caption file name
extern QString gDateDelim;    // delimiter of POS date literals; the dialect replaces it

// Finds the settings file and the log files (beside the program folder, or
// in folder when given), trims the logs and reads the workstation settings.
void InitGlobal(const QString &fileName = QString(), const QString &folder = QString());
// The value of key in section of a settings file, cut to 127 bytes; empty when missing.
QString GetIniValue(const QString &file, const QString &section, const QString &key);
// Moves the run log aside (to .1, keeping five) when it is larger than
// limitKB kilobytes.
void LimitLogSize(double limitKB = 100);
// Moves the error report file aside (to .1, keeping five) when it is larger
// than limitKB kilobytes.
void LimitErrSize(double limitKB = 100);
// The logon user name, empty when unknown.
QString GetWinUserName();
// The computer name, empty when unknown.
QString GetWinComputerName();

// The program folder: the folder of the running executable.
QString programFolder();
// The program's file name without extension ("AutoZEL").
QString programBaseName();
