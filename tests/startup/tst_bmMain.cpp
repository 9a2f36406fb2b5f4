// Start-up: window placement, the whole start-up sequence in a program
// folder of its own, and the single running copy.
#include "Fixture.h"
#include "startup/bmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>
#include <cstdio>

namespace {

// When this variable is set, main runs runMainAsChild instead of the tests; runMain sets it only
// in the child's environment.
const char *kChildMode = "AZ_TEST_MAIN_CHILD";

// Child mode: runs Main with a recording seam in this copy's program folder
// and prints what the operator saw.
int runMainAsChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    // The seam records each message Main shows, so the child can print them after Main returns.
    fixture::SeamScope scope;
    Main();
    QTextStream out(stdout);
    // One line per message: MESSAGE, the icon as its integer value, then the text with each CRLF
    // turned into |, so that every message stays on one output line.
    for (const auto &message : scope.seam.messages)
        out << "MESSAGE " << static_cast<int>(message.icon) << " "
            << QString(message.text).replace("\r\n", "|") << "\n";
    // The screen size and the window's frame geometry let the parent check the bottom-right
    // placement; the title comes last, so a title without spaces splits into exactly seven fields.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    out << "SCREEN " << screen.width() << " " << screen.height() << "\n";
    // QTextStream writes the visibility flag as 1 or 0.
    if (QWidget *form = mainForm())
        out << "WINDOW " << form->isVisible() << " " << form->frameGeometry().x() << " " << form->frameGeometry().y()
            << " " << form->frameGeometry().width() << " " << form->frameGeometry().height() << " "
            << form->windowTitle() << "\n";
    out.flush();
    // EndMain comes only after the output, because mainForm is read above.
    EndMain();
    return 0;
}

// A store's folders: BIN with the program, DAT with the settings, LOG.
struct StoreFolders {
    // Removed with all its contents when the StoreFolders object is destroyed.
    QTemporaryDir root;
    QString bin() const { return root.filePath("BIN"); }
    QString dat() const { return root.filePath("DAT"); }
    QString log() const { return root.filePath("LOG"); }

    // BIN, DAT and LOG match the ../DAT and ../LOG paths built from the program's folder; config
    // and tmp back the XDG_CONFIG_HOME and TMPDIR set in environment.
    StoreFolders()
    {
        for (const QString &folder : {bin(), dat(), log(), root.filePath("config"), root.filePath("tmp")})
            QDir().mkpath(folder);
    }
    // The POS database with a parameter table and a valid business date.
    void createPosDatabase() const
    {
        // Each maker connection has its own name and is closed, its handle is dropped and then it
        // is removed, so no named connection stays registered in this process.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pos-maker");
        db.setDatabaseName(dat() + "/POS.db");
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(fixture::createParamTableSql(fixture::Backend::SQLite)));
        QVERIFY(query.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/05/01')"));
        // The reservation database path is relative and leads from BIN to DAT, because InitGlobal
        // makes the program's folder current.
        QVERIFY(query.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('ZEL_DBSource', '../DAT/ZEL.db')"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("pos-maker");

        QSqlDatabase reservations = QSqlDatabase::addDatabase("QSQLITE", "rsv-maker");
        reservations.setDatabaseName(dat() + "/ZEL.db");
        QVERIFY(reservations.open());
        QSqlQuery table(reservations);
        QVERIFY(table.exec("CREATE TABLE RsvBook (RsvCode TEXT, RsvName TEXT, TblName TEXT, RsvCount TEXT, "
                           "BookDate TEXT)"));
        reservations.close();
        reservations = QSqlDatabase();
        QSqlDatabase::removeDatabase("rsv-maker");

        QSqlDatabase messages = QSqlDatabase::addDatabase("QSQLITE", "msg-maker");
        // The message database is a SQLite file under the MDB name, placed in BIN beside the
        // program; without it start-up reports Error Open MSGDB, as startWithoutSettings shows.
        messages.setDatabaseName(bin() + "/VXMSG.MDB");
        QVERIFY(messages.open());
        QSqlQuery make(messages);
        QVERIFY(make.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)"));
        messages.close();
        messages = QSqlDatabase();
        QSqlDatabase::removeDatabase("msg-maker");
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform needs no display; per-user settings land under config, where
        // secondCopyEndsAtOnce looks for QN3/QN3.ini.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        // The single-copy lock of these runs, away from any real one.
        env.insert("TMPDIR", root.filePath("tmp"));
        return env;
    }
};

} // namespace

class TestBmMain : public QObject {
    Q_OBJECT

