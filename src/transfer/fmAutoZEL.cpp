#include "transfer/fmAutoZEL.h"

#include "db/Client.h"
#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "dialogs/ElasticPanel.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/FocusKeys.h"
#include "dialogs/IndexTab.h"
#include "dialogs/SuiteWindow.h"
#include "dialogs/frmCode.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmNumKey.h"
#include "platform/Screen.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"
#include "transfer/DishSheet.h"
#include "transfer/Transfer.h"
#include "transfer/TransferSheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <utility>

using platform::twips;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QColor kGreyText(0x80, 0x80, 0x80);
const QColor kPink(0xFF, 0xC0, 0xC0);
const QColor kLightCyan(0xC0, 0xFF, 0xFF);
const QColor kTransferred(255, 0, 0); // RGB value 255: red
// A row of which a dish could not be written: never red, so it never reads as done.
const QColor kFailed(192, 0, 192); // magenta
// A row that another workstation carried while this run was under way.
const QColor kSkipped(0, 0, 192); // blue

// The columns of the booking list fgList.
enum ListColumn { colCode = 0, colWaiter = 1, colTable = 2, colOrder = 3, colCheckNo = 4, colCount = 5 };

// A row of the booking list as the run reads it.
Booking bookingOf(const FlexGrid &list, int row)
{
    Booking booking;
    booking.code = list.textMatrix(row, colCode);
    booking.waiter = list.textMatrix(row, colWaiter);
    booking.table = list.textMatrix(row, colTable);
    booking.tables = leadingNumber(list.textMatrix(row, colCount));
    booking.orderId = list.textMatrix(row, colOrder);
    booking.checkNo = list.textMatrix(row, colCheckNo);
    return booking;
}

// What the status line adds when the run log missed a line of the run.
QString logNotice(const TransferRun &run)
{
    return run.logComplete() ? QString() : "（記錄檔 " + gLogFile + " 無法寫入，轉入記錄仍在資料庫）";
}

// Places a control at left, top, width and height given in twips.
template <class W>
W *place(W *control, int left, int top, int width, int height)
{
    control->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return control;
}

QLabel *label(QWidget *parent, const QString &text, Qt::Alignment alignment)
{
    auto *control = new QLabel(text, parent);
    control->setAlignment(alignment | Qt::AlignVCenter);
    return control;
}

void setBackground(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

void setTextColor(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, color);
    control->setPalette(palette);
}

// The program's version as "major.minor.revision".
QString version() { return QStringLiteral(AUTOZEL_VERSION); }

// A table count the operator typed: an optional sign, digits (group
// separators allowed), at most one decimal point and an optional exponent.
bool readsAsNumber(const QString &text)
{
    static const QRegularExpression number("^[+-]?(?=[0-9.,]*[0-9])[0-9,]*\\.?[0-9]*(E[+-]?[0-9]+)?$");
    return number.match(text).hasMatch();
}

} // namespace

fmAutoZEL::fmAutoZEL(QWidget *parent) : QWidget(parent)
{
    ButtonsAnswerEnter();
    buildControls();
}

