// The workstation check and the transfer from the command line.
#include "app/Tool.h"
#include "app/ToolCommands.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Backup.h"
#include "platform/ConnectionText.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"
#include "transfer/Transfer.h"
#include "transfer/TransferRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace tool {

namespace {

// The reservation database that ZEL_DBSource names, open; a ToolFailure
// with the cause when it is not set or cannot be opened.
std::unique_ptr<Connection> openReservations(QString &dateDelim)
{
    // Runs the check, bookings, transfer, transfers and undo subcommands. Each handler parses its
    // words with Arguments, opens the store session and then works on the POS connection gCnn. The
    // reservation database named by ZEL_DBSource is opened separately through openReservations.
    // Bookings read from it are tied to open table orders, either by explicit CODE=ORDER pairs or
    // by tieByTable, and are carried by a TransferRun. runTransfer checks every booking, order,
    // shared order and earlier carry before writing anything, and has ensureRecord make the record
    // of transfers first. runUndo reads one carry or takes it back. Results go to standard output
    // as tab-separated lines or JSON, and messages go to standard error.
    const ReservationSource source = reservationSource(zelDbSource());
    // An unset source is refused before any connection is tried.
    if (source.connectionText.isEmpty())
        throw ToolFailure{"沒有設定訂席系統連線參數(ZEL_DBSource)"};
    std::unique_ptr<Connection> rsv;
    // rsv may be null when the connect fails, so openProblem is read only from an object that
    // exists. CRLFs become spaces so the three-line message keeps its layout.
    if (!ConnectADO(source.connectionText, rsv))
        throw ToolFailure{"訂席資料庫連線失敗!\n    "
                          + QString(rsv ? rsv->openProblem() : QString()).replace("\r\n", " ")
                          + "\n    請檢查訂席系統連線參數(ZEL_DBSource)"};
    // dateDelim is set only on success. Callers pass it on to bookingsOf together with the
    // connection.
    dateDelim = source.dateDelim;
    return rsv;
}

// The code page a settings file is read in: "CP950", "UTF-8" (with its mark,
// or valid throughout), or empty when its bytes are neither.
QString settingsCodePage(const QString &file)
{
    QFile in(file);
    // A file that cannot be opened gives an empty code page, which runCheck reports the same as
    // text that is neither.
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    switch (platform::textEncoding(in.readAll())) {
    case platform::TextEncoding::Cp950: return QStringLiteral("CP950");
    case platform::TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case platform::TextEncoding::Neither: break;
    }
    return QString();
}

// Whether the record of transfers has what undoing a carry needs: the
// columns a record made by an earlier version lacks and the item table.
bool recordComplete()
{
    QStringList columns;
    // "ALTER TABLE AutoZEL_Transfer ADD COLUMN UndoneAt VARCHAR(19)": the column's name.
    for (const QString &add : transferColumnsSql())
        columns << add.section(' ', -2, -2);
    try {
        // "Where 1 = 0" returns no rows, so the statement fails only when the table or one of the
        // columns is missing. Any Failure counts as incomplete.
        gCnn->execute("Select " + columns.join(" , ") + " From " + kTransferTable + " Where 1 = 0");
    } catch (const Failure &) {
        return false;
    }
    return fdQN3_DBTableExists(gCnn.get(), kTransferItemTable);
}

// One line of check's output: the item's key, whether it passed, and the text shown after it.
struct CheckLine {
    QString item;
    bool ok = false;
    QString detail;
};

// The reason tying by table name left a booking without an order, without
// the booking's code in front (the line or object names it already).
QString untiedReason(const QString &code, const QString &reason)
{
    // For code B12 and reason "B12 沒有桌名", the result is "沒有桌名". A reason not starting with the
    // code and a space is kept whole.
    return reason.startsWith(code + ' ') ? reason.mid(code.size() + 1) : reason;
}

// The reason of each booking that tying by table name left without an
// order, by its index in the list tied.
QHash<qsizetype, QString> untiedReasons(const QList<Booking> &bookings, const AutoTie &tie)
{
    QHash<qsizetype, QString> reasons;
    // untiedRows and untied are parallel lists, and the loop stops at the shorter one. Keys are
    // indexes into the list given to tieByTable, so callers must pass that same list, in its
    // order.
    for (qsizetype k = 0; k < tie.untiedRows.size() && k < tie.untied.size(); ++k)
        reasons.insert(tie.untiedRows[k], untiedReason(bookings[tie.untiedRows[k]].code, tie.untied[k]));
    return reasons;
}

// tied: the bookings as tying by table name left them; reasons: why an
// untied one was not tied.
QJsonArray bookingsJson(const QList<Booking> &tied, const QList<QList<Dish>> &dishes,
                        const QHash<qsizetype, QString> &reasons)
{
    QJsonArray list;
    // dishes[i] belongs to tied[i]: callers build both in the order of bookingsOf. "untied" is an
    // empty string for a tied booking, because QHash::value returns a default string.
    for (qsizetype i = 0; i < tied.size(); ++i) {
        QJsonArray dishList;
        for (const Dish &dish : dishes[i])
            dishList.append(
                QJsonObject{{"name", dish.name}, {"code", dish.code}, {"type", dish.type}, {"kpType", dish.kpType}});
        list.append(QJsonObject{{"code", tied[i].code},
                                {"name", tied[i].waiter},
                                {"table", tied[i].table},
                                {"tables", tied[i].tables},
                                {"dishes", dishList},
                                {"order", tied[i].orderId},
                                {"checkNo", tied[i].checkNo},
                                {"untied", reasons.value(i)}});
    }
    return list;
}

// Never carried or undone without being recorded: the record's tables and
// columns, made when missing; a ToolFailure naming what was not done.
void ensureRecord(const QString &notDone)
{
    QString reason;
    // gMsg is set and logged with the raw reason. Only the thrown text has its passwords masked.
    if (!ensureTransferRecord(useConnection(gCnn), &reason)) {
        gMsg = "無法建立轉入記錄 " + kTransferTable + "，" + notDone;
        WriteLog(gMsg + "：" + reason);
        throw ToolFailure{gMsg + "：" + maskPasswords(reason)};
    }
}

} // namespace

