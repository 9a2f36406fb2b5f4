#include "startup/bmMain.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/SingleInstance.h"
#include "platform/Twips.h"
#include "startup/InitGlobal.h"
#include "startup/fdQN3.h"
#include "transfer/fmAutoZEL.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>

namespace {
// The main window, kept for the life of the program.
std::unique_ptr<fmAutoZEL> frmMain;
}

QWidget *mainForm() { return frmMain && frmMain->isLoaded() ? frmMain.get() : nullptr; }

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

void PlaceFormBottomRight(QWidget &window)
{
    // A minimized or maximized window cannot be moved.
    if (window.isMinimized() || window.isMaximized())
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = window.frameGeometry();
    tolerant([&] { window.move(area.x() + area.width() - frame.width(), window.y()); });
    tolerant([&] {
        window.move(window.x(), area.y() + area.height() - frame.height() - platform::twips(375));
    });
}