fmAutoZEL::~fmAutoZEL()
{
    // Destroying the window moves the focus and may end an open grid edit,
    // after this part of it is gone: nothing may call back into it then.
    disconnect(focusWatch);
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

void fmAutoZEL::buildControls()
{
    setWindowTitle("fmAutoZEL");
    setFixedSize(twips(10470), twips(7455));
    setFont(windowFont());

    elaHead = place(new ElasticPanel(this), 0, 0, 10470, 495);
    lblHead[0] = place(label(elaHead, "AutoZEL", Qt::AlignHCenter), 45, 120, 1770, 330);
    lblHead[0]->setFont(suiteFont("Times New Roman", 15.75));
    lblHead[1] = place(label(elaHead, "訂席資料轉入", Qt::AlignHCenter), 2445, 30, 5550, 405);
    lblHead[1]->setFont(suiteFont("MS Sans Serif", 18));
    lblHead[2] = place(label(elaHead, "2000/00/00", Qt::AlignHCenter), 8385, 120, 2040, 330);
    lblHead[2]->setFont(suiteFont("Times New Roman", 15.75));
    for (QLabel *head : lblHead)
        setTextColor(head, kGreyText);

    tabPage = place(new IndexTab(this), 30, 510, 10395, 6315);
    vsElastic1 = new ElasticPanel;
    vsElastic2 = new ElasticPanel;
    tabPage->addTab(vsElastic1, QString());
    tabPage->addTab(vsElastic2, QString());
    tabPage->setCaptions("訂席記錄|菜式明細");

    Label2 = place(label(vsElastic1, "查詢日期", Qt::AlignRight), 2670, 660, 1410, 300);
    QFont underlined = Label2->font();
    underlined.setUnderline(true);
    Label2->setFont(underlined);
    txtBookDate = place(new QLineEdit(vsElastic1), 4200, 525, 1470, 450);
    setBackground(txtBookDate, kLightCyan);
    cmdQry = place(new QPushButton("查詢", vsElastic1), 5730, 480, 1035, 465);
    fgList = place(new FlexGrid(vsElastic1), 90, 1200, 10125, 3885);
    fgList->setEditable(true);
    fgItem = place(new FlexGrid(vsElastic1), 2640, 2940, 2805, 1875);
    fgItem->hide();
    cmdAutoTie = place(new QPushButton("自動指定", vsElastic1), 960, 5160, 2025, 675);
    cmdAutoTie->setEnabled(false); // until a query lists bookings
    cmdUpdTblCount = place(new QPushButton("修改桌數", vsElastic1), 3210, 5190, 2025, 675);
    cmdSetCheckNo = place(new QPushButton("指定桌次", vsElastic1), 5490, 5160, 2025, 675);
    cmdExec = place(new QPushButton("確定", vsElastic1), 7740, 5160, 2025, 675);
    txtOrderPID = place(new QLineEdit(vsElastic1), 450, 5220, 1470, 360);
    txtOrderPID->hide();
    txtCheckNo = place(new QLineEdit(vsElastic1), 1620, 5610, 1470, 360);
    txtCheckNo->hide();

    // The dish grid leaves a band at the bottom for the sheet's button, placed
    // as 確定 is on the first page.
    fgItemList = place(new FlexGrid(vsElastic2), 90, 60, 9615, 4995);
    cmdDishSheet = place(new QPushButton("菜式統計", vsElastic2), 7740, 5130, 2025, 675);
    cmdTransferSheet = place(new QPushButton("轉入記錄", vsElastic2), 5490, 5130, 2025, 675);

    elaSBar = place(new ElasticPanel(this), 0, 6900, 10470, 555);
    lblMode = place(label(elaSBar, "作業模式", Qt::AlignHCenter), 90, 105, 1290, 360);
    lblMode->setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackground(lblMode, kPink);
    elaMsg = place(new ElasticPanel(elaSBar), 1500, 105, 6165, 360);
    lblStatus = place(label(elaSBar, "連線狀態", Qt::AlignLeft), 7725, 195, 1560, 330);
    lblStatus->setFont(underlined);
    setBackground(lblStatus, kPink);
    cmdExit = place(new QPushButton("&Z結束", elaSBar), 9345, 60, 1035, 450);
    setBackground(cmdExit, kPink);

    // Tab order: from the date box Enter and Down go on to the query.
    setTabOrder(txtBookDate, cmdQry);
    setTabOrder(cmdQry, fgList);
    setTabOrder(fgList, cmdUpdTblCount);
    setTabOrder(cmdUpdTblCount, cmdSetCheckNo);
    setTabOrder(cmdSetCheckNo, cmdExec);
    // 自動指定 comes last, so Tab keeps its steps between the other commands.
    setTabOrder(cmdExec, cmdAutoTie);
    setTabOrder(cmdAutoTie, cmdExit);

    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdQry, &QPushButton::clicked, this, [this] { cmdQry_Click(); });
    connect(cmdSetCheckNo, &QPushButton::clicked, this, [this] { cmdSetCheckNo_Click(); });
    connect(cmdAutoTie, &QPushButton::clicked, this, [this] { cmdAutoTie_Click(); });
    connect(cmdUpdTblCount, &QPushButton::clicked, this, [this] { cmdUpdTblCount_Click(); });
    connect(cmdExec, &QPushButton::clicked, this, [this] { cmdExec_Click(); });
    connect(cmdDishSheet, &QPushButton::clicked, this, [this] { cmdDishSheet_Click(); });
    connect(cmdTransferSheet, &QPushButton::clicked, this, [this] { cmdTransferSheet_Click(); });
    connect(fgList, &FlexGrid::keyDown, this,
            [this](int &key, Qt::KeyboardModifiers shift) { fgList_KeyDown(key, shift); });
    connect(fgList, &FlexGrid::keyPress, this, [this](int &key) { fgList_KeyPress(key); });
    connect(fgList, &FlexGrid::validateEdit, this,
            [this](int row, int col, bool &cancel) { fgList_ValidateEdit(row, col, cancel); });
    connect(tabPage, &IndexTab::pageSwitching, this,
            [this](int oldPage, int newPage, bool &cancel) { tabPage_Switch(oldPage, newPage, cancel); });

    // The date box is checked when the focus leaves it for a control that
    // triggers the check; a press on such a control checks it first.
    txtBookDate->installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (old == txtBookDate && now && causesValidation(now) && !txtBookDate_Validate()) {
            // A click moves the focus before the press itself arrives: that
            // press is refused with the move, without a second check.
            dateMoveRefused = true;
            QTimer::singleShot(0, this, [this] { dateMoveRefused = false; });
            txtBookDate->setFocus(Qt::OtherFocusReason);
        }
    });
}

