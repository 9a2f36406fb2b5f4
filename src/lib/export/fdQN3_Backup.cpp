#include "lib/export/fdQN3_Backup.h"

#include "db/Client.h"
#include "db/ColumnTypes.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "startup/fdQN3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kLoadMarker = QStringLiteral("TABLECSV:");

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
        {"TABLECSV_M_CHECK",
         "SELECT " + s + " as StoreID, " + dq + " as OPDate, "
         " UserID, CustTotal, "
         " OrderAmt, Service, Tax, Discount, "
         " CheckAmt, CashAmt, CardAmt, SignAmt, "
         " PPayAmt, OtherAmt, POSID, Remark,"
         " FileDate, UpdDate "
         " From M_CHECK"
         " WHERE OPDate = " + dd},
        {"TABLECSV_OCHECK",
         "SELECT " + s + " as StoreID, " + dq + " as OPDate, "
         " CheckDate, ShiftID,"
         " ShiftName, CheckNo, BillTime, OrderAmt,"
         " Service, Discount, Tax, CheckAmt,"
         " CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4, "
         " CustNo, VIPNo, CustTotal, "
         " CustCount01, CustCount02, CustCount03, CustCount04, "
         " ServID, UserID, POSID, DeductAmt, "
         " DelMark , Remark, FileDate, UpdDate "
         " From OCHECK"
         " WHERE OPDate = " + dd + " ORDER BY CheckNo"},
        {"TABLECSV_ORDERH",
         "SELECT " + s + " as StoreID, " + dq + " as OPDate, "
         " OrderPID, OrderDate, AreaNo, TblNo,"
         " TblName, TblSeq, OrderAmt, CheckNo,"
         " BillTime, CustTotal,"
         " CustCount01, CustCount02, CustCount03, CustCount04,"
         " ServID, UserID, Remark, POSID, "
         " FileDate, UpdDate "
         " From ORDERH"
         " WHERE OPDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_ORDERI",
         "SELECT " + s + " as StoreID, " + dq + " as OPDate, "
         " OrderDate, OrderPID, OrderTime,"
         " TblName, TblSeq, TypeNo,"
         " ListNo, ItemName, ItemType, Price,"
         " Qty, Amt, PriceType, PriceCap,"
         " KPort, POSID, DelMark, KPMark,"
         " Remark, RefCheckNo, OrderUserID, ItemCode, "
         " KSMark, ServType, RefKPType, "
         " FileDate, UpdDate"
         " From ORDERI"
         " WHERE OPDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_INVOICE",
         "SELECT " + s + " as StoreID, " + dq + " as OPDate, "
         " CheckNo, InvMonth, InvDate, InvType, "
         " InvNo, BNo, SCharge, "
         " InvAmt, DelMark, UserID, POSID,"
         " Remark, CardType, FileDate, UpdDate"
         " From INVOICE"
         " WHERE OPDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_MATRPT",
         "SELECT " + s + " as StoreID, "
         " SCDate, SCFlag, MatName, "
         " BBDate, BBQty, InQty, ScrapQty,"
         " SaleQty, SCQty, Remark, AdjustQty, SOQty, "
         " FileDate, UpdDate"
         " FROM MATRPT"
         " WHERE SCDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_MATORDER",
         "SELECT " + s + " as StoreID, "
         " OrderDate, OrderNo, MatName, "
         " Qty, Remark, FileDate,"
         " UpdDate"
         " FROM MATORDER"
         " WHERE OrderDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_M_SLIP",
         "SELECT " + s + " as StoreID, "
         " SlipDate, SlipType, SlipNo, "
         " SlipItem, SlipCode, Amt, UserID, "
         " UPdUserID, Remark, FileDate, UpdDate "
         " From M_SLIP "
         " WHERE SlipDate = " + dd + " ORDER BY RNo "},
        {"TABLECSV_PRODRPT",
         "SELECT " + s + " as StoreID, "
         " ProdDate, ItemName, BBQty, Qty, "
         " InQty, OutQty, TQty, ODQty, "
         " GQty, SaleQty, PCQty, PCAmt, Remark, AdjustQty,"
         " Price, SaleAmt, FileDate, UpdDate"
         " FROM PRODRPT "
         " WHERE PRODDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_MATIO",
         "SELECT " + s + " as StoreID, "
         " OPDate, MatIONo, MatNo, "
         " MatName, InQty, SInQty, SOutQty, "
         " ScrapQty, Remark, FileDate, UpdDate "
         " FROM MATIO "
         " WHERE OPDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_PRODI",
         "SELECT " + s + " as StoreID, "
         " OPDate, ProdID, ProdTime, "
         "   ListNo, ItemName, TypeNo, ItemCode,"
         "   ItemType, Price, Qty, Amt, "
         "   PriceType, PriceCap, Remark, POSID,"
         "   FileDate, UpdDate "
         " FROM PRODI "
         " WHERE OPDate = " + dd + " ORDER BY RNo"},
        {"TABLECSV_VCardLog",
         "Select RNo , TxnDept , TxnType , CardNo , "
         "TxnDate , TxnAmt , TxnPoint , RefCheckNo , "
         "POSID , UserID , Remark , FileDate "
         "From VCardLog "
         " WHERE TxnDate = " + dd},
        {"TABLECSV_TK_H",
         "Select CSNO ,TKBatch, TKType, TKDscp, TKNoB, TKNoE, TKDateS, StoreID , "
         "TKValidDate,TKCount, TKPrice, TKAmt, TKCust, "
         "TEL1 ,TEL2, Mobile, Zip, ADDR1,ADDR2 , Remark,"
         "FileDate, UpdDate "
         "From TK_H "
         " WHERE TKDateS = " + dd},
        {"TABLECSV_TK_I",
         "Select TKNo ,CSNO ,TKBatch, TKType,TKDateS, StoreID, "
         "TKDateU,UStoreID, TKPrice,CheckNo, DelMark,"
         "TKDateE, EStoreID,TKRemark "
         "From TK_I "
         " WHERE ( TKDateS = " + dd + "   and StoreID = " + s + ")"
         "  or ( TKDateU = " + dd + "   and UStoreID = " + s + ")"},
    };
}

