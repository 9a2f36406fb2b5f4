// The whole files of the daily transaction backup and of the two menu
// backups, compared line by line with the layout every section must keep:
// its tag, its header (the statement's columns in order) and the literal
// of each column. Another program reads these files back, so a renamed tag
// or a column dropped or moved is a broken file, not a detail.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Backup.h"
#include "lib/export/fdQN3_Menu.h"
#include "platform/Cp950.h"
#include "store/fdQN3.h"

#include <QDir>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;

// Registers the backend enum with Qt's meta-type system so that QFETCH can read it from the data
// rows that fixture::addBackendRows adds for each slot.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The business day handed to the daily backup. Rows of that day are inserted with the date-time
// '2024/03/05 00:00:00'. The first five sections expect this text without a time in their OPDate
// column, while the later sections expect their own date column as the full date-time.
const QString kDay = "2024/03/05";

// The file of one section: the tag line, the header as the statement names
// its columns, and the data lines of the rows added, in file order. The
// rows are added in the order given.
struct Section {
    // The exact line the reading program looks for before a section: "TABLECSV_" followed by the
    // table name. It is compared as text, so a change of case or prefix fails the line comparison.
    QString tag; // empty for the menu-system files, which have none
    // Column names joined by commas with no spaces, in the case the SQLite client returns them.
    // fileLines lowers them for both PostgreSQL backends, so write them here only in this form.
    QString header;
    // Statements that fill the table, run by fill in list order. Several sections insert their
    // rows out of file order (two OCHECK bills, two TBLAREA areas, two VX_MENU menus), so the
    // expected order can only come from the backup's own sorting.
    QStringList inserts;
    // The data lines the backup must write, in file order, one per row. compareFile also checks
    // them byte by byte after encoding them to code page 950, so each literal must match the
    // writer's quoting and comma placement exactly.
    QStringList lines;
};

