#pragma once

#include <QString>

// What opening a store session found, step by step.
struct StoreSession {
    bool settingsFound = false; // the settings file exists
    bool messagesOpen = false;  // the message database is open
    bool posOpen = false;       // the POS connection is open and its dialect fixed
    bool storeLoaded = false;   // the store parameters were read to the end
    // Whether the session can work on the store's data.
    bool ready() const { return posOpen && storeLoaded; }
};

// Opens this workstation's store session, as every program of the suite
// starts: the settings file (beside the program folder, or in folder when
// given), the message database, the POS connection and its dialect, then the
// store parameters. Each step reports its own failures through the seam and
// the error file, and the next step runs regardless. The program-wide values
// the library reads are filled here and nowhere else.
StoreSession openStoreSession(const QString &settingsFile = QStringLiteral("VXPARAM.INI"),
                              const QString &folder = QString());
// Closes the session's databases while Qt still runs.
void closeStoreSession();
