/*
 * Writes the daily backups of master data and of the menu-system tables as text. writeMasterData
 * runs a fixed list of SELECTs and puts each non-empty result into one file, as a "TABLECSV_" tag
 * line followed by its rows; the file is built at a work path and committed whole. Both public
 * master-data functions go through writeMasterData and differ only in the connection they pass.
 * The menu-system backup connects with gMenuCntStr and writes each table to its own owner-only
 * file in a folder, committing one file at a time. gSQL is set to each statement before it runs,
 * and an early return inside a guarded block leaves the result false.
 */
#include "lib/export/fdQN3_Menu.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/DocumentNumbers.h"
#include "lib/export/fdQN3_Backup.h"
#include "platform/Cp950.h"
#include "platform/WholeFile.h"
#include "settings/InitGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString gMenuCntStr;

namespace {

// table names both the section tag and, in the menu-system backup, the file; sql is the statement
// whose rows fill it.
struct Section {
    QString table;
    QString sql;
};

// Compared with each section's table to pick the MENUITEM path, which can fall back to
// shortMenuItemSql.
const QString kMenuItemTable = "MENUITEM";

// The master-data tables in the order of the file; MENUITEM has a second,
// shorter statement of its own for databases without CtrlFlag and AvailTime.
const QList<Section> &masterSections()
{
    // The list is built once, on first call, and shared by every later call. TBLINFO writes the
    // constant 0 as SeqCount for each row instead of the stored count.
    static const QList<Section> sections{
        {"TBLAREA", "SELECT AreaNo, AreaName, Remark" + QStringLiteral(" FROM TBLAREA ORDER BY AreaNo")},
        {"TBLINFO", "SELECT AreaNo, TblNo, TblName, TblType"
                        + QStringLiteral(" , TblSeat, 0 as SeqCount, DispTop, DispLeft")
                        + " , DispWidth, DispHeight, Remark" + " From TBLINFO  ORDER BY AreaNo, TblNo"},
        {"MENUTYPE", "SELECT TypeNo, TypeName, Price1Cap, " + QStringLiteral(" Price2Cap , Price3Cap, Discount, Remark")
                         + " FROM MENUTYPE ORDER BY TypeNo"},
        {kMenuItemTable, "SELECT TypeNo, ItemNo, ItemName, ItemCode, "
                             + QStringLiteral(" ItemType, Price1, Price2, Price3,")
                             + " KPtype , OpenCode, ImgFile, Remark " + " , CtrlFlag, AvailTime "
                             + " FROM MENUITEM  ORDER BY TypeNo, ItemNo "},
        {"MENUNOTE",
         "SELECT TypeNo, ListNo, ItemNote, Remark" + QStringLiteral(" FROM MENUNOTE ORDER BY TypeNo, ListNo")},
        {"MATLIST", "SELECT MatNo, MatType, MatName, " + QStringLiteral(" MatUnit, MatPrice, Remark")
                        + " FROM MATLIST ORDER BY MatNo, MatName"},
        {"MATUSAGE", "SELECT MatName, ItemName, UQty1, " + QStringLiteral(" UQty2, UQty3, Remark")
                         + " FROM MATUSAGE ORDER BY MatName, ItemName"},
        {"KPORT", "SELECT KPort, KPortType, KPortName, PrintList, PrintItem, Remark"
                      + QStringLiteral(" FROM KPORT  ORDER BY KPort")},
        {"SHIFT", "SELECT ShiftID, ShiftName, TimeB, TimeE, Remark" + QStringLiteral(" FROM SHIFT  ORDER BY ShiftID ")},
        {"RPTTIMESET",
         "SELECT ListNo, RptTimeName, TimeB, TimeE, Remark" + QStringLiteral("  From RPTTIMESET") + " ORDER BY ListNo"},
        {"xxCODETYPE",
         "SELECT CodeType, CodeDscp, SysFlag, CodeLen" + QStringLiteral(" FROM xxCODETYPE ORDER BY CodeType")},
        {"xxCODE", "SELECT CodeType, Code, Dscp, Remark" + QStringLiteral(" FROM xxCODE  ORDER BY CodeType, Code")},
        {"xxPARAM", "SELECT ParamID, ParamName, ParamValue, Remark" + QStringLiteral(" FROM xxPARAM  ORDER BY RNo")},
    };
    return sections;
}

const QString &shortMenuItemSql()
{
    // The same columns and order as the MENUITEM entry of masterSections, without CtrlFlag and
    // AvailTime.
    static const QString sql = "SELECT TypeNo, ItemNo, ItemName, ItemCode, "
                               + QStringLiteral(" ItemType, Price1, Price2, Price3,")
                               + " KPtype , OpenCode, ImgFile, Remark" + " FROM MENUITEM  ORDER BY TypeNo, ItemNo ";
    return sql;
}

// The menu-system tables, one file each, in the order they are written.
const QList<Section> &menuSystemSections()
{
    static const QList<Section> sections{
        {"VX_APSYS", "SELECT  APID, APName, ServerPath,"
                         + QStringLiteral(" ClientPath, ClientEXEPath,ADOCntStr, DBPWD, ") + " DBServer, DBName, Remark"
                         + " From VX_APSYS" + " Order BY APID "},
        {"VX_MENU",
         "SELECT APID, MenuNo, Caption, Remark " + QStringLiteral(" From VX_MENU") + " Order By APID, MenuNo"},
        {"VX_MENUITEM", "SELECT APID, MenuNo, ItemNo, ProgID, Remark " + QStringLiteral(" From VX_MENUITEM")
                            + " Order By APID, MenuNo, ItemNo "},
        {"VX_PROG", "SELECT APID, ProgID, ProgName, ProgType , Remark" + QStringLiteral(" From VX_PROG")
                        + " Order By APID, ProgID "},
        {"xxCODETYPE",
         "SELECT CodeType, CodeDscp, SysFlag, CodeLen" + QStringLiteral(" FROM xxCODETYPE ORDER BY CodeType")},
        {"xxCODE", "SELECT CodeType, Code, Dscp, Remark" + QStringLiteral(" FROM xxCODE  ORDER BY CodeType, Code")},
        {"xxPARAM",
         "SELECT ParamID, ParamName, ParamValue, Remark" + QStringLiteral(" FROM xxPARAM  ORDER BY ParamID")},
        {"VX_GRP", "SELECT GrpID, GrpName, Remark" + QStringLiteral(" From VX_GRP") + " ORDER BY GrpID"},
        {"VX_USER", "SELECT GrpID, UserID, UserName, " + QStringLiteral("   UserPwd, LoginWS, PwdUpdDate, FreezeDate,")
                        + "   Remark" + " From VX_USER" + "   ORDER BY GrpID, UserID"},
        {"VX_RIGHT", "SELECT GrpID, APID, ProgID, " + QStringLiteral(" RFlag, AFlag, DFlag, UFlag,")
                         + " QFlag , PFlag, CFlag, Remark" + " From VX_RIGHT" + " ORDER BY GrpID, APID, ProgID"},
    };
    return sections;
}

void appendTagLine(const QString &path, const QString &table)
{
    // The "TABLECSV_" form is the one loadTables accepts as the backups write it. The line is
    // encoded as CP950 and ends with CRLF.
    platform::appendToFile(path, platform::toCp950("TABLECSV_" + table + "\r\n"));
}

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// The menu-system tables hold stored passwords and connection texts: their
// files are readable by their owner only, whatever the umask.
// An older file of a table that has no rows today keeps its content, but
// not a mode that lets others read the passwords of an earlier day.
void tightenOlderFile(const QString &path)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // The permission bits are compared with 0600 and changed only when they differ, so 0644
    // becomes 0600. lstat reports a symbolic link as not regular, so a link is left untouched.
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0777) != kOwnerOnly)
        ::chmod(name.constData(), kOwnerOnly);
}