// Literals: a text in quotes with its quotes doubled and its end spaces
// dropped ('' when null), a date-time as 'YYYY/MM/DD hh:mm:ss' (NULL when
// null), a number in plain decimal (0 when null). The first five sections
// carry the workstation's store id and the day text as their first
// columns, whatever the row holds; the next six carry the store id only.
const QList<Section> &daySections()
{
    // A function-local static, so fill and fileLines read the same sections; the list order is the
    // section order expected in the file. Worked example: OCHECK bill B1 holds only OPDate and
    // CheckNo. Its line gets 'S001' and '2024/03/05' first, then NULL for CheckDate, '' for each
    // text, 0 for each number, and NULL for FileDate and UpdDate. M_CHECK's Remark '  日結 O''Neil
    // ' comes out as '日結 O''Neil': its end spaces are dropped and its quote is still doubled.
    static const QList<Section> sections{
        {"TABLECSV_M_CHECK",
         "StoreID,OPDate,UserID,CustTotal,OrderAmt,Service,Tax,Discount,CheckAmt,CashAmt,CardAmt,SignAmt,PPayAmt,"
         "OtherAmt,POSID,Remark,FileDate,UpdDate",
         {"INSERT INTO M_CHECK (StoreID, OPDate, UserID, CustTotal, OrderAmt, Service, Tax, Discount, CheckAmt, "
          "CashAmt, CardAmt, SignAmt, PPayAmt, OtherAmt, POSID, Remark, FileDate, UpdDate) VALUES ('S9', "
          "'2024/03/05 00:00:00', 'U1', 4, 1200.5, 120, 0.25, -30, 1290.75, 1000, 290.75, 1, 2, 3, 'P1', "
          "'  日結 O''Neil  ', '2024/03/05 22:10:00', NULL)"},
         {"'S001','2024/03/05','U1',4,1200.5,120,0.25,-30,1290.75,1000,290.75,1,2,3,'P1','日結 O''Neil',"
          "'2024/03/05 22:10:00',NULL"}},
        // By bill number, not in the order the bills were added.
        {"TABLECSV_OCHECK",
         "StoreID,OPDate,CheckDate,ShiftID,ShiftName,CheckNo,BillTime,OrderAmt,Service,Discount,Tax,CheckAmt,"
         "CashAmt,PayType,PayAmt1,PayAmt2,PayAmt3,PayAmt4,CustNo,VIPNo,CustTotal,CustCount01,CustCount02,"
         "CustCount03,CustCount04,ServID,UserID,POSID,DeductAmt,DelMark,Remark,FileDate,UpdDate",
         {"INSERT INTO OCHECK (StoreID, OPDate, CheckDate, ShiftID, ShiftName, CheckNo, BillTime, OrderAmt, Service, "
          "Discount, Tax, CheckAmt, CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4, CustNo, VIPNo, CustTotal, "
          "CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, POSID, DeductAmt, DelMark, Remark, "
          "FileDate, UpdDate) VALUES ('S9', '2024/03/05 00:00:00', '2024/03/05 00:00:00', '1', '早班', 'B2', "
          "'12:30', 700, 70, -10.5, 0.5, 760, 700, 'CA', 60, 0.25, 0, -1, 'C01', 'V01', 3, 1, 2, 0, 4, 'S1', "
          "'U1', 'P1', 0.75, 'N', '靠窗', '2024/03/05 12:31:00', '2024/03/05 00:00:00')",
          "INSERT INTO OCHECK (OPDate, CheckNo) VALUES ('2024/03/05 00:00:00', 'B1')"},
         {"'S001','2024/03/05',NULL,'','','B1','',0,0,0,0,0,0,'',0,0,0,0,'','',0,0,0,0,0,'','','',0,'','',NULL,NULL",
          "'S001','2024/03/05','2024/03/05 00:00:00','1','早班','B2','12:30',700,70,-10.5,0.5,760,700,'CA',60,0.25,0,"
          "-1,'C01','V01',3,1,2,0,4,'S1','U1','P1',0.75,'N','靠窗','2024/03/05 12:31:00','2024/03/05 00:00:00'"}},
        {"TABLECSV_ORDERH",
         "StoreID,OPDate,OrderPID,OrderDate,AreaNo,TblNo,TblName,TblSeq,OrderAmt,CheckNo,BillTime,CustTotal,"
         "CustCount01,CustCount02,CustCount03,CustCount04,ServID,UserID,Remark,POSID,FileDate,UpdDate",
         {"INSERT INTO ORDERH (StoreID, OPDate, OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, "
          "CheckNo, BillTime, CustTotal, CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, Remark, "
          "POSID, FileDate, UpdDate) VALUES ('S9', '2024/03/05 00:00:00', 'H1', '2024/03/05 18:00:00', 1, 12, "
          "'牡丹01', 2, 560, 'B2', '19:45', 3, '1', '2', '0', '0', 'S1', 'U1', '生日', 'P1', "
          "'2024/03/05 18:00:05', '2024/03/05 19:45:00')"},
         {"'S001','2024/03/05','H1','2024/03/05 18:00:00',1,12,'牡丹01',2,560,'B2','19:45',3,'1','2','0','0','S1',"
          "'U1','生日','P1','2024/03/05 18:00:05','2024/03/05 19:45:00'"}},
        // A character that code page 950 lacks is written as "?".
        {"TABLECSV_ORDERI",
         "StoreID,OPDate,OrderDate,OrderPID,OrderTime,TblName,TblSeq,TypeNo,ListNo,ItemName,ItemType,Price,Qty,Amt,"
         "PriceType,PriceCap,KPort,POSID,DelMark,KPMark,Remark,RefCheckNo,OrderUserID,ItemCode,KSMark,ServType,"
         "RefKPType,FileDate,UpdDate",
         {"INSERT INTO ORDERI (StoreID, OPDate, OrderDate, OrderPID, OrderTime, TblName, TblSeq, TypeNo, ListNo, "
          "ItemName, ItemType, Price, Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, Remark, "
          "RefCheckNo, OrderUserID, ItemCode, KSMark, ServType, RefKPType, FileDate, UpdDate) VALUES ('S9', "
          "'2024/03/05 00:00:00', '2024/03/05 18:00:00', 'H1', '18:05', '牡丹01', 2, 1, 3, '宮保雞丁', 'F', 280, "
          "2, 560, '1', '大', 'K1', 'P1', 'N', 'Y', '不辣', 'B2', 'U1', 'A02', 'N', 'T', 'H', "
          "'2024/03/05 18:05:00', '2024/03/05 18:06:00')",
          "INSERT INTO ORDERI (OPDate, OrderPID, ItemName, Price, Qty, Amt) VALUES ('2024/03/05 00:00:00', 'H1', "
          "'Cafe 特餐', -1234.5, 1.125, -1388.81)"},
         {"'S001','2024/03/05','2024/03/05 18:00:00','H1','18:05','牡丹01',2,1,3,'宮保雞丁','F',280,2,560,'1','大',"
          "'K1','P1','N','Y','不辣','B2','U1','A02','N','T','H','2024/03/05 18:05:00','2024/03/05 18:06:00'",
          "'S001','2024/03/05',NULL,'H1','','',0,0,0,'Cafe 特餐','',-1234.5,1.125,-1388.81,'','','','','','','','',"
          "'','','','','',NULL,NULL"}},
        {"TABLECSV_INVOICE",
         "StoreID,OPDate,CheckNo,InvMonth,InvDate,InvType,InvNo,BNo,SCharge,InvAmt,DelMark,UserID,POSID,Remark,"
         "CardType,FileDate,UpdDate",
         {"INSERT INTO INVOICE (StoreID, OPDate, CheckNo, InvMonth, InvDate, InvType, InvNo, BNo, SCharge, InvAmt, "
          "DelMark, UserID, POSID, Remark, CardType, FileDate, UpdDate) VALUES ('S9', '2024/03/05 00:00:00', 'B2', "
          "'11303', '2024/03/05 00:00:00', '3', 'AB12345678', '12345678', 70, 759.5, 'N', 'U1', 'P1', '統編', "
          "'VISA', '2024/03/05 12:31:00', NULL)"},
         {"'S001','2024/03/05','B2','11303','2024/03/05 00:00:00','3','AB12345678','12345678',70,759.5,'N','U1',"
          "'P1','統編','VISA','2024/03/05 12:31:00',NULL"}},
        {"TABLECSV_MATRPT",
         "StoreID,SCDate,SCFlag,MatName,BBDate,BBQty,InQty,ScrapQty,SaleQty,SCQty,Remark,AdjustQty,SOQty,FileDate,"
         "UpdDate",
         {"INSERT INTO MATRPT (StoreID, SCDate, SCFlag, MatName, BBDate, BBQty, InQty, ScrapQty, SaleQty, SCQty, "
          "Remark, AdjustQty, SOQty, FileDate, UpdDate) VALUES ('S9', '2024/03/05 00:00:00', 'D', '雞肉', "
          "'2024/03/04 00:00:00', 10.5, 5, 0.25, 3.125, 12.125, '盤點', -1, 0, '2024/03/05 23:00:00', "
          "'2024/03/05 23:30:00')"},
         {"'S001','2024/03/05 00:00:00','D','雞肉','2024/03/04 00:00:00',10.5,5,0.25,3.125,12.125,'盤點',-1,0,"
          "'2024/03/05 23:00:00','2024/03/05 23:30:00'"}},
        {"TABLECSV_MATORDER",
         "StoreID,OrderDate,OrderNo,MatName,Qty,Remark,FileDate,UpdDate",
         {"INSERT INTO MATORDER (StoreID, OrderDate, OrderNo, MatName, Qty, Remark, FileDate, UpdDate) VALUES ('S9', "
          "'2024/03/05 00:00:00', 'MO1', '豆腐', 20, '急', '2024/03/05 09:00:00', NULL)"},
         {"'S001','2024/03/05 00:00:00','MO1','豆腐',20,'急','2024/03/05 09:00:00',NULL"}},
        {"TABLECSV_M_SLIP",
         "StoreID,SlipDate,SlipType,SlipNo,SlipItem,SlipCode,Amt,UserID,UPdUserID,Remark,FileDate,UpdDate",
         {"INSERT INTO M_SLIP (StoreID, SlipDate, SlipType, SlipNo, SlipItem, SlipCode, Amt, UserID, UPdUserID, "
          "Remark, FileDate, UpdDate) VALUES ('S9', '2024/03/05 00:00:00', 'OUT', 'S1', '支出 餐具', 'E01', -350, "
          "'U1', 'U2', '', '2024/03/05 15:00:00', '2024/03/05 15:10:00')"},
         {"'S001','2024/03/05 00:00:00','OUT','S1','支出 餐具','E01',-350,'U1','U2','','2024/03/05 15:00:00',"
          "'2024/03/05 15:10:00'"}},
        {"TABLECSV_PRODRPT",
         "StoreID,ProdDate,ItemName,BBQty,Qty,InQty,OutQty,TQty,ODQty,GQty,SaleQty,PCQty,PCAmt,Remark,AdjustQty,"
         "Price,SaleAmt,FileDate,UpdDate",
         {"INSERT INTO PRODRPT (StoreID, ProdDate, ItemName, BBQty, Qty, InQty, OutQty, TQty, ODQty, GQty, SaleQty, "
          "PCQty, PCAmt, Remark, AdjustQty, Price, SaleAmt, FileDate, UpdDate) VALUES ('S9', "
          "'2024/03/05 00:00:00', '滷肉飯', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5, '日報', -2, 35, 280, "
          "'2024/03/05 23:00:00', '2024/03/05 23:05:00')"},
         {"'S001','2024/03/05 00:00:00','滷肉飯',1,2,3,4,5,6,7,8,9,10.5,'日報',-2,35,280,'2024/03/05 23:00:00',"
          "'2024/03/05 23:05:00'"}},
        {"TABLECSV_MATIO",
         "StoreID,OPDate,MatIONo,MatNo,MatName,InQty,SInQty,SOutQty,ScrapQty,Remark,FileDate,UpdDate",
         {"INSERT INTO MATIO (StoreID, OPDate, MatIONo, MatNo, MatName, InQty, SInQty, SOutQty, ScrapQty, Remark, "
          "FileDate, UpdDate) VALUES ('S9', '2024/03/05 00:00:00', 'IO1', 'M01', '豆腐', 30, 1.5, 2.5, 0.5, "
          "'進貨', '2024/03/05 08:00:00', '2024/03/05 08:30:00')"},
         {"'S001','2024/03/05 00:00:00','IO1','M01','豆腐',30,1.5,2.5,0.5,'進貨','2024/03/05 08:00:00',"
          "'2024/03/05 08:30:00'"}},
        {"TABLECSV_PRODI",
         "StoreID,OPDate,ProdID,ProdTime,ListNo,ItemName,TypeNo,ItemCode,ItemType,Price,Qty,Amt,PriceType,PriceCap,"
         "Remark,POSID,FileDate,UpdDate",
         {"INSERT INTO PRODI (StoreID, OPDate, ProdID, ProdTime, ListNo, ItemName, TypeNo, ItemCode, ItemType, "
          "Price, Qty, Amt, PriceType, PriceCap, Remark, POSID, FileDate, UpdDate) VALUES ('S9', "
          "'2024/03/05 00:00:00', 'PD1', '10:15', 1, '滷肉飯', 2, 'B01', 'F', 35, 40, 1400, '1', '小', '早備', "
          "'P1', '2024/03/05 10:15:00', '2024/03/05 10:20:00')"},
         {"'S001','2024/03/05 00:00:00','PD1','10:15',1,'滷肉飯',2,'B01','F',35,40,1400,'1','小','早備','P1',"
          "'2024/03/05 10:15:00','2024/03/05 10:20:00'"}},
        // The record number, first in the statement, is left out.
        {"TABLECSV_VCardLog",
         "TxnDept,TxnType,CardNo,TxnDate,TxnAmt,TxnPoint,RefCheckNo,POSID,UserID,Remark,FileDate",
         {"INSERT INTO VCardLog (RNo, TxnDept, TxnType, CardNo, TxnDate, TxnAmt, TxnPoint, RefCheckNo, POSID, "
          "UserID, Remark, FileDate) VALUES (77, 'D1', '儲值', 'C01', '2024/03/05 00:00:00', 500, 5, 'B2', 'P1', "
          "'U1', '加值', '2024/03/05 12:00:00')"},
         {"'D1','儲值','C01','2024/03/05 00:00:00',500,5,'B2','P1','U1','加值','2024/03/05 12:00:00'"}},
        {"TABLECSV_TK_H",
         "CSNO,TKBatch,TKType,TKDscp,TKNoB,TKNoE,TKDateS,StoreID,TKValidDate,TKCount,TKPrice,TKAmt,TKCust,TEL1,TEL2,"
         "Mobile,Zip,ADDR1,ADDR2,Remark,FileDate,UpdDate",
         {"INSERT INTO TK_H (CSNO, TKBatch, TKType, TKDscp, TKNoB, TKNoE, TKDateS, StoreID, TKValidDate, TKCount, "
          "TKPrice, TKAmt, TKCust, TEL1, TEL2, Mobile, Zip, ADDR1, ADDR2, Remark, FileDate, UpdDate) VALUES ('CS1', "
          "'T24', 'A', '餐券', 'K0001', 'K0010', '2024/03/05 00:00:00', 'S001', '2024/12/31 00:00:00', 10, 100, "
          "1000, '王小明', '02-1234', '02-5678', '0912-345678', '100', '台北市', '中正區', '團購', "
          "'2024/03/05 11:00:00', NULL)"},
         {"'CS1','T24','A','餐券','K0001','K0010','2024/03/05 00:00:00','S001','2024/12/31 00:00:00',10,100,1000,"
          "'王小明','02-1234','02-5678','0912-345678','100','台北市','中正區','團購','2024/03/05 11:00:00',NULL"}},
        {"TABLECSV_TK_I",
         "TKNo,CSNO,TKBatch,TKType,TKDateS,StoreID,TKDateU,UStoreID,TKPrice,CheckNo,DelMark,TKDateE,EStoreID,TKRemark",
         {"INSERT INTO TK_I (TKNo, CSNO, TKBatch, TKType, TKDateS, StoreID, TKDateU, UStoreID, TKPrice, CheckNo, "
          "DelMark, TKDateE, EStoreID, TKRemark) VALUES ('K0001', 'CS1', 'T24', 'A', '2024/03/05 00:00:00', "
          "'S001', '2024/03/05 00:00:00', 'S001', 100, 'B2', 'N', '2024/03/05 00:00:00', 'S001', '當日用')"},
         {"'K0001','CS1','T24','A','2024/03/05 00:00:00','S001','2024/03/05 00:00:00','S001',100,'B2','N',"
          "'2024/03/05 00:00:00','S001','當日用'"}},
    };
    // Returned by reference to the static, which lives for the whole run, so callers can keep the
    // reference across calls.
    return sections;
}

