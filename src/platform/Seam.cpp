#include "platform/Seam.h"

#include "platform/Screen.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QThread>
#include <QWidget>
#include <cstdlib>

namespace platform {

namespace {
Seam desktopSeam;
Seam *current = &desktopSeam;
} // namespace

Seam &seam() { return *current; }

void installSeam(Seam *replacement) { current = replacement ? replacement : &desktopSeam; }

Answer Seam::messageBox(const QString &text, Icon icon, Buttons buttons, const QString &title)
{
    QMessageBox box;
    // The suite's Ming face, as the windows use, not whatever face the
    // system would fall back to for Chinese text.
    box.setFont(suiteFont("新細明體", box.font().pointSizeF()));
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default:
        if (buttons == Buttons::YesNoDefaultNo)
            return Answer::No;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

std::optional<QString> Seam::inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                                      bool masked)
{
    QInputDialog dialog;
    dialog.setFont(suiteFont("新細明體", dialog.font().pointSizeF()));
    dialog.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void Seam::beep() { QApplication::beep(); }

void Seam::setPointer(Pointer pointer)
{
    // Clear every busy pointer first, so one call always leaves a single state.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (pointer == Pointer::Busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Seam::processEvents() { QCoreApplication::processEvents(); }

void Seam::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void Seam::sendKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Posted like a typed key, so Tab and Shift+Tab move the focus as they would.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

QDateTime Seam::now() { return QDateTime::currentDateTime(); }

// At once and without clean-up: connections are dropped with the process.
// The single-copy lock is given back first: _Exit skips the clean-up that would.
void Seam::endProgram()
{
    releaseSingleInstance();
    std::_Exit(0);
}

// The print system's (CUPS's) default queue.
QString Seam::defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

} // namespace platform
