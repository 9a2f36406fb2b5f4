/*
 * Keyboard helpers shared by the windows: selecting a text box's whole text, turning Enter and the
 * arrow keys into focus moves, and an application-wide filter that clicks the focused button on
 * Enter. The filter sees each key press as it travels from the focused control up through its
 * parents, and acts only at the button's parent.
 */
#include "dialogs/FocusKeys.h"

#include "platform/Seam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class EnterOnButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries the keypad flag, so that flag is masked out; Enter with Shift, Ctrl
        // or Alt is left alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A key that the focused button, the previews and the button's own
        // handling left goes on to the button's parent: only then is it the
        // button's click.
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        if (!button || watched != button->parentWidget() || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void SelectAllText(QLineEdit &box) { box.setSelection(0, static_cast<int>(box.text().size())); }

void MoveFocusByKey(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        platform::seam().sendKey(Qt::Key_Tab, Qt::NoModifier);
    else if (key == Qt::Key_Up)
        platform::seam().sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
}

void ButtonsAnswerEnter()
{
    // The static pointer keeps this to one installation; without an application object nothing is
    // installed and a later call tries again.
    static QObject *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new EnterOnButtons(qApp);
    qApp->installEventFilter(filter);
}
