#include "dialogs/frmCode.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"

using platform::twips;

frmCode::frmCode(QWidget *parent) : CodePicker(parent, 3)
{
    // Somewhat larger than the design's 4320 by 5145, so rows suit a finger.
    setFixedSize(twips(4800), twips(6000));
    for (int c = 0; c < fgCode->cols(); ++c)
        fgCode->setColWidth(c, twips(1500));
    // The empty last column takes the rest of the width.
    placeGrid();
}

bool frmCode::ShowPick(const QString &pvSQL, QWidget *ptxt1, QWidget *ptxt2, const std::optional<QString> &pvLabel1,
                       const std::optional<QString> &pvLabel2)
{
    bool result = false;
    fvCode.clear();
    guarded("ShowPick", [&] {
        load();
        fgCode->setRows(1);
        FGLoad_NoRedraw(*fgCode, pvSQL);
        fgCode->autoSize(0, 1);
        if (fgCode->rows() == 1)
            return;
        codeField = ptxt1;
        descriptionField = ptxt2;
        if (pvLabel1)
            fgCode->setTextMatrix(0, 0, *pvLabel1);
        if (pvLabel2)
            fgCode->setTextMatrix(0, 1, *pvLabel2);
        exec();
        result = true;
    });
    return result;
}

void frmCode::Form_Load()
{
    guarded("載入代碼輸入輔助視窗", [&] {
        setWindowTitle("代碼輸入輔助視窗");
        fgCode->setTextMatrix(0, 0, "代碼");
        fgCode->setTextMatrix(0, 1, "說明");
        keyPreview = true;
    });
}

void frmCode::pickRow(int row)
{
    fvCode = fgCode->textMatrix(row, 0);
    setFieldText(codeField, fvCode);
    if (descriptionField)
        setFieldText(descriptionField, fgCode->textMatrix(row, 1));
    hide();
}

void frmCode::Form_Unload()
{
    CodePicker::Form_Unload();
    descriptionField = nullptr;
}
