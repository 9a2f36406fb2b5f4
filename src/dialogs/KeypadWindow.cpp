/*
 * Builds the frame the suite's keypads share: the grey fixed-size window, its display, the digit
 * key layout and the status strip, while each pad makes its own keys and supplies the back, clear
 * and after-key behaviour. runEntry shows the window modally; confirming and leaving both only
 * hide it, and mConfirmed alone tells them apart.
 */
#include "dialogs/KeypadWindow.h"

#include "diag/ErrReport.h"
#include "platform/Screen.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using platform::twips;

namespace {

const QColor kGrey(192, 192, 192);
const QColor kLightYellow(255, 255, 192);

} // namespace

QPixmap keypadBackPicture()
{
    // 48 by 32 pixels on a transparent ground: the cap's point sits at the left middle (2,16), its
    // body spans x 14 to 45 and y 3 to 29, and the cross is drawn inside the body.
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

KeypadWindow::KeypadWindow(QWidget *parent, const QString &caption, int clientWidth)
    : SuiteWindow(parent, caption), clientWidth(clientWidth)
{
    // Only a title and a close box: no minimise or maximise buttons, and a size the operator
    // cannot change.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(twips(clientWidth), twips(kClientHeight));
    setFont(windowFont());
    // Without background filling the grey Window colour would not be painted.
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kGrey);
    setPalette(grey);
    // Escape and Enter are the pad's own keys, handled by the preview.
    dialogKeys = false;

    txtDisp = new QLineEdit(this);
    txtDisp->setObjectName("txtDisp");
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A masked display shows "*" for each character, whatever the style's own mask.
    txtDisp->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    QPalette yellow = txtDisp->palette();
    yellow.setColor(QPalette::Base, kLightYellow);
    txtDisp->setPalette(yellow);
}

void KeypadWindow::placeDigitKeys(const int (&left)[3],
                                  const std::function<QPushButton *(const QString &, const QString &)> &makeKey)
{
    for (int digit = 1; digit <= 9; ++digit) {
        cmdNum[digit] = makeKey(QString::number(digit), QString("cmdNum%1").arg(digit));
        // Column and row come from digit-1: digit 7 gives column 0 and row 2-2 = 0, the top; digit
        // 5 gives column 1 and row 1; digit 1 gives column 0 and row 2, just above 0 and 00.
        cmdNum[digit]->setGeometry(twips(left[(digit - 1) % 3]), twips(kKeyTop[2 - (digit - 1) / 3]), twips(kKey),
                                   twips(kKey));
    }
    cmdNum[0] = makeKey("0", "cmdNum0");
    cmdNum[0]->setGeometry(twips(left[0]), twips(kKeyTop[3]), twips(kKey), twips(kKey));
    cmdNum[10] = makeKey("00", "cmdNum10");
    cmdNum[10]->setGeometry(twips(left[1]), twips(kKeyTop[3]), twips(kKey), twips(kKey));
}

void KeypadWindow::placeStatusBar()
{
    elaSBar = new ElasticPanel(this);
    elaSBar->setObjectName("elaSBar");
    elaSBar->setGeometry(0, twips(kStatusTop), twips(clientWidth), twips(kClientHeight - kStatusTop));
    elaMsg = new ElasticPanel(elaSBar);
    elaMsg->setObjectName("elaMsg");
    // elaMsg is placed inside the strip, 60 twips in from each side and 45 from top and bottom:
    // the strip is 5610-5160 = 450 high, the message 450-90 = 360.
    elaMsg->setGeometry(twips(60), twips(45), twips(clientWidth - 120), twips(kClientHeight - kStatusTop - 90));
    elaMsg->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void KeypadWindow::connectKeys()
{
    for (int index = 0; index <= 10; ++index)
        connect(cmdNum[index], &QPushButton::clicked, this, [this, index] { cmdNum_Click(index); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, &KeypadWindow::cmdExit_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &KeypadWindow::cmdEnter_Click);

    // connectKeys uses every key pointer and only the children existing now get previewed, so
    // every key must be made before this call.
    previewKeysOf(this);
    for (QWidget *child : findChildren<QWidget *>())
        previewKeysOf(child);
}

bool KeypadWindow::runEntry(QString &pvInputText, const QString &caption, const QString &status, bool masked,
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
        // Cleared before each entry so an earlier confirmation cannot make this one hand text
        // back.
        mConfirmed = false;
        PlaceFormBottomRight(*this);
        if (typesIntoDisplay)
            txtDisp->setFocus();
        // exec returns once confirm or leave hides the window; pvInputText is written only when
        // the pad was confirmed.
        exec();
        if (mConfirmed) {
            pvInputText = txtDisp->text();
            result = true;
        }
    });
    return result;
}

void KeypadWindow::cmdNum_Click(int index)
{
    // Two separate calls: a failure while adding the character still lets afterKey move the focus.
    tolerant([&] { appendText(index == 10 ? QStringLiteral("00") : QString::number(index)); });
    tolerant([&] { afterKey(); });
}

void KeypadWindow::cmdExit_Click()
{
    guarded("frmNumKey_cmdExit_Click", [&] { leave(); });
}

void KeypadWindow::cmdEnter_Click()
{
    guarded("frmNumKey_cmdEnter_Click", [&] { confirm(); });
}

void KeypadWindow::appendText(const QString &text) { txtDisp->setText(txtDisp->text() + text); }

void KeypadWindow::removeLast()
{
    const QString text = txtDisp->text();
    if (!text.isEmpty())
        txtDisp->setText(text.left(text.size() - 1));
}

void KeypadWindow::confirm()
{
    mConfirmed = true;
    hide();
}

void KeypadWindow::leave() { hide(); }