frmFgDate &fmAutoZEL::calendar()
{
    if (!frmFgDateWindow)
        frmFgDateWindow = std::make_unique<frmFgDate>();
    return *frmFgDateWindow;
}

frmCode &fmAutoZEL::codePicker()
{
    if (!frmCodeWindow)
        frmCodeWindow = std::make_unique<frmCode>();
    return *frmCodeWindow;
}

frmNumKey &fmAutoZEL::numberPad()
{
    if (!frmNumKeyWindow)
        frmNumKeyWindow = std::make_unique<frmNumKey>();
    return *frmNumKeyWindow;
}

void fmAutoZEL::load()
{
    if (loaded)
        return;
    loaded = true;
    Form_Load();
}

void fmAutoZEL::Form_Load()
{
    guarded("Form_Load", [&] {
        const QFileInfo program(programFolder() + "/" + programBaseName());
        if (program.exists() && program.isFile())
            // The system's short date and a 24-hour time: the locale's own
            // time formats carry marks Qt prints literally for some locales.
            lblHead[0]->setToolTip("檔案日期:"
                                   + QLocale::system().toString(program.lastModified().date(), QLocale::ShortFormat)
                                   + " " + program.lastModified().toString("HH:mm:ss"));
        lblHead[1]->setToolTip("V" + version());
        lblHead[2]->setText(DBDateDisp(platform::now().date()));
        lblStatus->setText(gUserID);
        if (gCnn)
            lblStatus->setToolTip(gCnn->property("Data Source"));
        lblMode->clear();
        elaMsg->setCaption("V." + version());
        show();
        platform::processEvents();
        InitForm();
        // The operator types the booking date first.
        txtBookDate->setFocus(Qt::OtherFocusReason);
    });
}

void fmAutoZEL::InitForm()
{
    guarded("fmAutoZEL_InitForm", [&] {
        fgList->setCols(5);
        fgList->setFixedCols(5);
        fgList->setFormatString("訂席編號|服務員|桌名|桌次點單|帳單號|桌數");
        for (int c = 0; c < fgList->cols(); ++c)
            fgList->setColAlignment(c, Qt::AlignCenter);
        fgList->setRows(1);
        fgList->autoSize(0, fgList->cols() - 1);

        for (FlexGrid *grid : {fgItem, fgItemList}) {
            grid->setCols(4);
            grid->setFixedCols(0);
            grid->setFormatString("菜式名稱|菜式編號|菜式類別|送廚別");
            for (int c = 0; c < grid->cols(); ++c)
                grid->setColAlignment(c, Qt::AlignCenter);
            grid->setRows(1);
            grid->autoSize(0, grid->cols() - 1);
        }

        if (const std::optional<QDateTime> business = readAsDate(gOPDate))
            txtBookDate->setText(dayDisp(business->date()));
        else
            txtBookDate->setText(DBDateDisp(gOPDate));

        // The reservation link is named in the POS database: without it the
        // link cannot be known, and 查詢 says why.
        if (!gCnn || !gCnn->isOpen()) {
            mRsvCnn = std::make_unique<Connection>();
            mRsvCnn->setOpenProblem("讀不到訂席系統連線參數(ZEL_DBSource)：POS 資料庫未連線");
        } else if (const ReservationSource source = reservationSource(zelDbSource()); source.connectionText.isEmpty()) {
            gMsg = "沒有設定訂席系統連線參數(ZEL_DBSource)";
            mStartProblem = gMsg;
            cmdQry->setEnabled(false);
            queryAllowed = false;
        } else {
            mRsvDateDelim = source.dateDelim;
            if (!ConnectADO(source.connectionText, mRsvCnn))
                mStartProblem = "訂席資料庫連線失敗!\r\n    " + mRsvCnn->openProblem()
                                + "\r\n    請檢查訂席系統連線參數(ZEL_DBSource)";
        }

        tabPage->setCurrentPage(0);
    });
}

