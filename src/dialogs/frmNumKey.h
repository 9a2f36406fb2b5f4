#pragma once

#include "dialogs/ElasticPanel.h"

#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QLineEdit;
class QPixmap;
class QPushButton;

// The numeric keypad: a modal window of large keys, with the keyboard working
// alongside, that collects digits, "00" and points into a display and hands
// the displayed text back when the operator confirms. The text is not
// checked. The window is hidden, not destroyed, after each call; closing it
// with the close box unloads it and counts as leaving.
class frmNumKey : public QDialog {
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

    QLineEdit *txtDisp = nullptr;            // read-only display of the typed text, masked for a password
    std::array<QPushButton *, 11> cmdNum{};  // digit keys by digit; index 10 is "00"
    QPushButton *cmdDot = nullptr;           // appends "."
    QPushButton *cmdBack = nullptr;          // removes the last character
    QPushButton *cmdDel = nullptr;           // "清除": clears the display
    QPushButton *cmdExit = nullptr;          // "離開": leaves without a value
    QPushButton *cmdEnter = nullptr;         // "確定": confirms; the default button
    ElasticPanel *elaSBar = nullptr;         // bottom strip
    ElasticPanel *elaMsg = nullptr;          // status text inside the strip

    // Whether the window is loaded (its load step has run since the last unload).
    bool isLoaded() const { return loaded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The entry every method runs: prepares the window, shows it at the
    // bottom right and hands the display text back when confirmed.
    bool runEntry(QString &pvInputText, const QString &caption, const QString &status, bool masked,
                  const std::optional<QString> &pvDefault);
    void load();
    void Form_Load();
    void Form_KeyDown(int keyCode);
    void Form_KeyPress(int &keyAscii);
    void cmdNum_Click(int index);
    void cmdDot_Click();
    void cmdBack_Click();
    void cmdDel_Click();
    void cmdExit_Click();
    void cmdEnter_Click();

    // The actions on the display.
    void appendText(const QString &text);
    void removeLast();
    void clearText();
    void confirm();
    void leave();

    bool mConfirmed = false; // set only by confirming
    bool loaded = false;
    bool keyPreview = false;
};

// The backspace key's picture, a key cap pointing left with a cross in it;
// the alphanumeric keypad shows it too.
QPixmap keypadBackPicture();
