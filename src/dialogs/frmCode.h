#pragma once

#include "dialogs/FlexGrid.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

// The code picker: a modal list of the rows of one query on the POS database.
// A pick writes the row's code (column 0) and description (column 1) into the
// text of the caller's two fields and hides the window; the caller learns
// from its own fields whether anything was picked. The window is hidden, not
// destroyed, after each call; closing it with the close box unloads it, so
// the next call loads it afresh with the default headers.
class frmCode : public QDialog {
    Q_OBJECT
public:
    explicit frmCode(QWidget *parent = nullptr);

    // Lists the rows of pvSQL and waits until the operator picks a row, presses
    // Escape or closes the window. ptxt1 receives the picked code, ptxt2 (when
    // given) the description, each in its "text" property. Labels given
    // become the headers of columns 0 and 1 until the window is unloaded.
    // True when the window was shown; false when the query gave no row or
    // failed (the window is then not shown and the fields are not touched).
    bool ShowPick(const QString &pvSQL, QWidget *ptxt1, QWidget *ptxt2 = nullptr,
                  const std::optional<QString> &pvLabel1 = std::nullopt,
                  const std::optional<QString> &pvLabel2 = std::nullopt);

    // Loads the rows of pvSQL, read on gCnn, into pFG below its header row,
    // field by field from column 0 on; true when at least one row was loaded.
    static bool FGLoad_NoRedraw(FlexGrid &pFG, const QString &pvSQL);

    // The code picked last; ShowPick empties it first.
    QString fvCode;

    FlexGrid *fgCode = nullptr; // the list: header row, three columns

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
    // Writes the row's code and description into the fields and hides the window.
    void pickRow(int row);

    QPointer<QWidget> codeField;
    QPointer<QWidget> descriptionField;
    bool loaded = false;
    bool keyPreview = false;
};