// The master-data sections read on the connection (gCnn when none is
// given), appended to the file at path.
bool writeMasterData(const QString &tag, const QString &path, Connection *given)
{
    bool result = false;
    guarded(tag, [&] {
        // Checked before anything is read: a refused path is left as it is.
        requireBackupTarget(path);
        Connection &cnn = given ? *given : useConnection(gCnn);
        const QList<Section> &sections = masterSections();
        gSQL = sections.first().sql;
        // The first section, TBLAREA, also serves as a probe. If it has no rows, nothing is
        // written and the result stays false.
        Recordset rs = cnn.execute(gSQL);
        if (rs.eof())
            return;
        // Written whole or not at all, replacing an earlier file.
        platform::WholeFile file(path);
        const QString &work = file.workPath();
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const Section &section = sections[i];
            if (section.table == kMenuItemTable) {
                // Older databases lack CtrlFlag and AvailTime; a MENUITEM that
                // cannot be read at all leaves its section out.
                rs = Recordset();
                tolerant([&] {
                    gSQL = section.sql;
                    try {
                        rs = cnn.execute(gSQL);
                    } catch (const Failure &) {
                        gSQL = shortMenuItemSql();
                        rs = cnn.execute(gSQL);
                    }
                });
                if (!rs.isOpen())
                    continue;
            } else if (i > 0) {
                gSQL = section.sql;
                rs = cnn.execute(gSQL);
            }
            // An empty table gets neither a tag line nor rows, so the file lists only the tables
            // that have data.
            if (rs.eof())
                continue;
            appendTagLine(work, section.table);
            writeTableSection(rs, work, "TABLECSV_" + section.table, path);
        }
        // Checked again before the commit, so a path that became unacceptable while the data was
        // being read is still not replaced.
        requireBackupTarget(path);
        file.commit();
        result = true;
    });
    return result;
}

} // namespace

