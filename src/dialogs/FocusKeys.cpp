#include "dialogs/FocusKeys.h"

#include "platform/Seam.h"

#include <QLineEdit>

void SelectAllText(QLineEdit &box) { box.setSelection(0, static_cast<int>(box.text().size())); }

void MoveFocusByKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        platform::seam().sendKey(Qt::Key_Tab, Qt::NoModifier);
    else if (key == Qt::Key_Up)
        platform::seam().sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
}
