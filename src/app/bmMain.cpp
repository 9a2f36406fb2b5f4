#include "app/bmMain.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"
#include "platform/SingleInstance.h"
#include "session/StoreSession.h"
#include "settings/InitGlobal.h"
#include "transfer/fmAutoZEL.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <memory>

namespace {
// The main window, kept for the life of the program.
std::unique_ptr<fmAutoZEL> frmMain;
} // namespace

QWidget *mainForm() { return frmMain && frmMain->isLoaded() ? frmMain.get() : nullptr; }

void EndMain()
{
    frmMain.reset();
    closeStoreSession();
}

bool loadQtTranslations(const QString &folder)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load("qtbase_zh_TW", from))
        return false;
    QCoreApplication::installTranslator(translator.release());
    return true;
}

void Main()
{
    guarded("sub_Main", [&] {
        if (!platform::claimSingleInstance(programBaseName()))
            std::exit(0);
        QDir::setCurrent(programFolder());
        // After the single-copy check, which comes before any file is read.
        loadQtTranslations();
        // Settings, message database, POS connection and store parameters,
        // each reporting its own failure; the window opens regardless. The
        // window object is made after them: making it reads nothing of the
        // store, and its load step needs the business date.
        openStoreSession("VXPARAM.INI");
        frmMain = std::make_unique<fmAutoZEL>();
        frmMain->load();
        PlaceFormBottomRight(*frmMain);
        frmMain->show();
    });
}
