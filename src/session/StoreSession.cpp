/*
 * Opens the program's store session in a fixed order: globals and the settings file, the message
 * database, the POS connection, a write check on the order tables, then the store parameters. Each
 * failure adds one operator-readable line to problems and the next step still runs. A Connection
 * is created when opening left gCnn null, so later code can always ask it for its problem.
 * tellStartProblems joins the lines into one warning box, and closeStoreSession releases the
 * databases.
 */
#include "session/StoreSession.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QFileInfo>

namespace {

// The tables a transfer writes, whose rights the start-up checks.
const QStringList kWrittenTables{"OrderH", "OrderI"};

} // namespace

StoreSession openStoreSession(const QString &settingsFile, const QString &folder, bool repairBusinessDate)
{
    StoreSession session;
    InitGlobal(settingsFile, folder);
    session.settingsFound = QFileInfo(gIniFile).isFile();
    if (!session.settingsFound)
        session.problems << "找不到設定檔 " + gIniFile;

    QString messageProblem;
    session.messagesOpen = InitMsgDB(&messageProblem);
    if (!session.messagesOpen)
        session.problems << messageProblem;

    session.posOpen = basADODB_InitINIgCNT();
    if (!gCnn)
        gCnn = std::make_unique<Connection>();
    // With no settings file, the cause goes on the connection instead of into problems, which
    // already names the file; functions shown as not connected can then report it.
    if (!session.posOpen) {
        // Without settings the missing file is the one cause.
        if (!session.settingsFound)
            gCnn->setOpenProblem("找不到設定檔 " + gIniFile);
        else
            session.problems << "POS 資料庫連線失敗!" + QStringLiteral("\r\n    ") + gCnn->openProblem()
                                    + QStringLiteral("\r\n    ") + "請檢查GCNT設定:" + gIniFile;
    } else {
        QString writeProblem;
        try {
            writeProblem = gCnn->writeProblem(kWrittenTables);
        } catch (const Failure &failure) {
            ErrFile("openStoreSession", failure);
            writeProblem = operatorMessage(failure);
        }
        session.posWritable = writeProblem.isEmpty();
        if (!session.posWritable)
            session.problems << "POS 資料庫不能寫入：" + writeProblem;
    }

    // The store parameters are read even without a POS connection: their
    // defaults are set, and the cause was told above.
    session.storeLoaded = fdQN3_InitQN3(repairBusinessDate);
    return session;
}

void tellStartProblems(const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    const QString text = "訂席資料轉入啟動時發現問題：\r\n\r\n" + problems.join("\r\n")
                         + "\r\n\r\n程式仍會開啟；需要這些資料庫的功能會顯示「未連線」和原因。";
    platform::messageBox(text, platform::Icon::Warning, platform::Buttons::Ok);
}

void closeStoreSession() { releaseDatabases(); }
