// The backup files loaded back: a day backed up, cleared and loaded again on
// the same database, and backups of one database loaded into the other;
// texts with commas, line breaks and characters code page 950 lacks; and a
// load that fails halfway.
// Real SQLite files and a real PostgreSQL server (native and through ODBC).
#include "Fixture.h"
#include "Workstation.h"
#include "db/Client.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Backup.h"
#include "lib/export/fdQN3_Load.h"
#include "lib/export/fdQN3_Menu.h"
#include "platform/Cp950.h"
#include "store/fdQN3.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

Q_DECLARE_METATYPE(fixture::Backend)

namespace {

const QString kDay = "2024/03/05";

// A table as a backup section carries it: its columns, each with the kind
// of its values (t text, n number, d date), and the column that holds the
// day of a row.
struct Table {
    QString name;
    QString columns;
    QString dayColumn;
};

const QList<Table> kDayTables{
    {"M_CHECK",
     "StoreID:t OPDate:d UserID:t CustTotal:n OrderAmt:n Service:n Tax:n Discount:n CheckAmt:n CashAmt:n CardAmt:n "
     "SignAmt:n PPayAmt:n OtherAmt:n POSID:t Remark:t FileDate:d UpdDate:d",
     "OPDate"},
    {"OCHECK",
     "StoreID:t OPDate:d CheckDate:d ShiftID:t ShiftName:t CheckNo:t BillTime:t OrderAmt:n Service:n Discount:n "
     "Tax:n CheckAmt:n CashAmt:n PayType:t PayAmt1:n PayAmt2:n PayAmt3:n PayAmt4:n CustNo:t VIPNo:t CustTotal:n "
     "CustCount01:n CustCount02:n CustCount03:n CustCount04:n ServID:t UserID:t POSID:t DeductAmt:n DelMark:t "
     "Remark:t FileDate:d UpdDate:d",
     "OPDate"},
    {"ORDERH",
     "StoreID:t OPDate:d OrderPID:t OrderDate:d AreaNo:n TblNo:n TblName:t TblSeq:n OrderAmt:n CheckNo:t BillTime:t "
     "CustTotal:n CustCount01:t CustCount02:t CustCount03:t CustCount04:t ServID:t UserID:t Remark:t POSID:t "
     "FileDate:d UpdDate:d",
     "OPDate"},
    {"ORDERI",
     "StoreID:t OPDate:d OrderDate:d OrderPID:t OrderTime:t TblName:t TblSeq:n TypeNo:n ListNo:n ItemName:t "
     "ItemType:t Price:n Qty:n Amt:n PriceType:t PriceCap:t KPort:t POSID:t DelMark:t KPMark:t Remark:t "
     "RefCheckNo:t OrderUserID:t ItemCode:t KSMark:t ServType:t RefKPType:t FileDate:d UpdDate:d",
     "OPDate"},
    {"INVOICE",
     "StoreID:t OPDate:d CheckNo:t InvMonth:t InvDate:d InvType:t InvNo:t BNo:t SCharge:n InvAmt:n DelMark:t "
     "UserID:t POSID:t Remark:t CardType:t FileDate:d UpdDate:d",
     "OPDate"},
    {"MATRPT",
     "StoreID:t SCDate:d SCFlag:t MatName:t BBDate:d BBQty:n InQty:n ScrapQty:n SaleQty:n SCQty:n Remark:t "
     "AdjustQty:n SOQty:n FileDate:d UpdDate:d",
     "SCDate"},
    {"MATORDER", "StoreID:t OrderDate:d OrderNo:t MatName:t Qty:n Remark:t FileDate:d UpdDate:d", "OrderDate"},
    {"M_SLIP",
     "StoreID:t SlipDate:d SlipType:t SlipNo:t SlipItem:t SlipCode:t Amt:n UserID:t UPdUserID:t Remark:t "
     "FileDate:d UpdDate:d",
     "SlipDate"},
    {"PRODRPT",
     "StoreID:t ProdDate:d ItemName:t BBQty:n Qty:n InQty:n OutQty:n TQty:n ODQty:n GQty:n SaleQty:n PCQty:n "
     "PCAmt:n Remark:t AdjustQty:n Price:n SaleAmt:n FileDate:d UpdDate:d",
     "ProdDate"},
    {"MATIO",
     "StoreID:t OPDate:d MatIONo:t MatNo:t MatName:t InQty:n SInQty:n SOutQty:n ScrapQty:n Remark:t FileDate:d "
     "UpdDate:d",
     "OPDate"},
    {"PRODI",
     "StoreID:t OPDate:d ProdID:t ProdTime:t ListNo:n ItemName:t TypeNo:n ItemCode:t ItemType:t Price:n Qty:n "
     "Amt:n PriceType:t PriceCap:t Remark:t POSID:t FileDate:d UpdDate:d",
     "OPDate"},
    {"VCardLog",
     "TxnDept:t TxnType:t CardNo:t TxnDate:d TxnAmt:n TxnPoint:n RefCheckNo:t POSID:t UserID:t Remark:t FileDate:d",
     "TxnDate"},
    {"TK_H",
     "CSNO:t TKBatch:t TKType:t TKDscp:t TKNoB:t TKNoE:t TKDateS:d StoreID:t TKValidDate:d TKCount:n TKPrice:n "
     "TKAmt:n TKCust:t TEL1:t TEL2:t Mobile:t Zip:t ADDR1:t ADDR2:t Remark:t FileDate:d UpdDate:d",
     "TKDateS"},
    {"TK_I",
     "TKNo:t CSNO:t TKBatch:t TKType:t TKDateS:d StoreID:t TKDateU:d UStoreID:t TKPrice:n CheckNo:t DelMark:t "
     "TKDateE:d EStoreID:t TKRemark:t",
     "TKDateS"},
};

const QList<Table> kMasterTables{
    {"TBLAREA", "AreaNo:n AreaName:t Remark:t", {}},
    {"TBLINFO",
     "AreaNo:n TblNo:n TblName:t TblType:t TblSeat:n SeqCount:n DispTop:n DispLeft:n DispWidth:n DispHeight:n "
     "Remark:t",
     {}},
    {"MENUTYPE", "TypeNo:n TypeName:t Price1Cap:t Price2Cap:t Price3Cap:t Discount:n Remark:t", {}},
    {"MENUITEM",
     "TypeNo:n ItemNo:n ItemName:t ItemCode:t ItemType:t Price1:n Price2:n Price3:n KPtype:t OpenCode:t ImgFile:t "
     "Remark:t CtrlFlag:t AvailTime:t",
     {}},
    {"MENUNOTE", "TypeNo:n ListNo:n ItemNote:t Remark:t", {}},
    {"MATLIST", "MatNo:t MatType:t MatName:t MatUnit:t MatPrice:n Remark:t", {}},
    {"MATUSAGE", "MatName:t ItemName:t UQty1:n UQty2:n UQty3:n Remark:t", {}},
    {"KPORT", "KPort:t KPortType:t KPortName:t PrintList:t PrintItem:t Remark:t", {}},
    {"SHIFT", "ShiftID:t ShiftName:t TimeB:t TimeE:t Remark:t", {}},
    {"RPTTIMESET", "ListNo:n RptTimeName:t TimeB:t TimeE:t Remark:t", {}},
    {"xxCODETYPE", "CodeType:t CodeDscp:t SysFlag:t CodeLen:n", {}},
    {"xxCODE", "CodeType:t Code:t Dscp:t Remark:t", {}},
    {"xxPARAM", "ParamID:t ParamName:t ParamValue:t Remark:t", {}},
};

// One day in every section, with the values that are hard to carry:
// quotes, spaces at the ends of a
// text, nulls, the largest and smallest integers, large and negative
// decimals, date-times at midnight and a text that reads like a date.
// Every row is of this store: the backup writes the workstation's store id
// in place of the row's in most sections.
const QStringList kDayRows{
    "INSERT INTO M_CHECK (StoreID, OPDate, UserID, CustTotal, OrderAmt, Service, Tax, Discount, CheckAmt, CashAmt, "
    "CardAmt, SignAmt, PPayAmt, OtherAmt, POSID, Remark, FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', "
    "'U''1', 2147483647, 9999999999.99, NULL, 0.25, -1234.5, 1290.75, 1000, 290.75, 0, 0, 0, 'P1', "
    "'  日結 O''Neil 說 \"好\"  ', '2024/03/05 00:00:00', NULL)",
    "INSERT INTO OCHECK (StoreID, OPDate, CheckNo) VALUES ('S001', '2024/03/05 00:00:00', 'B''1')",
    "INSERT INTO OCHECK (StoreID, OPDate, CheckDate, ShiftID, ShiftName, CheckNo, BillTime, OrderAmt, Service, "
    "Discount, Tax, CheckAmt, CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4, CustNo, VIPNo, CustTotal, "
    "CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, POSID, DeductAmt, DelMark, Remark, "
    "FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', '2024/03/05 00:00:00', '1', '早班', '007', '00:00', "
    "9999999999.49, 0, -0.5, 0, 9999999999.99, 1, 'CA', 1, 2, 3, 4, 'C01', 'V01', 3, -2147483648, 2147483647, 0, "
    "0, 'S1', 'U1', 'P1', 0.01, 'N', '2024/03/06', '2024/03/05 23:59:59', '2024/03/06 00:00:00')",
    "INSERT INTO ORDERH (StoreID, OPDate, OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, CheckNo, "
    "BillTime, CustTotal, CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, Remark, POSID, "
    "FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', 'H1', '2024/03/05 00:00:00', 1, 12, '牡丹''01', 2, "
    "560, '007', '19:45', 3, '1', NULL, '0', '0', 'S1', 'U1', '2024/03/06', 'P1', '2024/03/05 18:00:05', NULL)",
    "INSERT INTO ORDERI (StoreID, OPDate, OrderDate, OrderPID, OrderTime, TblName, TblSeq, TypeNo, ListNo, "
    "ItemName, ItemType, Price, Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, Remark, RefCheckNo, "
    "OrderUserID, ItemCode, KSMark, ServType, RefKPType, FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', "
    "'2024/03/05 00:00:00', 'H1', '18:05', '牡丹''01', 2, 1, 3, 'Cafe 特餐', 'F', -1234.5, 1.125, -1388.81, '1', "
    "'大', 'K1', 'P1', 'N', 'Y', NULL, '007', 'U1', 'A02', 'N', 'T', 'H', '2024/03/05 18:05:00', "
    "'2024/03/05 18:06:00')",
    "INSERT INTO ORDERI (StoreID, OPDate, OrderPID, ItemName, Price, Qty, Amt) VALUES ('S001', "
    "'2024/03/05 00:00:00', 'H1', '宮保雞丁', 280, 2, 560)",
    "INSERT INTO INVOICE (StoreID, OPDate, CheckNo, InvMonth, InvDate, InvType, InvNo, BNo, SCharge, InvAmt, "
    "DelMark, UserID, POSID, Remark, CardType, FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', '007', "
    "'11303', '2024/03/05 00:00:00', '3', 'AB12345678', NULL, NULL, 759.5, 'N', 'U1', 'P1', 'O''Neil', 'VISA', "
    "'2024/03/05 12:31:00', NULL)",
    "INSERT INTO MATRPT (StoreID, SCDate, SCFlag, MatName, BBDate, BBQty, InQty, ScrapQty, SaleQty, SCQty, Remark, "
    "AdjustQty, SOQty, FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', 'D', '雞肉', NULL, 10.5, 5, 0.25, "
    "3.125, 12.125, NULL, -1, 0, '2024/03/05 23:00:00', NULL)",
    "INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty, Remark, FileDate, UpdDate) VALUES ('S001', "
    "'2024/03/05 00:00:00', 'MO1', '豆腐', 999999999.999, '急', '2024/03/05 00:00:00', NULL)",
    "INSERT INTO M_SLIP (StoreID, SlipDate, SlipType, SlipNo, SlipItem, SlipCode, Amt, UserID, UPdUserID, Remark, "
    "FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', 'OUT', 'S1', '支出 餐具', 'E01', -350.75, 'U1', "
    "NULL, '', '2024/03/05 15:00:00', '2024/03/05 15:10:00')",
    "INSERT INTO PRODRPT (StoreID, ProdDate, ItemName, BBQty, Qty, InQty, OutQty, TQty, ODQty, GQty, SaleQty, "
    "PCQty, PCAmt, Remark, AdjustQty, Price, SaleAmt, FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', "
    "'滷肉飯', 1, 2, 3, 4, 5, 6, 7, 8, 9, -10.5, NULL, -2, 35, 280, '2024/03/05 23:00:00', NULL)",
    "INSERT INTO MATIO (StoreID, OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, "
    "FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', 'IO1', 'M01', '豆腐', 30, 1.5, -2.5, NULL, '進貨', "
    "'2024/03/05 08:00:00', '2024/03/05 08:30:00')",
    "INSERT INTO PRODI (StoreID, OPDate, ProdID, ProdTime, ListNo, ItemName, TypeNo, ItemCode, ItemType, Price, "
    "Qty, Amt, PriceType, PriceCap, Remark, POSID, FileDate, UpdDate) VALUES ('S001', '2024/03/05 00:00:00', "
    "'PD1', '10:15', 1, '滷肉飯', 2, 'B01', 'F', 35, 40, 1400, '1', '小', 'Cafe', 'P1', '2024/03/05 10:15:00', "
    "NULL)",
    "INSERT INTO VCardLog (TxnDept, TxnType, CardNo, TxnDate, TxnAmt, TxnPoint, RefCheckNo, POSID, UserID, Remark, "
    "FileDate) VALUES ('D1', '儲值', 'C01', '2024/03/05 00:00:00', -500, NULL, '007', 'P1', 'U1', NULL, "
    "'2024/03/05 00:00:00')",
    "INSERT INTO TK_H (CSNO, TKBatch, TKType, TKDscp, TKNoB, TKNoE, TKDateS, StoreID, TKValidDate, TKCount, "
    "TKPrice, TKAmt, TKCust, TEL1, TEL2, Mobile, Zip, ADDR1, ADDR2, Remark, FileDate, UpdDate) VALUES ('CS1', "
    "'T24', 'A', '餐券', 'K0001', 'K0010', '2024/03/05 00:00:00', 'S001', NULL, 10, 100, 1000, 'O''Neil', "
    "'02-1234', NULL, '0912-345678', '100', '台北市', NULL, '團購', '2024/03/05 11:00:00', NULL)",
    "INSERT INTO TK_I (TKNo, CSNO, TKBatch, TKType, TKDateS, StoreID, TKDateU, UStoreID, TKPrice, CheckNo, "
    "DelMark, TKDateE, EStoreID, TKRemark) VALUES ('K0001', 'CS1', 'T24', 'A', '2024/03/05 00:00:00', 'S001', "
    "NULL, NULL, 100, NULL, 'N', NULL, NULL, '當日用')",
};

// The menu system's rights tables, each loaded back from its own file.
const QList<Table> kMenuSystemTables{
    {"VX_APSYS",
     "APID:t APName:t ServerPath:t ClientPath:t ClientEXEPath:t ADOCntStr:t DBPWD:t DBServer:t DBName:t "
     "Remark:t",
     ""},
    {"VX_MENU", "APID:t MenuNo:n Caption:t Remark:t", ""},
    {"VX_USER", "GrpID:t UserID:t UserName:t UserPwd:t LoginWS:t PwdUpdDate:d FreezeDate:d Remark:t", ""},
};

const QStringList kMenuSystemRows{
    "INSERT INTO VX_APSYS VALUES ('POS', '前台', '/srv/pos', NULL, NULL, 'Provider=SQLite;Data Source=../DAT/POS.db', "
    "'dbpw', NULL, NULL, 'O''Neil')",
    "INSERT INTO VX_MENU VALUES ('POS', 2, '報表', NULL)",
    "INSERT INTO VX_MENU VALUES ('POS', -1, '碁', '')",
    "INSERT INTO VX_USER VALUES ('G1', 'boss', '老闆', 'pw''1', 'WS-07', '2024/04/01 00:00:00', NULL, NULL)",
    "INSERT INTO VX_USER VALUES ('G1', 'amy', '小美', '1234', NULL, '2024/03/15 00:00:00', '2024/06/30 00:00:00', "
    "'離職')",
};

const QStringList kMasterRows{
    "INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (2, '包廂', NULL)",
    "INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (1, '大廳', 'O''Neil')",
    // The backup writes SeqCount as 0 whatever the table holds.
    "INSERT INTO TBLINFO (AreaNo, TblNo, TblName, TblType, TblSeat, SeqCount, DispTop, DispLeft, DispWidth, "
    "DispHeight, Remark) VALUES (1, 1, 'A1', 'R', 6, NULL, -10, 20, 30, 40, '窗邊')",
    "INSERT INTO MENUTYPE (TypeNo, TypeName, Price1Cap, Price2Cap, Price3Cap, Discount, Remark) "
    "VALUES (1, '熱炒', '大', '中', '小', 0.9, NULL)",
    "INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, ItemType, Price1, Price2, Price3, KPtype, OpenCode, "
    "ImgFile, Remark, CtrlFlag, AvailTime) VALUES (1, 1, 'Cafe 碁盤豆腐', 'A01', 'F', 180.5, -1234.5, NULL, '2', "
    "NULL, 'img/a01.jpg', 'O''Brien', 'Y', '11:00-14:00')",
    "INSERT INTO MENUNOTE (TypeNo, ListNo, ItemNote, Remark) VALUES (1, 1, '少辣', NULL)",
    "INSERT INTO MATLIST (MatNo, MatType, MatName, MatUnit, MatPrice, Remark) "
    "VALUES ('M01', 'A', '豆腐', '塊', 9999999999.99, '')",
    "INSERT INTO MATUSAGE (MatName, ItemName, UQty1, UQty2, UQty3, Remark) "
    "VALUES ('豆腐', '碁盤豆腐', 0.25, 0.2, NULL, NULL)",
    "INSERT INTO KPORT (KPort, KPortType, KPortName, PrintList, PrintItem, Remark) "
    "VALUES ('K1', 'LPT', '熱炒區', 'Y', 'N', NULL)",
    "INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE, Remark) VALUES ('1', '早班', '00:00', '17:00', NULL)",
    "INSERT INTO RPTTIMESET (ListNo, RptTimeName, TimeB, TimeE, Remark) VALUES (1, '午餐', '11:00', '14:00', NULL)",
    "INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('KPTYPE', '出單部門', 'Y', 2)",
    "INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '1', '熱炒', 'H')",
    "INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('STOREID', '門市代號', 'S001', NULL)",
    "INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('OPDATE', '營業日', '2024/03/05', NULL)",
};

// A value as text that reads the same from either database: a date as
// 'YYYY/MM/DD hh:mm:ss' (SQLite keeps it as that text already), a number
// by its double. carried: the value as the file carries it, which is what
// comes back from a load. The file writes a null text as '' and a null
// number as 0, so those come back as '' and 0 (a null date stays null); a
// text loses the spaces at its ends.
QString valueText(QChar kind, const QVariant &value, bool carried)
{
    if (value.isNull()) {
        if (carried && kind == u't')
            return QString();
        if (carried && kind == u'n')
            return "0";
        return "NULL";
    }
    if (kind == u'd') {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString("yyyy/MM/dd") + " 00:00:00";
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString("yyyy/MM/dd HH:mm:ss");
        return value.toString();
    }
    if (kind == u'n')
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    QString text = value.toString();
    if (carried) {
        while (text.startsWith(u' '))
            text.remove(0, 1);
        while (text.endsWith(u' '))
            text.chop(1);
    }
    return text;
}

// The rows of a table, one text per row joined by "|", sorted: the order of
// the rows is the backup's, which the byte-for-byte comparisons check.
QStringList tableRows(TestDatabase &db, const Table &table, bool carried)
{
    QStringList names;
    QString kinds;
    for (const QString &column : table.columns.split(u' ')) {
        names << column.section(u':', 0, 0);
        kinds += column.section(u':', 1).at(0);
    }
    QStringList rows;
    for (const QVariantList &row : db.rows("SELECT " + names.join(", ") + " FROM " + table.name)) {
        QStringList values;
        for (qsizetype i = 0; i < row.size(); ++i)
            values << valueText(kinds.at(i), row.at(i), carried);
        rows << values.join(u'|');
    }
    rows.sort();
    return rows;
}

// Rows of a table found by the day's date literal, as every query of a day finds them.
QString rowsOfDay(TestDatabase &db, const Table &table)
{
    return db.scalar("SELECT count(*) FROM " + table.name + " WHERE " + table.dayColumn + " = " + QuotDate(kDay));
}

// A backup file made loadable: its tag lines "TABLECSV_" become the load
// markers "TABLECSV:". Line feeds are never part of a CP950 character, so
// the bytes can be changed directly.
QString loadFileOf(const QString &backup)
{
    QByteArray bytes = fixture::readFile(backup);
    if (bytes.startsWith("TABLECSV_"))
        bytes[8] = ':';
    bytes.replace("\nTABLECSV_", "\nTABLECSV:");
    const QString path = backup + ".load";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void exec(TestDatabase &db, const QStringList &statements)
{
    for (const QString &sql : statements)
        db.exec(sql);
}

} // namespace

class TestBackupRoundTrip : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<TestDatabase> db;

