#include "session/StoreSession.h"

#include "db/basADODB.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QFileInfo>

StoreSession openStoreSession(const QString &settingsFile, const QString &folder)
{
    StoreSession session;
    InitGlobal(settingsFile, folder);
    session.settingsFound = QFileInfo(gIniFile).isFile();
    session.messagesOpen = InitMsgDB();
    session.posOpen = basADODB_InitINIgCNT();
    // The store parameters are read even without a POS connection: their
    // defaults are set and the failure is reported as at every start.
    session.storeLoaded = fdQN3_InitQN3();
    return session;
}

void closeStoreSession() { releaseDatabases(); }
