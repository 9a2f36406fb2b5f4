// The master-data backup and the menu-system backup on real SQLite and
// PostgreSQL databases: the statements sent, the file bytes (CP950, CR LF),
// the owner-only files of the menu system and the failure reports.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Menu.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>
#include <sys/stat.h>

using fixture::Backend;
using fixture::TestDatabase;

// Drives the master-data and menu-system backup procedures against throwaway SQLite and PostgreSQL
// databases and checks their results byte for byte. Each test opens a traced POS connection as
// gCnn, and for the menu system a second database reached through gMenuCntStr. It fills fixed
// rows, calls fdQN3_DailyMenuBackup, fdQN3_GenDDMenu or fdQN3_DailyVXMenuBackup, then compares the
// statements recorded, the files written, their permission bits and the warnings the workstation
// seam caught. Expected files are rebuilt from per-table header and row lines, with headers
// lowered for PostgreSQL. init and cleanup rebuild the workstation, both databases and gMenuCntStr
// around every test, and the --menu-backup argument turns the program into the child that a
// kill-while-writing test starts.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

using Change = std::function<void(TestDatabase &)>;

// PostgreSQL hands back unquoted names in lower case.
QString names(Backend backend, const QString &header)
{
    // The header is compared as one string, so every column name in it is lowered:
    // "AreaNo,AreaName" is expected as "areano,areaname" on PostgreSQL and unchanged on SQLite.
    return backend == Backend::PostgreSQL ? header.toLower() : header;
}

// Returns only the permission bits of a file, or -1 when stat fails. A regular owner-only file has
// st_mode 0100600, which is masked to 0600, so the result compares directly with octal literals.
int fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// Writes an older file for the backup to meet. chmod runs after the write so the mode is exact
// whatever the umask; for example, 0644 leaves the file readable by others until the backup has to
// narrow it.
void writeBytes(const QString &path, const QByteArray &bytes, int mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
}

// ------------------------------------------------------------ master data

const QStringList kMasterTables{"TBLAREA", "TBLINFO", "MENUTYPE",   "MENUITEM",   "MENUNOTE", "MATLIST", "MATUSAGE",
                                "KPORT",   "SHIFT",   "RPTTIMESET", "xxCODETYPE", "xxCODE",   "xxPARAM"};

// The fallback read of MENUITEM without CtrlFlag and AvailTime. The tests expect it right after
// the full statement whenever that one fails, both when the two columns are dropped and when the
// table is missing. In the missing-table case MENUITEM gets no section, yet the backup still
// returns true.
const QString kShortMenuItemSql = "SELECT TypeNo, ItemNo, ItemName, ItemCode,  ItemType, Price1, Price2, Price3, "
                                  "KPtype , OpenCode, ImgFile, Remark FROM MENUITEM  ORDER BY TypeNo, ItemNo ";

// The exact text the backup sends for each master table, double spaces and trailing blanks
// included, because traces are compared by string equality. The map is built once, on first use.
// TBLINFO reads a constant 0 as SeqCount, and xxPARAM is ordered by RNo, which is not among the
// columns read.
const QMap<QString, QString> &masterStatements()
{
    static const QMap<QString, QString> statements{
        {"TBLAREA", "SELECT AreaNo, AreaName, Remark FROM TBLAREA ORDER BY AreaNo"},
        {"TBLINFO", "SELECT AreaNo, TblNo, TblName, TblType , TblSeat, 0 as SeqCount, DispTop, DispLeft , DispWidth, "
                    "DispHeight, Remark From TBLINFO  ORDER BY AreaNo, TblNo"},
        {"MENUTYPE", "SELECT TypeNo, TypeName, Price1Cap,  Price2Cap , Price3Cap, Discount, Remark "
                     "FROM MENUTYPE ORDER BY TypeNo"},
        {"MENUITEM", "SELECT TypeNo, ItemNo, ItemName, ItemCode,  ItemType, Price1, Price2, Price3, KPtype , OpenCode, "
                     "ImgFile, Remark  , CtrlFlag, AvailTime  FROM MENUITEM  ORDER BY TypeNo, ItemNo "},
        {"MENUNOTE", "SELECT TypeNo, ListNo, ItemNote, Remark FROM MENUNOTE ORDER BY TypeNo, ListNo"},
        {"MATLIST", "SELECT MatNo, MatType, MatName,  MatUnit, MatPrice, Remark FROM MATLIST ORDER BY MatNo, MatName"},
        {"MATUSAGE", "SELECT MatName, ItemName, UQty1,  UQty2, UQty3, Remark FROM MATUSAGE ORDER BY MatName, ItemName"},
        {"KPORT", "SELECT KPort, KPortType, KPortName, PrintList, PrintItem, Remark FROM KPORT  ORDER BY KPort"},
        {"SHIFT", "SELECT ShiftID, ShiftName, TimeB, TimeE, Remark FROM SHIFT  ORDER BY ShiftID "},
        {"RPTTIMESET", "SELECT ListNo, RptTimeName, TimeB, TimeE, Remark  From RPTTIMESET ORDER BY ListNo"},
        {"xxCODETYPE", "SELECT CodeType, CodeDscp, SysFlag, CodeLen FROM xxCODETYPE ORDER BY CodeType"},
        {"xxCODE", "SELECT CodeType, Code, Dscp, Remark FROM xxCODE  ORDER BY CodeType, Code"},
        {"xxPARAM", "SELECT ParamID, ParamName, ParamValue, Remark FROM xxPARAM  ORDER BY RNo"},
    };
    return statements;
}

