#include "dialogs/frmNumKey.h"

#include "diag/ErrReport.h"
#include "dialogs/FocusKeys.h"
#include "platform/Screen.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using platform::twips;

namespace {

const QColor kGrey(192, 192, 192);
const QColor kLightYellow(255, 255, 192);

// Geometry in twips. Key buttons are 1000 square, in three columns and four
// rows under the display; the command buttons stand in a column on the right.
constexpr int kClientWidth = 4815;
constexpr int kClientHeight = 5610;
constexpr int kMargin = 120;
constexpr int kKey = 1000;
constexpr int kKeyLeft[3] = {120, 1260, 2400};
constexpr int kKeyTop[4] = {1005, 2025, 3045, 4065};
constexpr int kRightLeft = 3660;
constexpr int kRightWidth = 1035;
constexpr int kExitHeight = 525;

// The character a key types, as the key-press handling sees it: control
// characters included (Backspace 8, Enter 13, Escape 27); Delete types none.
int typedCharacter(const QKeyEvent &key)
{
    const QString text = key.text();
    if (!text.isEmpty())
        return text.at(0).unicode() == 0x7f ? 0 : text.at(0).unicode();
    switch (key.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: return 0;
    }
}

} // namespace

QPixmap keypadBackPicture()
{
    QPixmap picture(48, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cap;
    cap.moveTo(2, 16);
    cap.lineTo(14, 3);
    cap.lineTo(45, 3);
    cap.lineTo(45, 29);
    cap.lineTo(14, 29);
    cap.closeSubpath();
    painter.setPen(QPen(Qt::black, 2.5));
    painter.setBrush(Qt::white);
    painter.drawPath(cap);
    painter.drawLine(22, 10, 34, 22);
    painter.drawLine(34, 10, 22, 22);
    return picture;
}

frmNumKey::frmNumKey(QWidget *parent) : QDialog(parent)
{
    ButtonsAnswerEnter();
    setWindowTitle("數字輸入視窗");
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
    txtDisp->setGeometry(twips(kMargin), twips(kMargin), twips(kClientWidth - 2 * kMargin), twips(765));
    txtDisp->setReadOnly(true);
    txtDisp->setFocusPolicy(Qt::NoFocus);
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtDisp->setFont(suiteFont("Times New Roman", 36, true));
    txtDisp->setTextMargins(0, 0, 0, 0);
    // A masked display shows "*" for each character, whatever the style's own mask.
    txtDisp->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    QPalette yellow = txtDisp->palette();
    yellow.setColor(QPalette::Base, kLightYellow);
    txtDisp->setPalette(yellow);

    auto keyButton = [this](const QString &caption, const QString &name) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFont(suiteFont("Times New Roman", 24, true));
        button->setAutoDefault(false);
        return button;
    };
    // Rows from the top: 7 8 9, 4 5 6, 1 2 3, then 0, 00 and the point.
    for (int digit = 1; digit <= 9; ++digit) {
        cmdNum[digit] = keyButton(QString::number(digit), QString("cmdNum%1").arg(digit));
        cmdNum[digit]->setGeometry(twips(kKeyLeft[(digit - 1) % 3]), twips(kKeyTop[2 - (digit - 1) / 3]), twips(kKey),
                                   twips(kKey));
    }
    cmdNum[0] = keyButton("0", "cmdNum0");
    cmdNum[0]->setGeometry(twips(kKeyLeft[0]), twips(kKeyTop[3]), twips(kKey), twips(kKey));
    cmdNum[10] = keyButton("00", "cmdNum10");
    cmdNum[10]->setGeometry(twips(kKeyLeft[1]), twips(kKeyTop[3]), twips(kKey), twips(kKey));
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
    const int enterTop = kKeyTop[2] + kExitHeight + 20;
    cmdEnter->setGeometry(twips(kRightLeft), twips(enterTop), twips(kRightWidth), twips(kKeyTop[3] + kKey - enterTop));
    cmdEnter->setDefault(true);

    elaSBar = new ElasticPanel(this);
    elaSBar->setObjectName("elaSBar");
    elaSBar->setGeometry(0, twips(5160), twips(kClientWidth), twips(kClientHeight - 5160));
    elaMsg = new ElasticPanel(elaSBar);
    elaMsg->setObjectName("elaMsg");
    elaMsg->setGeometry(twips(60), twips(45), twips(kClientWidth - 120), twips(kClientHeight - 5160 - 90));
    elaMsg->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (int index = 0; index <= 10; ++index)
        connect(cmdNum[index], &QPushButton::clicked, this, [this, index] { cmdNum_Click(index); });
    connect(cmdDot, &QPushButton::clicked, this, &frmNumKey::cmdDot_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmNumKey::cmdBack_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmNumKey::cmdDel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmNumKey::cmdExit_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &frmNumKey::cmdEnter_Click);

    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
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
    const QString head = pvHead.isEmpty() ? QStringLiteral("數字輸入視窗") : pvHead;
    return runEntry(pvInputText, head, head, false, pvDefault);
}