// Builds eight lines in a fixed order: settings, messages, pos, business, reservations, write,
// record, log. Each line only reads, and a POS that is not open still lets the settings and log
// lines be tested. The exit is Done only when every line is ok.
int runCheck(const QStringList &words)
{
    Arguments args(words, {"json"});
    args.end();
    // The session is not required to succeed here. Its flags (settingsFound, messagesOpen,
    // posOpen, posWritable) and its problems feed the lines below.
    const StoreSession session = openSession(false);
    QList<CheckLine> lines;

    // The settings file: there, readable in its code page, naming the POS database.
    CheckLine settings{"settings", session.settingsFound, gIniFile};
    if (session.settingsFound) {
        const QString codePage = settingsCodePage(gIniFile);
        const QString gcnt = GetIniValue(gIniFile, "PARAM", "GCNT");
        // Both a known code page and a non-empty GCNT are needed. A UTF-8 file without GCNT fails,
        // with the detail "path（UTF-8）：沒有 [PARAM] GCNT".
        settings.ok = !codePage.isEmpty() && !gcnt.isEmpty();
        settings.detail += codePage.isEmpty() ? "：不是 CP950 也不是 UTF-8 的文字" : "（" + codePage + "）";
        if (gcnt.isEmpty())
            settings.detail += "：沒有 [PARAM] GCNT";
    } else {
        settings.detail = "找不到設定檔 " + gIniFile;
    }
    lines << settings;

    lines << CheckLine{"messages", session.messagesOpen,
                       session.messagesOpen ? QStringLiteral("訊息資料庫已開啟")
                                            : QString(session.problems.filter("MSGDB").join(" ")).replace("\r\n", " ")};

    QString posDetail;
    if (session.posOpen)
        posDetail = gCnn->provider() + " " + gCnn->property("Data Source") + "（" + gDBType + "），工作站 " + gPOSID;
    else
        posDetail = QString(gCnn ? gCnn->openProblem() : QStringLiteral("未連線")).replace("\r\n", " ");
    // The detail may hold connection text, so it is masked before printing.
    lines << CheckLine{"pos", session.posOpen, maskPasswords(posDetail)};

    // The business date, read as stored: check repairs nothing.
    CheckLine business{"business", false, QStringLiteral("POS 資料庫未連線")};
    if (session.posOpen) {
        // An empty problem means the stored date is usable. Nothing is corrected, so a bad date
        // shows up here as a failed line.
        business.detail = businessDateProblem();
        business.ok = business.detail.isEmpty();
        if (business.ok)
            business.detail = "營業日期 " + gOPDate;
    }
    lines << business;

    CheckLine link{"reservations", false, QString()};
    // zelDbSource is only read once the POS is open, so without the POS the link is reported
    // failed without being tried.
    if (!session.posOpen) {
        link.detail = "讀不到訂席系統連線參數(ZEL_DBSource)：POS 資料庫未連線";
    } else {
        try {
            QString delim;
            // The link is opened and then closed at the end of this scope. Both kinds of failure
            // become the detail, so check goes on to the next item.
            const std::unique_ptr<Connection> rsv = openReservations(delim);
            link.ok = true;
            link.detail = rsv->provider() + " " + maskPasswords(rsv->property("Data Source"));
        } catch (const ToolFailure &failure) {
            link.detail = QString(failure.text).replace('\n', ' ');
        } catch (const Failure &failure) {
            link.detail = operatorMessage(failure);
        }
    }
    lines << link;

    CheckLine write{"write", session.posWritable, QString()};
    if (session.posWritable)
        write.detail = "OrderH、OrderI 可寫入";
    else
        write.detail = session.posOpen ? QString(session.problems.filter("不能寫入").join(" ")).replace("\r\n", " ")
                                       : QStringLiteral("POS 資料庫未連線");
    lines << write;

    // The record of transfers: there, or made by the first transfer of a login that may.
    CheckLine record{"record", false, QString()};
    if (session.posOpen) {
        const bool there = fdQN3_DBTableExists(gCnn.get(), kTransferTable);
        const bool complete = there && recordComplete();
        // A record that is missing or incomplete still passes when this login can write, because
        // the first transfer or undo makes or completes it. It fails only when it is incomplete or
        // missing and the login cannot write.
        record.ok = complete || session.posWritable;
        const QString made = session.posWritable ? QStringLiteral("）") : QStringLiteral("，但此帳號不能寫入）");
        record.detail = !there      ? kTransferTable + " 尚未建立（第一次轉入時建立" + made
                        : !complete ? kTransferTable + " 已建立，缺少撤銷轉入用的欄位或 " + kTransferItemTable
                                          + "（第一次轉入或撤銷時加上" + made
                                    : kTransferTable + " 已建立";
    } else {
        record.detail = "POS 資料庫未連線";
    }
    lines << record;

    // The run log: opened for appending, nothing written.
    QFile log(gLogFile);
    // Whether the log existed is read before opening, since opening for Append creates the file.
    const bool existed = log.exists();
    CheckLine logLine{"log", log.open(QIODevice::Append), gLogFile};
    if (!logLine.ok)
        logLine.detail += "：" + log.errorString();
    log.close();
    // A log file that only this test created is removed again, so check leaves nothing behind.
    if (!existed && logLine.ok)
        QFile::remove(gLogFile);
    lines << logLine;

    bool all = true;
    QJsonArray json;
    for (const CheckLine &line : lines) {
        all = all && line.ok;
        if (args.flag("json"))
            json.append(QJsonObject{{"item", line.item}, {"ok", line.ok}, {"detail", line.detail}});
        else
            out(QString(line.ok ? "ok     " : "FAILED ") + line.item.leftJustified(13) + line.detail);
    }
    if (args.flag("json"))
        outJson(json);
    return all ? Done : Failed;
}

