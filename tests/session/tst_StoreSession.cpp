// Opening a store session without windows: what each step found, and the
// reports of the steps that failed, as a program without a display meets
// them through the seam.
#include "Fixture.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "session/StoreSession.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using fixture::Backend;
using fixture::TestDatabase;

class TestStoreSession : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        closeStoreSession();
        fixture::resetPosConnection();
    }

    void steps_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<bool>("posReachable");
        QTest::addColumn<QStringList>("boxes"); // the start of each message shown
        QTest::addColumn<bool>("ready");
        QTest::newRow("everything in place") << true << true << true << QStringList{} << true;
        QTest::newRow("no message database") << true << false << true << QStringList{"Error Open MSGDB:"} << true;
        QTest::newRow("POS database gone")
            << true << true << false << QStringList{"連線失敗!", "處理程序: (fdQN3_InitQN3)"} << false;
        QTest::newRow("no settings file")
            << false << false << false << QStringList{"Error Open MSGDB:", "連線失敗!", "處理程序: (fdQN3_InitQN3)"}
            << false;
    }
    void steps()
    {
        QFETCH(bool, settings);
        QFETCH(bool, messages);
        QFETCH(bool, posReachable);
        QFETCH(QStringList, boxes);
        QFETCH(bool, ready);
        fixture::SeamScope scope;
        QTemporaryDir folder;
        gOPDate.clear();
        TestDatabase pos(Backend::SQLite);
        pos.exec(fixture::createParamTableSql(Backend::SQLite));
        pos.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        TestDatabase msg(Backend::SQLite);
        msg.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)");
        const QString msgFile = msg.connectionText().section("Data Source=", 1);
        const QString posText = posReachable ? pos.connectionText()
                                             : "Provider=SQLite;Data Source=" + folder.filePath("gone/POS.db");
        if (settings)
            fixture::writeCp950File(
                folder.filePath("VXPARAM.INI"),
                {"[PARAM]", "GCNT=" + posText,
                 "VXMSG=" + QDir(programFolder()).relativeFilePath(messages ? msgFile : folder.filePath("VXMSG.MDB"))});

        const StoreSession session = openStoreSession("VXPARAM.INI", folder.path());

        QCOMPARE(session.settingsFound, settings);
        QCOMPARE(session.messagesOpen, messages);
        QCOMPARE(session.posOpen, posReachable);
        QCOMPARE(session.storeLoaded, posReachable);
        QCOMPARE(session.ready(), ready);
        QCOMPARE(gIniFile, folder.filePath("VXPARAM.INI"));
        QCOMPARE(gOPDate, posReachable ? QString("2024/01/05") : QString());
        QCOMPARE(bool(gCnn && gCnn->isOpen()), posReachable);
        QCOMPARE(scope.seam.messages.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QVERIFY2(scope.seam.messages[i].text.contains(boxes[i]), qPrintable(scope.seam.messages[i].text));
    }
};

QTEST_GUILESS_MAIN(TestStoreSession)
#include "tst_StoreSession.moc"
