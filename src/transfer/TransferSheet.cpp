#include "transfer/TransferSheet.h"

#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"
#include "platform/Seam.h"
#include "transfer/TransferRecord.h"

#include <QColor>

namespace {

// Cell and row separators of the sheet's table: control characters, because
// a booking code may hold "|" or ";".
const QChar kCellSep(0x1F);
const QChar kRowSep(0x1E);
const QColor kHeaderColor(255, 255, 0); // as the grid reports head their tables

QString tableRow(const QStringList &cells) { return cells.join(kCellSep) + kRowSep; }

} // namespace

void showTransferSheet(Connection &pos, const QDate &day)
{
    QString reason;
    if (!ensureTransferRecord(pos, &reason))
        throw Failure{FailureCode::DatabaseError, reason};
    const QList<TransferEntry> entries = transfersOf(pos, day);
    if (entries.isEmpty()) {
        gMsg = "沒有轉入記錄";
        platform::messageBox(gMsg, platform::Icon::Information, platform::Buttons::Ok);
        return;
    }

    frmPrint &report = frmPrint::instance();
    PrintDocument &vsp = *report.vsp;
    vsp.setTableSeparators(QString(kCellSep) + kRowSep);
    report.ResetPage(5);
    report.fvHeader = "轉入記錄";
    report.fvProgID = "AutoZEL";

    vsp.startDoc();
    vsp.setFontSize(12);
    vsp.paragraph("訂席日期：" + DBDateDisp(day.toString("yyyy/MM/dd")));
    vsp.setFontSize(10);
    vsp.paragraph(QString());

    const QString format = tableRow({"^1000", "^1000", "^1000", ">600", ">600", "^800", "^900", "^2400", "^800"});
    const QString header = tableRow(
        {"訂席編號", "桌次點單", "帳單號", "菜式", "桌數", "工作站", "操作員", "轉入時間", "再轉入"});
    report.AddFGLine(header);
    for (const TransferEntry &entry : entries) {
        const QString row = tableRow({entry.code, entry.orderId, entry.checkNo, QString::number(entry.dishes),
                                      numberText(entry.tables), entry.posId, entry.userId, entry.carriedAt,
                                      entry.repeat ? QStringLiteral("是") : QString()});
        vsp.addTable(format, header, row, QColor(), kHeaderColor);
        report.AddFGLine(row);
    }
    vsp.endDoc();
    report.exec();
}