int runBookings(const QStringList &words)
{
    Arguments args(words, {"json"});
    const Day given = parseDay(args.next("DATE"));
    args.end();
    openSession();
    // The day is resolved only after the session is open, because "business" stands for the
    // store's business date.
    const QDate day = resolveDay(given);
    QString delim;
    const std::unique_ptr<Connection> rsv = openReservations(delim);
    const QList<Booking> bookings = bookingsOf(rsv, delim, day);
    QList<QList<Dish>> dishes;
    // One dish list per booking, in the order of bookings, so dishes[i] matches tied[i] below.
    for (const Booking &booking : bookings)
        dishes.append(dishesOf(rsv, booking.code));
    // The order each booking would be tied to by its table name (transfer
    // --auto), or why none; tying only reads.
    QList<Booking> tied = bookings;
    const AutoTie tie = tieByTable(gCnn, day, tied);
    // tied has the same order as bookings, so the reason indexes and dish indexes agree.
    const QHash<qsizetype, QString> reasons = untiedReasons(tied, tie);
    if (args.flag("json")) {
        outJson(bookingsJson(tied, dishes, reasons));
        return Done;
    }
    for (qsizetype i = 0; i < tied.size(); ++i) {
        QStringList names;
        for (const Dish &dish : dishes[i])
            names << dish.name;
        // Untied is the default. It is replaced when tying set an order, and the bill number is
        // added only when the order has one.
        QString order = "未指定：" + reasons.value(i);
        if (!tied[i].orderId.isEmpty())
            order = "→ " + tied[i].orderId
                    + (tied[i].checkNo.isEmpty() ? QString() : "（帳單號 " + tied[i].checkNo + "）");
        out(QStringList{tied[i].code, tied[i].waiter, tied[i].table, number(tied[i].tables), names.join("、"), order}
                .join('\t'));
    }
    // A date without bookings prints nothing on standard output, a message on standard error, and
    // still exits Done.
    if (bookings.isEmpty())
        err("沒有 " + dayText(day) + " 的訂席");
    return Done;
}

