#include "lib/export/fdQN3_Backup.h"

#include "db/Client.h"
#include "db/ColumnTypes.h"
#include "db/FieldLiterals.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "platform/WholeFile.h"
#include "store/fdQN3.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// One section of the daily backup: its tag line and its statement.
struct Section {
    QString tag;
    QString sql;
};

// The sections of the daily backup in file order; s is the quoted store id,
// dq the quoted date text and dd the date literal of the day.
QList<Section> backupSections(const QString &s, const QString &dq, const QString &dd)
{
    return {
        {"TABLECSV_M_CHECK", "SELECT " + s + " as StoreID, " + dq
                                 + " as OPDate, "
                                   " UserID, CustTotal, "
                                   " OrderAmt, Service, Tax, Discount, "
                                   " CheckAmt, CashAmt, CardAmt, SignAmt, "
                                   " PPayAmt, OtherAmt, POSID, Remark,"
                                   " FileDate, UpdDate "
                                   " From M_CHECK"
                                   " WHERE OPDate = "
                                 + dd},
        {"TABLECSV_OCHECK", "SELECT " + s + " as StoreID, " + dq
                                + " as OPDate, "
                                  " CheckDate, ShiftID,"
                                  " ShiftName, CheckNo, BillTime, OrderAmt,"
                                  " Service, Discount, Tax, CheckAmt,"
                                  " CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4, "
                                  " CustNo, VIPNo, CustTotal, "
                                  " CustCount01, CustCount02, CustCount03, CustCount04, "
                                  " ServID, UserID, POSID, DeductAmt, "
                                  " DelMark , Remark, FileDate, UpdDate "
                                  " From OCHECK"
                                  " WHERE OPDate = "
                                + dd + " ORDER BY CheckNo"},
        {"TABLECSV_ORDERH", "SELECT " + s + " as StoreID, " + dq
                                + " as OPDate, "
                                  " OrderPID, OrderDate, AreaNo, TblNo,"
                                  " TblName, TblSeq, OrderAmt, CheckNo,"
                                  " BillTime, CustTotal,"
                                  " CustCount01, CustCount02, CustCount03, CustCount04,"
                                  " ServID, UserID, Remark, POSID, "
                                  " FileDate, UpdDate "
                                  " From ORDERH"
                                  " WHERE OPDate = "
                                + dd + " ORDER BY RNo"},
        {"TABLECSV_ORDERI", "SELECT " + s + " as StoreID, " + dq
                                + " as OPDate, "
                                  " OrderDate, OrderPID, OrderTime,"
                                  " TblName, TblSeq, TypeNo,"
                                  " ListNo, ItemName, ItemType, Price,"
                                  " Qty, Amt, PriceType, PriceCap,"
                                  " KPort, POSID, DelMark, KPMark,"
                                  " Remark, RefCheckNo, OrderUserID, ItemCode, "
                                  " KSMark, ServType, RefKPType, "
                                  " FileDate, UpdDate"
                                  " From ORDERI"
                                  " WHERE OPDate = "
                                + dd + " ORDER BY RNo"},
        {"TABLECSV_INVOICE", "SELECT " + s + " as StoreID, " + dq
                                 + " as OPDate, "
                                   " CheckNo, InvMonth, InvDate, InvType, "
                                   " InvNo, BNo, SCharge, "
                                   " InvAmt, DelMark, UserID, POSID,"
                                   " Remark, CardType, FileDate, UpdDate"
                                   " From INVOICE"
                                   " WHERE OPDate = "
                                 + dd + " ORDER BY RNo"},
        {"TABLECSV_MATRPT", "SELECT " + s
                                + " as StoreID, "
                                  " SCDate, SCFlag, MatName, "
                                  " BBDate, BBQty, InQty, ScrapQty,"
                                  " SaleQty, SCQty, Remark, AdjustQty, SOQty, "
                                  " FileDate, UpdDate"
                                  " FROM MATRPT"
                                  " WHERE SCDate = "
                                + dd + " ORDER BY RNo"},
        {"TABLECSV_MATORDER", "SELECT " + s
                                  + " as StoreID, "
                                    " OrderDate, OrderNo, MatName, "
                                    " Qty, Remark, FileDate,"
                                    " UpdDate"
                                    " FROM MATORDER"
                                    " WHERE OrderDate = "
                                  + dd + " ORDER BY RNo"},
        {"TABLECSV_M_SLIP", "SELECT " + s
                                + " as StoreID, "
                                  " SlipDate, SlipType, SlipNo, "
                                  " SlipItem, SlipCode, Amt, UserID, "
                                  " UPdUserID, Remark, FileDate, UpdDate "
                                  " From M_SLIP "
                                  " WHERE SlipDate = "
                                + dd + " ORDER BY RNo "},
        {"TABLECSV_PRODRPT", "SELECT " + s
                                 + " as StoreID, "
                                   " ProdDate, ItemName, BBQty, Qty, "
                                   " InQty, OutQty, TQty, ODQty, "
                                   " GQty, SaleQty, PCQty, PCAmt, Remark, AdjustQty,"
                                   " Price, SaleAmt, FileDate, UpdDate"
                                   " FROM PRODRPT "
                                   " WHERE PRODDate = "
                                 + dd + " ORDER BY RNo"},
        {"TABLECSV_MATIO", "SELECT " + s
                               + " as StoreID, "
                                 " OPDate, MatIONo, MatNo, "
                                 " MatName, InQty, SInQty, SOutQty, "
                                 " ScrapQty, Remark, FileDate, UpdDate "
                                 " FROM MATIO "
                                 " WHERE OPDate = "
                               + dd + " ORDER BY RNo"},
        {"TABLECSV_PRODI", "SELECT " + s
                               + " as StoreID, "
                                 " OPDate, ProdID, ProdTime, "
                                 "   ListNo, ItemName, TypeNo, ItemCode,"
                                 "   ItemType, Price, Qty, Amt, "
                                 "   PriceType, PriceCap, Remark, POSID,"
                                 "   FileDate, UpdDate "
                                 " FROM PRODI "
                                 " WHERE OPDate = "
                               + dd + " ORDER BY RNo"},
        {"TABLECSV_VCardLog", "Select RNo , TxnDept , TxnType , CardNo , "
                              "TxnDate , TxnAmt , TxnPoint , RefCheckNo , "
                              "POSID , UserID , Remark , FileDate "
                              "From VCardLog "
                              " WHERE TxnDate = "
                                  + dd},
        {"TABLECSV_TK_H", "Select CSNO ,TKBatch, TKType, TKDscp, TKNoB, TKNoE, TKDateS, StoreID , "
                          "TKValidDate,TKCount, TKPrice, TKAmt, TKCust, "
                          "TEL1 ,TEL2, Mobile, Zip, ADDR1,ADDR2 , Remark,"
                          "FileDate, UpdDate "
                          "From TK_H "
                          " WHERE TKDateS = "
                              + dd},
        {"TABLECSV_TK_I", "Select TKNo ,CSNO ,TKBatch, TKType,TKDateS, StoreID, "
                          "TKDateU,UStoreID, TKPrice,CheckNo, DelMark,"
                          "TKDateE, EStoreID,TKRemark "
                          "From TK_I "
                          " WHERE ( TKDateS = "
                              + dd + "   and StoreID = " + s
                              + ")"
                                "  or ( TKDateU = "
                              + dd + "   and UStoreID = " + s + ")"},
    };
}

