-- POS database of the demo (SQLite). scripts/demo loads it into
-- demo-run/DAT/POS.db. The data is written for the business day 2026/12/12;
-- scripts/demo then moves the dates to the day it runs: the business date
-- (OPDATE) and the open table orders to today, the settled orders and their
-- bills (2026/12/11) to yesterday. ZEL_DBSource points at the demo's
-- reservation database, demo-run/DAT/ZEL.db (made from zel.sql).
--
-- Dates are stored as text 'YYYY/MM/DD', date-times as 'YYYY/MM/DD hh:mm:ss'.

-- Store parameters ------------------------------------------------------

CREATE TABLE xxPARAM (
  ParamID    TEXT PRIMARY KEY,
  ParamValue TEXT,
  Remark     TEXT,
  UpdDate    DATETIME,
  FileDate   DATETIME
);

INSERT INTO xxPARAM (ParamID, ParamValue, Remark, UpdDate, FileDate) VALUES
  ('OPDATE',           '2026/12/12',    '營業日期',             '2026/12/12 08:30:00', '2025/03/01 10:00:00'),
  ('StoreID',          'S001',          '門市代號',             '2025/03/01 10:00:00', '2025/03/01 10:00:00'),
  ('ZEL_DBSource',     '../DAT/ZEL.db', '訂席系統資料庫',       '2025/03/01 10:00:00', '2025/03/01 10:00:00'),
  ('UseNatecCard',     'N',             '使用儲值卡',           '2025/03/01 10:00:00', '2025/03/01 10:00:00'),
  ('TakeOutPriceType', '1',             '外帶價格類別',         '2025/03/01 10:00:00', '2025/03/01 10:00:00'),
  ('KPFontSize',       '14',            '廚房單字型大小',       '2025/03/01 10:00:00', '2025/03/01 10:00:00'),
  ('SlipRemark',       '謝謝光臨，歡迎再度蒞臨', '帳單備註',    '2025/03/01 10:00:00', '2025/03/01 10:00:00'),
  ('.HelpDesk0800',    '0800-000-123',  'R25 示範客服',         '2025/03/01 10:00:00', '2025/03/01 10:00:00');

-- Order headers: five table orders still open (OPDate empty) for tonight's
-- banquets, and two lunch orders already settled on the previous day.
-- OrderDate is the day of the order at midnight ('YYYY/MM/DD 00:00:00'):
-- the reservation transfer finds a header by its OrderPID and this value.
-- TableNo is the table's code, TblName its name, TblSeq the seating number.

CREATE TABLE OrderH (
  OrderPID   TEXT PRIMARY KEY,
  CheckNo    TEXT,
  TableNo    TEXT,
  TblSeq     INTEGER,
  TblName    TEXT,
  OPDate     DATE,
  OrderDate  DATETIME,
  ServID     TEXT,
  POSID      TEXT,
  OrderTime  TEXT,
  GuestCount INTEGER
);

INSERT INTO OrderH (OrderPID, CheckNo, TableNo, TblSeq, TblName, OPDate, OrderDate, ServID, POSID, OrderTime, GuestCount) VALUES
  ('P0001', 'A0001', 'M01', 1, '牡丹廳01', NULL,         '2026/12/12 00:00:00', '',    'WS01', '2026/12/12 17:05:00', 10),
  ('P0002', 'A0002', 'M02', 2, '牡丹廳02', NULL,         '2026/12/12 00:00:00', '',    'WS01', '2026/12/12 17:06:00', 10),
  ('P0003', 'A0003', 'F01', 3, '芙蓉廳01', NULL,         '2026/12/12 00:00:00', '',    'WS01', '2026/12/12 17:20:00', 12),
  ('P0004', 'A0004', 'F02', 4, '芙蓉廳02', NULL,         '2026/12/12 00:00:00', '',    'WS02', '2026/12/12 17:21:00', 12),
  ('P0005', 'A0005', 'V01', 5, '包廂V1',   NULL,         '2026/12/12 00:00:00', '',    'WS02', '2026/12/12 17:45:00', 8),
  ('P0901', 'A0901', 'H05', 1, '大廳05',   '2026/12/11', '2026/12/11 00:00:00', 'A01', 'WS01', '2026/12/11 11:42:00', 4),
  ('P0902', 'A0902', 'H08', 2, '大廳08',   '2026/12/11', '2026/12/11 00:00:00', 'A02', 'WS02', '2026/12/11 12:15:00', 6);

-- Bills: one per order; the open ones have no amount yet.

CREATE TABLE OCheck (
  CheckNo  TEXT PRIMARY KEY,
  OrderPID TEXT,
  OPDate   DATE,
  Amount   REAL
);

INSERT INTO OCheck (CheckNo, OrderPID, OPDate, Amount) VALUES
  ('A0001', 'P0001', NULL,         0),
  ('A0002', 'P0002', NULL,         0),
  ('A0003', 'P0003', NULL,         0),
  ('A0004', 'P0004', NULL,         0),
  ('A0005', 'P0005', NULL,         0),
  ('A0901', 'P0901', '2026/12/11', 1680),
  ('A0902', 'P0902', '2026/12/11', 2450);

-- Order items: filled by the reservation transfer, one row per reserved
-- dish. RNo is the key the database gives each new row.

CREATE TABLE ORDERI (
  RNo         INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate      DATE,
  OrderPID    TEXT,
  OrderDate   DATETIME,
  OrderTime   TEXT,
  TblName     TEXT,
  TblSeq      INTEGER,
  TypeNo      INTEGER,
  ListNo      INTEGER,
  ItemName    TEXT,
  ItemType    TEXT,
  Price       NUMERIC,
  Qty         NUMERIC,
  Amt         NUMERIC,
  PriceType   TEXT,
  PriceCap    TEXT,
  KPort       TEXT,
  POSID       TEXT,
  DelMark     TEXT,
  KPMark      TEXT,
  Remark      TEXT,
  ItemCode    TEXT,
  OrderUserID TEXT,
  RefCheckNo  TEXT,
  RefKPType   TEXT,
  ServType    TEXT,
  KSMark      TEXT,
  UpdDate     DATETIME,
  FileDate    DATETIME
);
