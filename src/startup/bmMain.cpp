/*
 * Runs start-up inside guarded: a second running copy exits at once, then the settings, messages,
 * POS connection and store parameters are read before the main window is loaded and placed at the
 * bottom right. The window is created before the store parameters are read and loaded after them.
 * EndMain drops the window before releasing the databases.
 */
#include "startup/bmMain.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/SingleInstance.h"
#include "platform/Screen.h"
#include "startup/InitGlobal.h"
#include "startup/fdQN3.h"
#include "transfer/fmAutoZEL.h"

#include <QDir>
#include <cstdlib>
#include <memory>

namespace {
// The main window, kept for the life of the program.
std::unique_ptr<fmAutoZEL> frmMain;
}

// Stays null between the window's creation in Main and its load.
QWidget *mainForm() { return frmMain && frmMain->isLoaded() ? frmMain.get() : nullptr; }

void EndMain()
{
    frmMain.reset();
    releaseDatabases();
}

void Main()
{
    guarded("sub_Main", [&] {
        if (!platform::claimSingleInstance(programBaseName()))
            std::exit(0);
        QDir::setCurrent(programFolder());
        InitGlobal("VXPARAM.INI");
        InitMsgDB();
        basADODB_InitINIgCNT();
        frmMain = std::make_unique<fmAutoZEL>();
        fdQN3_InitQN3();
        frmMain->load();
        PlaceFormBottomRight(*frmMain);
        frmMain->show();
    });
}