// Rows of other days, and a ticket another store sold that day: in no section.
const QStringList kRowsOfOtherDays{
    "INSERT INTO M_CHECK (OPDate, UserID) VALUES ('2024/03/04 00:00:00', 'U9')",
    "INSERT INTO ORDERI (OPDate, OrderPID) VALUES ('2024/03/06 00:00:00', 'H9')",
    "INSERT INTO MATIO (OPDate, MatIONo) VALUES ('2024/03/06 00:00:00', 'IO9')",
    "INSERT INTO VCardLog (TxnDept, TxnDate) VALUES ('D9', '2024/03/04 00:00:00')",
    "INSERT INTO TK_I (TKNo, TKDateS, StoreID) VALUES ('K0009', '2024/03/05 00:00:00', 'S9')",
};

// The sections of the menu backup. They have no store or day columns, and each row inserted here
// is expected in the file. Worked examples: TBLAREA area 2 is inserted first but written after
// area 1. MENUITEM's null Price3 and MATUSAGE's null UQty3 become 0, while every null Remark
// becomes ''.
const QList<Section> &masterSections()
{
    // Built once, like daySections, so that the filling and the expected lines cannot drift apart
    // within one run.
    static const QList<Section> sections{
        {"TABLECSV_TBLAREA",
         "AreaNo,AreaName,Remark",
         {"INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (2, '包廂', NULL)",
          "INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (1, '大廳', '一樓')"},
         {"1,'大廳','一樓'", "2,'包廂',''"}},
        // SeqCount is written as 0 whatever the table holds.
        {"TABLECSV_TBLINFO",
         "AreaNo,TblNo,TblName,TblType,TblSeat,SeqCount,DispTop,DispLeft,DispWidth,DispHeight,Remark",
         {"INSERT INTO TBLINFO (AreaNo, TblNo, TblName, TblType, TblSeat, SeqCount, DispTop, DispLeft, DispWidth, "
          "DispHeight, Remark) VALUES (1, 1, 'A1', 'R', 6, 3, 10, 20, 30, 40, '窗邊')"},
         {"1,1,'A1','R',6,0,10,20,30,40,'窗邊'"}},
        {"TABLECSV_MENUTYPE",
         "TypeNo,TypeName,Price1Cap,Price2Cap,Price3Cap,Discount,Remark",
         {"INSERT INTO MENUTYPE (TypeNo, TypeName, Price1Cap, Price2Cap, Price3Cap, Discount, Remark) "
          "VALUES (1, '熱炒', '大', '中', '小', 0.9, NULL)"},
         {"1,'熱炒','大','中','小',0.9,''"}},
        {"TABLECSV_MENUITEM",
         "TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,Remark,CtrlFlag,"
         "AvailTime",
         {"INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, ItemType, Price1, Price2, Price3, KPtype, "
          "OpenCode, ImgFile, Remark, CtrlFlag, AvailTime) VALUES (1, 1, '碁盤豆腐', 'A01', 'F', 180.5, -1234.5, "
          "NULL, '2', NULL, 'img/a01.jpg', 'O''Brien', 'Y', '11:00-14:00')"},
         {"1,1,'碁盤豆腐','A01','F',180.5,-1234.5,0,'2','','img/a01.jpg','O''Brien','Y','11:00-14:00'"}},
        {"TABLECSV_MENUNOTE",
         "TypeNo,ListNo,ItemNote,Remark",
         {"INSERT INTO MENUNOTE (TypeNo, ListNo, ItemNote, Remark) VALUES (1, 1, '少辣', NULL)"},
         {"1,1,'少辣',''"}},
        {"TABLECSV_MATLIST",
         "MatNo,MatType,MatName,MatUnit,MatPrice,Remark",
         {"INSERT INTO MATLIST (MatNo, MatType, MatName, MatUnit, MatPrice, Remark) "
          "VALUES ('M01', 'A', '豆腐', '塊', 12.5, '')"},
         {"'M01','A','豆腐','塊',12.5,''"}},
        {"TABLECSV_MATUSAGE",
         "MatName,ItemName,UQty1,UQty2,UQty3,Remark",
         {"INSERT INTO MATUSAGE (MatName, ItemName, UQty1, UQty2, UQty3, Remark) "
          "VALUES ('豆腐', '碁盤豆腐', 0.25, 0.2, NULL, NULL)"},
         {"'豆腐','碁盤豆腐',0.25,0.2,0,''"}},
        {"TABLECSV_KPORT",
         "KPort,KPortType,KPortName,PrintList,PrintItem,Remark",
         {"INSERT INTO KPORT (KPort, KPortType, KPortName, PrintList, PrintItem, Remark) "
          "VALUES ('K1', 'LPT', '熱炒區', 'Y', 'N', NULL)"},
         {"'K1','LPT','熱炒區','Y','N',''"}},
        {"TABLECSV_SHIFT",
         "ShiftID,ShiftName,TimeB,TimeE,Remark",
         {"INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE, Remark) VALUES ('1', '早班', '10:00', '17:00', NULL)"},
         {"'1','早班','10:00','17:00',''"}},
        {"TABLECSV_RPTTIMESET",
         "ListNo,RptTimeName,TimeB,TimeE,Remark",
         {"INSERT INTO RPTTIMESET (ListNo, RptTimeName, TimeB, TimeE, Remark) "
          "VALUES (1, '午餐', '11:00', '14:00', NULL)"},
         {"1,'午餐','11:00','14:00',''"}},
        {"TABLECSV_xxCODETYPE",
         "CodeType,CodeDscp,SysFlag,CodeLen",
         {"INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('KPTYPE', '出單部門', 'Y', 2)"},
         {"'KPTYPE','出單部門','Y',2"}},
        {"TABLECSV_xxCODE",
         "CodeType,Code,Dscp,Remark",
         {"INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '1', '熱炒', 'H')"},
         {"'KPTYPE','1','熱炒','H'"}},
        // In the order the parameters were added.
        {"TABLECSV_xxPARAM",
         "ParamID,ParamName,ParamValue,Remark",
         {"INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('STOREID', '門市代號', 'S001', NULL)",
          "INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('OPDATE', '營業日', '2024/03/05', "
          "NULL)"},
         {"'STOREID','門市代號','S001',''", "'OPDATE','營業日','2024/03/05',''"}},
    };
    return sections;
}