void fmAutoZEL::DispElaMsg(ElasticPanel *panel, const QString &text, int beeps)
{
    guarded("DispElaMsg", [&] {
        // A text wider than the panel shows its beginning, where its counts are.
        const bool fits = panel->fontMetrics().horizontalAdvance(text) <= panel->contentsRect().width() - 8;
        panel->setCaptionAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        panel->setCaption(text);
        panel->setFloodPercent(100);
        platform::processEvents();
        for (int i = 0; i < beeps; ++i)
            platform::beep();
        basBase_Pause(0.2f);
        panel->setFloodPercent(0);
    });
}

void fmAutoZEL::cmdExit_Click()
{
    // A run is ended between two bookings, never inside one's transaction.
    if (running) {
        tolerant([&] {
            if (platform::messageBox("轉檔進行中。要在這筆訂席轉完後停止轉檔並結束嗎?", platform::Icon::Question,
                                     platform::Buttons::YesNo)
                == platform::Answer::Yes)
                endAfterRun = true;
        });
        return;
    }
    tolerant([&] { elaMsg->setCaption(QString()); });
    tolerant([&] {
        if (platform::messageBox("確定要離開嗎?", platform::Icon::Information, platform::Buttons::YesNo)
            == platform::Answer::Yes)
            platform::seam().endProgram();
    });
}

void fmAutoZEL::closeEvent(QCloseEvent *event)
{
    tolerant([&] { elaMsg->setCaption(QString()); });
    if (!cmdExit->isEnabled()) {
        event->accept();
        return;
    }
    cmdExit_Click();
    event->ignore();
}

bool fmAutoZEL::causesValidation(const QObject *target) const
{
    if (target == txtBookDate || target == cmdExit || target == elaSBar)
        return false;
    for (const QObject *o = target; o; o = o->parent()) {
        if (o == elaSBar)
            return false;
        if (o == this)
            return true;
    }
    return false;
}

bool fmAutoZEL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtBookDate) {
        switch (event->type()) {
        case QEvent::FocusIn: SelectAllText(*txtBookDate); break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            MoveFocusByKey(key);
            if (key == Qt::Key_F8)
                txtBookDate_DblClick();
            // Enter would only beep in a text box.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
            break;
        }
        case QEvent::MouseButtonDblClick: txtBookDate_DblClick(); return true;
        default: break;
        }
        return false;
    }
    // A press on a control that checks the date box: a refused date keeps the
    // focus in the box and the press does nothing.
    if (event->type() == QEvent::MouseButtonPress && QApplication::focusWidget() == txtBookDate
        && causesValidation(watched) && (dateMoveRefused || !txtBookDate_Validate()))
        return true;
    return false;
}

void fmAutoZEL::txtBookDate_DblClick()
{
    tolerant([&] {
        frmFgDate &picker = calendar();
        if (picker.PickDate())
            txtBookDate->setText(dayDisp(picker.DATEPICKED));
    });
}

bool fmAutoZEL::txtBookDate_Validate()
{
    bool accepted = true;
    guarded("txtBookDate_Validate", [&] {
        if (txtBookDate->text().trimmed().isEmpty())
            return;
        const QString separated = dateAddSep(txtBookDate->text());
        if (const QDate day = boxDay(); day.isValid()) {
            // Digits get their separators; a text that reads otherwise is
            // shown as the store's calendar style writes its day.
            const std::optional<QDateTime> asSeparated = readAsDate(DBDateSave(separated));
            txtBookDate->setText(asSeparated && asSeparated->date() == day ? separated : dayDisp(day));
            return;
        }
        gMsg = "日期格式不對";
        DispElaMsg(elaMsg, gMsg);
        SelectAllText(*txtBookDate);
        accepted = false;
    });
    return accepted;
}