// The sections whose tables a store may not have; their failures are ignored.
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

Failure fileFailure(const QFile &file, bool reading)
{
    if (file.error() == QFileDevice::ResourceError)
        return Failure{FailureCode::DiskFull, standardMessage(FailureCode::DiskFull)};
    const QFileInfo info(file.fileName());
    if (!info.absoluteDir().exists())
        return Failure{FailureCode::PathNotFound, standardMessage(FailureCode::PathNotFound)};
    if (reading && !info.exists())
        return Failure{FailureCode::FileNotFound, standardMessage(FailureCode::FileNotFound)};
    return Failure{FailureCode::PathFileAccess, standardMessage(FailureCode::PathFileAccess)};
}

// A text file written line by line in CP950 with CR LF through one open
// file; lines are converted in blocks, so that large sections cost little.
class Cp950Writer {
public:
    Cp950Writer(const QString &path, bool append) : file(path)
    {
        if (!file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate)))
            throw fileFailure(file, false);
    }
    ~Cp950Writer()
    {
        // After a failure the lines reached so far still go into the file.
        tolerant([&] { flush(); });
        file.close();
    }

    void writeLine(QStringView line)
    {
        pending += line;
        pending += kLineEnd;
        if (pending.size() >= kBlock)
            flush();
    }
    void close()
    {
        flush();
        if (!file.flush())
            throw fileFailure(file, false);
        file.close();
    }

private:
    void flush()
    {
        if (pending.isEmpty())
            return;
        const QByteArray bytes = platform::toCp950(pending);
        pending.resize(0); // keeps its capacity for the next block
        if (file.write(bytes) != bytes.size())
            throw fileFailure(file, false);
    }

    static constexpr qsizetype kBlock = 32 * 1024;
    QFile file;
    QString pending;
};

// How a column's values are written as literals, by its type code.
enum class ColumnKind { Text, Date, Number, Other };

