#include "lib/reports/frmANumKey.h"

#include "diag/ErrReport.h"
#include "dialogs/FocusKeys.h"
#include "dialogs/frmNumKey.h"
#include "platform/Screen.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using platform::twips;

namespace {

const QColor kGrey(192, 192, 192);
const QColor kLightYellow(255, 255, 192);

// Geometry in twips. The letter keys stand in five rows of six in the panel
// on the left; the number block and the command column on the right share
// four rows of 1000-twip keys under the display.
constexpr int kClientWidth = 10410;
constexpr int kClientHeight = 5610;
constexpr int kMargin = 120;
constexpr int kKey = 1000;
constexpr int kKeyTop[4] = {1005, 2025, 3045, 4065};
constexpr int kKeysBottom = 5065;
constexpr int kPanelLeft = kMargin;
constexpr int kPanelWidth = 5805;
constexpr int kAlphaWidth = 885;
constexpr int kAlphaHeight = 775;
constexpr int kAlphaPad = 60;
constexpr int kAlphaPitchX = 960;
constexpr int kAlphaPitchY = 805;
constexpr int kNumLeft[3] = {6045, 7065, 8085};
constexpr int kRightLeft = 9205;
constexpr int kRightWidth = 1035;
constexpr int kDisplayWidth = 5955;
constexpr int kStatusTop = 5160;

// Captions of cmdAlpha 0 to 30: member 0 and the second "D" (28) are hidden.
const QStringList kAlphaCaptions{"7", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
                                 "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "%", "D", ".", "-"};

} // namespace

frmANumKey::frmANumKey(QWidget *parent) : QDialog(parent)
{
    ButtonsAnswerEnter();
    setWindowTitle("英文數字輸入視窗");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(twips(kClientWidth), twips(kClientHeight));
    setFont(suiteFont("新細明體", 12));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kGrey);
    setPalette(grey);

    txtDisp = new QLineEdit(this);
    txtDisp->setObjectName("txtDisp");
    txtDisp->setGeometry(twips(kRightLeft + kRightWidth - kDisplayWidth), twips(kMargin), twips(kDisplayWidth),
                         twips(765));
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtDisp->setFont(suiteFont("Times New Roman", 24, true));
    QPalette yellow = txtDisp->palette();
    yellow.setColor(QPalette::Base, kLightYellow);
    txtDisp->setPalette(yellow);
    // A masked display shows "*" for each character, whatever the style's own mask.
    txtDisp->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");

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
    for (int index = 0; index <= 30; ++index) {
        cmdAlpha[index] = button(vsElastic1, kAlphaCaptions[index], QString("cmdAlpha%1").arg(index),
                                 suiteFont("Times New Roman", 21.75, true));
        const int place = qMax(index, 1) - 1;
        cmdAlpha[index]->setGeometry(twips(kAlphaPad + place % 6 * kAlphaPitchX),
                                     twips(kAlphaPad / 2 + place / 6 * kAlphaPitchY), twips(kAlphaWidth),
                                     twips(kAlphaHeight));
    }
    cmdAlpha[0]->hide();
    cmdAlpha[28]->hide();

    // Rows from the top: 7 8 9, 4 5 6, 1 2 3, then 0, 00 and 清除.
    const QFont digitFont = suiteFont("Times New Roman", 24, true);
    for (int digit = 1; digit <= 9; ++digit) {
        cmdNum[digit] = button(this, QString::number(digit), QString("cmdNum%1").arg(digit), digitFont);
        cmdNum[digit]->setGeometry(twips(kNumLeft[(digit - 1) % 3]), twips(kKeyTop[2 - (digit - 1) / 3]), twips(kKey),
                                   twips(kKey));
    }
    cmdNum[0] = button(this, "0", "cmdNum0", digitFont);
    cmdNum[0]->setGeometry(twips(kNumLeft[0]), twips(kKeyTop[3]), twips(kKey), twips(kKey));
    cmdNum[10] = button(this, "00", "cmdNum10", digitFont);
    cmdNum[10]->setGeometry(twips(kNumLeft[1]), twips(kKeyTop[3]), twips(kKey), twips(kKey));
    cmdDel = button(this, "清除", "cmdDel", suiteFont("新細明體", 16, true));
    cmdDel->setGeometry(twips(kNumLeft[2]), twips(kKeyTop[3]), twips(kKey), twips(kKey));

    cmdBack = button(this, QString(), "cmdBack", suiteFont("新細明體", 16, true));
    cmdBack->setIcon(QIcon(keypadBackPicture()));
    cmdBack->setIconSize(QSize(48, 32));
    cmdBack->setGeometry(twips(kRightLeft), twips(kKeyTop[0]), twips(kRightWidth), twips(kKey));
    cmdExit = button(this, "離開", "cmdExit", suiteFont("新細明體", 16, true));
    cmdExit->setGeometry(twips(kRightLeft), twips(kKeyTop[1]), twips(kRightWidth), twips(kKey));
    cmdEnter = button(this, "確定", "cmdEnter", suiteFont("新細明體", 16, true));
    cmdEnter->setGeometry(twips(kRightLeft), twips(kKeyTop[2]), twips(kRightWidth), twips(kKeysBottom - kKeyTop[2]));
    cmdEnter->setDefault(true);