QDate fmAutoZEL::boxDay() const
{
    // The store's own style first: the general rule reads some styles'
    // texts as another day (01/05/24 of MM/DD/YY as 2001/05/24).
    const QString text = txtBookDate->text();
    if (const QDate day = typedDay(text); day.isValid())
        return day;
    const std::optional<QDateTime> when = readAsDate(DBDateSave(dateAddSep(text)));
    return when ? when->date() : QDate();
}

void fmAutoZEL::cmdQry_Click()
{
    guarded("fmAutoZEL_cmdQry_Click", [&] {
        const QDate day = boxDay();
        // Straight into the grid: the day's bookings are not kept a second time.
        BookingRows bookings(mRsvCnn, mRsvDateDelim, day);
        if (bookings.atEnd()) {
            gMsg = "找不到當日訂席資料!";
            platform::messageBox(gMsg, platform::Icon::Warning, platform::Buttons::Ok);
            return;
        }
        fgList->setRows(1);
        // Painted once at the end, however many rows come.
        fgList->setRedraw(false);
        while (!bookings.atEnd()) {
            Booking booking = bookings.next();
            // The cells one by one, as the row's text joined by tabs would give them.
            fgList->addItem(QStringList{std::move(booking.code), std::move(booking.waiter), std::move(booking.table),
                                        QString(), QString(), numberText(booking.tables)});
        }
        fgList->setRedraw(true);
        mListedDate = day;
        fgList->autoSize(0, fgList->cols() - 1);
        cmdAutoTie->setEnabled(!running);
    });
}

void fmAutoZEL::fgList_KeyDown(int &keyCode, Qt::KeyboardModifiers)
{
    guarded("fmAutoZEL_fgList_KeyDown", [&] {
        if (keyCode == Qt::Key_F1) {
            platform::seam().sendKey(Qt::Key_Down, Qt::AltModifier);
        } else if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) {
            platform::seam().sendKey(Qt::Key_Tab, Qt::NoModifier);
            keyCode = 0;
        }
    });
}

void fmAutoZEL::fgList_KeyPress(int &keyAscii)
{
    if (keyAscii == 13)
        keyAscii = 0;
}

void fmAutoZEL::fgList_ValidateEdit(int, int col, bool &cancel)
{
    guarded("fmAutoZEL_fgList_ValidateEdit", [&] {
        const QString v = fgList->editText().trimmed().toUpper();
        if (col == colCount && !readsAsNumber(v)) {
            gMsg = "必需為數字";
            DispElaMsg(elaMsg, gMsg);
            cancel = true;
            return;
        }
        if (col == colCheckNo) {
            Recordset rs;
            if (!QryByKeyText("OCheck", "CheckNo", v, rs)) {
                gMsg = "此帳單號不存在";
                DispElaMsg(elaMsg, gMsg);
                cancel = true;
                return;
            }
        }
        fgList->autoSize(0, fgList->cols() - 1);
    });
}

void fmAutoZEL::tabPage_Switch(int, int newPage, bool &)
{
    if (newPage != 1)
        return;
    guarded("fmAutoZEL_tabPage_Switch", [&] {
        if (fgList->rows() <= 1 || fgList->row() < 1)
            return;
        const QString code = fgList->textMatrix(fgList->row(), colCode);
        fgItemList->setRows(1);
        const QList<Dish> dishes = dishesOf(mRsvCnn, code);
        if (dishes.isEmpty())
            return;
        for (const Dish &dish : dishes)
            fgItemList->addItem(dish.name + "\t" + dish.code + "\t" + dish.type + "\t" + dish.kpType);
        fgItemList->autoSize(0, fgItemList->cols() - 1);
    });
}

