#pragma once

#include "dialogs/KeypadWindow.h"

#include <QString>
#include <optional>

class QPushButton;

// The numeric keypad: a modal window of large keys, with the keyboard working
// alongside, that collects digits, "00" and points into a display and hands
// the displayed text back when the operator confirms. The text is not
// checked. The window is hidden, not destroyed, after each call; closing it
// with the close box unloads it and counts as leaving.
class frmNumKey : public KeypadWindow {
    Q_OBJECT
public:
    explicit frmNumKey(QWidget *parent = nullptr);

    // Shows the keypad at the bottom right of the screen, its display starting
    // with pvDefault (empty when absent), and waits. True when the operator
    // confirmed ("確定" or Enter): pvInputText then holds the display text.
    // False when the operator left ("離開", Escape or the close box):
    // pvInputText is left as it was.
    bool ShowInput(QString &pvInputText, const std::optional<QString> &pvDefault = std::nullopt);
    // As ShowInput for a password: captioned "密碼輸入視窗", every character
    // shown as "*"; pvInputText receives the characters themselves.
    bool EnterPWD(QString &pvInputText, const std::optional<QString> &pvDefault = std::nullopt);
    // As ShowInput with pvHead as caption and status text ("數字輸入視窗" when
    // it is empty).
    bool ShowInput2(QString &pvInputText, const QString &pvHead,
                    const std::optional<QString> &pvDefault = std::nullopt);

    // txtDisp: read-only, it shows the typed text, masked for a password.
    QPushButton *cmdDot = nullptr; // appends "."

private:
    void Form_Load() override;
    void Form_KeyDown(int keyCode) override;
    void Form_KeyPress(int &keyAscii) override;
    void cmdDot_Click();
    void cmdBack_Click() override;
    void cmdDel_Click() override;
    // So that a following Enter or Space confirms.
    void afterKey() override;

    void clearText();
};
