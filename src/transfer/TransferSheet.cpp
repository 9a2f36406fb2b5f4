#include "transfer/TransferSheet.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"
#include "platform/Seam.h"
#include "transfer/DishSheet.h"
#include "transfer/TransferRecord.h"

#include <QColor>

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

    frmPrint &report = startBookingSheet("轉入記錄", day.toString("yyyy/MM/dd"));
    PrintDocument &vsp = *report.vsp;

    const QString format = sheetRow({"^1000", "^1000", "^1000", ">600", ">600", "^800", "^900", "^2400", "^800"});
    const QString header = sheetRow(
        {"訂席編號", "桌次點單", "帳單號", "菜式", "桌數", "工作站", "操作員", "轉入時間", "再轉入"});
    report.AddFGLine(header);
    for (const TransferEntry &entry : entries) {
        const QString row = sheetRow({entry.code, entry.orderId, entry.checkNo, QString::number(entry.dishes),
                                      numberText(entry.tables), entry.posId, entry.userId, entry.carriedAt,
                                      entry.repeat ? QStringLiteral("是") : QString()});
        vsp.addTable(format, header, row, QColor(), kSheetHeaderColor);
        report.AddFGLine(row);
    }
    vsp.endDoc();
    report.exec();
}