// The sections whose tables a store may not have; a missing table is passed over.
constexpr int kFirstOptionalSection = 12;

// The date handed to the backup as the text that goes into its OPDate column.
QVariant dateArgument(const QVariant &date)
{
    if (date.typeId() == QMetaType::QDate)
        return date.toDate().toString("yyyy/MM/dd");
    if (date.typeId() == QMetaType::QDateTime) {
        const QDateTime stamp = date.toDateTime();
        return stamp.toString(stamp.time() == QTime(0, 0) ? "yyyy/MM/dd" : "yyyy/MM/dd HH:mm:ss");
    }
    return date;
}

// The rows a report names one by one; it counts the rest.
constexpr qsizetype kRowsNamed = 10;

// The first value of a line, given where each value begins, that holds a
// line break, which a file of lines cannot carry; -1 when none does.
int valueWithLineBreak(QStringView line, const QList<qsizetype> &starts)
{
    if (!line.contains(u'\r') && !line.contains(u'\n'))
        return -1;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : line.size();
        const QStringView value = line.sliced(starts[i], end - starts[i]);
        if (value.contains(u'\r') || value.contains(u'\n'))
            return int(i);
    }
    return -1;
}

// A line with each line break (CR LF, CR or LF) as one space.
QString lineBreaksAsSpaces(QStringView line)
{
    QString text = line.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// The start of a text for a report, its line breaks shown as spaces.
QString shortLine(QStringView line)
{
    const QString text = lineBreaksAsSpaces(line.first(std::min<qsizetype>(line.size(), 80)));
    return line.size() > 80 ? text + "..." : text;
}

} // namespace

bool fdQN3_DailTXNbackup(const QVariant &date, const QString &path)
{
    return backupDay(date, path) == DayBackup::Written;
}

