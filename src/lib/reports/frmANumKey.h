#pragma once

#include "dialogs/ElasticPanel.h"
#include "dialogs/KeypadWindow.h"

#include <QString>
#include <array>
#include <optional>

class QPushButton;

// The alphanumeric keypad: a modal window of letter, digit and sign keys for
// entering codes, with the keyboard typing straight into its display. It
// hands the displayed text back when the operator confirms; the text is not
// checked. The window is hidden, not destroyed, after each call; closing it
// with the close box unloads it and counts as leaving.
class frmANumKey : public KeypadWindow {
    Q_OBJECT
public:
    explicit frmANumKey(QWidget *parent = nullptr);

    // Shows the keypad at the bottom right of the screen, its display starting
    // with pvDefault (empty when absent), and waits. True when the operator
    // confirmed ("確定" or Enter): pvInputText then holds the display text.
    // False when the operator left ("離開" or the close box): pvInputText is
    // left as it was.
    bool ShowInput(QString &pvInputText, const std::optional<QString> &pvDefault = std::nullopt);
    // As ShowInput for a password: every character shown as "*".
    bool EnterPWD(QString &pvInputText, const std::optional<QString> &pvDefault = std::nullopt);
    // As ShowInput with pvHeader as caption ("英文數字輸入視窗" when it is
    // empty) and as status text.
    bool ShowInput2(QString &pvInputText, const QString &pvHeader,
                    const std::optional<QString> &pvDefault = std::nullopt);

    // txtDisp: the typed text; it takes the keyboard's input.
    ElasticPanel *vsElastic1 = nullptr;       // holds the letter keys
    std::array<QPushButton *, 31> cmdAlpha{}; // letter and sign keys 1 to 30; 0 and 28 are hidden

protected:
    bool event(QEvent *event) override;

private:
    void Form_Load() override;
    void Form_KeyPress(int &keyAscii) override;
    void cmdAlpha_Click(int index);
    void cmdBack_Click() override;
    void cmdDel_Click() override;
    void afterKey() override;

    // Puts the caret at the end of the display and the focus back on it.
    void backToDisplay();
};