bool frmNumKey::runEntry(QString &pvInputText, const QString &caption, const QString &status, bool masked,
                         const std::optional<QString> &pvDefault)
{
    bool result = false;
    // A failure ends the call at once and quietly, with the result reached.
    tolerant([&] {
        load();
        setWindowTitle(caption);
        elaMsg->setCaption(status);
        txtDisp->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        txtDisp->setText(pvDefault.value_or(QString()));
        mConfirmed = false;
        PlaceFormBottomRight(*this);
        exec();
        if (mConfirmed) {
            pvInputText = txtDisp->text();
            result = true;
        }
    });
    return result;
}

void frmNumKey::load()
{
    if (loaded)
        return;
    loaded = true;
    Form_Load();
}

void frmNumKey::Form_Load()
{
    guarded("frmNumKey_Form_Load", [&] { keyPreview = true; });
}

bool frmNumKey::eventFilter(QObject *watched, QEvent *event)
{
    // Keyboard preview: the window sees each key before the control it is
    // meant for, first as a key going down, then as the character it types.
    // A key the control passes on to the window is not seen twice.
    if (event->type() == QEvent::KeyPress && keyPreview) {
        QWidget *target = focusWidget() ? focusWidget() : this;
        if (watched == target) {
            auto *key = static_cast<QKeyEvent *>(event);
            Form_KeyDown(key->key());
            int keyAscii = typedCharacter(*key);
            if (keyAscii != 0) {
                Form_KeyPress(keyAscii);
                if (keyAscii == 0)
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmNumKey::keyPressEvent(QKeyEvent *event)
{
    // Escape and Enter are the keypad's own keys, handled by the preview; the
    // dialog's own key handling stays out.
    event->ignore();
}

void frmNumKey::Form_KeyDown(int keyCode)
{
    guarded("frmNumKey_Form_KeyDown", [&] {
        switch (keyCode) {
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
        if (keyAscii == 8) {
            cmdBack_Click();
        } else if (keyAscii == 13) {
            keyAscii = 0;
            cmdEnter_Click();
        } else if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == '.') {
            appendText(QString(QChar(keyAscii)));
        }
    });
}

void frmNumKey::cmdNum_Click(int index)
{
    tolerant([&] { appendText(index == 10 ? QStringLiteral("00") : QString::number(index)); });
    // So that a following Enter or Space confirms.
    tolerant([&] { cmdEnter->setFocus(); });
}

void frmNumKey::cmdDot_Click()
{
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

void frmNumKey::cmdExit_Click()
{
    guarded("frmNumKey_cmdExit_Click", [&] { leave(); });
}

void frmNumKey::cmdEnter_Click()
{
    guarded("frmNumKey_cmdEnter_Click", [&] { confirm(); });
}

void frmNumKey::appendText(const QString &text) { txtDisp->setText(txtDisp->text() + text); }

void frmNumKey::removeLast()
{
    const QString text = txtDisp->text();
    if (!text.isEmpty())
        txtDisp->setText(text.left(text.size() - 1));
}

void frmNumKey::clearText() { txtDisp->setText(QString()); }

void frmNumKey::confirm()
{
    mConfirmed = true;
    hide();
}

void frmNumKey::leave() { hide(); }

void frmNumKey::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // The close box unloads the window and counts as leaving.
    if (event->isAccepted()) {
        loaded = false;
        keyPreview = false;
    }
}