// One file per table, named after it; no tag line.
const QList<std::pair<QString, Section>> &menuSystemFiles()
{
    // Pairs of file base name and section. menuSystem fills each section into the separate menu
    // database and expects one file named after the table with ".TXT". Many inserts here have no
    // column list, so they depend on createMenuSystemTables giving the columns in the header's
    // order. In VX_USER, a null FreezeDate stays NULL while a null Remark or LoginWS becomes '',
    // and the rows come out with amy before boss.
    static const QList<std::pair<QString, Section>> files{
        {"VX_APSYS",
         {"",
          "APID,APName,ServerPath,ClientPath,ClientEXEPath,ADOCntStr,DBPWD,DBServer,DBName,Remark",
          {"INSERT INTO VX_APSYS VALUES ('POS', '前台', '/srv/pos', '/opt/pos', '/opt/pos/bin', "
           "'Provider=SQLOLEDB;Data Source=db1', 'dbpw', 'db1', 'QN3', NULL)",
           "INSERT INTO VX_APSYS VALUES ('BO', '後台', NULL, NULL, NULL, NULL, NULL, NULL, NULL, '碁')"},
          {"'BO','後台','','','','','','','','碁'",
           "'POS','前台','/srv/pos','/opt/pos','/opt/pos/bin','Provider=SQLOLEDB;Data Source=db1','dbpw','db1',"
           "'QN3',''"}}},
        {"VX_MENU",
         {"",
          "APID,MenuNo,Caption,Remark",
          {"INSERT INTO VX_MENU VALUES ('POS', 2, '報表', NULL)",
           "INSERT INTO VX_MENU VALUES ('POS', 1, '點餐', NULL)"},
          {"'POS',1,'點餐',''", "'POS',2,'報表',''"}}},
        {"VX_MENUITEM",
         {"",
          "APID,MenuNo,ItemNo,ProgID,Remark",
          {"INSERT INTO VX_MENUITEM VALUES ('POS', 1, 1, 'ORDER', NULL)"},
          {"'POS',1,1,'ORDER',''"}}},
        {"VX_PROG",
         {"",
          "APID,ProgID,ProgName,ProgType,Remark",
          {"INSERT INTO VX_PROG VALUES ('POS', 'ORDER', '點餐作業', 'F', NULL)"},
          {"'POS','ORDER','點餐作業','F',''"}}},
        {"xxCODETYPE",
         {"",
          "CodeType,CodeDscp,SysFlag,CodeLen",
          {"INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('KPTYPE', '出單部門', 'Y', 2)"},
          {"'KPTYPE','出單部門','Y',2"}}},
        {"xxCODE",
         {"",
          "CodeType,Code,Dscp,Remark",
          {"INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', '1', '熱炒', 'H')"},
          {"'KPTYPE','1','熱炒','H'"}}},
        // By parameter id here, not in the order added.
        {"xxPARAM",
         {"",
          "ParamID,ParamName,ParamValue,Remark",
          {"INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('ZZ', '最後', '9', NULL)",
           "INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) VALUES ('AA', '最先', '1', NULL)"},
          {"'AA','最先','1',''", "'ZZ','最後','9',''"}}},
        {"VX_GRP",
         {"", "GrpID,GrpName,Remark", {"INSERT INTO VX_GRP VALUES ('G1', '管理者', NULL)"}, {"'G1','管理者',''"}}},
        {"VX_USER",
         {"",
          "GrpID,UserID,UserName,UserPwd,LoginWS,PwdUpdDate,FreezeDate,Remark",
          {"INSERT INTO VX_USER VALUES ('G1', 'boss', '老闆', 'pw''1', 'WS-07', '2024/04/01 00:00:00', NULL, NULL)",
           "INSERT INTO VX_USER VALUES ('G1', 'amy', '小美', '1234', NULL, '2024/03/15 00:00:00', "
           "'2024/06/30 00:00:00', '離職')"},
          {"'G1','amy','小美','1234','','2024/03/15 00:00:00','2024/06/30 00:00:00','離職'",
           "'G1','boss','老闆','pw''1','WS-07','2024/04/01 00:00:00',NULL,''"}}},
        {"VX_RIGHT",
         {"",
          "GrpID,APID,ProgID,RFlag,AFlag,DFlag,UFlag,QFlag,PFlag,CFlag,Remark",
          {"INSERT INTO VX_RIGHT VALUES ('G1', 'POS', 'ORDER', 'Y', 'Y', 'N', 'Y', 'Y', 'N', 'N', NULL)"},
          {"'G1','POS','ORDER','Y','Y','N','Y','Y','N','N',''"}}},
    };
    return files;
}

