#pragma once

#include "dialogs/ElasticPanel.h"

#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QLineEdit;
class QPushButton;

// The alphanumeric keypad: a modal window of letter, digit and sign keys for
// entering codes, with the keyboard typing straight into its display. It
// hands the displayed text back when the operator confirms; the text is not
// checked. The window is hidden, not destroyed, after each call; closing it
// with the close box unloads it and counts as leaving.
class frmANumKey : public QDialog {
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

    QLineEdit *txtDisp = nullptr;              // the typed text; takes the keyboard's input
    ElasticPanel *vsElastic1 = nullptr;        // holds the letter keys
    std::array<QPushButton *, 31> cmdAlpha{};  // letter and sign keys 1 to 30; 0 and 28 are hidden
    std::array<QPushButton *, 11> cmdNum{};    // digit keys by digit; index 10 is "00"
    QPushButton *cmdDel = nullptr;             // "清除": clears the display
    QPushButton *cmdBack = nullptr;            // removes the last character
    QPushButton *cmdExit = nullptr;            // "離開": leaves without a value
    QPushButton *cmdEnter = nullptr;           // "確定": confirms; the default button
    ElasticPanel *elaSBar = nullptr;           // bottom strip
    ElasticPanel *elaMsg = nullptr;            // status text inside the strip

    // Whether the window is loaded (its load step has run since the last unload).
    bool isLoaded() const { return loaded; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool runEntry(QString &pvInputText, const QString &caption, const QString &status, bool masked,
                  const std::optional<QString> &pvDefault, bool resetFont = false);
    void load();
    void Form_Load();
    void Form_KeyPress(int &keyAscii);
    void cmdAlpha_Click(int index);
    void cmdNum_Click(int index);
    void cmdBack_Click();
    void cmdDel_Click();
    void cmdExit_Click();
    void cmdEnter_Click();

    // Puts the caret at the end of the display and the focus back on it.
    void backToDisplay();

    bool mConfirmed = false; // set only by confirming
    bool loaded = false;
    bool keyPreview = false;
};