ColumnKind columnKind(int typeCode)
{
    switch (typeCode) {
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203: return ColumnKind::Text;
    case 7:
    case 133:
    case 134:
    case 135: return ColumnKind::Date;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131: return ColumnKind::Number;
    default: return ColumnKind::Other;
    }
}

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// A line of the backup being composed. Its appends are inline: a day's
// backup makes tens of millions of them, and QString's are calls.
class LineBuffer {
public:
    void clear() { text.clear(); }
    qsizetype size() const { return qsizetype(text.size()); }
    QStringView view() const { return QStringView(text.data(), qsizetype(text.size())); }
    LineBuffer &operator+=(char16_t c)
    {
        text.push_back(c);
        return *this;
    }
    LineBuffer &operator+=(QChar c) { return *this += c.unicode(); }
    LineBuffer &operator+=(QStringView part)
    {
        text.append(part.utf16(), size_t(part.size()));
        return *this;
    }
    LineBuffer &operator+=(QLatin1StringView part)
    {
        const size_t at = text.size();
        text.resize(at + size_t(part.size()));
        std::transform(part.begin(), part.end(), text.begin() + qsizetype(at),
                       [](char c) { return char16_t(static_cast<uchar>(c)); });
        return *this;
    }

private:
    std::u16string text;
};

// Appends QuotText's literal of text: spaces at both ends dropped, quotes
// doubled, in quotes. Built in place, as it is the bulk of a large backup.
void appendTextLiteral(LineBuffer &line, QStringView text)
{
    text = trimSpaces(text);
    line += u'\'';
    if (!text.contains(u'\'')) {
        line += text;
    } else {
        for (const QChar c : text) {
            if (c == u'\'')
                line += u'\'';
            line += c;
        }
    }
    line += u'\'';
}

// Appends n as digits zero-padded to width.
void appendPadded(LineBuffer &line, int n, int width)
{
    char digits[12];
    int i = sizeof digits;
    do {
        digits[--i] = char('0' + n % 10);
        n /= 10;
    } while (n > 0 && i > 0);
    for (int pad = width - int(sizeof digits - i); pad > 0; --pad)
        line += u'0';
    line += QLatin1StringView(digits + i, qsizetype(sizeof digits - i));
}

// Appends the literal '<date> <time>' as "yyyy/MM/dd HH:mm:ss" would write
// it. Composed by hand: a day's backup writes two of these per row, and the
// format-string route of QDateTime::toString was its largest single cost.
void appendStampLiteral(LineBuffer &line, QDate date, QTime time)
{
    const int year = date.year();
    if (year < 0 || year > 9999) {
        appendTextLiteral(line, QDateTime(date, time).toString("yyyy/MM/dd HH:mm:ss"));
        return;
    }
    line += u'\'';
    appendPadded(line, year, 4);
    line += u'/';
    appendPadded(line, date.month(), 2);
    line += u'/';
    appendPadded(line, date.day(), 2);
    line += u' ';
    appendPadded(line, time.hour(), 2);
    line += u':';
    appendPadded(line, time.minute(), 2);
    line += u':';
    appendPadded(line, time.second(), 2);
    line += u'\'';
}

// Appends the literal of one field of the current row.
void appendLiteral(LineBuffer &line, const Recordset &rs, int column, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: appendTextLiteral(line, rs.field(column)); return;
    case ColumnKind::Date: {
        // "YYYY/MM/DD hh:mm:ss"; a time of day alone is one of the client's
        // day zero, 1899/12/30.
        const QVariant value = rs.value(column);
        if (value.isNull()) {
            line += u"NULL";
            return;
        }
        switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            if (stamp.isValid()) {
                appendStampLiteral(line, stamp.date(), stamp.time());
                return;
            }
            appendTextLiteral(line, stamp.toString("yyyy/MM/dd HH:mm:ss"));
            return;
        }
        case QMetaType::QDate: {
            const QDate day = value.toDate();
            if (day.isValid()) {
                appendStampLiteral(line, day, QTime(0, 0));
                return;
            }
            appendTextLiteral(line, day.toString("yyyy/MM/dd 00:00:00"));
            return;
        }
        case QMetaType::QTime: appendTextLiteral(line, value.toTime().toString("1899/12/30 HH:mm:ss")); return;
        default: break;
        }
        const QString text = rs.field(column);
        if (text.isEmpty()) {
            line += u"NULL";
            return;
        }
        const std::optional<QDateTime> stamp = readAsDate(text);
        appendTextLiteral(line, stamp ? stamp->toString("yyyy/MM/dd HH:mm:ss") : text);
        return;
    }
    case ColumnKind::Number: {
        const QVariant value = rs.value(column);
        if (value.isNull()) {
            line += u'0';
            return;
        }
        // Integers are written whole: through a double, a large one (Qt's
        // PostgreSQL driver gives a positive BIGINT as unsigned) lost digits.
        if (isIntegerType(value.typeId())) {
            const bool isUnsigned = value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong;
            line += isUnsigned ? QString::number(value.toULongLong()) : QString::number(value.toLongLong());
            return;
        }
        // A double needs no round trip through its text: the shortest text
        // of a double reads back as the same double.
        if (value.typeId() == QMetaType::Double && qIsFinite(value.toDouble())) {
            line += numberText(value.toDouble());
            return;
        }
        const QString text = rs.field(column);
        // Most values are plain numbers already; the general rule takes the rest.
        bool ok = false;
        const double number = text.toDouble(&ok);
        line += numberText(ok && qIsFinite(number) ? number : leadingNumber(text));
        return;
    }
    case ColumnKind::Other: break;
    }
    line += rs.field(column);
}