int runTransfer(const QStringList &words)
{
    Arguments args(words, {"json", "repeat", "auto", "shared"});
    const Day given = parseDay(args.next("DATE"));
    const bool autoTie = args.flag("auto");
    QList<std::pair<QString, QString>> pairs;
    const QStringList rest = args.rest();
    // With neither pairs nor --auto there is nothing to carry, which is a usage error.
    if (rest.isEmpty() && !autoTie)
        throw UsageError{"missing CODE=ORDER"};
    QStringList codes;
    for (const QString &pair : rest) {
        const qsizetype equals = pair.indexOf('=');
        // equals ≤ 0 rejects "=P0001" and a word without "=" (indexOf gives -1). equals at the
        // last position rejects "B12=". "B12=P0001" gives code B12 and order P0001.
        if (equals <= 0 || equals == pair.size() - 1)
            throw UsageError{"bad booking " + pair + " (CODE=ORDER)"};
        if (codes.contains(pair.left(equals)))
            throw UsageError{"booking " + pair.left(equals) + " given twice"};
        codes << pair.left(equals);
        pairs.append({pair.left(equals), pair.mid(equals + 1)});
    }

    // Every word is checked before the session opens, so a malformed pair never touches a
    // database.
    openSession();
    const QDate day = resolveDay(given);
    QString delim;
    const std::unique_ptr<Connection> rsv = openReservations(delim);

    // Every booking and order is checked before anything is written.
    const QList<Booking> listed = bookingsOf(rsv, delim, day);
    QList<Booking> bookings;
    for (const auto &[code, order] : pairs) {
        auto found = std::find_if(listed.begin(), listed.end(), [&](const Booking &b) { return b.code == code; });
        if (found == listed.end())
            throw ToolFailure{"訂席 " + code + " 不是 " + dayText(day) + " 的訂席，未轉入任何訂席"};
        Booking booking = *found;
        // An open order of the booking date, as the run will require.
        // "點單 P0001 已結帳，未轉入任何訂席": nothing of the run is carried.
        if (const QString refusal = orderRefusal(gCnn, day, order, &booking.checkNo); !refusal.isEmpty())
            throw ToolFailure{refusal + (refusal.endsWith("未轉入") ? "任何訂席" : "，未轉入任何訂席")};
        booking.orderId = order;
        bookings.append(booking);
    }

    // --auto: every other booking of the date is tied to the open order of
    // its table name; those it cannot tie are listed and not carried.
    QList<std::pair<QString, QString>> untied; // code, reason
    if (autoTie) {
        QList<Booking> all = listed;
        // The given pairs replace their listed entries, orderId already set, before tying by
        // table.
        for (Booking &booking : all)
            for (const Booking &paired : std::as_const(bookings))
                if (paired.code == booking.code)
                    booking = paired;
        const AutoTie tie = tieByTable(gCnn, day, all);
        const QHash<qsizetype, QString> reasons = untiedReasons(all, tie);
        // bookings is rebuilt in listing order. Any booking holding an order, given or tied, is
        // carried, and the rest are listed as untied. Carrying therefore follows the reservation
        // list, not the order of the arguments.
        bookings.clear();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (!all[i].orderId.isEmpty())
                bookings.append(all[i]);
            else
                untied.append({all[i].code, reasons.value(i)});
        }
        // The tie's summary goes to the run log only when the date has bookings, flattened onto
        // one line.
        if (!listed.isEmpty())
            WriteLog("自動指定：訂席日期 " + dayText(day) + "，"
                     + QString(tie.text()).replace("\r\n", " ").replace('\n', ' '));
        for (const auto &[code, reason] : std::as_const(untied))
            err("未指定：" + code + " " + reason);
    }
    QJsonArray json;
    // The bookings --auto could not tie, after those of the run.
    const auto untiedEnd = [&] {
        for (const auto &[code, reason] : std::as_const(untied))
            json.append(QJsonObject{
                {"code", code}, {"order", QString()}, {"outcome", "untied"}, {"dishes", 0}, {"reason", reason}});
        if (args.flag("json"))
            outJson(json);
        if (!untied.isEmpty())
            err("未指定點單 " + QString::number(untied.size()) + " 筆，未轉入");
    };
    if (bookings.isEmpty()) {
        // Nothing tied: no run.
        untiedEnd();
        if (listed.isEmpty())
            err("沒有 " + dayText(day) + " 的訂席");
        // Nothing was carried, so the exit fails only when a booking was left untied. A date
        // without bookings ends Done.
        return untied.isEmpty() ? Done : Failed;
    }

    // Two bookings whose dishes would go into one order: refused unless --shared.
    if (const QStringList shared = sharedOrders(rsv, bookings); !shared.isEmpty()) {
        if (!args.flag("shared"))
            throw ToolFailure{"下列點單指定給兩筆以上的訂席，它們的菜式會轉入同一張點單：\n" + shared.join("\n")
                              + "\n未轉入任何訂席；要轉入同一張點單請加 --shared"};
        WriteLog("同一張點單的訂席仍要轉入：" + shared.join("，"));
    }

    // The record exists before earlier carries are looked up and before the first carry, so each
    // carry can be recorded.
    ensureRecord("未轉入任何訂席");
    const QList<EarlierCarry> earlier = earlierCarries(gCnn, rsv, day, bookings);
    if (!earlier.isEmpty()) {
        QStringList lines;
        QStringList carried;
        for (const EarlierCarry &carry : earlier) {
            // carry.index points into bookings, so each line names the booking and the order it
            // would go into again.
            lines << carry.text(bookings[carry.index]);
            carried << bookings[carry.index].code + " → " + bookings[carry.index].orderId;
        }
        const bool again = args.flag("repeat");
        // The answer is logged either way, both the refusal and the consent to carry again.
        logRepeatAnswer(carried, again);
        if (!again)
            throw ToolFailure{"下列訂席已轉入過：\n" + QString(lines.join("\n")).replace("\r\n", "\n")
                              + "\n未轉入任何訂席；要再轉入一次請加 --repeat"};
        for (const EarlierCarry &carry : earlier)
            bookings[carry.index].repeat = true;
    }

    TransferRun run(gCnn, rsv, day);
    run.setWaitNotice([](const QString &text) { err(text); });
    // start() comes before the first carry and finish() after the loop, even when the loop breaks
    // early.
    run.start();
    bool allCarried = true;
    for (qsizetype i = 0; i < bookings.size(); ++i) {
        const Booking &booking = bookings[i];
        const CarryResult result = run.carry(booking);
        QString outcome;
        QString text;
        switch (result.outcome) {
        case CarryResult::Outcome::Carried:
            outcome = "carried";
            text = "轉入 " + QString::number(result.dishes) + " 道菜式，桌數 " + number(booking.tables);
            break;
        case CarryResult::Outcome::Skipped:
            outcome = "skipped";
            text = "略過："
                   + (result.skip == CarryResult::Skip::NoDishes   ? QStringLiteral("沒有菜式")
                      : result.skip == CarryResult::Skip::NoTables ? QStringLiteral("沒有桌數")
                                                                   : result.reason);
            // A booking skipped for having no dishes does not fail the run. Any other skip, such
            // as having no tables, does.
            allCarried = allCarried && result.skip == CarryResult::Skip::NoDishes;
            break;
        case CarryResult::Outcome::Unknown:
            outcome = "unknown";
            text = QString(maskPasswords(result.reason)).replace("\r\n", " ") + " " + kUnknownOutcomeAdvice;
            allCarried = false;
            break;
        case CarryResult::Outcome::Failed:
        case CarryResult::Outcome::Stopped:
        case CarryResult::Outcome::OrderMissing:
            outcome = "failed";
            text = "失敗：" + QString(maskPasswords(result.reason)).replace("\r\n", " ");
            allCarried = false;
            break;
        }
        const QString line = booking.code + " → " + booking.orderId;
        if (args.flag("json"))
            json.append(QJsonObject{{"code", booking.code},
                                    {"order", booking.orderId},
                                    {"outcome", outcome},
                                    {"dishes", result.dishes},
                                    {"reason", result.reason}});
        else
            out(line + "\t" + text);
        // A missing order, a lost connection, an unknown outcome or a full disk ends the run.
        if (result.outcome == CarryResult::Outcome::Stopped || result.outcome == CarryResult::Outcome::OrderMissing
            || result.outcome == CarryResult::Outcome::Unknown) {
            // Bookings after the one that stopped are counted as not reached. With 5 bookings and
            // a stop at i = 1, that is 3.
            run.notReached(static_cast<int>(bookings.size() - i - 1));
            break;
        }
    }
    run.finish();
    // The counts go to standard error after finish(). They note when the run log could not be
    // written, while the database record still holds the carries.
    err(run.countsText()
        + (run.logComplete() ? QString() : "（記錄檔 " + gLogFile + " 無法寫入，轉入記錄仍在資料庫）"));
    untiedEnd();
    return allCarried && untied.isEmpty() ? Done : Failed;
}

