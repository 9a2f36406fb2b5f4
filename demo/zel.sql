-- Reservation database of the demo (SQLite): the banquet bookings that the
-- reservation system keeps. scripts/demo loads it into demo-run/DAT/ZEL.db,
-- the file named by the POS parameter ZEL_DBSource. AutoZEL only reads it.
--
-- The data is written for the business day 2026/12/12; scripts/demo moves
-- those bookings to today and the ones of 2026/12/13 to tomorrow.
-- Dates are stored as text 'YYYY/MM/DD'.

-- Bookings: RsvName is the waiter in charge, RsvCount the number of tables.
-- R0004 has no dishes yet (the transfer skips it); R0002 books two and a
-- half tables (a half table for the children).

CREATE TABLE RsvBook (
  RsvCode  TEXT PRIMARY KEY,
  RsvName  TEXT,
  TblName  TEXT,
  RsvCount NUMERIC,
  BookDate DATE,
  Guest    TEXT
);

INSERT INTO RsvBook (RsvCode, RsvName, TblName, RsvCount, BookDate, Guest) VALUES
  ('R0001', '陳美玲',   '牡丹廳',   3,   '2026/12/12', '王府八十大壽'),
  ('R0002', '林志豪',   '芙蓉廳',   2.5, '2026/12/12', '李張聯姻喜宴'),
  ('R0003', 'O''Brien', '包廂V1',   1,   '2026/12/12', '愛爾蘭商會餐敘'),
  ('R0004', '張雅婷',   '大廳',     2,   '2026/12/12', '同學會'),
  ('R0005', '陳美玲',   '牡丹廳',   5,   '2026/12/13', '宏達科技尾牙');

-- Reserved dishes of each booking, in serving order (ItemNo).
-- ItemType: S1 set-menu dish, S2 dish added to the set menu, A1 extra.
-- KPType: kitchen that prepares it, 1 hot kitchen, 2 cold kitchen,
-- 3 pastry.

CREATE TABLE RsvTRItem (
  Rsvcode  TEXT,
  ItemNo   INTEGER,
  ItemName TEXT,
  ItemType TEXT,
  ItemCode TEXT,
  KPType   TEXT,
  PRIMARY KEY (Rsvcode, ItemNo)
);

INSERT INTO RsvTRItem (Rsvcode, ItemNo, ItemName, ItemType, ItemCode, KPType) VALUES
  ('R0001', 1, '鴻運烏魚子拼盤', 'S1', 'B101', '2'),
  ('R0001', 2, '佛跳牆',         'S1', 'B201', '1'),
  ('R0001', 3, '紅蟳米糕',       'S1', 'B202', '1'),
  ('R0001', 4, '清蒸石斑',       'S1', 'B203', '1'),
  ('R0001', 5, '蒜蓉蒸龍蝦',     'S2', 'B204', '1'),
  ('R0001', 6, '脆皮烤雞',       'S1', 'B205', '1'),
  ('R0001', 7, '壽桃',           'A1', 'B301', '3'),
  ('R0001', 8, '季節鮮果盤',     'S1', 'B302', '2'),

  ('R0002', 1, '龍鳳呈祥拼盤',   'S1', 'B102', '2'),
  ('R0002', 2, '干貝海鮮羹',     'S1', 'B206', '1'),
  ('R0002', 3, '東坡肉',         'S1', 'B207', '1'),
  ('R0002', 4, '五柳枝魚',       'S1', 'B208', '1'),
  ('R0002', 5, '砂鍋土雞湯',     'S2', 'B209', '1'),
  ('R0002', 6, '八寶芋泥',       'S1', 'B303', '3'),

  ('R0003', 1, '冷盤三拼',       'S1', 'B103', '2'),
  ('R0003', 2, '阿''嬤滷肉',     'S1', 'B210', '1'),
  ('R0003', 3, 'XO醬炒時蔬',     'S1', 'B211', '1'),
  ('R0003', 4, '櫻花蝦炒飯',     'A1', 'B212', '1'),
  ('R0003', 5, '桂圓紅棗甜湯',   'S1', 'B304', '3'),

  ('R0005', 1, '金玉滿堂拼盤',   'S1', 'B104', '2'),
  ('R0005', 2, '蟹黃魚肚羹',     'S1', 'B213', '1'),
  ('R0005', 3, '紅燒蹄膀',       'S1', 'B214', '1'),
  ('R0005', 4, '清蒸石斑',       'S1', 'B203', '1'),
  ('R0005', 5, '麻油腰花',       'S2', 'B215', '1'),
  ('R0005', 6, '花好月圓湯圓',   'S1', 'B305', '3');
