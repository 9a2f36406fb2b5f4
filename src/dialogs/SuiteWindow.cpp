/*
 * Implements the suite's shared dialog behaviour: a load step guarded by a flag that closeEvent
 * clears, and a key preview done through an event filter installed on chosen controls. The filter
 * hands each key first to Form_KeyDown, then its typed character to Form_KeyPress, which can
 * swallow it; keyPressEvent decides whether the dialog's own key handling runs.
 */
#include "dialogs/SuiteWindow.h"

#include "dialogs/FocusKeys.h"
#include "platform/Screen.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

// The character a key types, as the key-press handling sees it: control
// characters included (Backspace 8, Enter 13, Escape 27); Delete types none.
int typedCharacter(const QKeyEvent &key)
{
    const QString text = key.text();
    // Text wins over the key code, so a printable key gives its character; the DEL character
    // counts as none.
    if (!text.isEmpty())
        return text.at(0).unicode() == 0x7f ? 0 : text.at(0).unicode();
    switch (key.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: return 0;
    }
}

} // namespace

QFont windowFont() { return suiteFont("新細明體", 12); }

SuiteWindow::SuiteWindow(QWidget *parent, const QString &caption) : QDialog(parent)
{
    ButtonsAnswerEnter();
    setWindowTitle(caption);
}

void SuiteWindow::load()
{
    if (loaded)
        return;
    // Set before Form_Load runs, so a call to load from inside the load step returns at once.
    loaded = true;
    Form_Load();
}

void SuiteWindow::previewKeysOf(QWidget *control) { control->installEventFilter(this); }

bool SuiteWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && keyPreview) {
        QWidget *target = focusWidget() ? focusWidget() : this;
        if (watched == target) {
            auto *key = static_cast<QKeyEvent *>(event);
            Form_KeyDown(key->key());
            int keyAscii = typedCharacter(*key);
            if (keyAscii != 0) {
                Form_KeyPress(keyAscii);
                // Form_KeyPress may set keyAscii to 0; returning true then stops the event before
                // the control sees it.
                if (keyAscii == 0)
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SuiteWindow::keyPressEvent(QKeyEvent *event)
{
    if (dialogKeys)
        QDialog::keyPressEvent(event);
    else
        event->ignore();
}

void SuiteWindow::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // The close box unloads the window: the next use runs the load step again.
    if (event->isAccepted()) {
        loaded = false;
        keyPreview = false;
        Form_Unload();
    }
}
