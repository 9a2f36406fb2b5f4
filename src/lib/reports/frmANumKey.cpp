/*
 * An alphanumeric keypad window on KeypadWindow. The constructor lays out the display, 31 letter
 * keys in an ElasticPanel, the number block and the command column, then connects them. Each
 * letter key appends its caption and returns the caret and focus to the display. The three public
 * entry points all go through runEntry and differ in caption, status text and password mode. Enter
 * pressed on the keyboard takes the same path as the confirm button.
 */
#include "lib/reports/frmANumKey.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"

#include <QEvent>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>

using platform::twips;

namespace {

// Geometry in twips. The letter keys stand in five rows of six in the panel
// on the left; the number block and the command column on the right share
// the rows of keys under the display.
constexpr int kClientWidth = 10410;
// Shared bottom edge: the panel and the confirm key take their heights as kKeysBottom less their
// top.
constexpr int kKeysBottom = 5065;
constexpr int kPanelLeft = 120; // the window's margin
constexpr int kPanelWidth = 5805;
constexpr int kAlphaWidth = 885;
constexpr int kAlphaHeight = 775;
constexpr int kAlphaPad = 60;
// The pitch minus the key size gives the gaps: 960 - 885 = 75 twips across and 805 - 775 = 30
// twips down.
constexpr int kAlphaPitchX = 960;
constexpr int kAlphaPitchY = 805;
constexpr int kNumLeft[3] = {6045, 7065, 8085};
constexpr int kRightLeft = 9205;
constexpr int kRightWidth = 1035;
constexpr int kDisplayWidth = 5955;

// Captions of cmdAlpha 0 to 30: member 0 and the second "D" (28) are hidden.
const QStringList kAlphaCaptions{"7", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
                                 "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "%", "D", ".", "-"};

} // namespace

frmANumKey::frmANumKey(QWidget *parent) : KeypadWindow(parent, "英文數字輸入視窗", kClientWidth)
{
    // The display's right edge lines up with the command column: left = 9205 + 1035 - 5955 = 4285
    // twips.
    txtDisp->setGeometry(twips(kRightLeft + kRightWidth - kDisplayWidth), twips(kMargin), twips(kDisplayWidth),
                         twips(765));
    txtDisp->setFont(suiteFont("Times New Roman", 24, true));
    typesIntoDisplay = true;

    // The keys never take the focus: the keyboard keeps typing into the display.
    auto button = [](QWidget *parent, const QString &caption, const QString &name, const QFont &font) {
        auto *key = new QPushButton(caption, parent);
        key->setObjectName(name);
        key->setFont(font);
        key->setAutoDefault(false);
        key->setFocusPolicy(Qt::NoFocus);
        return key;
    };

    vsElastic1 = new ElasticPanel(this);
    vsElastic1->setObjectName("vsElastic1");
    vsElastic1->setGeometry(twips(kPanelLeft), twips(kKeyTop[0]), twips(kPanelWidth), twips(kKeysBottom - kKeyTop[0]));
    // Members 0 to 30 are all created, so the hide calls below and the array never meet a null
    // key.
    for (int index = 0; index <= 30; ++index) {
        cmdAlpha[index] = button(vsElastic1, kAlphaCaptions[index], QString("cmdAlpha%1").arg(index),
                                 suiteFont("Times New Roman", 21.75, true));
        // Members 0 and 1 share place 0, and 1 to 30 fill places 0 to 29, five rows of six. Member
        // 14 gives place 13, column 1 of row 2: x = 60 + 960 = 1020 and y = 30 + 2 × 805 = 1640
        // twips.
        const int place = qMax(index, 1) - 1;
        cmdAlpha[index]->setGeometry(twips(kAlphaPad + place % 6 * kAlphaPitchX),
                                     twips(kAlphaPad / 2 + place / 6 * kAlphaPitchY), twips(kAlphaWidth),
                                     twips(kAlphaHeight));
    }
    // Member 0 lies under member 1, and 28 repeats "D"; hidden keys cannot be clicked.
    cmdAlpha[0]->hide();
    cmdAlpha[28]->hide();

    // The number block, and 清除 beside 00.
    const QFont digitFont = suiteFont("Times New Roman", 24, true);
    placeDigitKeys(kNumLeft,
                   [&](const QString &caption, const QString &name) { return button(this, caption, name, digitFont); });
    cmdDel = button(this, "清除", "cmdDel", suiteFont("新細明體", 16, true));
    cmdDel->setGeometry(twips(kNumLeft[2]), twips(kKeyTop[3]), twips(kKey), twips(kKey));

    cmdBack = button(this, QString(), "cmdBack", suiteFont("新細明體", 16, true));
    cmdBack->setIcon(QIcon(keypadBackPicture()));
    cmdBack->setIconSize(QSize(48, 32));
    cmdBack->setGeometry(twips(kRightLeft), twips(kKeyTop[0]), twips(kRightWidth), twips(kKey));
    cmdExit = button(this, "離開", "cmdExit", suiteFont("新細明體", 16, true));
    cmdExit->setGeometry(twips(kRightLeft), twips(kKeyTop[1]), twips(kRightWidth), twips(kKey));
    cmdEnter = button(this, "確定", "cmdEnter", suiteFont("新細明體", 16, true));
    // The confirm key stretches from the third key row down to the panel's bottom.
    cmdEnter->setGeometry(twips(kRightLeft), twips(kKeyTop[2]), twips(kRightWidth), twips(kKeysBottom - kKeyTop[2]));
    cmdEnter->setDefault(true);

    placeStatusBar();

    // Each key is bound by its index, so cmdAlpha_Click reads that key's own caption.
    for (int index = 1; index <= 30; ++index)
        connect(cmdAlpha[index], &QPushButton::clicked, this, [this, index] { cmdAlpha_Click(index); });
    connectKeys();
}

bool frmANumKey::ShowInput(QString &pvInputText, const std::optional<QString> &pvDefault)
{
    return runEntry(pvInputText, "英文數字輸入視窗", QString(), false, pvDefault);
}

bool frmANumKey::EnterPWD(QString &pvInputText, const std::optional<QString> &pvDefault)
{
    return runEntry(pvInputText, "密碼輸入視窗", "請輸入密碼..", true, pvDefault);
}

bool frmANumKey::ShowInput2(QString &pvInputText, const QString &pvHeader, const std::optional<QString> &pvDefault)
{
    // An empty header still gives the window its default caption, while the status text stays
    // empty.
    return runEntry(pvInputText, pvHeader.isEmpty() ? QStringLiteral("英文數字輸入視窗") : pvHeader, pvHeader, false,
                    pvDefault, true);
}

void frmANumKey::Form_Load()
{
    guarded("frmNumKey_Form_Load", [&] {
        keyPreview = true;
        elaMsg->setCaption("英文/數字輸入視窗");
    });
}

// Each activation puts the focus on the display, so typing goes there at once.
bool frmANumKey::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        txtDisp->setFocus();
    return KeypadWindow::event(event);
}

void frmANumKey::Form_KeyPress(int &keyAscii)
{
    guarded("frmNumKey_Form_KeyPress", [&] {
        // 13 is the carriage return. Zeroing it keeps the key from going further, and the entry is
        // confirmed as by the confirm button.
        if (keyAscii == 13) {
            keyAscii = 0;
            cmdEnter_Click();
        }
    });
}

void frmANumKey::cmdAlpha_Click(int index)
{
    // The calls are separate, so the caret and focus return even when appending fails.
    tolerant([&] { appendText(cmdAlpha[index]->text()); });
    tolerant([&] { afterKey(); });
}

void frmANumKey::afterKey() { backToDisplay(); }

void frmANumKey::cmdBack_Click()
{
    guarded("frmNumKey_cmdBack_Click", [&] {
        removeLast();
        backToDisplay();
    });
}

void frmANumKey::cmdDel_Click()
{
    // Clears the whole display; the caret and focus are not moved.
    tolerant([&] { txtDisp->clear(); });
}

void frmANumKey::backToDisplay()
{
    // With the caret at the end, the next typed character is appended.
    txtDisp->setCursorPosition(static_cast<int>(txtDisp->text().size()));
    txtDisp->setFocus();
}