    fixture::RecordingSeam &seam() { return station->seam(); }

    void openPos(Backend backend)
    {
        db = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*db);
        QVERIFY(fixture::openPosConnection(*db));
    }

private slots:
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        gStoreID = "S001";
    }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    void backupClearLoad_data()
    {
        QTest::addColumn<Backend>("backend");
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL, Backend::PostgreSQLOdbc})
            QTest::newRow(qPrintable(fixture::backendName(backend))) << backend;
    }
    // Backed up, cleared and loaded again, the day is what it was: every
    // row back with its values, found by its day, and backed up again into
    // the same bytes.
    void backupClearLoad()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        exec(*db, kDayRows);
        QMap<QString, QStringList> before;
        QMap<QString, QString> ofDay;
        for (const Table &table : kDayTables) {
            before[table.name] = tableRows(*db, table, true);
            ofDay[table.name] = rowsOfDay(*db, table);
            QVERIFY2(ofDay[table.name].toInt() > 0, qPrintable(table.name));
        }
        const QString first = station->path("TXN1.TXT");
        QVERIFY(fdQN3_DailTXNbackup(kDay, first));
        QCOMPARE(fixture::reportedTags(), QStringList());
        const QString load = loadFileOf(first);

        QVERIFY(fdQN3_ClearTxnData(kDay));
        // Clearing leaves these tables; the file carries them, so they are
        // emptied here to be loaded once.
        for (const char *table : {"PRODRPT", "MATIO", "PRODI", "VCardLog", "TK_H", "TK_I"})
            db->exec(QString("DELETE FROM ") + table);
        for (const Table &table : kDayTables)
            QCOMPARE(db->scalar("SELECT count(*) FROM " + table.name), QString("0"));

        QVERIFY(LoadCSVtables(load, *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList());
        for (const Table &table : kDayTables) {
            QCOMPARE(tableRows(*db, table, false), before[table.name]);
            QCOMPARE(rowsOfDay(*db, table), ofDay[table.name]);
        }
        const QString second = station->path("TXN2.TXT");
        QVERIFY(fdQN3_DailTXNbackup(kDay, second));
        QCOMPARE(fixture::reportedTags(), QStringList());
        QCOMPARE(fixture::readFile(second), fixture::readFile(first));
    }

    void acrossDatabases_data()
    {
        QTest::addColumn<Backend>("from");
        QTest::addColumn<Backend>("to");
        QTest::newRow("sqlite to postgresql") << Backend::SQLite << Backend::PostgreSQL;
        QTest::newRow("postgresql to sqlite") << Backend::PostgreSQL << Backend::SQLite;
    }
    // The day's backup and the master-data backup of one database load into
    // the other with every value as it was.
    void acrossDatabases()
    {
        QFETCH(Backend, from);
        QFETCH(Backend, to);
        openPos(from);
        exec(*db, kDayRows);
        exec(*db, kMasterRows);
        const QString dayFile = station->path("TXN.TXT");
        const QString masterFile = station->path("MENU.TXT");
        QVERIFY(fdQN3_DailTXNbackup(kDay, dayFile));
        QVERIFY(fdQN3_DailyMenuBackup(QVariant(), masterFile));
        QCOMPARE(fixture::reportedTags(), QStringList());

        TestDatabase target(to);
        fixture::createPosSchema(target);
        std::unique_ptr<Connection> cnn;
        QVERIFY(ConnectADO(target.connectionText(), cnn));
        QVERIFY(LoadCSVtables(loadFileOf(dayFile), *cnn));
        QVERIFY(LoadCSVtables(loadFileOf(masterFile), *cnn));
        QCOMPARE(fixture::reportedTags(), QStringList());
        for (const Table &table : kDayTables) {
            QCOMPARE(tableRows(target, table, false), tableRows(*db, table, true));
            QCOMPARE(rowsOfDay(target, table), rowsOfDay(*db, table));
        }
        for (const Table &table : kMasterTables)
            QCOMPARE(tableRows(target, table, false), tableRows(*db, table, true));
    }

    // The menu system's files of one database load into the other, one
    // table from each file, with every value as it was.
    void menuSystemAcrossDatabases_data() { acrossDatabases_data(); }
    void menuSystemAcrossDatabases()
    {
        QFETCH(Backend, from);
        QFETCH(Backend, to);
        TestDatabase source(from);
        fixture::createPosSchema(source);
        fixture::createMenuSystemTables(source);
        exec(source, kMenuSystemRows);
        gMenuCntStr = source.connectionText();
        const QString target = station->path("VXBAK");
        const bool written = fdQN3_DailyVXMenuBackup(target);
        gMenuCntStr.clear();
        QVERIFY(written);

        TestDatabase other(to);
        fixture::createPosSchema(other);
        fixture::createMenuSystemTables(other);
        std::unique_ptr<Connection> cnn;
        QVERIFY(ConnectADO(other.connectionText(), cnn));
        for (const Table &table : kMenuSystemTables) {
            long count = 0;
            QVERIFY(LoadTextToDB(target + "/" + table.name + ".TXT", table.name, *cnn, count));
            QCOMPARE(tableRows(other, table, false), tableRows(source, table, true));
        }
        QCOMPARE(fixture::reportedTags(), QStringList());
    }

    // A character that code page 950 lacks goes into the file as its numeric
    // character reference and comes back from it; a reference in the data of
    // a character the code page holds stays as it was.
    void charactersCp950LacksComeBack_data() { backupClearLoad_data(); }
    void charactersCp950LacksComeBack()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        const QStringList remarks{"生日快樂😀", "𩸽定食 ต้มยำ", "A&#65;", "碁許功"};
        db->exec("INSERT INTO M_CHECK (StoreID, OPDate, UserID) VALUES ('S001', '2024/03/05 00:00:00', 'U1')");
        for (int i = 0; i < remarks.size(); ++i)
            db->exec(QString("INSERT INTO ORDERI (OPDate, OrderPID, Remark) VALUES ('2024/03/05 00:00:00', 'P%1', %2)")
                         .arg(i)
                         .arg(QuotText(remarks[i])));
        const QString path = station->path("TXN.TXT");

        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QCOMPARE(fixture::reportedTags(), QStringList());
        QVERIFY(fixture::readFile(path).contains(platform::toCp950("'生日快樂&#128512;'")));
        QVERIFY(fdQN3_ClearTxnData(kDay));
        QVERIFY(LoadCSVtables(loadFileOf(path), *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList());
        QCOMPARE(db->column("SELECT Remark FROM ORDERI ORDER BY OrderPID"), remarks);

        // A file of one table's lines the same.
        fixture::writeCp950File(station->path("lines.txt"), {"OrderPID,Remark", "'Q1','&#128512;&#65;'"});
        long count = 0;
        QVERIFY(LoadTextToDB(station->path("lines.txt"), "ORDERI", *gCnn, count));
        QCOMPARE(db->column("SELECT Remark FROM ORDERI WHERE OrderPID = 'Q1'"), QStringList{"😀&#65;"});
    }

    void commasAndLineBreaksAreCarried_data() { backupClearLoad_data(); }
    // A text with a comma is written as it is (a comma inside a quoted
    // literal is no separator) and loads back as one value; a line break,
    // which would end the line, is written as a space and its row named in a
    // warning. Every row and section is written and the backup succeeds.
    void commasAndLineBreaksAreCarried()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        exec(*db, {"INSERT INTO M_CHECK (StoreID, OPDate, UserID) VALUES ('S001', '2024/03/05 00:00:00', 'U1')",
                   "INSERT INTO ORDERI (OPDate, OrderPID, Remark) VALUES ('2024/03/05 00:00:00', 'KEEP-1', 'a')",
                   "INSERT INTO ORDERI (OPDate, OrderPID, Remark) VALUES ('2024/03/05 00:00:00', 'BREAK-1', "
                   "'first line\r\nsecond line')",
                   "INSERT INTO ORDERI (OPDate, OrderPID, Remark) VALUES ('2024/03/05 00:00:00', 'COMMA-1', "
                   "'少辣, 不要香菜')",
                   "INSERT INTO INVOICE (OPDate, CheckNo, Remark) VALUES ('2024/03/05 00:00:00', 'COMMA-2', "
                   "'統編,抬頭 ''O''Neil'', ,')",
                   "INSERT INTO M_SLIP (SlipDate, SlipNo) VALUES ('2024/03/05 00:00:00', 'KEEP-4')"});
        const QString path = station->path("TXN.TXT");

        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QCOMPARE(fixture::reportedTags(), QStringList{"SaveRST2CSV"});
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        const QString reported = seam().messages.first().text;
        QVERIFY2(reported.contains("1 row(s) of " + path) && reported.contains("'first line second line'"),
                 qPrintable(reported));
        QStringList tags;
        for (const QString &line : platform::fromCp950(fixture::readFile(path)).split("\r\n"))
            if (line.startsWith("TABLECSV_"))
                tags << line;
        QCOMPARE(tags, (QStringList{"TABLECSV_M_CHECK", "TABLECSV_ORDERI", "TABLECSV_INVOICE", "TABLECSV_M_SLIP"}));

        // The file loads back whole, every text as one value.
        QVERIFY(fdQN3_ClearTxnData(kDay));
        seam().messages.clear();
        QVERIFY(LoadCSVtables(loadFileOf(path), *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList());
        QCOMPARE(db->column("SELECT UserID FROM M_CHECK"), QStringList{"U1"});
        QCOMPARE(db->column("SELECT OrderPID || '|' || Remark FROM ORDERI ORDER BY RNo"),
                 (QStringList{"KEEP-1|a", "BREAK-1|first line second line", "COMMA-1|少辣, 不要香菜"}));
        QCOMPARE(db->column("SELECT CheckNo || '|' || Remark FROM INVOICE"),
                 QStringList{"COMMA-2|統編,抬頭 'O'Neil', ,"});
        QCOMPARE(db->column("SELECT SlipNo FROM M_SLIP"), QStringList{"KEEP-4"});

        // A file of one table's lines is split the same way.
        fixture::writeCp950File(station->path("lines.txt"),
                                {"OrderPID,Remark", "'L1','a,b'", "'L2',''','', ,'''", "'L3',''"});
        long count = 0;
        QVERIFY(LoadTextToDB(station->path("lines.txt"), "ORDERI", *gCnn, count));
        QCOMPARE(count, 3);
        QCOMPARE(db->column("SELECT OrderPID || '|' || Remark FROM ORDERI WHERE OrderPID LIKE 'L%' ORDER BY OrderPID"),
                 (QStringList{"L1|a,b", "L2|',', ,'", "L3|"}));
    }

    void dayOfAStoreLoadsOnce_data() { backupClearLoad_data(); }
    // A backup of a day, as written, loads into a database that lacks the
    // day; where the database holds rows of that store's day, it is refused
    // naming them, unless replacing: then those rows, and no other store's,
    // make way in the same transaction. (VCardLog rows carry no store, so
    // they are neither checked nor replaced.)
    void dayOfAStoreLoadsOnce()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        exec(*db, kDayRows);
        const QString path = station->path("TXN.TXT");
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QMap<QString, QStringList> before;
        for (const Table &table : kDayTables)
            before[table.name] = tableRows(*db, table, true);
        db->exec("DELETE FROM VCardLog");
        db->exec("INSERT INTO M_CHECK (StoreID, OPDate, UserID) VALUES ('S002', '2024/03/05 00:00:00', 'U9')");

        QVERIFY(!LoadCSVtables(path, *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList{"LoadCSVtables"});
        const QString report = seam().messages.first().text;
        QVERIFY2(report.contains("the day 2024/03/05 of store 'S001'")
                     && report.contains("M_CHECK 1 row(s), OCHECK 2 row(s), ORDERH 1 row(s), ORDERI 2 row(s)"),
                 qPrintable(report));
        QCOMPARE(db->scalar("SELECT count(*) FROM ORDERI"), QString("2"));

        seam().messages.clear();
        const TablesLoad load = loadTables(path, *gCnn, true);
        QVERIFY(load.loaded);
        QCOMPARE(fixture::reportedTags(), QStringList());
        QCOMPARE(load.dayRows.first(), (std::pair<QString, long>("M_CHECK", 1)));
        for (const Table &table : kDayTables)
            if (table.name != "M_CHECK")
                QCOMPARE(tableRows(*db, table, false), before[table.name]);
        QCOMPARE(db->column("SELECT StoreID || '|' || UserID FROM M_CHECK ORDER BY StoreID"),
                 (QStringList{"S001|U'1", "S002|U9"}));
    }

    void loadIsAllOrNothing_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("failing"); // the third data line of M_SLIP
        for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL, Backend::PostgreSQLOdbc}) {
            const QString name = fixture::backendName(backend);
            // As a comma inside a number would leave it.
            QTest::newRow(qPrintable(name + ": one value too many")) << backend << "'S3','c',3,4";
            // SQLite takes any value into any column.
            if (backend != Backend::SQLite)
                QTest::newRow(qPrintable(name + ": a text in a number column")) << backend << "'S3','c','x'";
        }
    }
    // A row that fails ends the load with its report, and undoes every row
    // loaded before it, of every table: the file goes in whole or not at all.
    void loadIsAllOrNothing()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, failing);
        openPos(backend);
        const QString path = station->path("load.txt");
        fixture::writeCp950File(path, {"TABLECSV:OCHECK", "CheckNo,CheckAmt", "'B1',10", "TABLECSV:M_SLIP",
                                       "SlipNo,SlipItem,Amt", "'S1','a',1", "'S2','b',2", failing, "'S4','d',4"});

        QVERIFY(!LoadCSVtables(path, *gCnn));
        QCOMPARE(fixture::reportedTags(), QStringList{"LoadCSVtables"});
        QCOMPARE(db->column("SELECT CheckNo FROM OCHECK ORDER BY RNo"), QStringList());
        QCOMPARE(db->column("SELECT SlipNo FROM M_SLIP ORDER BY RNo"), QStringList());

        // A file of one table's lines the same.
        fixture::writeCp950File(path, {"SlipNo,SlipItem,Amt", "'S1','a',1", "'S2','b',2", failing, "'S4','d',4"});
        long count = 0;
        QVERIFY(!LoadTextToDB(path, "M_SLIP", *gCnn, count));
        QCOMPARE(db->column("SELECT SlipNo FROM M_SLIP ORDER BY RNo"), QStringList());
    }
};

QTEST_MAIN(TestBackupRoundTrip)
#include "tst_BackupRoundTrip.moc"