// PostgreSQL type ids of the columns the export writes from the server's text.
enum : unsigned { kPgInt8 = 20, kPgInt2 = 21, kPgInt4 = 23, kPgDate = 1082, kPgTimestamp = 1114, kPgNumeric = 1700 };

bool isDigits(QByteArrayView text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "YYYY-MM-DD", the server's date text.
bool isServerDate(QByteArrayView text)
{
    return text.size() >= 10 && isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) && text[7] == '-' &&
           isDigits(text, 8, 2);
}

// Appends "'YYYY/MM/DD" from the server's "YYYY-MM-DD".
void appendServerDay(LineBuffer &line, QByteArrayView text)
{
    line += u'\'';
    line += QLatin1StringView(text.first(4));
    line += u'/';
    line += QLatin1StringView(text.sliced(5, 2));
    line += u'/';
    line += QLatin1StringView(text.sliced(8, 2));
}

// Appends the literal of a field from the server's own text, as appendLiteral
// would write the value Qt's driver makes of it; false for a text it leaves
// to appendLiteral. Most fields of a day are plain ASCII numbers, codes and
// times, and go straight from the text into the line.
bool appendServerLiteral(LineBuffer &line, const DatabaseText &field, ColumnKind kind)
{
    const QByteArrayView text = field.text;
    switch (kind) {
    case ColumnKind::Text: {
        if (field.isNull) {
            line += u"''";
            return true;
        }
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uchar>(c) >= 0x80; }))
            return false;
        // ASCII: spaces at both ends dropped, as trimSpaces does.
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin] == ' ')
            ++begin;
        while (end > begin && text[end - 1] == ' ')
            --end;
        line += u'\'';
        QByteArrayView rest = text.sliced(begin, end - begin);
        for (qsizetype quote = rest.indexOf('\''); quote >= 0; quote = rest.indexOf('\'')) {
            line += QLatin1StringView(rest.first(quote + 1));
            line += u'\'';
            rest = rest.sliced(quote + 1);
        }
        line += QLatin1StringView(rest);
        line += u'\'';
        return true;
    }
    case ColumnKind::Number:
        if (field.isNull) {
            line += u'0';
            return true;
        }
        switch (field.typeId) {
        case kPgInt2:
        case kPgInt4:
        case kPgInt8: line += QLatin1StringView(text); return true;
        case kPgNumeric: {
            // Without the zeros of the column's scale, a decimal of at most
            // 15 digits is the shortest text of its double, as numberText writes it.
            const qsizetype point = text.indexOf('.');
            qsizetype end = text.size();
            if (point >= 0) {
                while (end > point + 1 && text[end - 1] == '0')
                    --end;
                if (end == point + 1)
                    --end;
            }
            const QByteArrayView number = text.first(end);
            qsizetype digits = 0;
            for (qsizetype i = 0; i < number.size(); ++i) {
                const char c = number[i];
                if (c >= '0' && c <= '9')
                    digits += (digits > 0 || c != '0') ? 1 : 0;
                else if (i != point && !(c == '-' && i == 0))
                    return false;
            }
            if (digits > 15 || number.isEmpty() || number.back() == '-')
                return false;
            line += (number == "-0" || number.isEmpty()) ? QLatin1StringView("0") : QLatin1StringView(number);
            return true;
        }
        default: return false;
        }
    case ColumnKind::Date:
        if (field.isNull) {
            line += u"NULL";
            return true;
        }
        if (!isServerDate(text))
            return false;
        if (field.typeId == kPgDate && text.size() == 10) {
            appendServerDay(line, text);
            line += u" 00:00:00'";
            return true;
        }
        // "YYYY-MM-DD hh:mm:ss" and perhaps a fraction, which the literal
        // drops; one that rounds up to the next second in whole milliseconds
        // is left to the value (the driver rounds it so).
        if (field.typeId == kPgTimestamp && text.size() >= 19 && text[10] == ' ' && isDigits(text, 11, 2) &&
            text[13] == ':' && isDigits(text, 14, 2) && text[16] == ':' && isDigits(text, 17, 2) &&
            (text.size() == 19 || (text[19] == '.' && text.size() > 20 && isDigits(text, 20, text.size() - 20) &&
                                   text.sliced(20).first(std::min<qsizetype>(4, text.size() - 20)) < "9995"))) {
            appendServerDay(line, text);
            line += QLatin1StringView(text.sliced(10, 9)); // " hh:mm:ss"
            line += u'\'';
            return true;
        }
        return false;
    case ColumnKind::Other: return false;
    }
    return false;
}