void fmAutoZEL::cmdSetCheckNo_Click()
{
    guarded("fmAutoZEL_cmdSetCheckNo_Click", [&] {
        if (fgList->rows() <= 1 || fgList->row() < 1)
            return;
        const int r = fgList->row();
        txtOrderPID->clear();
        txtCheckNo->clear();
        QList<Booking> bookings;
        for (int i = 1; i < fgList->rows(); ++i)
            bookings.append(bookingOf(*fgList, i));
        // The open orders of the listed bookings' date: the run takes no other.
        const QDate day = mListedDate.isValid() ? mListedDate : boxDay();
        QList<QStringList> rows;
        int selected = 0;
        for (const OpenOrder &order : openOrdersFor(gCnn, day, bookings, r - 1)) {
            const QString mark = order.tiedTo.isEmpty() ? QString() : "（已指定 " + order.tiedTo + "）";
            rows.append({order.table + mark, order.orderId, order.checkNo, order.opened});
            if (order.ownTable && selected == 0)
                selected = static_cast<int>(rows.size());
        }
        codePicker().ShowRows(rows, {"桌名", "點單", "帳單號", "開單時間"}, 1, 2, selected, txtOrderPID, txtCheckNo);
        if (txtOrderPID->text().isEmpty()) {
            gMsg = "請指定桌次點單";
            DispElaMsg(elaMsg, gMsg);
            return;
        }
        // One order for two bookings gets the dishes of both: only when the
        // operator says so.
        const QStringList others = bookingsTiedTo(bookings, r - 1, txtOrderPID->text());
        if (!others.isEmpty()) {
            const QString question = "點單 " + txtOrderPID->text() + " 已指定給訂席 " + others.join("、") + "。" + kCrLf
                                     + "訂席 " + bookings[r - 1].code
                                     + " 也指定這張點單，兩筆訂席的菜式會轉入同一張點單。" + kCrLf + "仍要指定嗎?";
            if (platform::messageBox(question, platform::Icon::Question, platform::Buttons::YesNoDefaultNo)
                != platform::Answer::Yes)
                return;
        }
        fgList->setTextMatrix(r, colCheckNo, txtCheckNo->text());
        fgList->setTextMatrix(r, colOrder, txtOrderPID->text());
        fgList->autoSize(0, fgList->cols() - 1);
    });
}

void fmAutoZEL::cmdAutoTie_Click()
{
    guarded("fmAutoZEL_cmdAutoTie_Click", [&] {
        if (fgList->rows() <= 1)
            return;
        QList<Booking> bookings;
        for (int r = 1; r < fgList->rows(); ++r)
            bookings.append(bookingOf(*fgList, r));
        const AutoTie tie = tieByTable(gCnn, mListedDate, bookings);
        // Only rows without an order get one; a row the operator tied keeps its own.
        for (int r = 1; r < fgList->rows(); ++r) {
            const Booking &booking = bookings[r - 1];
            if (!fgList->textMatrix(r, colOrder).isEmpty() || booking.orderId.isEmpty())
                continue;
            fgList->setTextMatrix(r, colCheckNo, booking.checkNo);
            fgList->setTextMatrix(r, colOrder, booking.orderId);
        }
        fgList->autoSize(0, fgList->cols() - 1);
        // The operator goes on with 指定桌次 on the first row left over.
        if (!tie.untiedRows.isEmpty())
            fgList->select(tie.untiedRows.first() + 1, colCode);
        fgList->setFocus(Qt::OtherFocusReason);
        gMsg = tie.text();
        DispElaMsg(elaMsg, gMsg);
    });
}

void fmAutoZEL::cmdUpdTblCount_Click()
{
    guarded("fmAutoZEL_cmdUpdTblCount_Click", [&] {
        if (fgList->rows() <= 1 || fgList->row() < 1)
            return;
        const int r = fgList->row();
        QString entry;
        if (numberPad().ShowInput(entry))
            fgList->setTextMatrix(r, colCount, entry);
        fgList->autoSize(0, fgList->cols() - 1);
    });
}

bool fmAutoZEL::confirmListedDate()
{
    const QDate boxDate = boxDay();
    if (!mListedDate.isValid() || boxDate == mListedDate)
        return true;
    // The run finds the orders by the date in the box: bookings of another
    // day would go into that day's orders.
    const QString question = "查詢日期已變更：" + kCrLf + "列出的是 " + dayDisp(mListedDate) + " 的訂席，" + "日期欄是 "
                             + dayDisp(boxDate) + "。" + kCrLf + "仍要轉入嗎?";
    if (platform::messageBox(question, platform::Icon::Question, platform::Buttons::YesNoDefaultNo)
        == platform::Answer::Yes) {
        logDateChangedAnswer(mListedDate, boxDate);
        return true;
    }
    return false;
}

