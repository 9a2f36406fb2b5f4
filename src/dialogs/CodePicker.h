#pragma once

#include "dialogs/FlexGrid.h"
#include "dialogs/SuiteWindow.h"

#include <QPointer>
#include <QString>

// What the suite's list pickers share: a modal tool window filled by a grid
// of the rows of one query, below a header row. Escape hides the window; a
// click on a row, or Enter or Space on the current one, picks it. The window
// is hidden, not destroyed, after each call; the close box unloads it.
class CodePicker : public SuiteWindow {
    Q_OBJECT
public:
    // Loads the rows of pvSQL, read on gCnn, into pFG below its header row,
    // field by field from column 0 on; true when at least one row was loaded.
    static bool FGLoad_NoRedraw(FlexGrid &pFG, const QString &pvSQL);

    // The code picked last.
    QString fvCode;

    FlexGrid *fgCode = nullptr; // the list below its header row

protected:
    // Makes the window and a grid of cols columns; the window sets its size
    // and columns, then places the grid with placeGrid().
    CodePicker(QWidget *parent, int cols);
    // Lets the last column take the rest of the width, fills the window with
    // the grid and connects it.
    void placeGrid();

    // Writes text into the "text" property of a caller's field, failing as an
    // unset or unfit object would.
    static void setFieldText(QWidget *field, const QString &text);
    // Writes the picked row into the caller's fields and hides the window.
    virtual void pickRow(int row) = 0;

    void Form_KeyDown(int keyCode) override;
    void Form_Unload() override;

    // The caller's field that receives the picked code.
    QPointer<QWidget> codeField;

private:
    void fgCode_Click();
    void fgCode_KeyDown(int &keyCode, Qt::KeyboardModifiers shift);
};
