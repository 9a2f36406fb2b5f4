-- Message database of the demo: loaded by scripts/demo into
-- demo-run/BIN/VXMSG.MDB (an SQLite file under the suite's usual name).
-- %%1, %%2 and %%3 are filled in by the caller.

CREATE TABLE Msg (
  MsgID   TEXT(30) PRIMARY KEY,
  MsgText TEXT
);

INSERT INTO Msg (MsgID, MsgText) VALUES
  ('ErrorRNo',     '找不到此筆資料，可能已被其他工作站刪除'),
  ('SaveOK',       '資料已儲存'),
  ('DelConfirm',   '確定要刪除 %%1 嗎?'),
  ('NoData',       '查無資料'),
  ('ExitConfirm',  '確定要離開嗎?'),
  ('DateError',    '日期格式錯誤：%%1'),
  ('TblInUse',     '桌號 %%1 目前使用中 (帳單 %%2)'),
  ('PrintDone',    '列印完成，共 %%1 頁');
