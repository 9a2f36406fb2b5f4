/*
 * A one-column date picker on CodePicker. ShowPick loads the query's rows into fgCode and rewrites
 * each in the date display form. It then runs the window modally, and pickRow copies the chosen
 * date into fvCode and the caller's field before hiding.
 */
#include "lib/reports/fmCodeDate.h"

#include "db/DateDisplay.h"
#include "diag/ErrReport.h"
#include "platform/Screen.h"

using platform::twips;

fmCodeDate::fmCodeDate(QWidget *parent) : CodePicker(parent, 1)
{
    // As wide as a date wants, tall enough for a month of rows a finger can touch.
    setFixedSize(twips(3600), twips(6000));
    fgCode->setColAlignment(0, Qt::AlignCenter);
    // The one column spans the window.
    placeGrid();
}

bool fmCodeDate::ShowPick(const QString &pvSQL, QWidget *ptxt1, const std::optional<QString> &pvLabel1)
{
    bool result = false;
    guarded("ShowPick", [&] {
        load();
        fgCode->setRows(1);
        FGLoad_NoRedraw(*fgCode, pvSQL);
        fgCode->autoSize(0);
        // When only the header row is left, the query gave no dates: the window is not shown and
        // false is returned.
        if (fgCode->rows() == 1)
            return;
        fgCode->setRow(1);
        codeField = ptxt1;
        if (pvLabel1)
            fgCode->setTextMatrix(0, 0, *pvLabel1);
        for (int row = 1; row < fgCode->rows(); ++row)
            fgCode->setTextMatrix(row, 0, DBDateDisp(fgCode->textMatrix(row, 0)));
        exec();
        result = true;
    });
    return result;
}

void fmCodeDate::Form_Load()
{
    guarded("載入代碼輸入輔助視窗", [&] {
        setWindowTitle("日期選擇輔助視窗");
        fgCode->setTextMatrix(0, 0, QString());
        keyPreview = true;
    });
}

void fmCodeDate::pickRow(int row)
{
    fvCode = fgCode->textMatrix(row, 0);
    setFieldText(codeField, fvCode);
    hide();
}
