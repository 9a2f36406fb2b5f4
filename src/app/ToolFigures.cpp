// Sales figures, the order file, item codes, costs and document numbers from
// the command line.
#include "app/Tool.h"
#include "app/ToolCommands.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/DocumentNumbers.h"
#include "lib/export/OrderFile.h"
#include "lib/export/SalesSummaries.h"
#include "lib/export/basCost.h"
#include "store/fdQN3.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

namespace tool {

namespace {

// A bill time as OCHECK.BillTime holds it: HH:MM or HH:MM:SS.
QString billTime(const QString &text)
{
    // Hours must have two digits, 00 to 23: "09:30" and "23:59:59" pass, "9:30" fails. The text is
    // returned unchanged.
    static const QRegularExpression form("^([01]\\d|2[0-3]):[0-5]\\d(:[0-5]\\d)?$");
    if (!form.match(text).hasMatch())
        throw UsageError{"bad time " + text + " (HH:MM)"};
    return text;
}

// Figures in the order they are printed.
using Figures = QList<std::pair<QString, double>>;

// In JSON the figures are inserted after the keys of about, so a figure with the same name
// replaces one. QJsonObject sorts its keys, so only the text form keeps the list order, one
// tab-separated name and value per line.
void printFigures(const Figures &figures, const QJsonObject &about, bool json)
{
    if (json) {
        QJsonObject object = about;
        for (const auto &[name, value] : figures)
            object.insert(name, value);
        outJson(object);
        return;
    }
    for (const auto &[name, value] : figures)
        out(name + "\t" + number(value));
}

} // namespace

int runSales(const QStringList &words)
{
    Arguments args(words, {"json"}, {"shift", "table-type", "from", "to", "pos"});
    const Day given = parseDay(args.next("DATE"));
    args.end();
    const bool byTable = args.has("table-type");
    const bool byTime = args.has("from") || args.has("to");
    const bool byPos = args.has("pos");
    // Every option check runs before openSession, so a usage error touches nothing.
    if (int(byTable) + int(byTime) + int(byPos) > 1)
        throw UsageError{"give one of --table-type, --from/--to and --pos"};
    if (byTime && !(args.has("from") && args.has("to")))
        throw UsageError{"--from and --to go together"};
    // --shift reaches only the daily and table-type calculations, so it is refused with
    // --from/--to or --pos.
    if ((byTime || byPos) && args.has("shift"))
        throw UsageError{"--shift goes with the whole day or --table-type"};
    const QString from = byTime ? billTime(args.option("from")) : QString();
    const QString to = byTime ? billTime(args.option("to")) : QString();

    openSession();
    const QDate day = resolveDay(given);
    const QString date = dayText(day);
    const QString shift = args.option("shift");
    double checkAmt = 0, taxAmt = 0, niAmt = 0, expenseAmt = 0, discountAmt = 0, deductAmt = 0, netSales = 0,
           guests = 0;
    Figures figures;
    QJsonObject about{{"date", date}};
    // Cleared so any message left after the call comes from this calculation.
    gMsg.clear();
    const int boxes = boxesShown();
    bool found = false;
    if (byTable) {
        long orders = 0;
        double service = 0;
        found = CalcTblSales(date, shift, args.option("table-type"), checkAmt, taxAmt, niAmt, expenseAmt, discountAmt,
                             deductAmt, netSales, &guests, &orders, &service);
        about.insert("tableType", args.option("table-type"));
        figures = {{"orders", double(orders)}, {"service", service}};
    } else if (byTime) {
        long checks = 0;
        found = CalcTimeSales(date, from, to, checkAmt, taxAmt, niAmt, expenseAmt, discountAmt, deductAmt, netSales,
                              &guests, &checks);
        about.insert("from", from);
        about.insert("to", to);
        figures = {{"checks", double(checks)}};
    } else if (byPos) {
        found = CalcPOSSales(date, args.option("pos"), checkAmt, taxAmt, niAmt, expenseAmt, discountAmt, deductAmt,
                             netSales, &guests);
        about.insert("pos", args.option("pos"));
    } else {
        double perGuest = 0;
        found = CalcDailySales(date, shift, checkAmt, expenseAmt, discountAmt, niAmt, deductAmt, netSales, guests,
                               perGuest, &taxAmt);
        figures = {{"netPerGuest", perGuest}};
    }
    if (!shift.isEmpty())
        about.insert("shift", shift);
    // A new box means the library failed and has already written why; no figures are printed.
    if (boxesShown() > boxes)
        return Failed;
    // A day without bills has figures of 0.
    if (!found)
        err(gMsg.isEmpty() ? QStringLiteral("沒有當日交易資料") : gMsg);
    // The eight common figures come first and the mode's extras follow. With --table-type, for
    // example, the output ends with orders and then service.
    figures = Figures{{"checkAmt", checkAmt},  {"tax", taxAmt},           {"nonIncome", niAmt},
                      {"expense", expenseAmt}, {"discount", discountAmt}, {"deduction", deductAmt},
                      {"netSales", netSales},  {"guests", guests}}
              + figures;
    printFigures(figures, about, args.flag("json"));
    return Done;
}

int runOrderFile(const QStringList &words)
{
    Arguments args(words, {});
    const QString folder = absolutePath(args.next("FOLDER"));
    const QString order = args.next("ORDERNO");
    args.end();
    // The order number becomes part of a file name in the folder, never a path.
    if (order.contains('/') || order.contains(QChar(0)) || order.startsWith('.'))
        throw UsageError{"bad order number " + order};
    openSession();
    if (!QFileInfo(folder).isDir())
        throw ToolFailure{"找不到資料夾 " + folder};
    if (!QFileInfo(folder).isWritable())
        throw ToolFailure{"不能寫入資料夾 " + folder + "（沒有寫入權限）"};
    // This name is built here only to be printed, and it is printed even when GenPOFile returns
    // false.
    const QString file = QDir(folder).filePath("PO" + order + "_" + gStoreID + ".txt");
    const int boxes = boxesShown();
    const bool written = GenPOFile(folder, order);
    if (boxesShown() > boxes)
        return Failed;
    // A false result without a box is reported but still exits Done.
    if (!written)
        err("找不到訂單 " + order + "：檔案只有 TABLECSV_DELETE 一行");
    out(file);
    return Done;
}

int runRepairItemCodes(const QStringList &words)
{
    Arguments args(words, {});
    const Day first = parseDay(args.next("FROM"));
    const Day last = parseDay(args.next("TO"));
    args.end();
    openSession();
    const QString from = dayText(resolveDay(first));
    const QString to = dayText(resolveDay(last));
    const int boxes = boxesShown();
    // The call's outcome is judged only by whether it showed a box.
    UpdateItemCode(from, to);
    const bool done = boxesShown() == boxes;
    WriteLog(QString(done ? "補齊品項代碼：" : "補齊品項代碼失敗：") + from + " ~ " + to);
    if (done)
        err("已補齊 " + from + " ~ " + to + " 的品項代碼");
    return done ? Done : Failed;
}

int runCost(const QStringList &words)
{
    Arguments args(words, {"json"}, {"level", "rate"});
    const QString item = args.next("ITEM");
    args.end();
    bool ok = false;
    // The library takes any level and costs one outside 1 to 5 at 0.
    const int level = args.option("level", "1").toInt(&ok);
    if (!ok || level < 1 || level > 5)
        throw UsageError{"bad price level " + args.option("level") + " (1 to 5)"};
    const double rate = args.option("rate", "0").toDouble(&ok);
    if (!ok)
        throw UsageError{"bad rate " + args.option("rate")};
    openSession();
    double cost = 0;
    const int boxes = boxesShown();
    // With no box and found false, the item has no usage rows; that is a failure with exit 1,
    // unlike a sales day without bills.
    const bool found = basCost_QryCost(item, item, level, useConnection(gCnn), cost, rate);
    if (boxesShown() > boxes)
        return Failed;
    if (!found)
        throw ToolFailure{"找不到品項 " + item + " 的用料（MATUSAGE）"};
    if (args.flag("json"))
        outJson(QJsonObject{{"item", item}, {"level", level}, {"rate", rate}, {"cost", cost}});
    else
        out(number(cost));
    return Done;
}

int runNextNumber(const QStringList &words)
{
    Arguments args(words, {"json"}, {"owner", "type"});
    const QString code = args.next("CODE");
    args.end();
    const QString owner = args.option("owner");
    openSession();
    long next = 0;
    QString text;
    gMsg.clear();
    // --type selects getNextNo with that type; without it the code goes to basADODB_getXXNo.
    // Either call fills next and text, printed tab-separated.
    const bool drawn = args.has("type") ? getNextNo(args.option("type"), code, owner, next, &text)
                                        : basADODB_getXXNo(code, owner, next, text);
    // Here failure is judged by the return value alone, and gMsg is printed only when the call set
    // it.
    if (!drawn) {
        if (!gMsg.isEmpty())
            err(gMsg);
        return Failed;
    }
    if (args.flag("json"))
        outJson(QJsonObject{{"code", code}, {"owner", owner}, {"number", static_cast<qint64>(next)}, {"text", text}});
    else
        out(text + "\t" + QString::number(next));
    return Done;
}

} // namespace tool
