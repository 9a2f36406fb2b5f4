#include "app/bmMain.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"
#include "platform/Seam.h"
#include "platform/SingleInstance.h"
#include "session/StoreSession.h"
#include "settings/InitGlobal.h"
#include "transfer/fmAutoZEL.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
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

namespace {

// A second copy of the same account says why it ends, on the terminal, and
// brings the running copy's window to the front. When the running copy does
// not answer (it is still starting, or hangs), a box that closes itself says
// it instead, so a start that seems to do nothing is explained and nothing
// waits on it.
void sayAlreadyRunning()
{
    const QString text = QStringLiteral("訂席資料轉入已在執行中，每個帳號只能開一份。");
    if (platform::callRunningCopy(programBaseName())) {
        std::fprintf(stderr, "%s\n%s\n", text.toLocal8Bit().constData(),
                     QStringLiteral("已把執行中的視窗帶到最前面。").toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QTimer::singleShot(5000, qApp, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    platform::messageBox(text, platform::Icon::Information, platform::Buttons::Ok);
}

// Brings the main window to the front for a second start of this account.
void bringToFront()
{
    if (!frmMain)
        return;
    frmMain->setWindowState(frmMain->windowState() & ~Qt::WindowMinimized);
    frmMain->show();
    frmMain->raise();
    frmMain->activateWindow();
}

} // namespace

void Main()
{
    guarded("sub_Main", [&] {
        if (!platform::claimSingleInstance(programBaseName())) {
            // Ends through the program's normal way out: no main window.
            sayAlreadyRunning();
            return;
        }
        QDir::setCurrent(programFolder());
        // After the single-copy check, which comes before any file is read.
        loadQtTranslations();
        // Settings, message database, POS connection and store parameters;
        // the window opens regardless, and what failed is told once. The
        // window object is made after them: making it reads nothing of the
        // store, and its load step needs the business date.
        const StoreSession session = openStoreSession("VXPARAM.INI");
        frmMain = std::make_unique<fmAutoZEL>();
        frmMain->load();
        PlaceFormBottomRight(*frmMain);
        frmMain->show();
        platform::answerSecondStarts(programBaseName(), bringToFront);
        // Whatever went wrong, in one box over the window.
        QStringList problems = session.problems;
        if (!frmMain->startProblem().isEmpty())
            problems << frmMain->startProblem();
        tellStartProblems(problems);
    });
}
