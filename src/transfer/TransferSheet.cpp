/*
 * Shows the day's record of carries in the shared report preview and lets the operator undo one
 * from it. showTransferSheet makes sure the record's tables exist and calls drawRecord, which
 * fills both the printable document and the preview's list. It then adds a temporary 撤銷 button
 * whose clicks run undoPicked and, after a successful undo, draw the record again. undoPicked
 * offers only carries not yet undone and asks before undoing; undoCarry does the undo, and its
 * refusal or its count is shown in a box.
 */
#include "transfer/TransferSheet.h"

#include "db/Client.h"
#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmCode.h"
#include "dialogs/frmPrint.h"
#include "platform/Seam.h"
#include "transfer/DishSheet.h"
#include "transfer/Transfer.h"
#include "transfer/TransferRecord.h"

#include <QBoxLayout>
#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>

namespace {

// The carries of the day drawn into the preview's document; false when
// there is none.
bool drawRecord(Connection &pos, const QDate &day)
{
    // Undone carries are listed too, so after an undo the day still has that carry and a redraw is
    // never empty.
    const QList<TransferEntry> entries = transfersOf(pos, day);
    if (entries.isEmpty())
        return false;
    frmPrint &report = startBookingSheet("轉入記錄", day.toString("yyyy/MM/dd"));
    PrintDocument &vsp = *report.vsp;
    // Ten columns fit across a landscape page only; the companion list keeps
    // every one of them, so a saved file has them all.
    vsp.setOrientation(PrintDocument::Orientation::Landscape);
    const QStringList headers{"訂席編號", "桌次點單", "帳單號",   "菜式",   "桌數",
                              "工作站",   "操作員",   "轉入時間", "再轉入", "撤銷"};
    // The list's column count comes from the headers, so the ten headers, the format's ten widths
    // and each row's ten cells must stay in step.
    report.fgList->setColumnCount(static_cast<int>(headers.size()));

    const QString format = sheetRow(
        {"^1000", "^1000", "^1000", ">600", ">600", "^800", "^900", "^2400", "^800", "^2400"});
    const QString header = sheetRow(headers);
    report.AddFGLine(header);
    for (const TransferEntry &entry : entries) {
        const QString row = sheetRow({entry.code, entry.orderId, entry.checkNo, QString::number(entry.dishes),
                                      numberText(entry.tables), entry.posId, entry.userId, entry.carriedAt,
                                      entry.repeat ? QStringLiteral("是") : QString(), entry.undoneAt});
        vsp.addTable(format, header, row, QColor(), kSheetHeaderColor);
        report.AddFGLine(row);
    }
    vsp.endDoc();
    return true;
}

// 撤銷: the operator picks a carry of the day that is not undone, says Yes,
// and it is taken back; true when one was.
bool undoPicked(QWidget *parent, const std::unique_ptr<Connection> &pos, const QDate &day)
{
    QList<TransferEntry> candidates;
    QList<QStringList> rows;
    // Undone carries are left out here, so candidates and the picker's rows hold the same carries
    // in the same order.
    for (const TransferEntry &entry : transfersOf(useConnection(pos), day)) {
        if (entry.undone())
            continue;
        candidates.append(entry);
        rows.append({entry.code, QString::number(entry.carryNo), entry.orderId, entry.checkNo,
                     QString::number(entry.dishes), entry.carriedAt});
    }
    if (candidates.isEmpty()) {
        gMsg = "沒有可撤銷的轉入";
        platform::messageBox(gMsg, platform::Icon::Information, platform::Buttons::Ok);
        return false;
    }
    frmCode picker(parent);
    QLineEdit code;
    QLineEdit carryNo;
    // Columns 0 and 1 of the chosen row, the booking code and the carry number, are copied into
    // code and carryNo; an empty code means nothing was picked.
    picker.ShowRows(rows, {"訂席編號", "轉入次", "桌次點單", "帳單號", "菜式", "轉入時間"}, 0, 1, 0, &code, &carryNo);
    if (code.text().isEmpty())
        return false;
    const TransferEntry *picked = nullptr;
    // Both code and carry number are matched because a booking carried again has one row per
    // carry; picked points into candidates, which is not changed afterwards.
    for (const TransferEntry &entry : candidates)
        if (entry.code == code.text() && QString::number(entry.carryNo) == carryNo.text())
            picked = &entry;
    if (!picked)
        return false;

    const QString question =
        QString("撤銷訂席 %1 轉入點單 %2 的 %3 道菜式？").arg(picked->code, picked->orderId).arg(picked->dishes);
    if (platform::messageBox(question, platform::Icon::Question, platform::Buttons::YesNoDefaultNo)
        != platform::Answer::Yes)
        return false;
    const UndoResult result = undoCarry(pos, day, picked->code, picked->carryNo);
    if (!result.done) {
        // The reason says that nothing was undone.
        gMsg = "撤銷訂席 " + picked->code + " 轉入點單 " + picked->orderId + "：" + result.reason;
        platform::messageBox(gMsg, platform::Icon::Warning, platform::Buttons::Ok);
        return false;
    }
    // The message uses the entry and dish count undoCarry returned, not the listed ones.
    gMsg = QString("已撤銷訂席 %1 轉入點單 %2 的 %3 道菜式")
               .arg(result.entry.code, result.entry.orderId)
               .arg(result.dishes);
    platform::messageBox(gMsg, platform::Icon::Information, platform::Buttons::Ok);
    return true;
}

} // namespace

void showTransferSheet(const std::unique_ptr<Connection> &pos, const QDate &day)
{
    Connection &cnn = useConnection(pos);
    QString reason;
    if (!ensureTransferRecord(cnn, &reason))
        throw Failure{FailureCode::DatabaseError, reason};
    if (!drawRecord(cnn, day)) {
        gMsg = "沒有轉入記錄";
        platform::messageBox(gMsg, platform::Icon::Information, platform::Buttons::Ok);
        return;
    }

    // The button belongs to this record only: it leaves the shared preview
    // when the record closes, however it closes.
    frmPrint &report = frmPrint::instance();
    // The button's parent is the preview's tool frame, which outlives this call; if the frame
    // deletes the button first, the QPointer turns null and deleting null does nothing.
    const QPointer<QPushButton> undo = new QPushButton("撤銷", report.vsFrame);
    const auto removeUndo = qScopeGuard([undo] { delete undo.data(); });
    undo->setObjectName("cmdUndo");
    undo->setFont(report.cmdSaveDoc->font());
    undo->setAutoDefault(false);
    if (auto *tools = qobject_cast<QBoxLayout *>(report.vsFrame->layout()))
        tools->insertWidget(tools->indexOf(report.cmdPrint) + 1, undo);
    // The handler captures pos, day, cnn and report by reference, so the guard must delete the
    // button, and with it this connection, before they leave scope.
    QObject::connect(undo, &QPushButton::clicked, &report, [&] {
        guarded("TransferSheet_cmdUndo_Click", [&] {
            if (undoPicked(&report, pos, day))
                drawRecord(cnn, day);
        });
    });
    report.exec();
}
