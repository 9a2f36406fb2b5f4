#include "dialogs/CodePicker.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Screen.h"

#include <QHeaderView>
#include <QVBoxLayout>

using platform::twips;

CodePicker::CodePicker(QWidget *parent, int cols) : SuiteWindow(parent, "輔助輸入視窗")
{
    // A tool window: no minimise or maximise button and no task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(windowFont());
    // Escape is handled by the preview; the dialog's own key handling stays out.
    dialogKeys = false;

    fgCode = new FlexGrid(this);
    fgCode->setObjectName("fgCode");
    fgCode->setCols(cols);
    fgCode->setFixedCols(0);
    fgCode->setEditable(false);
    fgCode->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgCode->setRowHeight(0, twips(480));
    fgCode->verticalHeader()->setDefaultSectionSize(twips(540));
}

void CodePicker::placeGrid()
{
    // The last column takes the rest of the width, so a row can be touched
    // anywhere across the window.
    fgCode->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fgCode);
    setFocusProxy(fgCode);

    connect(fgCode, &FlexGrid::cellClicked, this, &CodePicker::fgCode_Click);
    connect(fgCode, &FlexGrid::keyDown, this, &CodePicker::fgCode_KeyDown);
    previewKeysOf(this);
    previewKeysOf(fgCode);
}

bool CodePicker::FGLoad_NoRedraw(FlexGrid &pFG, const QString &pvSQL)
{
    bool result = false;
    bool paintingOff = false;
    guarded("FGLoad_NoRedraw\r\npvSQL:" + pvSQL, [&] {
        Recordset rs = useConnection(gCnn).execute(pvSQL);
        pFG.setRows(1);
        if (rs.eof()) {
            rs.close();
            return;
        }
        pFG.setRedraw(false);
        paintingOff = true;
        const int fields = rs.fieldCount();
        while (!rs.eof()) {
            QString rowText;
            for (int i = 0; i < fields; ++i)
                rowText += rs.field(i) + u'\t';
            pFG.addItem(rowText);
            rs.moveNext();
        }
        pFG.setRedraw(true);
        paintingOff = false;
        result = true;
        rs.close();
    });
    // After a failure part way, the rows that did arrive are painted.
    if (paintingOff)
        pFG.setRedraw(true);
    return result;
}

void CodePicker::setFieldText(QWidget *field, const QString &text)
{
    if (!field)
        throw standardFailure(FailureCode::ObjectNotSet);
    if (field->metaObject()->indexOfProperty("text") < 0)
        throw Failure{FailureCode::NoSuchMember, "Object doesn't support this property or method"};
    field->setProperty("text", text);
}

void CodePicker::Form_KeyDown(int keyCode)
{
    if (keyCode == Qt::Key_Escape)
        hide();
}

void CodePicker::fgCode_Click()
{
    guarded("fgCode_Click", [&] {
        const int row = fgCode->row();
        if (row <= 0)
            return;
        pickRow(row);
    });
}

void CodePicker::fgCode_KeyDown(int &keyCode, Qt::KeyboardModifiers)
{
    guarded("fgCode_KeyDown", [&] {
        if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter && keyCode != Qt::Key_Space)
            return;
        // With no data row current there is nothing to pick.
        if (fgCode->row() <= 0)
            return;
        pickRow(fgCode->row());
    });
}

void CodePicker::Form_Unload() { codeField = nullptr; }