// The rows a report names one by one; it counts the rest.
constexpr qsizetype kRowsNamed = 10;

// The first value of a line, given where each value begins, that holds a
// line break or a comma: a line is read back up to its end and split at
// every comma. -1 when every value can be carried.
int uncarriedValue(QStringView line, const QList<qsizetype> &starts)
{
    qsizetype commas = 0;
    bool lineBreak = false;
    for (const QChar c : line) {
        if (c == u',')
            ++commas;
        else if (c == u'\r' || c == u'\n')
            lineBreak = true;
    }
    if (!lineBreak && commas == starts.size() - 1)
        return -1;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : line.size();
        const QStringView value = line.sliced(starts[i], end - starts[i]);
        if (value.contains(u',') || value.contains(u'\r') || value.contains(u'\n'))
            return int(i);
    }
    return -1;
}

// The start of a line for a report, its line breaks shown as spaces.
QString shortLine(QStringView line)
{
    QString text = line.first(std::min<qsizetype>(line.size(), 80)).toString();
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return line.size() > 80 ? text + "..." : text;
}

// Reads one line of a text file in CP950 without its line end; a read past
// the end fails like the client's line input.
QString readLine(QFile &file)
{
    if (file.atEnd())
        throw Failure{62, standardMessage(62)};
    QByteArray bytes = file.readLine();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return platform::fromCp950(bytes);
}

void openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw fileFailure(file, true);
}

QString shortened(const QString &text)
{
    return text.size() > 80 ? text.left(80) + "..." : text;
}

Failure refusal(const QString &path, int lineNumber, const QString &what)
{
    return Failure{FailureCode::InvalidCall,
                   QString("Line %1 of %2 refused: %3").arg(lineNumber).arg(QDir::toNativeSeparators(path), what)};
}

// A header line with the quotes taken off its names.
QString headerOf(const QString &line)
{
    QStringList names = line.split(u',');
    for (QString &name : names)
        name = StripQuotes(name);
    return names.join(u',');
}

// The table and the column names go into the statement as they are: they
// must be names and nothing else.
void requireNames(const QString &table, const QString &header, const QString &path, int lineNumber)
{
    if (!isPlainSqlName(table, true))
        throw refusal(path, lineNumber, "the table name \"" + shortened(table) + "\" is not a plain name");
    for (const QString &name : header.split(u','))
        if (!isPlainSqlName(name, false))
            throw refusal(path, lineNumber, "the column name \"" + shortened(name) + "\" is not a plain name");
}

// Values of a file are spliced into an INSERT; a value that is anything but
// a literal is refused, so that a crafted file cannot run SQL of its own.
void requireLiterals(const QStringList &values, const QString &path, int lineNumber)
{
    for (const QString &value : values)
        if (!isSqlLiteral(value))
            throw refusal(path, lineNumber, "the value " + shortened(value) + " is not an SQL literal");
}