// PostgreSQL gives unquoted names back in lower case, through ODBC too.
QString names(Backend backend, const QString &header) { return backend == Backend::SQLite ? header : header.toLower(); }

// The lines of a file of sections, as they are expected.
QStringList fileLines(Backend backend, const QList<Section> &sections)
{
    // Built in section order: the tag when present, then the header, then the data lines. There is
    // no trailing empty entry, because compareFile removes the final empty piece before it
    // compares.
    QStringList lines;
    for (const Section &section : sections) {
        // An empty tag writes no line, so a menu-system file starts directly with its header.
        if (!section.tag.isEmpty())
            lines << section.tag;
        // Only the header passes through names. The data literals are the same for SQLite and both
        // PostgreSQL clients, so one expected list serves all three backends.
        lines << names(backend, section.header) << section.lines;
    }
    return lines;
}

// Runs the inserts of every section, section by section and each in list order. Rows whose file
// order follows insertion order, such as xxPARAM in the master file, therefore get a known order.
void fill(TestDatabase &db, const QList<Section> &sections)
{
    for (const Section &section : sections)
        for (const QString &sql : section.inserts)
            db.exec(sql);
}

// The file, line by line first (the first line that differs is shown), then
// byte by byte: code page 950, each line ended by CR LF.
void compareFile(const QString &path, const QStringList &expected)
{
    // The raw bytes are kept so that the final comparison can check the encoding and the line
    // ends, which the decoded lines cannot show.
    const QByteArray bytes = fixture::readFile(path);
    // A file whose lines all end in CR LF splits into its lines plus one empty trailing piece. A
    // file with LF-only ends yields a single piece instead, and the check that follows catches it.
    QStringList lines = platform::fromCp950(bytes).split("\r\n");
    QVERIFY2(lines.last().isEmpty(), "the last line has no CR LF");
    // Drops the trailing empty piece so that the list lines up with expected, which holds no empty
    // last entry.
    lines.removeLast();
    QCOMPARE(lines, expected);
    // Encodes the expected text to code page 950 with the same CR LF joins plus one final CR LF.
    // Each QCOMPARE returns from compareFile when it fails, so this byte check runs only after
    // every line has matched.
    QCOMPARE(bytes, platform::toCp950(expected.join("\r\n") + "\r\n"));
}