bool fmAutoZEL::confirmSharedOrders(const QList<Booking> &bookings)
{
    const QStringList shared = sharedOrders(mRsvCnn, bookings);
    if (shared.isEmpty())
        return true;
    const QString question = "下列點單指定給兩筆以上的訂席，它們的菜式會轉入同一張點單：" + kCrLf + shared.join(kCrLf)
                             + kCrLf + "仍要轉入嗎?";
    if (platform::messageBox(question, platform::Icon::Question, platform::Buttons::YesNoDefaultNo)
        != platform::Answer::Yes)
        return false;
    WriteLog("同一張點單的訂席仍要轉入：" + shared.join("，"));
    return true;
}

QSet<int> fmAutoZEL::rowsToSkip(QList<Booking> &bookings, const QDate &day)
{
    const QList<EarlierCarry> earlier = earlierCarries(gCnn, mRsvCnn, day, bookings);
    if (earlier.isEmpty())
        return {};
    QStringList lines;
    QStringList carried;
    for (const EarlierCarry &carry : earlier) {
        const Booking &booking = bookings[carry.index];
        lines << carry.text(booking);
        carried << booking.code + " → " + booking.orderId;
    }
    const QString question = "下列訂席已轉入過：" + kCrLf + lines.join(kCrLf) + kCrLf + "仍要再轉入一次嗎?";
    const bool again = platform::messageBox(question, platform::Icon::Question, platform::Buttons::YesNoDefaultNo)
                       == platform::Answer::Yes;
    logRepeatAnswer(carried, again);
    QSet<int> rows;
    for (const EarlierCarry &carry : earlier) {
        if (again)
            bookings[carry.index].repeat = true;
        else
            rows.insert(carry.index + 1);
    }
    return rows;
}

void fmAutoZEL::setRunning(bool on)
{
    running = on;
    // The commands that change the list or its orders wait for the run's end,
    // and so do those that read a database: the run's statements may be
    // waiting on its connection whenever the window takes a click.
    const QList<QWidget *> commands{txtBookDate, cmdQry,       cmdSetCheckNo,   cmdUpdTblCount,
                                    cmdExec,     cmdDishSheet, cmdTransferSheet};
    for (QWidget *command : commands)
        command->setEnabled(!on && (command != cmdQry || queryAllowed));
    cmdAutoTie->setEnabled(!on && fgList->rows() > 1);
    fgList->setEditable(!on);
    // The dish page reads the reservation database when it is shown.
    tabPage->setTabEnabled(1, !on);
}