// Which columns of a load's header are date columns of an SQLite table;
// empty on other databases, which turn a date text into a date themselves.
QList<bool> sqliteDateColumns(Connection &cnn, const QString &table, const QString &header)
{
    QList<bool> dates;
    if (cnn.provider() != "SQLite")
        return dates;
    // A table that cannot be read fails at its first insert, as anywhere else.
    tolerant([&] {
        Recordset rs = cnn.execute("SELECT " + header + " FROM " + table + " WHERE 1 <> 1");
        bool any = false;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const int code = adoTypeCode(rs.fieldType(i));
            dates.append(code == AdoType::DBDate || code == AdoType::DBTimeStamp);
            any = any || dates.last();
        }
        if (!any)
            dates.clear();
    });
    return dates;
}

// SQLite keeps a date as the text it is given, and the day's queries compare
// it with "YYYY/MM/DD hh:mm:ss": a date that a file gives as a quoted text of
// another form ('2024/03/05', the backup's OPDate) is written in that form.
void storedDates(QStringList &values, const QList<bool> &dates)
{
    for (qsizetype i = 0; i < values.size() && i < dates.size(); ++i) {
        QString &value = values[i];
        if (!dates[i] || value.size() < 12 || !value.startsWith(u'\'') || !value.endsWith(u'\''))
            continue;
        if (const std::optional<QDateTime> date = readAsDate(value.mid(1, value.size() - 2)))
            value = "'" + date->toString("yyyy/MM/dd HH:mm:ss") + "'";
    }
}

} // namespace

