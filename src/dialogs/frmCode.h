#pragma once

#include "dialogs/CodePicker.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

// The code picker: a modal list of the rows of one query on the POS database.
// A pick writes the row's code (column 0) and description (column 1) into the
// text of the caller's two fields and hides the window; the caller learns
// from its own fields whether anything was picked. The window is hidden, not
// destroyed, after each call; closing it with the close box unloads it, so
// the next call loads it afresh with the default headers.
class frmCode : public CodePicker {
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

    // Lists the rows given, under the headers given (one column each), with
    // data row `selected` current (0: none), and waits as ShowPick does. A
    // pick writes the cell of column codeCol into ptxt1 and that of
    // descriptionCol into ptxt2. Once it returns, the window has its own
    // columns and headers again, as ShowPick finds them. True when the
    // window was shown; false when there was no row to list.
    bool ShowRows(const QList<QStringList> &rows, const QStringList &headers, int codeCol, int descriptionCol,
                  int selected, QWidget *ptxt1, QWidget *ptxt2);

    // fvCode: the code picked last; ShowPick and ShowRows empty it first.
    // fgCode: the list, a header row and three columns.

private:
    void Form_Load() override;
    // Writes the row's code and description into the fields and hides the window.
    void pickRow(int row) override;
    void Form_Unload() override;

    QPointer<QWidget> descriptionField;
    // The columns a pick reads; other than 0 and 1 only during ShowRows.
    int codeColumn = 0;
    int descriptionColumn = 1;
};
