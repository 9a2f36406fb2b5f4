#pragma once

#include <QString>
#include <QStringList>

// What opening a store session found, step by step.
struct StoreSession {
    bool settingsFound = false; // the settings file exists
    bool messagesOpen = false;  // the message database is open
    bool posOpen = false;       // the POS connection is open and its dialect fixed
    bool posWritable = false;   // this account may write the POS database
    bool storeLoaded = false;   // the store parameters were read to the end
    // What is wrong, one line for each cause, naming the file or server, in
    // the operator's words; empty when the session is whole.
    QStringList problems;
    // Whether the session can work on the store's data.
    bool ready() const { return posOpen && storeLoaded; }
};

// Opens this workstation's store session, as every program of the suite
// starts: the settings file (beside the program folder, or in folder when
// given), the message database, the POS connection and its dialect, whether
// this account may write it, then the store parameters. A step that fails
// adds its cause to problems and the next step runs regardless; nothing is
// shown (see tellStartProblems). The program-wide values the library reads
// are filled here and nowhere else. With repairBusinessDate false the session
// writes nothing into the store: a business date that is no date is left as
// stored (gOPDate8 empty) for the caller to report.
StoreSession openStoreSession(const QString &settingsFile = QStringLiteral("VXPARAM.INI"),
                              const QString &folder = QString(), bool repairBusinessDate = true);
// Shows the causes of a start-up that went wrong in one box, with what the
// operator can still do; shows nothing when there are none.
void tellStartProblems(const QStringList &problems);
// Closes the session's databases while Qt still runs.
void closeStoreSession();
