#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

class QKeyEvent;

template <class Window>
QPointer<Window> &sharedWindowSlot()
{
    static QPointer<Window> window;
    return window;
}

// The suite's window font: 新細明體 12 point, which a window's own controls
// take unless they name another.
QFont windowFont();

// What the suite's dialog windows share: the caption they are made with, a
// load step that runs once until the close box unloads the window, and a
// keyboard preview that lets the window see each key before the focused
// control does. Each window makes the focused push button answer Enter.
class SuiteWindow : public QDialog {
    Q_OBJECT
public:
    // Whether the window is loaded (its load step has run since the last unload).
    bool isLoaded() const { return loaded; }

protected:
    SuiteWindow(QWidget *parent, const QString &caption);

    // Runs the load step (Form_Load) unless the window is loaded already.
    void load();
    // The window's load step.
    virtual void Form_Load() {}
    // Called after the close box has unloaded the window.
    virtual void Form_Unload() {}

    // Keyboard preview, on while keyPreview is set: a key for a watched
    // control (or for the window, when no control has the focus) comes first
    // to Form_KeyDown, then, when it types a character, to Form_KeyPress;
    // setting keyAscii to 0 there swallows the key. A key the control passes
    // on to the window is not seen twice.
    void previewKeysOf(QWidget *control);
    virtual void Form_KeyDown(int keyCode) { Q_UNUSED(keyCode); }
    virtual void Form_KeyPress(int &keyAscii) { Q_UNUSED(keyAscii); }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    bool keyPreview = false;
    // Off: keys that reach the window itself are ignored, so the dialog's own
    // handling (Escape rejects, Enter presses the default button) stays out.
    bool dialogKeys = true;

private:
    bool loaded = false;
};

// The library's shared window of type Window, loaded on first use; the
// windows' instance() calls give it.
template <class Window>
Window &sharedWindow()
{
    QPointer<Window> &window = sharedWindowSlot<Window>();
    if (!window)
        window = new Window;
    return *window;
}

// Destroys the shared window of type Window; the next use loads a fresh one.
template <class Window>
void unloadSharedWindow()
{
    delete sharedWindowSlot<Window>().data();
}