// Rows of the master tables, inserted out of order; MENUNOTE stays empty.
void fillMasterData(TestDatabase &db)
{
    // The NULL remark of this area is expected as '' in the file, the same as an empty string.
    db.exec("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (2, '包廂', NULL)");
    db.exec("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (1, '大廳', '一樓')");
    db.exec("INSERT INTO TBLINFO (AreaNo, TblNo, TblName, TblType, TblSeat, SeqCount, DispTop, DispLeft, DispWidth, "
            "DispHeight, Remark) VALUES (1, 2, 'A2', 'S', 4, 7, 10, 20, 30, 40, NULL)");
    db.exec("INSERT INTO TBLINFO (AreaNo, TblNo, TblName, TblType, TblSeat, SeqCount, DispTop, DispLeft, DispWidth, "
            "DispHeight, Remark) VALUES (1, 1, 'A1', 'R', 6, 3, 0, 0, 0, 0, '窗邊')");
    db.exec("INSERT INTO MENUTYPE (TypeNo, TypeName, Price1Cap, Price2Cap, Price3Cap, Discount, Remark) "
            "VALUES (1, '熱炒', '大', '中', '小', 0.9, NULL)");
    // Price3 is NULL here and is written as 0, while the NULL OpenCode becomes ''. Numbers keep
    // their own form, so 280 stays 280, and 180.5 in the other row stays 180.5.
    db.exec("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, ItemType, Price1, Price2, Price3, KPtype, "
            "OpenCode, ImgFile, Remark, CtrlFlag, AvailTime) VALUES (1, 2, '宮保雞丁', 'A02', 'F', 280, 220, NULL, "
            "'1', NULL, 'img/a02.jpg', '辣', 'Y', '11:00-14:00')");
    // The doubled quote in 'O''Brien' is SQL escaping on insert, yet the file shows it doubled
    // again. Text values are therefore written in single quotes with any embedded quote doubled.
    db.exec("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, ItemType, Price1, Price2, Price3, KPtype, "
            "OpenCode, ImgFile, Remark, CtrlFlag, AvailTime) VALUES (1, 1, '碁盤豆腐', 'A01', 'F', 180.5, 0, 0, "
            "'2', 'X', NULL, 'O''Brien', NULL, NULL)");
    db.exec("INSERT INTO MATLIST (MatNo, MatType, MatName, MatUnit, MatPrice, Remark) "
            "VALUES ('M02', 'A', '雞肉', 'kg', 150, NULL)");
    // Remark is an empty string here and NULL in the other row. Both are expected as '', so the
    // file cannot tell them apart.
    db.exec("INSERT INTO MATLIST (MatNo, MatType, MatName, MatUnit, MatPrice, Remark) "
            "VALUES ('M01', 'A', '豆腐', '塊', 12.5, '')");
    db.exec("INSERT INTO MATUSAGE (MatName, ItemName, UQty1, UQty2, UQty3, Remark) "
            "VALUES ('雞肉', '宮保雞丁', 0.25, 0.2, NULL, NULL)");
    db.exec("INSERT INTO KPORT (KPort, KPortType, KPortName, PrintList, PrintItem, Remark) "
            "VALUES ('K1', 'LPT', '熱炒區', 'Y', 'N', NULL)");
    db.exec(
        "INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE, Remark) VALUES ('2', '晚班', '17:00', '22:00', NULL)");
    db.exec(
        "INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE, Remark) VALUES ('1', '早班', '10:00', '17:00', NULL)");
    db.exec("INSERT INTO RPTTIMESET (ListNo, RptTimeName, TimeB, TimeE, Remark) "
            "VALUES (1, '午餐', '11:00', '14:00', NULL)");
    db.exec("INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('KPTYPE', '出單部門', 'Y', 2)");
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '2', '冷盤', NULL)");
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '1', '熱炒', 'H')");
    // STOREID goes in before OPDATE, the reverse of alphabetical order, so the expected section
    // shows that rows follow RNo and not ParamID.
    db.exec("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('STOREID', '門市代號', 'S01', NULL)");
    db.exec("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) "
            "VALUES ('OPDATE', '營業日', '2024/05/01', NULL)");
}