void requireBackupTarget(const QString &path)
{
    const QString rule = QStringLiteral("。備份只取代先前的備份檔（第一行是 TABLECSV_ 標記）或空檔。");
    if (const QString what = platform::notRegularFile(path); !what.isEmpty())
        throw Failure{FailureCode::PathFileAccess, "不取代 " + path + "：它" + what + rule};
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{FailureCode::PathFileAccess, "不取代 " + path + "：不能讀取它，無從確認它是先前的備份檔" + rule};
    // An earlier backup that an editor saved as UTF-8 begins with its mark.
    QByteArray start = file.read(19);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    if (start.isEmpty() || start.startsWith("TABLECSV_"))
        return;
    const QString what = start.startsWith("SQLite format 3")
                             ? QStringLiteral("是 SQLite 資料庫")
                             : QStringLiteral("不是備份檔（第一行不是 TABLECSV_ 標記）");
    throw Failure{FailureCode::PathFileAccess, "不取代 " + path + "：它" + what + rule};
}

DayBackup backupDay(const QVariant &date, const QString &path)
{
    DayBackup result = DayBackup::Failed;
    guarded("fdQN3_DailTXNbackup", [&] {
        // Checked before anything is read: a refused path is left as it is.
        requireBackupTarget(path);
        Connection &cnn = useConnection(gCnn);
        const QVariant day = dateArgument(date);
        const QList<Section> sections = backupSections(QuotText(gStoreID), QuotText(day), QuotDate(day));

        // Each record set is read as it is written, and written in full
        // before the next statement runs.
        gSQL = sections.first().sql;
        Recordset rs = cnn.executeStreaming(gSQL);
        if (rs.eof()) {
            // Without a day close there is nothing to back up; a day with
            // bills was left open, which is no day without transactions.
            rs = Recordset();
            gSQL = "SELECT count(*) FROM OCHECK WHERE OPDate = " + QuotDate(day);
            const Recordset bills = cnn.execute(gSQL);
            result = !bills.eof() && bills.field(0).toLongLong() > 0 ? DayBackup::NotClosed : DayBackup::NoBills;
            return;
        }
        // Written whole or not at all: a try that fails or is killed leaves
        // the path as it was, and a second backup replaces the first.
        platform::WholeFile file(path);
        const QString &work = file.workPath();
        for (int i = 0; i < sections.size(); ++i) {
            if (i > 0) {
                gSQL = sections[i].sql;
                try {
                    rs = cnn.executeStreaming(gSQL);
                } catch (const Failure &failure) {
                    // A store may lack the tables of the optional sections;
                    // any other failure (a lost server) is the backup's.
                    const QString table = sections[i].tag.mid(qstrlen("TABLECSV_"));
                    if (i < kFirstOptionalSection || isConnectionLost(failure.description)
                        || fdQN3_DBTableExists(&cnn, table))
                        throw;
                }
            }
            if (rs.isOpen() && !rs.eof()) {
                platform::appendToFile(work, platform::toCp950(sections[i].tag + kLineEnd));
                writeTableSection(rs, work, sections[i].tag, path);
            }
            rs = Recordset();
        }
        requireBackupTarget(path);
        file.commit();
        result = DayBackup::Written;
    });
    return result;
}

