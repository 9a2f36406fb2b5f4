/*
 * Fills the picker's grid either from a query (ShowPick) or from rows handed in (ShowRows), points
 * the pick at the caller's fields and runs the window modally; pickRow then copies the chosen
 * cells and hides the window so exec returns. ShowRows reshapes the grid and window for its call
 * and restores them afterwards, so a later ShowPick finds the layout set up by the constructor and
 * Form_Load.
 */
#include "dialogs/frmCode.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"

#include <QScrollBar>
#include <algorithm>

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
        // Only the header row left means the query gave no data rows; the window is not shown and
        // false is returned.
        if (fgCode->rows() == 1)
            return;
        codeField = ptxt1;
        descriptionField = ptxt2;
        if (pvLabel1)
            fgCode->setTextMatrix(0, 0, *pvLabel1);
        if (pvLabel2)
            fgCode->setTextMatrix(0, 1, *pvLabel2);
        // exec returns once pickRow hides the window, on Escape or on the close box; result is
        // true in each case.
        exec();
        result = true;
    });
    return result;
}

bool frmCode::ShowRows(const QList<QStringList> &rows, const QStringList &headers, int codeCol, int descriptionCol,
                       int selected, QWidget *ptxt1, QWidget *ptxt2)
{
    bool result = false;
    fvCode.clear();
    guarded("ShowRows", [&] {
        load();
        if (rows.isEmpty())
            return;
        // Saved before the grid is rebuilt, so the layout can be put back after exec.
        const int ownCols = fgCode->cols();
        const QStringList ownHeaders{fgCode->textMatrix(0, 0), fgCode->textMatrix(0, 1)};
        const QSize ownSize = size();
        fgCode->setRows(1);
        fgCode->setCols(static_cast<int>(headers.size()));
        for (int c = 0; c < headers.size(); ++c)
            fgCode->setTextMatrix(0, c, headers[c]);
        for (const QStringList &row : rows)
            fgCode->addItem(row);
        fgCode->autoSize(0, fgCode->cols() - 1);
        // Wide enough for every column, so no row needs scrolling sideways.
        int width = fgCode->frameWidth() * 2 + fgCode->verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < fgCode->cols(); ++c)
            width += fgCode->columnWidth(c);
        setFixedSize(std::max(ownSize.width(), width), ownSize.height());
        // Row 0 is the header, so valid data rows run from 1 to rows() - 1.
        if (selected > 0 && selected < fgCode->rows())
            fgCode->select(selected, 0);
        codeField = ptxt1;
        descriptionField = ptxt2;
        codeColumn = codeCol;
        descriptionColumn = descriptionCol;
        exec();
        result = true;

        // Back to what ShowPick expects.
        codeColumn = 0;
        descriptionColumn = 1;
        setFixedSize(ownSize);
        fgCode->setRows(1);
        fgCode->setCols(ownCols);
        // Columns past the first two held ShowRows' headers and are blanked.
        for (int c = 2; c < ownCols; ++c)
            fgCode->setTextMatrix(0, c, QString());
        // Closed with the close box, the next load writes the default headers.
        if (isLoaded()) {
            fgCode->setTextMatrix(0, 0, ownHeaders[0]);
            fgCode->setTextMatrix(0, 1, ownHeaders[1]);
        }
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
    fvCode = fgCode->textMatrix(row, codeColumn);
    setFieldText(codeField, fvCode);
    if (descriptionField)
        setFieldText(descriptionField, fgCode->textMatrix(row, descriptionColumn));
    hide();
}

void frmCode::Form_Unload()
{
    CodePicker::Form_Unload();
    descriptionField = nullptr;
}