void fmAutoZEL::cmdExec_Click()
{
    // A press while a run is still going (between its rows) is ignored.
    if (running)
        return;
    endAfterRun = false;
    guarded("fmAutoZEL_cmdExec_Click", [&] {
        elaMsg->setCaption(QString());
        if (fgList->rows() <= 1)
            return;
        // The questions come before anything is written; No is the safe answer.
        if (!confirmListedDate())
            return;
        QList<Booking> bookings;
        for (int r = 1; r < fgList->rows(); ++r)
            bookings.append(bookingOf(*fgList, r));
        if (!confirmSharedOrders(bookings))
            return;
        // Never carried without being recorded.
        QString reason;
        if (!ensureTransferRecord(useConnection(gCnn), &reason)) {
            gMsg = "無法建立轉入記錄 " + kTransferTable + "，未轉入任何訂席";
            WriteLog(gMsg + "：" + reason);
            DispElaMsg(elaMsg, gMsg);
            platform::messageBox(gMsg + "：" + kCrLf + maskPasswords(reason) + kCrLf
                                     + "請以資料庫管理者建立此表（見 README）。",
                                 platform::Icon::Warning, platform::Buttons::Ok);
            return;
        }
        const QDate day = boxDay();
        const QSet<int> skipped = rowsToSkip(bookings, day);

        setRunning(true);
        const auto commandsBack = qScopeGuard([this] { setRunning(false); });
        TransferRun run(gCnn, mRsvCnn, day);
        run.setWaitNotice([this](const QString &text) {
            elaMsg->setCaption(text);
            platform::processEvents();
        });
        gMsg = "轉檔開始";
        DispElaMsg(elaMsg, gMsg);
        run.start();
        const auto runs = [&](int r) {
            const Booking &booking = bookings[r - 1];
            return !booking.orderId.isEmpty() && booking.tables > 0 && !skipped.contains(r);
        };
        // The bookings to carry from row first on.
        const auto runsFrom = [&](int first) {
            int count = 0;
            for (int r = first; r <= bookings.size(); ++r)
                count += runs(r) ? 1 : 0;
            return count;
        };
        const int total = runsFrom(1);
        // A run that ends early closes as every run does, with its counts.
        const auto stop = [&](int r, const QString &message) {
            run.notReached(runsFrom(r + 1));
            run.finish();
            gMsg = message;
            DispElaMsg(elaMsg, run.countsText() + "，" + gMsg + logNotice(run));
            platform::messageBox("訂席 " + bookings[r - 1].code + "：" + gMsg + kCrLf + run.countsText(),
                                 platform::Icon::Warning, platform::Buttons::Ok);
        };

        int done = 0;
        for (int r = 1; r <= bookings.size(); ++r) {
            if (skipped.contains(r))
                run.decline();
            // The operator chose to end: the booking before this row is over
            // (committed or rolled back), the rest is not reached.
            if (endAfterRun) {
                run.notReached(runsFrom(r));
                break;
            }
            if (!runs(r))
                continue;
            ++done;
            elaMsg->setCaption(QString("轉檔中：%1／%2，訂席 %3").arg(done).arg(total).arg(bookings[r - 1].code));
            platform::processEvents();
            const CarryResult result = run.carry(bookings[r - 1]);
            switch (result.outcome) {
            case CarryResult::Outcome::Skipped:
                if (result.skip != CarryResult::Skip::CarriedElsewhere)
                    continue;
                fgList->setCellForeColor(r, 0, r, fgList->cols() - 1, kSkipped);
                fgList->setRowToolTip(r, result.reason);
                break;
            case CarryResult::Outcome::OrderMissing: stop(r, result.reason); return;
            case CarryResult::Outcome::Stopped:
                fgList->setCellForeColor(r, 0, r, fgList->cols() - 1, kFailed);
                fgList->setRowToolTip(r, result.reason);
                stop(r, "轉檔中止：" + result.reason);
                return;
            case CarryResult::Outcome::Unknown:
                fgList->setCellForeColor(r, 0, r, fgList->cols() - 1, kFailed);
                fgList->setRowToolTip(r, result.reason);
                stop(r, "轉檔中止：" + result.reason + " " + kUnknownOutcomeAdvice);
                return;
            case CarryResult::Outcome::Failed:
                fgList->setCellForeColor(r, 0, r, fgList->cols() - 1, kFailed);
                fgList->setRowToolTip(r, result.reason);
                break;
            case CarryResult::Outcome::Carried:
                fgList->setCellForeColor(r, 0, r, fgList->cols() - 1, kTransferred);
                fgList->setRowToolTip(r, QString());
                break;
            }
            platform::processEvents();
            basBase_Pause(1);
        }
        run.finish();
        gMsg = run.countsText();
        DispElaMsg(elaMsg, gMsg + logNotice(run));
    });
    // Asked for during the run, which is over now however it ended.
    if (std::exchange(endAfterRun, false))
        platform::seam().endProgram();
}

void fmAutoZEL::cmdDishSheet_Click()
{
    guarded("fmAutoZEL_cmdDishSheet_Click", [&] {
        if (fgList->rows() <= 1) {
            gMsg = "沒有訂席資料";
            platform::messageBox(gMsg, platform::Icon::Information, platform::Buttons::Ok);
            return;
        }
        QList<DishSheetBooking> bookings;
        for (int r = 1; r < fgList->rows(); ++r)
            bookings.append(DishSheetBooking{fgList->textMatrix(r, colCode), fgList->textMatrix(r, colWaiter),
                                             fgList->textMatrix(r, colTable), fgList->textMatrix(r, colCount)});
        // The date of the listed bookings, whatever the date box holds now.
        showDishSheet(useConnection(mRsvCnn), bookings, mListedDate.toString("yyyy/MM/dd"));
    });
}

void fmAutoZEL::cmdTransferSheet_Click()
{
    guarded("fmAutoZEL_cmdTransferSheet_Click", [&] {
        // The date of the listed bookings; the date box's before a query.
        showTransferSheet(gCnn, mListedDate.isValid() ? mListedDate : boxDay());
    });
}
