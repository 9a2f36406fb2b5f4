#pragma once

#include <QDateTime>
#include <QString>
#include <Qt>
#include <optional>

// The operator-facing services of the desktop (message boxes, input box,
// beep, mouse pointer, pending window messages, pauses, synthesised keys and
// the clock) go through one replaceable seam, so tests can answer for the
// operator and record what the program asked.
namespace platform {

// Caption of every message box and input box.
inline const QString kAppTitle = QStringLiteral("AutoZEL");

enum class Icon { None, Information, Warning, Critical, Question };
// YesNoDefaultNo: a question whose safe answer is No; Enter and Escape give No.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class Answer { Ok, Cancel, Yes, No };
enum class Pointer { Default, Busy };

class Seam {
public:
    virtual ~Seam() = default;
    // Shows a modal message box captioned title (kAppTitle when empty) and
    // returns the button pressed.
    virtual Answer messageBox(const QString &text, Icon icon, Buttons buttons, const QString &title);
    // Asks for one line of text; empty optional when the operator cancels.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                                            bool masked);
    // Sounds the system beep.
    virtual void beep();
    // Sets the application-wide mouse pointer.
    virtual void setPointer(Pointer pointer);
    // Lets pending window messages be processed.
    virtual void processEvents();
    // Suspends the program for ms milliseconds without repainting.
    virtual void pause(int ms);
    // Sends a keystroke to the window that has the focus.
    virtual void sendKey(int key, Qt::KeyboardModifiers modifiers);
    // The workstation's local date and time.
    virtual QDateTime now();
    // Ends the program at once, without further clean-up.
    virtual void endProgram();
    // Name of the system's default printer; empty when there is none.
    virtual QString defaultPrinterName();
};

// The seam in force: the desktop's own unless a test installed another.
Seam &seam();
// Installs a seam (nullptr restores the desktop's own); the caller keeps ownership.
void installSeam(Seam *replacement);

// Shorthands for the calls the program makes most.
inline Answer messageBox(const QString &text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                         const QString &title = QString())
{
    return seam().messageBox(text, icon, buttons, title);
}
inline void beep() { seam().beep(); }
inline void processEvents() { seam().processEvents(); }
inline QDateTime now() { return seam().now(); }

} // namespace platform