namespace {

// The plain cases of isSqlLiteral, recognised without the expression: a
// quoted text whose inner quotes are doubled, a plain decimal number, NULL.
// Anything else goes to the expression.
bool isPlainLiteral(const QString &value)
{
    const qsizetype n = value.size();
    if (n >= 2 && value[0] == u'\'' && value[n - 1] == u'\'') {
        for (qsizetype i = 1; i < n - 1; ++i)
            if (value[i] == u'\'') {
                if (i + 1 >= n - 1 || value[i + 1] != u'\'')
                    return false;
                ++i;
            }
        return true;
    }
    if (value == u"NULL")
        return true;
    qsizetype i = n > 0 && (value[0] == u'+' || value[0] == u'-') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        if (value[i] >= u'0' && value[i] <= u'9')
            digits = true;
        else if (value[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

bool isSqlLiteral(const QString &value)
{
    if (isPlainLiteral(value))
        return true;
    // A quoted text with its quotes doubled; a number; NULL, TRUE or FALSE;
    // an Access date #...#; an Oracle TO_DATE('...','...').
    // The date between # signs is not quoted for the other databases, so it
    // may not hold "--", which would start a comment there.
    static const QRegularExpression literal(
        "^\\s*(?:'(?:[^']|'')*'"
        "|[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?"
        "|NULL|TRUE|FALSE"
        "|#(?:[0-9/:. ]|-(?!-))*#"
        "|TO_DATE\\(\\s*'[0-9/:. -]*'\\s*,\\s*'[A-Za-z0-9/:. -]*'\\s*\\))\\s*$",
        QRegularExpression::CaseInsensitiveOption);
    return literal.match(value).hasMatch();
}

bool isPlainSqlName(const QString &name, bool qualified)
{
    static const QRegularExpression plain("^\\s*[\\p{L}_][\\p{L}\\p{N}_]*\\s*$");
    static const QRegularExpression dotted("^\\s*[\\p{L}_][\\p{L}\\p{N}_]*(?:\\.[\\p{L}_][\\p{L}\\p{N}_]*){0,2}\\s*$");
    return (qualified ? dotted : plain).match(name).hasMatch();
}

bool fdQN3_DailTXNbackup(const QVariant &date, const QString &path)
{
    bool result = false;
    guarded("fdQN3_DailTXNbackup", [&] {
        Connection &cnn = useConnection(gCnn);
        const QVariant day = dateArgument(date);
        const QList<Section> sections = backupSections(QuotText(gStoreID), QuotText(day), QuotDate(day));

        // Each record set is read as it is written, and written in full
        // before the next statement runs.
        gSQL = sections.first().sql;
        Recordset rs = cnn.executeStreaming(gSQL);
        if (rs.eof())
            return;
        bool everyRow = true;
        for (int i = 0; i < sections.size(); ++i) {
            if (i > 0) {
                gSQL = sections[i].sql;
                // A store may lack the tables of the optional sections.
                if (i < kFirstOptionalSection)
                    rs = cnn.executeStreaming(gSQL);
                else
                    tolerant([&] { rs = cnn.executeStreaming(gSQL); });
            }
            if (rs.isOpen() && !rs.eof()) {
                platform::appendToFile(path, platform::toCp950(sections[i].tag + kLineEnd));
                everyRow = writeTableSection(rs, path, sections[i].tag) && everyRow;
            }
            rs = Recordset();
        }
        result = everyRow;
    });
    return result;
}

SectionWrite writeSection(Recordset &rs, const QString &path, bool append)
{
    SectionWrite written;
    std::unique_ptr<Cp950Writer> file;
    QStringList header;
    QStringList leftOut; // the rows left out, as the report names them
    guarded("SaveRST2CSV", [&] {
        if (rs.eof())
            return;
        file = std::make_unique<Cp950Writer>(path, append);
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
                const std::optional<DatabaseText> raw = rs.databaseText(i);
                if (!raw || !appendServerLiteral(line, *raw, kinds[i - first]))
                    appendLiteral(line, rs, i, kinds[i - first]);
            }
            if (const int column = uncarriedValue(line.view(), starts); column >= 0) {
                ++written.rowsLeftOut;
                if (leftOut.size() < kRowsNamed)
                    leftOut.append(QString("row %1, column %2: %3")
                                       .arg(row)
                                       .arg(header[column], shortLine(line.view())));
                continue;
            }
            file->writeLine(line.view());
        }
        file->close();
        written.complete = true;
    });
    // Closing an unclosed writer keeps the lines written before a failure.
    file.reset();
    if (written.rowsLeftOut > 0) {
        QString text = QString("%1 row(s) left out of %2: a value holds a line break or a comma, which the "
                               "file cannot carry.")
                           .arg(written.rowsLeftOut)
                           .arg(QDir::toNativeSeparators(path));
        for (const QString &row : std::as_const(leftOut))
            text += kLineEnd + row;
        if (written.rowsLeftOut > leftOut.size())
            text += kLineEnd + "...";
        ErrReport("SaveRST2CSV", Failure{FailureCode::InvalidCall, text});
    }
    return written;
}

bool SaveRST2CSV(Recordset &rs, const QString &path, bool append)
{
    const SectionWrite written = writeSection(rs, path, append);
    return written.complete && written.rowsLeftOut == 0;
}

bool writeTableSection(Recordset &rs, const QString &path, const QString &tag)
{
    const SectionWrite written = writeSection(rs, path, true);
    if (!written.complete)
        throw Failure{FailureCode::PathFileAccess,
                      "The section " + tag + " of " + QDir::toNativeSeparators(path) + " was not written completely."};
    return written.rowsLeftOut == 0;
}

bool fdQN3_ClearTxnData(const QVariant &date)
{
    bool result = false;
    guarded("fdQN3_ClearTxnData", [&] {
        if (!readAsDate(date))
            return;
        Connection &cnn = useConnection(gCnn);
        const QList<std::pair<QString, QString>> tables = {
            {"M_CHECK", " WHERE OPDate = "},  {"ORDERI", " WHERE OPDate = "},   {"ORDERH", " WHERE OPDate = "},
            {"INVOICE", " WHERE OPDate = "},  {"OCHECK", " WHERE OPDate = "},   {"M_SLIP", " WHERE SlipDate = "},
            {"MATRPT", " WHERE SCDate = "},   {"MATORDER", " WHERE OrderDate = "},
        };
        for (const auto &[table, condition] : tables) {
            gSQL = "DELETE FROM " + table + condition + QuotDate(date);
            cnn.execute(gSQL);
        }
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

bool LoadCSVtables(const QString &path, Connection &cnn)
{
    bool result = false;
    QFile file(path);
    bool inTransaction = false;
    bool insertFailed = false;
    QString table;
    QString header;
    QList<bool> dates;
    long rowCount = -1;
    qint64 firstRow = 0; // where the data lines of the current table begin
    int lineNumber = 0;
    bool namesChecked = false;

    // Inserts the data line at lineNumber into the current table.
    auto insertRow = [&](const QString &line) {
        QStringList values = line.split(u',');
        const QString provider = cnn.provider().startsWith("MSDAORA") ? QStringLiteral("MSDAORA") : QString();
        for (qsizetype i = 1; i < values.size(); ++i) {
            if (values[i].isEmpty())
                values[i] = QStringLiteral("NULL");
            else if (readAsDate(values[i]))
                values[i] = QuotDate(values[i], provider);
        }
        if (!namesChecked) // data before any marker: a table without a name
            requireNames(table, header, path, lineNumber);
        requireLiterals(values, path, lineNumber);
        storedDates(values, dates);
        try {
            cnn.execute("INSERT INTO " + table + " ( " + header + " ) " + " Values ( " + values.join(u',') + " ) ");
        } catch (const Failure &) {
            insertFailed = true;
            throw;
        }
    };

    guarded("LoadCSVtables", [&] {
        openForReading(file);
        while (!file.atEnd()) {
            QString line = readLine(file);
            ++lineNumber;
            if (line.startsWith(kLoadMarker)) {
                table = line.mid(kLoadMarker.size());
                line = readLine(file);
                ++lineNumber;
                while (line.startsWith(kLoadMarker)) {
                    table = line.mid(kLoadMarker.size());
                    line = readLine(file);
                    ++lineNumber;
                }
                header = headerOf(line);
                requireNames(table, header, path, lineNumber);
                namesChecked = true;
                if (rowCount >= 0) {
                    cnn.commitTrans();
                    inTransaction = false;
                }
                rowCount = 0;
                firstRow = file.pos();
                dates = sqliteDateColumns(cnn, table, header);
                cnn.beginTrans();
                inTransaction = true;
                continue;
            }
            ++rowCount;
            insertRow(line);
        }
        file.close();
        // A file without any table has no transaction to end.
        if (inTransaction) {
            inTransaction = false;
            cnn.commitTrans();
        }
        result = true;
    });
    if (!result && inTransaction) {
        // The rows of the current table inserted before the failure stay.
        // PostgreSQL undoes the whole transaction after a failed statement:
        // there the rows before the failed one are inserted again.
        if (insertFailed && cnn.provider() == "PostgreSQL") {
            tolerant([&] { cnn.rollbackTrans(); });
            guarded("LoadCSVtables", [&] {
                cnn.beginTrans();
                if (!file.seek(firstRow))
                    throw fileFailure(file, true);
                const long before = rowCount - 1;
                lineNumber -= int(rowCount);
                for (long row = 0; row < before; ++row) {
                    ++lineNumber;
                    insertRow(readLine(file));
                }
                cnn.commitTrans();
            });
        } else {
            tolerant([&] { cnn.commitTrans(); });
        }
    }
    file.close();
    return result;
}

bool LoadTextToDB(const QString &path, const QString &table, Connection &cnn, long &count)
{
    bool result = false;
    QFile file(path);
    guarded("LoadTextToDB", [&] {
        openForReading(file);
        count = 0;
        const QString header = headerOf(readLine(file));
        int lineNumber = 1;
        requireNames(table, header, path, lineNumber);
        while (!file.atEnd()) {
            QStringList values = readLine(file).split(u',');
            ++lineNumber;
            ++count;
            for (QString &value : values) {
                if (value.isEmpty())
                    value = QStringLiteral("NULL");
                else if (value.startsWith(u'#'))
                    value.replace(u'#', u'\'');
            }
            requireLiterals(values, path, lineNumber);
            cnn.execute("INSERT INTO " + table + " ( " + header + " ) " + " Values ( " + values.join(u',') + " ) ");
        }
        file.close();
        result = true;
    });
    return result;
}

QString StripQuotes(const QString &text)
{
    if (text.size() < 2)
        return text;
    if (text == "''")
        return {};
    auto isQuote = [](QChar c) { return c == u'\'' || c == u'"'; };
    qsizetype from = isQuote(text.front()) ? 1 : 0;
    qsizetype to = isQuote(text.back()) ? text.size() - 1 : text.size();
    if (to <= from)
        return text;
    return text.mid(from, to - from);
}