bool fdQN3_GenDDMenu(const QVariant &unused, const QString &path, Connection &cnn)
{
    Q_UNUSED(unused)
    return writeMasterData("fdQN3_GenDDMenu", path, &cnn);
}

bool fdQN3_DailyMenuBackup(const QVariant &unused, const QString &path)
{
    Q_UNUSED(unused)
    return writeMasterData("fdQN3_DailyMenuBackup", path, nullptr);
}

bool fdQN3_DailyVXMenuBackup(const QString &folder)
{
    bool result = false;
    guarded("fdQN3_DailyVXMenuBackup", [&] {
        if (!QFileInfo(folder).isDir())
            QDir().mkdir(folder); // a folder that cannot be made is caught below
        // Checked again after mkdir, because mkdir's own result is not used.
        if (!QFileInfo(folder).isDir())
            return;

        std::unique_ptr<Connection> menuCnn;
        if (!ConnectADO(gMenuCntStr, menuCnn)) {
            WriteAPLog(programBaseName(), "DailyVXMenuBackup", "Connect_VXMENU_Fail");
            return;
        }
        for (const Section &section : menuSystemSections()) {
            // For example, VX_USER is written to folder + "/VX_USER.TXT".
            const QString path = folder + "/" + section.table + ".TXT";
            gSQL = section.sql;
            Recordset rs = menuCnn->execute(gSQL);
            // An empty table writes nothing, and its older file keeps the earlier day's rows with
            // only its mode tightened.
            if (rs.eof()) {
                tightenOlderFile(path);
                continue;
            }
            // A failure in a later table throws out of the loop. Files already committed stay
            // written, and the result is false.
            platform::WholeFile file(path, kOwnerOnly);
            const SectionWrite written = writeSection(rs, file.workPath(), false, path);
            // An incomplete write throws before commit, so the earlier file at path stays as it
            // was.
            if (!written.complete)
                throw Failure{FailureCode::PathFileAccess,
                              QDir::toNativeSeparators(path) + " was not written completely."};
            file.commit();
        }
        result = true;
    });
    return result;
}
