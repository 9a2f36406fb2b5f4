// Start-up: window placement, the whole start-up sequence in a program
// folder of its own, and the single running copy.
#include "Fixture.h"
#include "app/bmMain.h"
#include "platform/Cp950.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const char *kChildMode = "AZ_TEST_MAIN_CHILD";

// Child mode: runs Main with a recording seam in this copy's program folder
// and prints what the operator saw.
int runMainAsChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    fixture::SeamScope scope;
    Main();
    QTextStream out(stdout);
    for (const auto &message : scope.seam.messages)
        out << "MESSAGE " << static_cast<int>(message.icon) << " " << QString(message.text).replace("\r\n", "|")
            << "\n";
    // Qt's own texts, as a message box's Yes button shows them.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes);
    out << "QT_YES " << box.button(QMessageBox::Yes)->text() << "\n";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    out << "SCREEN " << screen.width() << " " << screen.height() << "\n";
    if (QWidget *form = mainForm())
        out << "WINDOW " << form->isVisible() << " " << form->frameGeometry().x() << " " << form->frameGeometry().y()
            << " " << form->frameGeometry().width() << " " << form->frameGeometry().height() << " "
            << form->windowTitle() << "\n";
    out.flush();
    EndMain();
    return 0;
}

// A store's folders: BIN with the program, DAT with the settings, LOG.
struct StoreFolders {
    QTemporaryDir root;
    QString bin() const { return root.filePath("BIN"); }
    QString dat() const { return root.filePath("DAT"); }
    QString log() const { return root.filePath("LOG"); }

    StoreFolders()
    {
        for (const QString &folder :
             {bin(), dat(), log(), root.filePath("config"), root.filePath("tmp"), root.filePath("run")})
            QDir().mkpath(folder);
        QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The POS database with a parameter table and a valid business date.
    void createPosDatabase(const QString &zelSource = "../DAT/ZEL.db") const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pos-maker");
        db.setDatabaseName(dat() + "/POS.db");
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(fixture::createParamTableSql(fixture::Backend::SQLite)));
        QVERIFY(query.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/05/01')"));
        QVERIFY(query.exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('ZEL_DBSource', '" + zelSource + "')"));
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
        messages.setDatabaseName(bin() + "/VXMSG.MDB");
        QVERIFY(messages.open());
        QSqlQuery make(messages);
        QVERIFY(make.exec("CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)"));
        messages.close();
        messages = QSqlDatabase();
        QSqlDatabase::removeDatabase("msg-maker");
    }
    // The program itself in BIN, with settings and databases for a clean start; its path.
    QString installProgram() const
    {
        createPosDatabase();
        fixture::writeCp950File(dat() + "/VXPARAM.INI", {"[PARAM]", "GCNT=Provider=SQLite;Data Source=../DAT/POS.db"});
        const QString program = bin() + "/AutoZEL";
        return QFile::copy(AUTOZEL_BINARY, program) ? program : QString();
    }
    // Starts program in this store; true once it has loaded its store
    // parameters, which it has when it saved the workstation id.
    bool start(QProcess &process, const QString &program, const QStringList &arguments) const
    {
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForStarted())
            return false;
        return QTest::qWaitFor([&] { return QFile::exists(root.filePath("config/QN3/QN3.ini")); }, 30000);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        // The single-copy lock of these runs, away from any real one.
        env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        env.insert("TMPDIR", root.filePath("tmp"));
        return env;
    }
};

