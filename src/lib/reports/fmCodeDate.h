#pragma once

#include "dialogs/FlexGrid.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

// The date list picker: a modal one-column list of the dates one query on
// the POS database gives, in the store's date display form. A pick writes
// the displayed date into the text of the caller's field and hides the
// window. Hidden, not destroyed, after each call; the close box unloads it.
class fmCodeDate : public QDialog {
    Q_OBJECT
public:
    explicit fmCodeDate(QWidget *parent = nullptr);

    // Lists the first field of each row of pvSQL as a displayed date and
    // waits until the operator picks one, presses Escape or closes the
    // window; ptxt1 receives the picked date in its "text" property. A label
    // given becomes the header until the window is unloaded. True when the
    // window was shown; false when the query gave no row or failed.
    bool ShowPick(const QString &pvSQL, QWidget *ptxt1, const std::optional<QString> &pvLabel1 = std::nullopt);

    // The code picker's loader: the rows of pvSQL, read on gCnn, below the
    // header row of pFG; true when at least one row was loaded.
    static bool FGLoad_NoRedraw(FlexGrid &pFG, const QString &pvSQL);

    // The date picked last, as displayed.
    QString fvCode;

    FlexGrid *fgCode = nullptr; // the list: header row, one column

    // Whether the window is loaded (its load step has run since the last unload).
    bool isLoaded() const { return loaded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void Form_Load();
    void Form_KeyDown(int keyCode);
    void fgCode_Click();
    void fgCode_KeyDown(int &keyCode, Qt::KeyboardModifiers shift);
    // Writes the row's date into the target field and hides the window.
    void pickRow(int row);

    QPointer<QWidget> targetField;
    bool loaded = false;
    bool keyPreview = false;
};