// The layouts are those of every client, ODBC's included.
const QList<Backend> kAllBackends = {Backend::SQLite, Backend::PostgreSQL, Backend::PostgreSQLOdbc};

} // namespace

// Each slot runs once per backend row. init gives every row a new workstation and the store id
// 'S001'. cleanup releases the workstation, both databases and the menu connection text, so no row
// sees another row's state. The backup functions are called with only a day and a path, so they
// read the store id and connections from globals, which openPos and menuSystem set up first.
class TestBackupLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // The POS database the backups read. openPos creates it for the backend of the current row.
    std::unique_ptr<TestDatabase> db;
    // A second database, used only by menuSystem, that holds the menu-system tables. Its
    // connection text reaches fdQN3_DailyVXMenuBackup through gMenuCntStr, not through the POS
    // connection.
    std::unique_ptr<TestDatabase> menuDb;

    // Creates a new database of the given backend and builds the POS schema in it. Only then does
    // it open the POS connection that the export functions use, so the tables already exist when
    // the backup queries them.
    void openPos(Backend backend)
    {
        // Assigning a new database destroys any database an earlier call had left in db.
        db = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*db);
        // QVERIFY here returns from openPos only. The calling slot then runs on, and its own
        // QVERIFY on the backup's result is what stops it.
        QVERIFY(fixture::openPosConnection(*db));
    }