// The section of each master table for the rows of fillMasterData.
QStringList masterSection(Backend backend, const QString &table, bool shortMenuItem)
{
    // Each section is the tag line TABLECSV_<table>, then a header of bare column names without
    // the spacing of the SELECT, then one line per row. masterData joins all sections into one
    // CP950 byte string.
    auto section = [&](const QString &header, const QStringList &lines) {
        return QStringList{"TABLECSV_" + table, names(backend, header)} + lines;
    };
    if (table == "TBLAREA")
        return section("AreaNo,AreaName,Remark", {"1,'大廳','一樓'", "2,'包廂',''"});
    if (table == "TBLINFO") // SeqCount is 0 whatever the table holds
        return section("AreaNo,TblNo,TblName,TblType,TblSeat,SeqCount,DispTop,DispLeft,DispWidth,DispHeight,Remark",
                       {"1,1,'A1','R',6,0,0,0,0,0,'窗邊'", "1,2,'A2','S',4,0,10,20,30,40,''"});
    if (table == "MENUTYPE")
        return section("TypeNo,TypeName,Price1Cap,Price2Cap,Price3Cap,Discount,Remark",
                       {"1,'熱炒','大','中','小',0.9,''"});
    // This twelve-column variant matches kShortMenuItemSql. The full variant below adds CtrlFlag
    // and AvailTime, whose NULLs in the first row are written as ''.
    if (table == "MENUITEM" && shortMenuItem)
        return section("TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,Remark",
                       {"1,1,'碁盤豆腐','A01','F',180.5,0,0,'2','X','','O''Brien'",
                        "1,2,'宮保雞丁','A02','F',280,220,0,'1','','img/a02.jpg','辣'"});
    if (table == "MENUITEM")
        return section("TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,Remark,"
                       "CtrlFlag,AvailTime",
                       {"1,1,'碁盤豆腐','A01','F',180.5,0,0,'2','X','','O''Brien','',''",
                        "1,2,'宮保雞丁','A02','F',280,220,0,'1','','img/a02.jpg','辣','Y','11:00-14:00'"});
    if (table == "MATLIST")
        return section("MatNo,MatType,MatName,MatUnit,MatPrice,Remark",
                       {"'M01','A','豆腐','塊',12.5,''", "'M02','A','雞肉','kg',150,''"});
    if (table == "MATUSAGE")
        return section("MatName,ItemName,UQty1,UQty2,UQty3,Remark", {"'雞肉','宮保雞丁',0.25,0.2,0,''"});
    if (table == "KPORT")
        return section("KPort,KPortType,KPortName,PrintList,PrintItem,Remark", {"'K1','LPT','熱炒區','Y','N',''"});
    if (table == "SHIFT")
        return section("ShiftID,ShiftName,TimeB,TimeE,Remark",
                       {"'1','早班','10:00','17:00',''", "'2','晚班','17:00','22:00',''"});
    if (table == "RPTTIMESET")
        return section("ListNo,RptTimeName,TimeB,TimeE,Remark", {"1,'午餐','11:00','14:00',''"});
    if (table == "xxCODETYPE")
        return section("CodeType,CodeDscp,SysFlag,CodeLen", {"'KPTYPE','出單部門','Y',2"});
    if (table == "xxCODE")
        return section("CodeType,Code,Dscp,Remark", {"'KPTYPE','1','熱炒','H'", "'KPTYPE','2','冷盤',''"});
    if (table == "xxPARAM") // in the order the rows were added
        return section("ParamID,ParamName,ParamValue,Remark",
                       {"'STOREID','門市代號','S01',''", "'OPDATE','營業日','2024/05/01',''"});
    // Tables without an expected section, MENUNOTE among them, give an empty list, so appending
    // them adds nothing.
    return {};
}

// ------------------------------------------------------------ menu system

const QStringList kMenuSystemTables{"VX_APSYS", "VX_MENU", "VX_MENUITEM", "VX_PROG", "xxCODETYPE",
                                    "xxCODE",   "xxPARAM", "VX_GRP",      "VX_USER", "VX_RIGHT"};

// The positional INSERTs follow the column order that createMenuSystemTables gives each table. POS
// is added before BO and MenuNo 2 before 1, and the expected files list both pairs the other way
// round, by key.
void fillMenuSystem(TestDatabase &db)
{
    db.exec("INSERT INTO VX_APSYS VALUES ('POS', '前台', '/srv/pos', '/opt/pos', '/opt/pos/bin', "
            "'Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=s3cret', 'dbpw', 'db1', 'QN3', NULL)");
    db.exec("INSERT INTO VX_APSYS VALUES ('BO', '後台', NULL, NULL, NULL, NULL, NULL, NULL, NULL, '碁')");
    db.exec("INSERT INTO VX_MENU VALUES ('POS', 2, '報表', NULL)");
    db.exec("INSERT INTO VX_MENU VALUES ('POS', 1, '點餐', NULL)");
    db.exec("INSERT INTO VX_MENUITEM VALUES ('POS', 1, 1, 'ORDER', NULL)");
    db.exec("INSERT INTO VX_PROG VALUES ('POS', 'ORDER', '點餐作業', 'F', NULL)");
    db.exec("INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('KPTYPE', '出單部門', 'Y', 2)");
    db.exec("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '1', '熱炒', 'H')");
    // ZZ goes in before AA. The menu-system file lists AA first, while the master-data section of
    // xxPARAM keeps insertion order.
    db.exec("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('ZZ', '最後', '9', NULL)");
    db.exec("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('AA', '最先', '1', NULL)");
    db.exec("INSERT INTO VX_GRP VALUES ('G1', '管理者', NULL)");
    // This row leaves FreezeDate and Remark NULL. The expected file has a bare NULL for FreezeDate
    // but '' for Remark, and the password keeps its doubled quote.
    db.exec("INSERT INTO VX_USER VALUES ('G1', 'boss', '老闆', 'pw''1', 'WS-07', '2024/04/01 00:00:00', NULL, NULL)");
    db.exec("INSERT INTO VX_USER VALUES ('G1', 'amy', '小美', '1234', NULL, '2024/03/15 00:00:00', "
            "'2024/06/30 00:00:00', '離職')");
    db.exec("INSERT INTO VX_RIGHT VALUES ('G1', 'POS', 'ORDER', 'Y', 'Y', 'N', 'Y', 'Y', 'N', 'N', NULL)");
}