SectionWrite writeSection(Recordset &rs, const QString &path, bool append, const QString &shown)
{
    SectionWrite written;
    std::unique_ptr<platform::Cp950Writer> file;
    QStringList header;
    QStringList named; // the rows whose line breaks became spaces, as the warning names them
    guarded("SaveRST2CSV", [&] {
        if (rs.eof())
            return;
        file = std::make_unique<platform::Cp950Writer>(path, append);
        const int count = rs.fieldCount();
        const int first = rs.fieldName(0).compare("RNo", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QList<ColumnKind> kinds;
        for (int i = first; i < count; ++i) {
            header.append(rs.fieldName(i));
            kinds.append(columnKind(adoTypeCode(rs.fieldType(i))));
        }
        file->writeLine(header.join(u','));
        LineBuffer line;
        QList<qsizetype> starts; // where each value begins in the line
        long row = 0;
        for (; !rs.eof(); rs.moveNext()) {
            ++row;
            line.clear(); // keeps its capacity for the next row
            starts.resize(0);
            for (int i = first; i < count; ++i) {
                if (i > first)
                    line += u',';
                starts.append(line.size());
                appendFieldLiteral(line, rs, i, kinds[i - first]);
            }
            // Every value is a literal, so a comma in a quoted text is no
            // separator; a line break would end the line.
            if (const int column = valueWithLineBreak(line.view(), starts); column >= 0) {
                const qsizetype end = column + 1 < starts.size() ? starts[column + 1] - 1 : line.size();
                const QStringView value = line.view().sliced(starts[column], end - starts[column]);
                ++written.lineBreakRows;
                if (named.size() < kRowsNamed)
                    named.append(QString("row %1, column %2: %3").arg(row).arg(header[column], shortLine(value)));
                file->writeLine(lineBreaksAsSpaces(line.view()));
                continue;
            }
            file->writeLine(line.view());
        }
        file->close();
        written.complete = true;
    });
    // Closing an unclosed writer keeps the lines written before a failure.
    file.reset();
    // A warning: the rows are in the file, each line break as a space.
    if (written.lineBreakRows > 0) {
        QString text = QString("%1 row(s) of %2 hold a value with a line break, which a line of the file "
                               "cannot carry: each line break is written as a space.")
                           .arg(written.lineBreakRows)
                           .arg(QDir::toNativeSeparators(shown.isEmpty() ? path : shown));
        for (const QString &row : std::as_const(named))
            text += kLineEnd + row;
        if (written.lineBreakRows > named.size())
            text += kLineEnd + "...";
        ErrReport("SaveRST2CSV", Failure{FailureCode::InvalidCall, text});
    }
    return written;
}

bool SaveRST2CSV(Recordset &rs, const QString &path, bool append) { return writeSection(rs, path, append).complete; }

void writeTableSection(Recordset &rs, const QString &path, const QString &tag, const QString &shown)
{
    const SectionWrite written = writeSection(rs, path, true, shown);
    if (!written.complete)
        throw Failure{FailureCode::PathFileAccess, "The section " + tag + " of "
                                                       + QDir::toNativeSeparators(shown.isEmpty() ? path : shown)
                                                       + " was not written completely."};
}

namespace {

// The tables whose rows of a day a clear deletes, in its order, each with
// the start of its condition that the day's date literal completes.
QList<std::pair<QString, QString>> txnDayTables()
{
    return {
        {"M_CHECK", " WHERE OPDate = "}, {"ORDERI", " WHERE OPDate = "},      {"ORDERH", " WHERE OPDate = "},
        {"INVOICE", " WHERE OPDate = "}, {"OCHECK", " WHERE OPDate = "},      {"M_SLIP", " WHERE SlipDate = "},
        {"MATRPT", " WHERE SCDate = "},  {"MATORDER", " WHERE OrderDate = "},
    };
}

// Whether every row of the day is gone from the tables a clear deletes from,
// counted on the connection (opened anew when it was lost); nothing when
// they cannot be read.
std::optional<bool> dayRowsGone(const QVariant &date)
{
    try {
        for (const auto &[table, condition] : txnDayTables()) {
            Recordset rs = useConnection(gCnn).execute("SELECT count(*) FROM " + table + condition + QuotDate(date));
            if (rs.field(0).toLong() != 0)
                return false;
        }
        return true;
    } catch (const Failure &) {
        return std::nullopt;
    }
}

} // namespace

bool fdQN3_ClearTxnData(const QVariant &date, QList<std::pair<QString, long>> *deleted, ClearAnswer *answer)
{
    bool result = false;
    if (answer)
        *answer = ClearAnswer::Answered;
    guarded("fdQN3_ClearTxnData", [&] {
        if (!readAsDate(date))
            return;
        Connection &cnn = useConnection(gCnn);
        const QList<std::pair<QString, QString>> tables = txnDayTables();
        // One transaction: a table that is missing or refuses the DELETE
        // leaves the whole day in place, never half of it.
        QList<std::pair<QString, long>> counts;
        bool committing = false;
        cnn.beginTrans();
        try {
            for (const auto &[table, condition] : tables) {
                gSQL = "DELETE FROM " + table + condition + QuotDate(date);
                long rows = 0;
                cnn.execute(gSQL, &rows);
                counts.append({table, rows});
            }
            committing = true;
            cnn.commitTrans();
        } catch (const Failure &failure) {
            tolerant([&] { cnn.rollbackTrans(); });
            if (!committing || !isOutcomeUnknown(failure))
                throw;
            // The answer to the COMMIT was lost. The deletions are one
            // transaction: the day's rows all gone means it was done; any
            // row there means nothing was deleted.
            const std::optional<bool> gone = dayRowsGone(date);
            if (!gone && answer)
                *answer = ClearAnswer::LostUnknown;
            if (!gone.value_or(false))
                throw;
            if (answer)
                *answer = ClearAnswer::LostButDone;
        }
        if (deleted)
            *deleted = counts;
        result = true;
    });
    return result;
}

bool fdQN3_DBTableExists(Connection *cnn, const QString &table)
{
    if (!cnn || !cnn->isOpen())
        return false;
    bool ran = false;
    tolerant([&] {
        Recordset rs = cnn->execute("Select count(*) from " + table + " Where 1 <> 1 ");
        ran = true;
    });
    return ran;
}
