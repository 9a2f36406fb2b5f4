#pragma once

#include "dialogs/ElasticPanel.h"
#include "dialogs/SuiteWindow.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QPixmap;
class QPushButton;

// What the suite's keypads share: a modal window of large keys under a
// display, a command column with "離開" and "確定" and a status strip at the
// bottom. An entry shows the pad at the bottom right of the screen and hands
// the displayed text back when the operator confirms; the text is not
// checked. The window is hidden, not destroyed, after each entry; closing it
// with the close box unloads it and counts as leaving.
class KeypadWindow : public SuiteWindow {
    Q_OBJECT
public:
    QLineEdit *txtDisp = nullptr;           // the display; masked for a password
    std::array<QPushButton *, 11> cmdNum{}; // digit keys by digit; index 10 is "00"
    QPushButton *cmdBack = nullptr;         // removes the last character
    QPushButton *cmdDel = nullptr;          // "清除": clears the display
    QPushButton *cmdExit = nullptr;         // "離開": leaves without a value
    QPushButton *cmdEnter = nullptr;        // "確定": confirms; the default button
    ElasticPanel *elaSBar = nullptr;        // bottom strip
    ElasticPanel *elaMsg = nullptr;         // status text inside the strip

protected:
    // Geometry in twips shared by the pads: keys 1000 square in four rows
    // under the display, the status strip below them.
    static constexpr int kClientHeight = 5610;
    static constexpr int kMargin = 120;
    static constexpr int kKey = 1000;
    static constexpr int kKeyTop[4] = {1005, 2025, 3045, 4065};
    static constexpr int kStatusTop = 5160;

    // Makes the grey window, clientWidth twips wide, and its light yellow
    // display; the pad places the display and makes its keys.
    KeypadWindow(QWidget *parent, const QString &caption, int clientWidth);

    // Makes the digit keys with makeKey(caption, name) in the number block
    // whose three columns start at left: 7 8 9, 4 5 6, 1 2 3 from the top,
    // then 0 and 00.
    void placeDigitKeys(const int (&left)[3],
                        const std::function<QPushButton *(const QString &, const QString &)> &makeKey);
    // Makes the status strip across the bottom of the window.
    void placeStatusBar();
    // Connects the digit and command keys and lets the window preview the
    // keys of all its controls.
    void connectKeys();

    // The entry every method runs: prepares the window, shows it at the
    // bottom right and hands the display text back when confirmed.
    // resetFont sets the display back to 24 point first.
    bool runEntry(QString &pvInputText, const QString &caption, const QString &status, bool masked,
                  const std::optional<QString> &pvDefault, bool resetFont = false);

    void cmdNum_Click(int index);
    virtual void cmdBack_Click() = 0;
    virtual void cmdDel_Click() = 0;
    void cmdExit_Click();
    void cmdEnter_Click();
    // Where the focus goes after a character key.
    virtual void afterKey() = 0;

    // The actions on the display.
    void appendText(const QString &text);
    void removeLast();

    // Set on a pad that types into its display: an entry gives it the focus.
    bool typesIntoDisplay = false;

private:
    void confirm();
    void leave();

    const int clientWidth;
    bool mConfirmed = false; // set only by confirming
};

// The backspace key's picture, a key cap pointing left with a cross in it.
QPixmap keypadBackPicture();
