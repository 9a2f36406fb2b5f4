// Opening a store session without windows: what each step found, and the
// causes of the steps that failed, told in the operator's words and not
// shown in boxes of their own.
#include "Fixture.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "session/StoreSession.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using fixture::Backend;
using fixture::TestDatabase;

class TestStoreSession : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each row of each test function, so a failed row still leaves no
    // open session or POS connection for the next row.
    void cleanup()
    {
        closeStoreSession();
        fixture::resetPosConnection();
    }

    // Each row says which inputs exist and what should be reported. For example, "no settings
    // file" expects two causes in order, the settings cause and then the message database cause.
    // "no message database" still expects ready, so that failure alone does not block readiness.
    void steps_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("messages");
        QTest::addColumn<bool>("posReachable");
        QTest::addColumn<QStringList>("problems"); // the start of each cause told
        QTest::addColumn<bool>("ready");
        QTest::newRow("everything in place") << true << true << true << QStringList{} << true;
        QTest::newRow("no message database") << true << false << true << QStringList{"Error Open MSGDB:"} << true;
        QTest::newRow("POS database gone")
            << true << true << false << QStringList{"POS 資料庫連線失敗!\r\n    找不到資料庫檔 "} << false;
        QTest::newRow("no settings file")
            << false << false << false << QStringList{"找不到設定檔 ", "Error Open MSGDB:"} << false;
    }
    void steps()
    {
        QFETCH(bool, settings);
        QFETCH(bool, messages);
        QFETCH(bool, posReachable);
        QFETCH(QStringList, problems);
        QFETCH(bool, ready);
        // After the call, scope.seam.messages must still be empty: the causes reach
        // session.problems and nothing else.
        fixture::SeamScope scope;
        QTemporaryDir folder;
        // Cleared first so that a date left by an earlier row cannot satisfy the check on gOPDate.
        gOPDate.clear();
        TestDatabase pos(Backend::SQLite);
        pos.exec(fixture::createParamTableSql(Backend::SQLite));
        pos.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        TestDatabase msg(Backend::SQLite);
        msg.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)");
        // Takes everything after the first "Data Source=", which is the message database's file
        // path.
        const QString msgFile = msg.connectionText().section("Data Source=", 1);
        // The unreachable case names a file inside a "gone" subfolder that is never created.
        const QString posText = posReachable ? pos.connectionText()
                                             : "Provider=SQLite;Data Source=" + folder.filePath("gone/POS.db");
        // Without settings no INI file is written at all. The VXMSG entry is stored relative to
        // programFolder(). When messages is false it names VXMSG.MDB in the temporary folder,
        // which is never created.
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
        // gIniFile must be the joined path even when that file does not exist.
        QCOMPARE(gIniFile, folder.filePath("VXPARAM.INI"));
        QCOMPARE(gOPDate, posReachable ? QString("2024/01/05") : QString());
        QCOMPARE(bool(gCnn && gCnn->isOpen()), posReachable);
        QCOMPARE(session.problems.size(), problems.size());
        // Causes are matched in order and only by their start, because the rest can hold paths
        // that vary by run.
        for (qsizetype i = 0; i < problems.size(); ++i)
            QVERIFY2(session.problems[i].startsWith(problems[i]), qPrintable(session.problems[i]));
        QVERIFY(scope.seam.messages.isEmpty());
        // A command on the closed connection says why it is closed.
        if (!posReachable) {
            QVERIFY(gCnn);
            try {
                gCnn->execute("SELECT 1");
                QFAIL("a closed connection ran a statement");
            } catch (const Failure &failure) {
                // The failure must begin with the cause that left the connection closed: the
                // missing database file, or the missing settings file.
                QVERIFY2(failure.description.startsWith("未連線：" + (settings ? QString("找不到資料庫檔 ") : "找不到設定檔 ")),
                         qPrintable(failure.description));
            }
        }
    }

    // A login that may read the POS tables but not write them is told at
    // start-up, naming the login, the database and the table.
    void readOnlyLogin()
    {
        fixture::SeamScope scope;
        const fixture::PgServer server = fixture::pgServer();
        // The process id keeps roles from separate runs on the same server apart.
        const QString role = "azreader" + QString::number(QCoreApplication::applicationPid());
        TestDatabase admin(Backend::PostgreSQL);
        admin.exec("CREATE ROLE " + role + " LOGIN PASSWORD 'reads'");
        // The destructor runs on every exit, including an early return from a failed QVERIFY. DROP
        // OWNED BY removes the role's grants before DROP ROLE.
        struct DropRole {
            TestDatabase &admin;
            QString role;
            ~DropRole() { admin.exec("DROP OWNED BY " + role + "; DROP ROLE " + role); }
        } dropRole{admin, role};
        TestDatabase pos(Backend::PostgreSQL);
        pos.exec(fixture::createParamTableSql(Backend::PostgreSQL));
        pos.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/01/05')");
        pos.exec("CREATE TABLE OrderH (OrderNo VARCHAR(20))");
        pos.exec("CREATE TABLE OrderI (OrderNo VARCHAR(20))");
        // Only SELECT is granted, so the write check has to fail.
        pos.exec("GRANT SELECT ON xxPARAM, OrderH, OrderI TO " + role);
        QString text = pos.connectionText();
        // Replaces everything from "User ID=" to the end. For example, "...;User
        // ID=postgres;Password=x" becomes "...;User ID=azreader4321;Password=reads".
        text.replace(QRegularExpression("User ID=[^;]*;Password=.*$"), "User ID=" + role + ";Password=reads");
        QTemporaryDir folder;
        fixture::writeCp950File(folder.filePath("VXPARAM.INI"), {"[PARAM]", "GCNT=" + text});

        const StoreSession session = openStoreSession("VXPARAM.INI", folder.path());

        QVERIFY(session.posOpen);
        QVERIFY(!session.posWritable);
        QVERIFY(session.storeLoaded);
        // value(0) yields an empty string when nothing matches, so the next check fails and prints
        // every problem. PostgreSQL folds the unquoted name OrderH to orderh.
        const QString told = session.problems.filter("POS 資料庫不能寫入").value(0);
        QVERIFY2(told.contains("帳號 " + role) && told.contains("orderh"), qPrintable(session.problems.join('|')));
        QVERIFY(scope.seam.messages.isEmpty());
        // The session is closed here, before dropRole's destructor drops the role at scope exit.
        closeStoreSession();
        fixture::resetPosConnection();
    }
};

// Supplies a main with a QCoreApplication only, matching an opening without windows.
QTEST_GUILESS_MAIN(TestStoreSession)
#include "tst_StoreSession.moc"