// The file of each menu-system table with rows, for the rows of fillMenuSystem.
QByteArray menuSystemFile(Backend backend, const QString &table)
{
    // There is no tag line here, unlike masterSection, because each table goes to a file of its
    // own. The bytes are the header and then the rows, as CP950 lines.
    auto file = [&](const QString &header, const QStringList &lines) {
        return fixture::cp950Lines(QStringList{names(backend, header)} + lines);
    };
    if (table == "VX_APSYS") // passwords and connection texts as they are stored
        return file("APID,APName,ServerPath,ClientPath,ClientEXEPath,ADOCntStr,DBPWD,DBServer,DBName,Remark",
                    {"'BO','後台','','','','','','','','碁'",
                     "'POS','前台','/srv/pos','/opt/pos','/opt/pos/bin',"
                     "'Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=s3cret','dbpw','db1','QN3',''"});
    if (table == "VX_MENU")
        return file("APID,MenuNo,Caption,Remark", {"'POS',1,'點餐',''", "'POS',2,'報表',''"});
    if (table == "VX_MENUITEM")
        return file("APID,MenuNo,ItemNo,ProgID,Remark", {"'POS',1,1,'ORDER',''"});
    if (table == "VX_PROG")
        return file("APID,ProgID,ProgName,ProgType,Remark", {"'POS','ORDER','點餐作業','F',''"});
    if (table == "xxCODETYPE")
        return file("CodeType,CodeDscp,SysFlag,CodeLen", {"'KPTYPE','出單部門','Y',2"});
    if (table == "xxCODE")
        return file("CodeType,Code,Dscp,Remark", {"'KPTYPE','1','熱炒','H'"});
    if (table == "xxPARAM") // by ParamID here
        return file("ParamID,ParamName,ParamValue,Remark", {"'AA','最先','1',''", "'ZZ','最後','9',''"});
    if (table == "VX_GRP")
        return file("GrpID,GrpName,Remark", {"'G1','管理者',''"});
    if (table == "VX_USER")
        return file("GrpID,UserID,UserName,UserPwd,LoginWS,PwdUpdDate,FreezeDate,Remark",
                    {"'G1','amy','小美','1234','','2024/03/15 00:00:00','2024/06/30 00:00:00','離職'",
                     "'G1','boss','老闆','pw''1','WS-07','2024/04/01 00:00:00',NULL,''"});
    if (table == "VX_RIGHT")
        return file("GrpID,APID,ProgID,RFlag,AFlag,DFlag,UFlag,QFlag,PFlag,CFlag,Remark",
                    {"'G1','POS','ORDER','Y','Y','N','Y','Y','N','N',''"});
    return {};
}

} // namespace

// Registered at global scope, after the alias, so that a std::function can travel in a QTest data
// column and be read back with QFETCH.
Q_DECLARE_METATYPE(Change)

class TestFdQN3Menu : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // The POS database behind gCnn. It is created by openPos, or directly in cutThenRetried, and
    // reset in cleanup.
    std::unique_ptr<TestDatabase> db;
    // The second database used by the menu-system backup, created only by openMenuSystem. The
    // backup reaches it through gMenuCntStr, not through gCnn.
    std::unique_ptr<TestDatabase> menuDb;

    // The recording seam of the current workstation, which collects the warnings and beeps the
    // code under test would show. verifyReport and verifyNoReport read it.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database with the POS schema and the application log, open as gCnn.
    void openPos(Backend backend)
    {
        db = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*db);
        fixture::createNumberingTables(*db);
        QVERIFY(fixture::openPosConnection(*db));
        // Tracing is switched on after the schema is built, so the trace holds only what the code
        // under test sends. The tests compare it with exact lists of statements.
        gCnn->setTracing(true);
    }

    // A menu system database reached through gMenuCntStr.
    void openMenuSystem(Backend backend)
    {
        menuDb = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*menuDb);
        fixture::createMenuSystemTables(*menuDb);
        // The backup opens its own connection from this text. cleanup clears it, so the next test
        // starts with an empty value again.
        gMenuCntStr = menuDb->connectionText();
    }

    // Expects exactly one warning whose first line is the procedure header with the tag in
    // parentheses, ended by CR LF. The icon must be a warning, and the same header must appear in
    // the error file, so the report reached both the screen and the file.
    void verifyReport(const QString &tag)
    {
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (" + tag + ")\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QVERIFY(fixture::errFileText().contains("處理程序: (" + tag + ")\r\n"));
    }

    // Accepts no message of any kind and no beep. The tests use this quiet outcome both for
    // successes and for failures that are reported only by the return value or by a log row.
    void verifyNoReport()
    {
        QVERIFY(seam().messages.isEmpty());
        QCOMPARE(seam().beeps, 0);
    }