// Bytes that no reader makes sense of, the same on every run.
QByteArray randomBytes(int size)
{
    QRandomGenerator generator(20240501);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

class TestBmMain : public QObject {
    Q_OBJECT

    // Runs this test program as a copy in the store's BIN folder, in child
    // mode; asNobody runs it as the system user nobody when the test runs as
    // root, whom file permissions do not stop.
    QStringList runMain(const StoreFolders &store, bool asNobody = false)
    {
        const QString copy = store.bin() + "/AutoZEL";
        QFile::remove(copy);
        if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
            return {"copy failed"};
        QProcess child;
        QProcessEnvironment env = store.environment();
        env.insert(kChildMode, "1");
        child.setProcessEnvironment(env);
        if (asNobody && ::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                return {"no user nobody"};
            const uid_t uid = nobody->pw_uid;
            const gid_t gid = nobody->pw_gid;
            // The store's folders must be reachable, and the settings and lock folders writable.
            for (const QString &folder : {store.root.path(), store.bin(), store.dat()})
                QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther);
            for (const QString &folder : {store.root.filePath("config"), store.root.filePath("tmp")})
                QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::WriteOther
                                                  | QFile::ExeOther);
            child.setChildProcessModifier([uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(126);
            });
        }
        child.start(copy, {});
        if (!child.waitForFinished(60000))
            return {"child did not finish"};
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return {"child ended badly: " + QString::fromLocal8Bit(child.readAllStandardError()).right(3000)};
        return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // The one box of a start without a settings file, as runMain prints it.
    static QString startBox(const StoreFolders &store)
    {
        return "MESSAGE 2 訂席資料轉入啟動時發現問題：||找不到設定檔 " + store.bin() + "/../DAT/VXPARAM.INI|Error Open MSGDB:"
               + store.bin() + "/VXMSG.MDB||程式仍會開啟；需要這些資料庫的功能會顯示「未連線」和原因。";
    }

private slots:
    void placeFormBottomRight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("main window") << QSize(698, 497);
        QTest::newRow("small") << QSize(200, 100);
        QTest::newRow("larger than the screen") << QSize(4000, 3000);
    }
    void placeFormBottomRight()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.resize(size);
        PlaceFormBottomRight(window);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.frameGeometry().x(), screen.width() - window.frameGeometry().width());
        QCOMPARE(window.frameGeometry().y(), screen.height() - window.frameGeometry().height() - 25);
    }

    void minimizedWindowStays()
    {
        QWidget window;
        window.resize(300, 200);
        window.move(10, 20);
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
        QVERIFY2(lines.filter("MESSAGE").isEmpty(), qPrintable(lines.join('\n')));
        const QStringList screen = lines.filter("SCREEN").value(0).split(' ');
        const QStringList window = lines.filter("WINDOW").value(0).split(' ');
        QCOMPARE(window.size(), 7);
        QCOMPARE(window[1], QString("1"));
        QCOMPARE(window[2].toInt(), screen[1].toInt() - window[4].toInt());
        QCOMPARE(window[3].toInt(), screen[2].toInt() - window[5].toInt() - 25);
        QCOMPARE(window[6], QString("fmAutoZEL"));
        QVERIFY(!QFile::exists(store.log() + "/AutoZEL.ERR"));
        // Qt's own buttons speak Chinese too.
        QCOMPARE(lines.filter("QT_YES").value(0), "QT_YES 是(&Y)");
    }

    // Without Qt's translation file its texts stay English and nothing is reported.
    void qtTranslationsMissing()
    {
        fixture::SeamScope scope;
        QTemporaryDir empty;
        QVERIFY(!loadQtTranslations(empty.path()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
        QVERIFY(scope.seam.messages.isEmpty());
    }

    // Without a settings file the one box names it (and the message database
    // it would have named), and the main window still opens.
    void startWithoutSettings()
    {
        StoreFolders store;
        const QStringList lines = runMain(store);
        QCOMPARE(lines.filter("MESSAGE"), QStringList{startBox(store)});
        QVERIFY(lines.filter("WINDOW 1").size() == 1);
    }
    void logFolderFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing") << "missing";
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("on a full disk") << "full";
    }
    // Reports that cannot be written: start-up still shows the box of a start
    // without settings, the window comes up, and what the LOG folder
    // held stays as it was.
    void logFolderFaults()
    {
        QFETCH(QString, fault);
        StoreFolders store;
        const QString errFile = store.log() + "/AutoZEL.ERR";
        const QString logFile = store.log() + "/AutoZEL.LOG";
        const QByteArray earlier = platform::toCp950("**記錄時間 - 24/05/01, 13:45:10 \r\n處理程序: (sub_Main)\r\n");
        if (fault == "missing") {
            QVERIFY(QDir(store.log()).removeRecursively());
        } else if (fault == "full") {
            // /dev/full takes no byte: every write fails with "no space left on device".
            QVERIFY(QFile::link("/dev/full", errFile));
            QVERIFY(QFile::link("/dev/full", logFile));
        } else {
            for (const QString &file : {errFile, logFile}) {
                QFile out(file);
                QVERIFY(out.open(QIODevice::WriteOnly));
                QCOMPARE(out.write(earlier), earlier.size());
                out.close();
                QVERIFY(out.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            }
            QVERIFY(QFile::setPermissions(store.log(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        }

        const QStringList lines = runMain(store, fault == "read-only");
        // Writable again, so that the folder can be removed after the test.
        QFile::setPermissions(store.log(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(lines.filter("MESSAGE"), QStringList{startBox(store)});
        QCOMPARE(lines.filter("WINDOW 1").size(), 1);
        if (fault == "missing") {
            QVERIFY(!QFileInfo::exists(store.log()));
        } else if (fault == "full") {
            QCOMPARE(QFileInfo(errFile).symLinkTarget(), QString("/dev/full"));
            QCOMPARE(QFileInfo(logFile).symLinkTarget(), QString("/dev/full"));
        } else {
            QCOMPARE(fixture::readFile(errFile), earlier);
            QCOMPARE(fixture::readFile(logFile), earlier);
        }
    }

    void startProblems_data()
    {
        QTest::addColumn<QStringList>("settings"); // the settings file's lines; empty: the store's own
        QTest::addColumn<QString>("file");         // a file of the store written with content
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("zelSource");    // the reservation link named in the POS database
        QTest::addColumn<bool>("readOnly");        // the POS file and its folder closed to writing
        QTest::addColumn<QStringList>("told");     // what the box says, line breaks as '|'
        QTest::addColumn<QString>("errorTag");     // the report in the error file; empty: none expected

        const QString zel = "../DAT/ZEL.db";
        const QByteArray noise = randomBytes(4096);
        const QString posMissing = "POS 資料庫連線失敗!|    ";
        const QString checkGcnt = "|    請檢查GCNT設定:";
        const fixture::PgServer pg = fixture::pgServer();
        const QString pgText = QString("GCNT=Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3;Password=%4")
                                   .arg(pg.host)
                                   .arg(pg.port)
                                   .arg(pg.user, pg.password);

        QTest::newRow("GCNT empty") << QStringList{"[PARAM]", "GCNT="} << "" << QByteArray() << zel << false
                                    << QStringList{posMissing + "設定檔 ", "/DAT/VXPARAM.INI 沒有 GCNT（POS 資料庫的連線設定）" + checkGcnt}
                                    << "";
        QTest::newRow("POS file missing")
            << QStringList{"[PARAM]", "GCNT=Provider=SQLite;Data Source=../DAT/GONE.db"} << "" << QByteArray() << zel
            << false << QStringList{posMissing + "找不到資料庫檔 ", "/DAT/GONE.db" + checkGcnt} << "";
        QTest::newRow("POS file: random bytes") << QStringList{} << "DAT/POS.db" << noise << zel << false
                                                << QStringList{posMissing, "/DAT/POS.db 不是資料庫檔或已損壞（"} << "";
        QTest::newRow("POS file: SQLite header, then noise")
            << QStringList{} << "DAT/POS.db" << QByteArray("SQLite format 3\0", 16) + noise << zel << false
            << QStringList{posMissing, "/DAT/POS.db 不是資料庫檔或已損壞（"} << "";
        QTest::newRow("server not answering")
            << QStringList{"[PARAM]", QString(pgText).replace("Port=" + QString::number(pg.port), "Port=1")} << ""
            << QByteArray() << zel << false << QStringList{posMissing + "資料庫伺服器 " + pg.host + ":1 沒有回應" + checkGcnt}
            << "";
        QTest::newRow("login refused")
            << QStringList{"[PARAM]", QString(pgText).replace("Password=" + pg.password, "Password=wrong")} << ""
            << QByteArray() << zel << false
            << QStringList{posMissing + "資料庫伺服器 " + pg.host + ":" + QString::number(pg.port) + " 拒絕登入（帳號 "
                           + pg.user + "）" + checkGcnt}
            << "";
        QTest::newRow("POS file read-only for this account")
            << QStringList{} << "" << QByteArray() << zel << true
            << QStringList{"POS 資料庫不能寫入：這個帳號不能寫入資料庫檔 ", "/DAT/POS.db"} << "";
        QTest::newRow("reservation database missing")
            << QStringList{} << "" << QByteArray() << "../DAT/NOZEL.db" << false
            << QStringList{"訂席資料庫連線失敗!|    找不到資料庫檔 ", "/DAT/NOZEL.db|    請檢查訂席系統連線參數(ZEL_DBSource)"}
            << "";

        const QStringList msgDb{"訊息資料庫 ", "/BIN/VXMSG.MDB 無法開啟：", "/BIN/VXMSG.MDB 不是資料庫檔或已損壞（"};
        QTest::newRow("message database: random bytes")
            << QStringList{} << "BIN/VXMSG.MDB" << noise << zel << false << msgDb
            << "InitMsgDB";
        QTest::newRow("message database: empty") << QStringList{} << "BIN/VXMSG.MDB" << QByteArray() << zel << false
                                                 << msgDb << "InitMsgDB";
        QTest::newRow("message database: SQLite header, then noise")
            << QStringList{} << "BIN/VXMSG.MDB" << QByteArray("SQLite format 3\0", 16) + noise << zel << false
            << msgDb << "InitMsgDB";
        QTest::newRow("message database: Access header, then noise")
            << QStringList{} << "BIN/VXMSG.MDB" << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) + noise
            << zel << false << msgDb << "InitMsgDB";

        // Settings that read as having no GCNT.
        QTest::newRow("settings: random bytes") << QStringList{} << "DAT/VXPARAM.INI" << noise << zel << false
                                                << QStringList{posMissing + "設定檔 ", "沒有 GCNT"} << "";
        // Every key of the section holds noise that still reads as one value
        // (no line end, no "=", no zero byte to cut it short).
        QByteArray values = "[PARAM]\r\n";
        QByteArray clean = noise;
        for (const char c : {'\r', '\n', '=', '\0'})
            clean.replace(c, '.');
        for (const char *key : {"CustName", "CorpName", "Calendar", "DateSep", "LogoFile", "DefUserID", "AmtFmt",
                                "CaptionFile", "NatecPort", "GCNT", "VXMSG", "DefDBPassword"})
            values += QByteArray(key) + "=" + clean.left(300) + "\r\n";
        QTest::newRow("settings: every value noise")
            << QStringList{} << "DAT/VXPARAM.INI" << values << zel << false
            << QStringList{"|Error Open MSGDB:" /* the noise names no file */, "|" + posMissing} << "";
    }
    // Each way a start-up goes wrong is told in one box over the main window,
    // naming the cause and the file or server; the window comes up all the
    // same, and a failure raised on the way is in the error file.
    void startProblems()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, zelSource);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, told);
        QFETCH(QString, errorTag);
        StoreFolders store;
        store.createPosDatabase(zelSource);
        fixture::writeCp950File(store.dat() + "/VXPARAM.INI",
                                settings.isEmpty() ? QStringList{"[PARAM]", "GCNT=Provider=SQLite;Data Source=../DAT/POS.db"}
                                                   : settings);
        if (!file.isEmpty()) {
            QFile damaged(store.root.filePath(file));
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(damaged.write(content), content.size());
        }
        const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const auto enterable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        if (readOnly) {
            QVERIFY(QFile::setPermissions(store.dat() + "/POS.db", readable));
            QVERIFY(QFile::setPermissions(store.dat(), enterable));
        }

        const QStringList lines = runMain(store, readOnly);
        QFile::setPermissions(store.dat(), enterable | QFile::WriteOwner);

        const QStringList shown = lines.filter("MESSAGE");
        QVERIFY2(shown.size() == 1, qPrintable(lines.join('\n')));
        QVERIFY2(shown[0].startsWith("MESSAGE 2 訂席資料轉入啟動時發現問題：||"), qPrintable(shown[0]));
        for (const QString &part : told)
            QVERIFY2(shown[0].contains(part), qPrintable(part + "\nnot in: " + shown[0]));
        QCOMPARE(lines.filter("WINDOW 1").size(), 1);
        if (!errorTag.isEmpty()) {
            const QString errors = platform::fromCp950(fixture::readFile(store.log() + "/AutoZEL.ERR"));
            QVERIFY2(errors.contains("處理程序: (" + errorTag + ")"), qPrintable(errors));
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("throughLink"); // started through a link in another folder, as /usr/bin/autozel
        QTest::newRow("--version") << "--version" << false;
        QTest::newRow("--help") << "--help" << false;
        QTest::newRow("--help through a link") << "--help" << true;
    }
    // --version and --help answer on the terminal and end with 0 while a copy
    // runs: no window (there is no graphical session to open one on), no
    // one-copy lock, no file written. Any other argument starts the program.
    void commandLine()
    {
        QFETCH(QString, argument);
        QFETCH(bool, throughLink);
        StoreFolders store;
        const QString program = store.installProgram();
        QVERIFY(!program.isEmpty());
        QProcess running;
        QVERIFY(store.start(running, program, {"--an-argument-of-no-meaning"}));

        QString started = program;
        if (throughLink) {
            QVERIFY(QDir().mkpath(store.root.filePath("usr/bin")));
            started = store.root.filePath("usr/bin/autozel");
            QVERIFY(QFile::link(program, started));
        }
        QProcess asked;
        QProcessEnvironment env = store.environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        asked.setProcessEnvironment(env);
        asked.start(started, {argument});
        QVERIFY(asked.waitForFinished(30000));
        const QString out = QString::fromUtf8(asked.readAllStandardOutput());
        QCOMPARE(asked.exitStatus(), QProcess::NormalExit);
        QVERIFY2(asked.exitCode() == 0, qPrintable(asked.readAllStandardError()));
        if (argument == "--version") {
            QCOMPARE(out, QString("AutoZEL " AUTOZEL_VERSION "\n"));
        } else {
            QVERIFY2(out.startsWith("Usage: autozel [--help | --version]\n"), qPrintable(out));
            // The folders of the program's own file, whatever it was started through.
            const QString root = QFileInfo(store.root.path()).canonicalFilePath();
            for (const QString &path :
                 {root + "/BIN/AutoZEL", root + "/BIN/VXMSG.MDB", root + "/DAT/VXPARAM.INI", root + "/LOG/AutoZEL.LOG",
                  root + "/LOG/AutoZEL.ERR", root + "/config/QN3/QN3.ini"})
                QVERIFY2(out.contains(path), qPrintable(path + " not in:\n" + out));
        }
        QCOMPARE(running.state(), QProcess::Running);
        QVERIFY(QDir(store.log()).isEmpty());
        running.kill();
        running.waitForFinished();
    }

    // A second start of the same account brings the running window to the
    // front and says so; when the running copy cannot answer (here: stopped),
    // it says only that a copy runs, in a box that closes itself.
    void secondCopyCallsTheFirst_data()
    {
        QTest::addColumn<bool>("firstAnswers");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("running copy answers")
            << true << QStringList{"訂席資料轉入已在執行中，每個帳號只能開一份。", "已把執行中的視窗帶到最前面。"};
        QTest::newRow("running copy stopped") << false << QStringList{"訂席資料轉入已在執行中，每個帳號只能開一份。"};
    }
    void secondCopyCallsTheFirst()
    {
        QFETCH(bool, firstAnswers);
        QFETCH(QStringList, said);
        StoreFolders store;
        const QString program = store.installProgram();
        QVERIFY(!program.isEmpty());
        QProcess first;
        QVERIFY(store.start(first, program, {}));
        // It listens once its window is shown.
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(store.root.filePath("run/AutoZEL-" + QString::number(::geteuid()) + ".sock")); },
            30000));
        if (!firstAnswers)
            ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);

        QProcess second;
        second.setProcessEnvironment(store.environment());
        second.start(program, {});
        QVERIFY(second.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, qPrintable(errors));
        QVERIFY(second.readAllStandardOutput().isEmpty());
        // Its first lines; the offscreen platform may add notes of its own.
        const QStringList lines = errors.split(u'\n');
        QCOMPARE(lines.mid(0, said.size()), said);
        QVERIFY(!lines.mid(said.size()).contains("已把執行中的視窗帶到最前面。"));
        ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(!QFile::exists(store.log() + "/AutoZEL.ERR"));
        first.kill();
        first.waitForFinished();
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return runMainAsChild(argc, argv);
    QApplication app(argc, argv);
    TestBmMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bmMain.moc"
