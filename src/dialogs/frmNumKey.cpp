/*
 * Builds the numeric keypad on the base keypad window and routes keyboard keys and button clicks
 * to the same text actions. The constructor places the display, the digit block (through the
 * base), the point key and a right-hand column of back, clear, leave and confirm buttons, all
 * sized in twips. The three public entry points differ only in the caption, status text and
 * masking they pass to runEntry. The key handlers and clicks then edit the display until a confirm
 * or a leave ends the call.
 */
#include "dialogs/frmNumKey.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>

using platform::twips;

namespace {

// Geometry in twips. Key buttons stand in three columns under the display;
// the command buttons stand in a column on the right.
constexpr int kClientWidth = 4815;
constexpr int kKeyLeft[3] = {120, 1260, 2400};
constexpr int kRightLeft = 3660;
constexpr int kRightWidth = 1035;
constexpr int kExitHeight = 525;

} // namespace

frmNumKey::frmNumKey(QWidget *parent) : KeypadWindow(parent, "數字輸入視窗", kClientWidth)
{
    // The display spans the client width less a margin on each side. It is read-only and takes no
    // focus, so its text changes only through the key actions below.
    txtDisp->setGeometry(twips(kMargin), twips(kMargin), twips(kClientWidth - 2 * kMargin), twips(765));
    txtDisp->setReadOnly(true);
    txtDisp->setFocusPolicy(Qt::NoFocus);
    txtDisp->setFont(suiteFont("Times New Roman", 36, true));
    txtDisp->setTextMargins(0, 0, 0, 0);

    auto keyButton = [this](const QString &caption, const QString &name) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFont(suiteFont("Times New Roman", 24, true));
        // No key button is auto-default, so only 確定, made default below, answers a bare Enter.
        button->setAutoDefault(false);
        return button;
    };
    // The number block, and the point beside 00.
    placeDigitKeys(kKeyLeft, keyButton);
    cmdDot = keyButton(".", "cmdDot");
    cmdDot->setGeometry(twips(kKeyLeft[2]), twips(kKeyTop[3]), twips(kKey), twips(kKey));

    auto commandButton = [this](const QString &caption, const QString &name) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFont(suiteFont("新細明體", 16, true));
        button->setAutoDefault(false);
        return button;
    };
    cmdBack = commandButton(QString(), "cmdBack");
    cmdBack->setIcon(QIcon(keypadBackPicture()));
    cmdBack->setIconSize(QSize(48, 32));
    cmdBack->setGeometry(twips(kRightLeft), twips(kKeyTop[0]), twips(kRightWidth), twips(kKey));
    cmdDel = commandButton("清除", "cmdDel");
    cmdDel->setGeometry(twips(kRightLeft), twips(kKeyTop[1]), twips(kRightWidth), twips(kKey));
    cmdExit = commandButton("離開", "cmdExit");
    cmdExit->setGeometry(twips(kRightLeft), twips(kKeyTop[2]), twips(kRightWidth), twips(kExitHeight));
    // From about the middle of the third key row to the bottom of the fourth;
    // 離開 above it keeps the height of a finger.
    cmdEnter = commandButton("確定", "cmdEnter");
    // Worked through: 離開 ends at kKeyTop[2] + 525 and 確定 starts 20 twips lower. Its height then
    // runs to kKeyTop[3] + kKey, the bottom of the fourth key row, so the two share the column
    // without overlapping.
    const int enterTop = kKeyTop[2] + kExitHeight + 20;
    cmdEnter->setGeometry(twips(kRightLeft), twips(enterTop), twips(kRightWidth), twips(kKeyTop[3] + kKey - enterTop));
    cmdEnter->setDefault(true);

    placeStatusBar();

    connect(cmdDot, &QPushButton::clicked, this, &frmNumKey::cmdDot_Click);
    connectKeys();
}

bool frmNumKey::ShowInput(QString &pvInputText, const std::optional<QString> &pvDefault)
{
    return runEntry(pvInputText, "數字輸入視窗", "請輸入數字..", false, pvDefault);
}

bool frmNumKey::EnterPWD(QString &pvInputText, const std::optional<QString> &pvDefault)
{
    return runEntry(pvInputText, "密碼輸入視窗", "請輸入密碼", true, pvDefault);
}

bool frmNumKey::ShowInput2(QString &pvInputText, const QString &pvHead, const std::optional<QString> &pvDefault)
{
    // An empty pvHead falls back to the standard caption, which then also serves as the status
    // text; in ShowInput the two texts differ.
    const QString head = pvHead.isEmpty() ? QStringLiteral("數字輸入視窗") : pvHead;
    return runEntry(pvInputText, head, head, false, pvDefault);
}

void frmNumKey::Form_Load()
{
    guarded("frmNumKey_Form_Load", [&] { keyPreview = true; });
}

void frmNumKey::Form_KeyDown(int keyCode)
{
    guarded("frmNumKey_Form_KeyDown", [&] {
        switch (keyCode) {
        // Delete clears the whole display; the one-character backspace arrives through
        // Form_KeyPress as code 8.
        case Qt::Key_Escape: cmdExit_Click(); break;
        case Qt::Key_Delete: clearText(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: cmdEnter_Click(); break;
        default: break;
        }
    });
}

void frmNumKey::Form_KeyPress(int &keyAscii)
{
    guarded("frmNumKey_Form_KeyPress", [&] {
        // Any character other than a digit, the point, backspace or CR is dropped, so letters
        // typed on the keyboard never reach the display.
        if (keyAscii == 8) {
            cmdBack_Click();
        } else if (keyAscii == 13) {
            // Enter is zeroed through the reference before confirming, so the caller gets 0 back
            // for it.
            keyAscii = 0;
            cmdEnter_Click();
        } else if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == '.') {
            appendText(QString(QChar(keyAscii)));
        }
    });
}

void frmNumKey::afterKey() { cmdEnter->setFocus(); }

void frmNumKey::cmdDot_Click()
{
    // Failures of the point and clear buttons are passed over without a report; the back button's
    // failures go through guarded.
    tolerant([&] { appendText("."); });
}

void frmNumKey::cmdBack_Click()
{
    guarded("frmNumKey_cmdBack_Click", [&] { removeLast(); });
}

void frmNumKey::cmdDel_Click()
{
    tolerant([&] { clearText(); });
}

void frmNumKey::clearText() { txtDisp->setText(QString()); }