int runTransfers(const QStringList &words)
{
    Arguments args(words, {"json"});
    const Day given = parseDay(args.next("DATE"));
    args.end();
    openSession();
    const QDate day = resolveDay(given);
    QList<TransferEntry> entries;
    // Without the record table, the output is empty (an empty JSON array with --json), a note goes
    // to standard error, and the exit is still Done.
    if (fdQN3_DBTableExists(gCnn.get(), kTransferTable))
        entries = transfersOf(useConnection(gCnn), day);
    else
        err("尚無轉入記錄（" + kTransferTable + " 尚未建立）");
    QJsonArray json;
    for (const TransferEntry &entry : entries) {
        if (args.flag("json"))
            json.append(QJsonObject{{"date", dayText(entry.bookDate)},
                                    {"code", entry.code},
                                    {"carry", entry.carryNo},
                                    {"order", entry.orderId},
                                    {"checkNo", entry.checkNo},
                                    {"dishes", entry.dishes},
                                    {"tables", entry.tables},
                                    {"pos", entry.posId},
                                    {"user", entry.userId},
                                    {"at", entry.carriedAt},
                                    {"repeat", entry.repeat},
                                    {"undone", entry.undone()},
                                    {"undoneAt", entry.undoneAt},
                                    {"undoneBy", entry.undoneBy},
                                    {"undonePos", entry.undonePosId}});
        else
            out(QStringList{dayText(entry.bookDate), entry.code, QString::number(entry.carryNo), entry.orderId,
                            entry.checkNo, QString::number(entry.dishes), number(entry.tables), entry.posId,
                            entry.userId, entry.carriedAt, entry.repeat ? QStringLiteral("再轉入") : QString(),
                            entry.undone() ? "已撤銷 " + entry.undoneAt : QString()}
                    .join('\t'));
    }
    if (args.flag("json"))
        outJson(json);
    return Done;
}

