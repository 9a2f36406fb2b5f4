#pragma once

#include "dialogs/CodePicker.h"

#include <QString>
#include <optional>

// The date list picker: a modal one-column list of the dates one query on
// the POS database gives, in the store's date display form. A pick writes
// the displayed date into the text of the caller's field and hides the
// window. Hidden, not destroyed, after each call; the close box unloads it.
class fmCodeDate : public CodePicker {
    Q_OBJECT
public:
    explicit fmCodeDate(QWidget *parent = nullptr);

    // Lists the first field of each row of pvSQL as a displayed date and
    // waits until the operator picks one, presses Escape or closes the
    // window; ptxt1 receives the picked date in its "text" property. A label
    // given becomes the header until the window is unloaded. True when the
    // window was shown; false when the query gave no row or failed.
    bool ShowPick(const QString &pvSQL, QWidget *ptxt1, const std::optional<QString> &pvLabel1 = std::nullopt);

    // fvCode: the date picked last, as displayed.
    // fgCode: the list, a header row and one column.

private:
    void Form_Load() override;
    // Writes the row's date into the target field and hides the window.
    void pickRow(int row) override;
};