private slots:
    // The global must be empty before any test runs, because menuSystemCannotConnect's "not
    // filled" case and the tests that never call openMenuSystem depend on it.
    void initTestCase() { QVERIFY(gMenuCntStr.isEmpty()); }

    void init()
    {
        // A new workstation for each test, so messages and beeps from earlier tests are never
        // counted.
        station = std::make_unique<fixture::Workstation>();
        // Both values appear verbatim in the xxAPLOG insert that menuSystemCannotConnect expects.
        gUserID = "U01";
        gComputerName = "WS-07";
    }
    void cleanup()
    {
        station.reset();
        db.reset();
        menuDb.reset();
        // Restores the empty value that initTestCase checked, so the next test starts as the first
        // one did.
        gMenuCntStr.clear();
    }

    // ------------------------------------------------------ master data

    void masterData_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("ownConnection"); // fdQN3_GenDDMenu on a connection of its own
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("older"); // the file before the call
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tables"); // the sections written
        QTest::addColumn<bool>("shortMenuItem"); // MENUITEM read with the second statement

        // Used by rows that keep fillMasterData's rows unchanged.
        const Change none = [](TestDatabase &) {};
        // The sections written when every read works: kMasterTables without MENUNOTE, which has no
        // rows and so gets no tag line at all.
        const QStringList all{"TBLAREA", "TBLINFO", "MENUTYPE",   "MENUITEM",   "MATLIST", "MATUSAGE",
                              "KPORT",   "SHIFT",   "RPTTIMESET", "xxCODETYPE", "xxCODE",  "xxPARAM"};
        QStringList withoutMenuItem = all;
        withoutMenuItem.removeAll("MENUITEM");
        // Every case runs on each backend twice: once through fdQN3_DailyMenuBackup on gCnn, and
        // once through fdQN3_GenDDMenu on a connection of its own. The row-name prefix tells them
        // apart.
        for (const Backend backend : fixture::databaseBackends()) {
            for (const bool own : {false, true}) {
                const QString name = fixture::backendName(backend) + (own ? ": GenDDMenu" : ": DailyMenuBackup");
                // Returns a pointer to the new row so that each case can stream its values through
                // *row(...).
                auto row = [&](const char *what) { return &QTest::newRow(qPrintable(name + ", " + what)); };
                *row("every table with rows but MENUNOTE")
                    << backend << own << none << QByteArray() << true << all << false;
                *row("no table areas: no file")
                    << backend << own << Change([](TestDatabase &d) { d.exec("DELETE FROM TBLAREA"); }) << QByteArray()
                    << false << QStringList() << false;
                *row("MENUITEM without CtrlFlag and AvailTime") << backend << own << Change([](TestDatabase &d) {
                    // Dropping the two columns makes the full MENUITEM statement fail. The backup
                    // must then fall back to the short one and write twelve columns.
                    d.exec("ALTER TABLE MENUITEM DROP COLUMN CtrlFlag");
                    d.exec("ALTER TABLE MENUITEM DROP COLUMN AvailTime");
                }) << QByteArray() << true << all << true;
                *row("no MENUITEM table")
                    << backend << own << Change([](TestDatabase &d) { d.exec("DROP TABLE MENUITEM"); }) << QByteArray()
                    << true << withoutMenuItem << true;
                *row("an older file is replaced")
                    << backend << own << none << platform::toCp950("TABLECSV_前日\r\n") << true << all << false;
            }
        }
    }
    // Tag and section per table with rows, in the list's order, in place of
    // what the file held; the exact statements on the given connection only.
    void masterData()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, ownConnection);
        QFETCH(Change, change);
        QFETCH(QByteArray, older);
        QFETCH(bool, result);
        QFETCH(QStringList, tables);
        QFETCH(bool, shortMenuItem);
        openPos(backend);
        fillMasterData(*db);
        // The change runs after the rows are inserted, so a deletion or a drop acts on a filled
        // database.
        change(*db);
        const QString path = station->path("MENU.TXT");
        // Only the last case writes an older file. In the other cases the path does not exist
        // before the call.
        if (!older.isEmpty())
            writeBytes(path, older, 0644);

        std::unique_ptr<Connection> other;
        bool written = false;
        if (ownConnection) {
            // A second connection to the same database, traced on its own, shows that GenDDMenu
            // uses only the connection it is given and leaves gCnn's trace empty.
            QVERIFY(ConnectADO(db->connectionText(), other));
            other->setTracing(true);
            written = fdQN3_GenDDMenu(QVariant(), path, *other);
        } else {
            written = fdQN3_DailyMenuBackup(QVariant(), path);
        }

        QCOMPARE(written, result);
        // Even the empty-TBLAREA case returns false without any warning or beep.
        verifyNoReport();
        QStringList statements;
        // When TBLAREA is empty the backup stops after its first statement, so only that statement
        // is expected. Otherwise all 13 statements are expected in kMasterTables order, with the
        // short MENUITEM statement right after a failed full read.
        for (const QString &table : result ? kMasterTables : QStringList{"TBLAREA"}) {
            statements.append(masterStatements().value(table));
            if (table == "MENUITEM" && shortMenuItem)
                statements.append(kShortMenuItemSql);
        }
        QCOMPARE((ownConnection ? other : gCnn)->trace(), statements);
        if (ownConnection)
            QVERIFY(gCnn->trace().isEmpty());
        if (!result) {
            // A false result must leave nothing at the path.
            QVERIFY(!QFile::exists(path));
            return;
        }
        QStringList lines;
        for (const QString &table : tables)
            lines += masterSection(backend, table, shortMenuItem);
        // Byte equality also checks the CP950 encoding, the CR LF line ends and that no byte of an
        // older file survives.
        QCOMPARE(fixture::readFile(path), fixture::cp950Lines(lines));
    }

    void masterDataFailure_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("ownConnection");
        for (const Backend backend : fixture::databaseBackends()) {
            QTest::newRow(qPrintable(fixture::backendName(backend) + ": DailyMenuBackup")) << backend << false;
            QTest::newRow(qPrintable(fixture::backendName(backend) + ": GenDDMenu")) << backend << true;
        }
    }
    // A table that cannot be read ends the backup under the procedure's
    // tag, and leaves no part of a file.
    void masterDataFailure()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, ownConnection);
        openPos(backend);
        fillMasterData(*db);
        // KPORT is the eighth table, so seven sections have been read before the failure, and none
        // of them may remain on disk.
        db->exec("DROP TABLE KPORT");
        const QString path = station->path("MENU.TXT");

        std::unique_ptr<Connection> other;
        if (ownConnection)
            QVERIFY(ConnectADO(db->connectionText(), other));
        const bool written = ownConnection ? fdQN3_GenDDMenu(QVariant(), path, *other)
                                           : fdQN3_DailyMenuBackup(QVariant(), path);

        QVERIFY(!written);
        verifyReport(ownConnection ? "fdQN3_GenDDMenu" : "fdQN3_DailyMenuBackup");
        // Hidden files are listed too, so a work file beside MENU.TXT with "MENU" in its name
        // would also be caught.
        QVERIFY(QDir(station->folder()).entryList(QDir::Files | QDir::Hidden).filter("MENU").isEmpty());
    }

    // A section cut off by a full disk or a file-size limit is never a
    // finished backup, in the master data and in the menu system's files.
    void cutOffIsAFailure_data() { menuSystem_data(); }
    void cutOffIsAFailure()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        fillMasterData(*db);
        openMenuSystem(backend);
        fillMenuSystem(*menuDb);
        // 200 extra rows per table push the sections past the 2048-byte limit. A TBLAREA line such
        // as 100 with its four-character CP950 name is about 19 bytes with CR LF, so 200 lines
        // come to roughly 3800 bytes. A VX_MENU line is about 24 bytes, roughly 4800 in all. The
        // two-row VX_APSYS file, written before VX_MENU, fits.
        for (int i = 0; i < 200; ++i) {
            db->exec(QString("INSERT INTO TBLAREA (AreaNo, AreaName) VALUES (%1, '大廳區域')").arg(100 + i));
            menuDb->exec(QString("INSERT INTO VX_MENU (APID, MenuNo, Caption) VALUES ('ZZ', %1, '報表選單')").arg(i));
        }
        const QString path = station->path("MENU.TXT");
        const QString target = station->path("VXBAK");
        bool master = true;
        bool menuSystem = true;
        {
            // The limit holds only inside this block, so the checks and reads after it are not
            // bound by it.
            const fixture::FileSizeLimit limit(2048);
            master = fdQN3_DailyMenuBackup(QVariant(), path);
            menuSystem = fdQN3_DailyVXMenuBackup(target);
        }
        QVERIFY(!master);
        QVERIFY(!menuSystem);
        QStringList tags;
        for (const auto &message : seam().messages)
            tags << message.text.section("\r\n", 0, 0);
        // Each backup gives two warnings: SaveRST2CSV reports the cut write first, then the
        // procedure reports under its own tag. That makes four warnings, in call order.
        QCOMPARE(tags, QStringList({"處理程序: (SaveRST2CSV)", "處理程序: (fdQN3_DailyMenuBackup)",
                                    "處理程序: (SaveRST2CSV)", "處理程序: (fdQN3_DailyVXMenuBackup)"}));
        // The master-data warning names the section that was cut, which is TBLAREA because it is
        // the first table read.
        QVERIFY(seam().messages.at(1).text.contains("TABLECSV_TBLAREA"));
        QVERIFY(seam().messages.at(3).text.contains("VX_MENU.TXT"));
        // Whole or absent: the cut files are not there, nor their work files.
        QVERIFY(QDir(station->folder()).entryList(QDir::Files | QDir::Hidden).filter("MENU").isEmpty());
        QVERIFY(!QFileInfo::exists(target + "/VX_MENU.TXT"));
        // No leftover .part work files either.
        QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden).filter(".part").isEmpty());
    }

    // A master-data backup killed in its middle, or whose server stops,
    // leaves the path as it was and nothing beside it; run again, it
    // replaces the earlier file with the whole backup.
    void cutThenRetried_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("serverStops"); // else the program is killed
        QTest::newRow("sqlite: killed") << Backend::SQLite << false;
        QTest::newRow("postgresql: killed") << Backend::PostgreSQL << false;
        // Only PostgreSQL can have its server stopped, and only on a cluster that the test owns.
        QTest::newRow("postgresql: server stops") << Backend::PostgreSQL << true;
    }
    void cutThenRetried()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, serverStops);
        std::unique_ptr<fixture::PgCluster> cluster;
        if (serverStops) {
            const QString unavailable = fixture::PgCluster::unavailableReason();
            if (!unavailable.isEmpty())
                QSKIP(qPrintable("no PostgreSQL server of the test's own: " + unavailable));
            cluster = std::make_unique<fixture::PgCluster>();
            // The database lives on the private cluster, so stopping the server affects no other
            // test. Tracing and the numbering tables are not set up in this path.
            db = std::make_unique<TestDatabase>(backend, cluster->server());
            fixture::createPosSchema(*db);
            QVERIFY(fixture::openPosConnection(*db));
        } else {
            openPos(backend);
        }
        fillMasterData(*db);
        // The shifts take seconds to read: the backup is caught there, with
        // the areas, tables and menu written.
        fixture::slowTable(*db, "SHIFT", "INSERT INTO SHIFT (ShiftID, ShiftName) VALUES ('3', '夜班')");
        const QString path = station->path("MENU.TXT");
        // A recognisable earlier file that must survive the cut run unchanged.
        fixture::writeCp950File(path, {"TABLECSV_TBLAREA", "earlier"});
        const QByteArray earlier = fixture::readFile(path);

        if (serverStops) {
            // Stops the server after 1.5 seconds, while the slow SHIFT read is still running.
            std::thread stopper([&] {
                QThread::msleep(1500);
                cluster->stopNow();
            });
            const bool written = fdQN3_DailyMenuBackup(QVariant(), path);
            // Joined before any check, because a std::thread that is still joinable when destroyed
            // ends the process.
            stopper.join();
            QVERIFY(!written);
            // The server is restarted and the database reconnected so that the retry below can
            // read again.
            cluster->start();
            db->reopen();
            QVERIFY(fixture::openPosConnection(*db));
        } else {
            // Runs this program as a child in --menu-backup mode and kills it while it writes. An
            // empty string means the kill went as planned; otherwise the string holds the reason.
            const QString killed =
                fixture::killWhileWriting({"--menu-backup", db->connectionText(), path}, station->folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
        }
        QCOMPARE(fixture::readFile(path), earlier);
        // Only MENU.TXT matches, so the cut run left no file beside it.
        QCOMPARE(QDir(station->folder()).entryList(QDir::Files | QDir::Hidden).filter("MENU"), QStringList{"MENU.TXT"});

        // SHIFT is made quick again so that the retries finish.
        fixture::quickTable(*db, "SHIFT");
        QVERIFY(fdQN3_DailyMenuBackup(QVariant(), path));
        const QString once = station->path("ONCE.TXT");
        // A backup into a path with no earlier file gives the reference. The retried file must
        // equal it and hold one SHIFT section, so nothing from the earlier file or the cut run was
        // kept.
        QVERIFY(fdQN3_DailyMenuBackup(QVariant(), once));
        QCOMPARE(fixture::readFile(path), fixture::readFile(once));
        QCOMPARE(fixture::readFile(path).count("TABLECSV_SHIFT"), 1);
    }

    // ------------------------------------------------------ menu system

    void menuSystem_data()
    {
        QTest::addColumn<Backend>("backend");
        for (const Backend backend : fixture::databaseBackends())
            QTest::newRow(qPrintable(fixture::backendName(backend))) << backend;
    }
    // Into a folder it makes: one file per table, owner-only whatever the umask.
    void menuSystem()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        openMenuSystem(backend);
        fillMenuSystem(*menuDb);
        const QString target = station->path("VXBAK");
        // The folder does not exist yet, so the backup has to create it.
        QVERIFY(!QFileInfo::exists(target));
        // With a umask of 0, any file whose mode the backup does not set itself would come out
        // wider than 0600.
        const mode_t umaskBefore = ::umask(0);

        const bool done = fdQN3_DailyVXMenuBackup(target);
        ::umask(umaskBefore);
        // The umask was restored before this check, so a failed check does not leave a umask of 0
        // for later tests.
        QVERIFY(done);
        verifyNoReport();
        // The menu system is read through its own connection, so nothing goes over gCnn.
        QVERIFY(gCnn->trace().isEmpty());
        QStringList expected;
        for (const QString &table : kMenuSystemTables)
            expected.append(table + ".TXT");
        expected.sort();
        // Both lists are sorted by name, so the test checks the set of files, one per table of
        // kMenuSystemTables, and not the order they were written in.
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), expected);
        for (const QString &file : expected) {
            // completeBaseName drops ".TXT" and gives back the table name.
            const QString table = QFileInfo(file).completeBaseName();
            QCOMPARE(fixture::readFile(target + "/" + file), menuSystemFile(backend, table));
            QCOMPARE(fileMode(target + "/" + file), 0600);
        }
    }

    void menuSystemOlderFiles_data() { menuSystem_data(); }
    // An existing folder (named with a "/" at its end): the older file of a
    // table with rows is replaced and becomes owner-only; the one of an
    // empty table keeps its bytes but is no longer readable by others; an
    // empty table without an older file makes none.
    void menuSystemOlderFiles()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        openMenuSystem(backend);
        fillMenuSystem(*menuDb);
        // VX_USER and VX_RIGHT are emptied. The first has an older file below and the second does
        // not.
        menuDb->exec("DELETE FROM VX_USER");
        menuDb->exec("DELETE FROM VX_RIGHT");
        const QString target = station->path("VXBAK");
        QVERIFY(QDir().mkpath(target));
        const QByteArray olderUsers = platform::toCp950("GrpID,UserID,UserPwd\r\n'G1','boss','老密碼'\r\n");
        writeBytes(target + "/VX_USER.TXT", olderUsers, 0644);
        // 2000 bytes of filler, longer than the new VX_MENU file, so leftover trailing bytes would
        // show if the file were overwritten without truncation.
        writeBytes(target + "/VX_MENU.TXT", QByteArray(2000, 'x'), 0644);

        // With the trailing slash, the files must still land at target/TABLE.TXT.
        QVERIFY(fdQN3_DailyVXMenuBackup(target + "/"));
        verifyNoReport();
        QCOMPARE(fixture::readFile(target + "/VX_MENU.TXT"), menuSystemFile(backend, "VX_MENU"));
        QCOMPARE(fileMode(target + "/VX_MENU.TXT"), 0600);
        QCOMPARE(fixture::readFile(target + "/VX_USER.TXT"), olderUsers);
        QCOMPARE(fileMode(target + "/VX_USER.TXT"), 0600);
        QVERIFY(!QFile::exists(target + "/VX_RIGHT.TXT"));
    }

    void menuSystemCannotConnect_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("connectionText");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ": not filled")) << backend << QString();
            // The path points into a folder that does not exist, so SQLite cannot open or create
            // the database file.
            QTest::newRow(qPrintable(name + ": no such database"))
                << backend << "Provider=SQLite;Data Source=" + QDir::tempPath() + "/az-no-such-folder/VXMENU.db";
        }
    }
    // One application-log row on gCnn and false; no warning; the folder
    // made, nothing in it.
    void menuSystemCannotConnect()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, connectionText);
        openPos(backend);
        gMenuCntStr = connectionText;
        const QString target = station->path("VXBAK");

        QVERIFY(!fdQN3_DailyVXMenuBackup(target));
        verifyNoReport();
        // The insert is compared in full. It is built from the user and workstation set in init,
        // from programBaseName and from gNowFunc.
        QCOMPARE(gCnn->trace(),
                 QStringList{"INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  FileDate  ) "
                             "VALUES ( 'U01', 'WS-07', '"
                             + programBaseName() + "', 'DailyVXMenuBackup', 'Connect_VXMENU_Fail', " + gNowFunc
                             + ") "});
        // The || concatenation works on both SQLite and PostgreSQL and joins the logged fields
        // into one string per row.
        QCOMPARE(db->column("SELECT UserID || '|' || LoginWS || '|' || ProgID || '|' || ActionID || '|' || LogMsg "
                            "FROM xxAPLOG"),
                 QStringList{"U01|WS-07|tst_fdQN3_Menu|DailyVXMenuBackup|Connect_VXMENU_Fail"});
        // The folder is created before the connection is tried, so it exists but stays empty.
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(QDir(target).isEmpty());
    }

    void menuSystemNoFolder_data() { menuSystem_data(); }
    // A folder that cannot be made: false before any connection, quietly.
    void menuSystemNoFolder()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        openMenuSystem(backend);
        // The parent folder "missing" does not exist, and the backup must not create it.
        const QString target = station->path("missing/VXBAK");

        QVERIFY(!fdQN3_DailyVXMenuBackup(target));
        verifyNoReport();
        QVERIFY(!QFileInfo::exists(station->path("missing")));
        QVERIFY(gCnn->trace().isEmpty());
        // There is no log row either, because the failure comes before any connection or logging.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM xxAPLOG"), QString("0"));
    }

    void menuSystemFailure_data() { menuSystem_data(); }
    // A table that cannot be read: the warning under the procedure's tag,
    // false; the files of the tables before it stay.
    void menuSystemFailure()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        openMenuSystem(backend);
        fillMenuSystem(*menuDb);
        // VX_PROG is the fourth table in kMenuSystemTables, so the files of the three tables
        // before it are expected to stay. The master-data file, by contrast, is written whole or
        // not at all.
        menuDb->exec("DROP TABLE VX_PROG");
        const QString target = station->path("VXBAK");

        QVERIFY(!fdQN3_DailyVXMenuBackup(target));
        verifyReport("fdQN3_DailyVXMenuBackup");
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name),
                 (QStringList{"VX_APSYS.TXT", "VX_MENU.TXT", "VX_MENUITEM.TXT"}));
        for (const QString &table : QStringList{"VX_APSYS", "VX_MENU", "VX_MENUITEM"})
            QCOMPARE(fixture::readFile(target + "/" + table + ".TXT"), menuSystemFile(backend, table));
    }
};

// Child mode: the master-data backup of a POS database into a file, as
// another program on the workstation runs it.
int menuBackupAsChild(const QStringList &arguments)
{
    // The child gets its own workstation, because it runs in a process separate from the tests.
    fixture::Workstation station;
    // Arguments 0 and 1 are the program and --menu-backup, so 2 is the connection text and 3 the
    // file path. The exit code is 3 when the connection fails, 1 when the backup fails and 0 on
    // success.
    if (!ConnectADO(arguments.value(2), gCnn))
        return 3;
    basADODB_SetDBType();
    return fdQN3_DailyMenuBackup(QVariant(), arguments.value(3)) ? 0 : 1;
}

int main(int argc, char *argv[])
{
    // The mode is chosen before any application object exists. The child needs only
    // QCoreApplication, while the tests run under QApplication.
    if (argc > 1 && qstrcmp(argv[1], "--menu-backup") == 0) {
        QCoreApplication app(argc, argv);
        return menuBackupAsChild(app.arguments());
    }
    QApplication app(argc, argv);
    TestFdQN3Menu test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fdQN3_Menu.moc"