    elaSBar = new ElasticPanel(this);
    elaSBar->setObjectName("elaSBar");
    elaSBar->setGeometry(0, twips(kStatusTop), twips(kClientWidth), twips(kClientHeight - kStatusTop));
    elaMsg = new ElasticPanel(elaSBar);
    elaMsg->setObjectName("elaMsg");
    elaMsg->setGeometry(twips(60), twips(45), twips(kClientWidth - 120), twips(kClientHeight - kStatusTop - 90));
    elaMsg->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (int index = 1; index <= 30; ++index)
        connect(cmdAlpha[index], &QPushButton::clicked, this, [this, index] { cmdAlpha_Click(index); });
    for (int index = 0; index <= 10; ++index)
        connect(cmdNum[index], &QPushButton::clicked, this, [this, index] { cmdNum_Click(index); });
    connect(cmdBack, &QPushButton::clicked, this, &frmANumKey::cmdBack_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmANumKey::cmdDel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmANumKey::cmdExit_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &frmANumKey::cmdEnter_Click);

    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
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
    return runEntry(pvInputText, pvHeader.isEmpty() ? QStringLiteral("英文數字輸入視窗") : pvHeader, pvHeader, false,
                    pvDefault, true);
}

bool frmANumKey::runEntry(QString &pvInputText, const QString &caption, const QString &status, bool masked,
                          const std::optional<QString> &pvDefault, bool resetFont)
{
    bool result = false;
    // A failure ends the call at once and quietly, with the result reached.
    tolerant([&] {
        load();
        setWindowTitle(caption);
        elaMsg->setCaption(status);
        txtDisp->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        if (resetFont) {
            QFont font = txtDisp->font();
            font.setPointSize(24);
            txtDisp->setFont(font);
        }
        txtDisp->setText(pvDefault.value_or(QString()));
        mConfirmed = false;
        PlaceFormBottomRight(*this);
        txtDisp->setFocus();
        exec();
        if (mConfirmed) {
            pvInputText = txtDisp->text();
            result = true;
        }
    });
    return result;
}

void frmANumKey::load()
{
    if (loaded)
        return;
    loaded = true;
    Form_Load();
}

void frmANumKey::Form_Load()
{
    guarded("frmNumKey_Form_Load", [&] {
        keyPreview = true;
        elaMsg->setCaption("英文/數字輸入視窗");
    });
}

bool frmANumKey::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        txtDisp->setFocus();
    return QDialog::event(event);
}

bool frmANumKey::eventFilter(QObject *watched, QEvent *event)
{
    // Keyboard preview: the window sees each key before the control it is
    // meant for. Only Enter is the window's; every other key goes on to the
    // display, which types, deletes and moves the caret as a text box does.
    if (event->type() == QEvent::KeyPress && keyPreview) {
        QWidget *target = focusWidget() ? focusWidget() : this;
        if (watched == target) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                int keyAscii = 13;
                Form_KeyPress(keyAscii);
                if (keyAscii == 0)
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmANumKey::keyPressEvent(QKeyEvent *event)
{
    // Keys the display passes on (Escape among them) do nothing here.
    event->ignore();
}

void frmANumKey::Form_KeyPress(int &keyAscii)
{
    guarded("frmNumKey_Form_KeyPress", [&] {
        if (keyAscii == 13) {
            keyAscii = 0;
            cmdEnter_Click();
        }
    });
}

void frmANumKey::cmdAlpha_Click(int index)
{
    tolerant([&] { txtDisp->setText(txtDisp->text() + cmdAlpha[index]->text()); });
    tolerant([&] { backToDisplay(); });
}

void frmANumKey::cmdNum_Click(int index)
{
    tolerant([&] { txtDisp->setText(txtDisp->text() + (index == 10 ? QStringLiteral("00") : QString::number(index))); });
    tolerant([&] { backToDisplay(); });
}

void frmANumKey::cmdBack_Click()
{
    guarded("frmNumKey_cmdBack_Click", [&] {
        const QString text = txtDisp->text();
        if (!text.isEmpty())
            txtDisp->setText(text.left(text.size() - 1));
        backToDisplay();
    });
}

void frmANumKey::cmdDel_Click()
{
    tolerant([&] { txtDisp->clear(); });
}

void frmANumKey::cmdExit_Click()
{
    guarded("frmNumKey_cmdExit_Click", [&] { hide(); });
}

void frmANumKey::cmdEnter_Click()
{
    guarded("frmNumKey_cmdEnter_Click", [&] {
        mConfirmed = true;
        hide();
    });
}

void frmANumKey::backToDisplay()
{
    txtDisp->setCursorPosition(static_cast<int>(txtDisp->text().size()));
    txtDisp->setFocus();
}

void frmANumKey::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // The close box unloads the window and counts as leaving.
    if (event->isAccepted()) {
        loaded = false;
        keyPreview = false;
    }
}