    // Runs this test program as a copy in the store's BIN folder, in child mode.
    QStringList runMain(const StoreFolders &store)
    {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        const QString copy = store.bin() + "/AutoZEL";
        QFile::remove(copy);
        // Each failure returns one descriptive line instead of output, which then makes the
        // caller's checks fail and print it.
        if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
            return {"copy failed"};
        QProcess child;
        QProcessEnvironment env = store.environment();
        env.insert(kChildMode, "1");
        child.setProcessEnvironment(env);
        child.start(copy, {});
        // Waits at most 60 seconds, so a child that hangs is reported instead of blocking the run.
        if (!child.waitForFinished(60000))
            return {"child did not finish"};
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return {"child ended badly"};
        // Split at line feeds, dropping empty parts, into the MESSAGE, SCREEN and WINDOW lines.
        return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void placeFormBottomRight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("main window") << QSize(698, 497);
        QTest::newRow("small") << QSize(200, 100);
        // A window larger than the screen is held to the same formulas, which then give negative
        // coordinates.
        QTest::newRow("larger than the screen") << QSize(4000, 3000);
    }
    void placeFormBottomRight()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.resize(size);
        PlaceFormBottomRight(window);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The frame's right edge meets the screen's right edge, and its bottom sits 25 pixels
        // above the screen's bottom.
        QCOMPARE(window.frameGeometry().x(), screen.width() - window.frameGeometry().width());
        QCOMPARE(window.frameGeometry().y(), screen.height() - window.frameGeometry().height() - 25);
    }

    void minimizedWindowStays()
    {
        QWidget window;
        window.resize(300, 200);
        window.move(10, 20);
        // The window is minimized before placement, and a minimized window must stay where it is.
        window.showMinimized();
        PlaceFormBottomRight(window);
        QCOMPARE(window.pos(), QPoint(10, 20));
    }

    // A store set up as it should be: no message, the main window at the bottom right.
    void cleanStart()
    {
        StoreFolders store;
        store.createPosDatabase();
        fixture::writeCp950File(store.dat() + "/VXPARAM.INI",
                                {"[PARAM]", "CustName=示範餐廳", "GCNT=Provider=SQLite;Data Source=../DAT/POS.db"});
        const QStringList lines = runMain(store);
        // The joined output is the failure text, so any stray message appears in the test log.
        QVERIFY2(lines.filter("MESSAGE").isEmpty(), qPrintable(lines.join('\n')));
        const QStringList screen = lines.filter("SCREEN").value(0).split(' ');
        const QStringList window = lines.filter("WINDOW").value(0).split(' ');
        // The fields are WINDOW, visible, x, y, width and height, then the title; SCREEN gives the
        // width and height in fields 1 and 2.
        QCOMPARE(window.size(), 7);
        QCOMPARE(window[1], QString("1"));
        QCOMPARE(window[2].toInt(), screen[1].toInt() - window[4].toInt());
        QCOMPARE(window[3].toInt(), screen[2].toInt() - window[5].toInt() - 25);
        QCOMPARE(window[6], QString("fmAutoZEL"));
        QVERIFY(!QFile::exists(store.log() + "/AutoZEL.ERR"));
    }

    // Without a settings file every step reports and the main window still opens.
    void startWithoutSettings()
    {
        StoreFolders store;
        const QStringList lines = runMain(store);
        const QStringList messages = lines.filter("MESSAGE");
        // Order matters: the absent message database, the failed connection with its CRLF pairs
        // shown as ||, then the reports of the two start-up procedures; icons print as their enum
        // values.
        QCOMPARE(messages.size(), 4);
        QCOMPARE(messages[0], "MESSAGE 1 Error Open MSGDB:" + store.bin() + "/VXMSG.MDB");
        QCOMPARE(messages[1], "MESSAGE 0 連線失敗!||請檢查GCNT設定:" + store.bin() + "/../DAT/VXPARAM.INI");
        QVERIFY(messages[2].startsWith("MESSAGE 2 處理程序: (fdQN3_InitQN3)|"));
        // The main window cannot read the reservation database's parameter either.
        QVERIFY(messages[3].startsWith("MESSAGE 2 處理程序: (fmAutoZEL_InitForm)|"));
        QVERIFY(lines.filter("WINDOW 1").size() == 1);
        // The reports also go to the error file in LOG.
        QVERIFY(QFile::exists(store.log() + "/AutoZEL.ERR"));
    }

    // A second copy ends at once and silently; the first goes on.
    void secondCopyEndsAtOnce()
    {
        StoreFolders store;
        store.createPosDatabase();
        fixture::writeCp950File(store.dat() + "/VXPARAM.INI",
                                {"[PARAM]", "GCNT=Provider=SQLite;Data Source=../DAT/POS.db"});
        const QString program = store.bin() + "/AutoZEL";
        // This test runs the program binary named by AUTOZEL_BINARY, not a copy of this test, and
        // starts it without child mode.
        QVERIFY(QFile::copy(AUTOZEL_BINARY, program));
        QProcess first;
        first.setProcessEnvironment(store.environment());
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The first copy has loaded its store parameters once it saved the workstation id.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store.root.filePath("config/QN3/QN3.ini")), 30000);

        QProcess second;
        second.setProcessEnvironment(store.environment());
        // Same folder and environment as the first copy, so the second one meets the first one's
        // lock in the shared tmp folder.
        second.start(program, {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // readAll reads the default channel, standard output; an empty result means the second
        // copy printed nothing.
        QVERIFY(second.readAll().isEmpty());
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(!QFile::exists(store.log() + "/AutoZEL.ERR"));
        // The first copy does not end on its own, so it is killed and then waited for.
        first.kill();
        first.waitForFinished();
    }
};

int main(int argc, char **argv)
{
    // Checked before any QApplication exists, because runMainAsChild builds its own.
    if (qEnvironmentVariableIsSet(kChildMode))
        return runMainAsChild(argc, argv);
    QApplication app(argc, argv);
    TestBmMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bmMain.moc"