int runUndo(const QStringList &words)
{
    Arguments args(words, {"yes", "json"});
    const Day given = parseDay(args.next("DATE"));
    const QString code = args.next("CODE");
    int carryNo = 0;
    const QStringList rest = args.rest();
    // The optional carry number must be a whole number of at least 1. "0" and "x" are usage
    // errors, and so is any word after it. 0 here means the newest carry not yet undone.
    if (!rest.isEmpty()) {
        bool number = false;
        carryNo = rest[0].toInt(&number);
        if (!number || carryNo < 1)
            throw UsageError{"bad carry number " + rest[0] + " (1, 2, …)"};
        if (rest.size() > 1)
            throw UsageError{"unexpected argument " + rest[1]};
    }
    openSession();
    const QDate day = resolveDay(given);

    // Without --yes nothing is written, and ensureRecord is not called. The target is only
    // described, and the exit is always a usage error.
    if (!args.flag("yes")) {
        // The carry that --yes would take back, read only: a record made
        // before carries could be undone gets its columns with --yes.
        QString what = "the " + (carryNo ? "carry " + QString::number(carryNo) : QStringLiteral("newest carry"))
                       + " of booking " + code;
        if (!fdQN3_DBTableExists(gCnn.get(), kTransferTable)) {
            what = "nothing: 尚無轉入記錄（" + kTransferTable + " 尚未建立）";
        } else {
            try {
                TransferEntry entry;
                const QString refusal = undoTarget(useConnection(gCnn), day, code, carryNo, &entry);
                what = refusal.isEmpty() ? carryText(entry, gPOSID) + ", carry " + QString::number(entry.carryNo) + ", "
                                               + QString::number(entry.dishes) + " 道菜式"
                                         : "nothing: " + refusal;
            } catch (const Failure &) {
                // A record without the later columns: named by its booking only.
            }
        }
        throw UsageError{"undo takes back " + what + ": give --yes to do it"};
    }

    // The record is completed only once --yes is given, just before the undo itself.
    ensureRecord("未撤銷任何轉入");
    const UndoResult result = undoCarry(gCnn, day, code, carryNo);
    // A refused or failed undo changes nothing, and its reason is masked before printing.
    if (!result.done)
        throw ToolFailure{maskPasswords(result.reason)};
    const TransferEntry &entry = result.entry;
    if (args.flag("json")) {
        outJson(QJsonObject{{"date", dayText(entry.bookDate)},
                            {"code", entry.code},
                            {"carry", entry.carryNo},
                            {"order", entry.orderId},
                            {"checkNo", entry.checkNo},
                            {"dishes", result.dishes},
                            {"waiter", entry.servIdBefore}});
    } else {
        out(entry.code + " → " + entry.orderId + "\t撤銷第 " + QString::number(entry.carryNo) + " 次轉入：刪除 "
            + QString::number(result.dishes) + " 道菜式，服務員改回 "
            + (entry.servIdBefore.isEmpty() ? QStringLiteral("（空白）") : entry.servIdBefore));
    }
    return Done;
}

} // namespace tool