private slots:
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        // The store id the day backup writes in the StoreID column of the first five sections. For
        // example, M_CHECK's row holds 'S9' and its expected line starts with 'S001'.
        gStoreID = "S001";
    }
    void cleanup()
    {
        // The workstation is released first, then both databases. cleanup runs after every row,
        // failed or not.
        station.reset();
        db.reset();
        menuDb.reset();
        // Clears the connection text that menuSystem pointed at menuDb, which was just released. A
        // later row then cannot reach a database that no longer exists.
        gMenuCntStr.clear();
    }

    // A day with rows in every section: each section in its place, none of
    // another day's rows.
    void dailyBackup_data() { fixture::addBackendRows(kAllBackends); }
    // The day's rows go in first and the other days' rows after them, so only filtering can keep
    // the latter out. The TK_I ticket K0009 is of the day itself, but its StoreID is 'S9', so it
    // must be left out by store rather than by date.
    void dailyBackup()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        fill(*db, daySections());
        for (const QString &sql : kRowsOfOtherDays)
            db->exec(sql);
        // The file name is only where the backup writes. The test takes nothing from it, and the
        // backup learns the day from kDay.
        const QString path = station->path("TXN20240305.TXT");

        // A true result is not enough. reportedTags must also stay empty, so a backup that
        // succeeds but reports a warning still fails here.
        QVERIFY(fdQN3_DailTXNbackup(kDay, path));
        QCOMPARE(fixture::reportedTags(), QStringList());
        // The expected lines are rebuilt from the same sections, with the header names lowered for
        // the PostgreSQL backends.
        compareFile(path, fileLines(backend, daySections()));
    }

    // Every master table with rows: each section in its place.
    void masterData_data() { fixture::addBackendRows(kAllBackends); }
    // The menu backup takes an empty QVariant where the day backup takes a day. The master
    // sections carry no day, and every row inserted is expected in the file.
    void masterData()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        fill(*db, masterSections());
        const QString path = station->path("MENU20240305.TXT");

        // The result and the reported tags are checked before the file, so a failed backup stops
        // the slot before the file is compared.
        QVERIFY(fdQN3_DailyMenuBackup(QVariant(), path));
        QCOMPARE(fixture::reportedTags(), QStringList());
        compareFile(path, fileLines(backend, masterSections()));
    }

    // One file per menu-system table, holding its section without a tag.
    void menuSystem_data() { fixture::addBackendRows(kAllBackends); }
    // menuDb gets the POS schema as well as the menu-system tables. The backup reads the menu
    // tables through gMenuCntStr while the POS connection to db stays open.
    void menuSystem()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        // This is a separate database from db, so rows that share a table name with the master
        // sections (xxCODE, xxCODETYPE, xxPARAM) never mix with the POS database.
        menuDb = std::make_unique<TestDatabase>(backend);
        fixture::createPosSchema(*menuDb);
        fixture::createMenuSystemTables(*menuDb);
        QStringList expectedFiles;
        // Each section's inserts run into menuDb, and each table adds one expected file name. For
        // example, VX_APSYS yields VX_APSYS.TXT.
        for (const auto &[table, section] : menuSystemFiles()) {
            fill(*menuDb, {section});
            expectedFiles << table + ".TXT";
        }
        // Set only after every row is in, so the backup connects to a database that already holds
        // them all.
        gMenuCntStr = menuDb->connectionText();
        const QString target = station->path("VXBAK");

        // The target is a directory; the backup writes one file per table inside it.
        QVERIFY(fdQN3_DailyVXMenuBackup(target));
        QCOMPARE(fixture::reportedTags(), QStringList());
        // Sorted by name to match entryList with QDir::Name, so a missing file, an extra file or a
        // name that differs in case fails the comparison that follows.
        expectedFiles.sort();
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), expectedFiles);
        // The files are compared in menuSystemFiles order, each against its own single section
        // with an empty tag.
        for (const auto &[table, section] : menuSystemFiles()) {
            compareFile(target + "/" + table + ".TXT", fileLines(backend, {section}));
            // A failing QCOMPARE inside compareFile returns only from compareFile. The failure is
            // therefore checked here to stop at the first bad file and name its table in the log.
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "in the file of" << table;
                return;
            }
        }
    }
};

// Generates the main function that runs every private slot of the class once per data row. The
// .moc include after it supplies the meta-object for a QObject class declared in this .cpp file.
QTEST_MAIN(TestBackupLayout)
#include "tst_BackupLayout.moc"
