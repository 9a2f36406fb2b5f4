/*
 * Holds the suite's shared confirmation window and the centring helper it uses. SHOWMSG sets the
 * message, can fill the list from a recordset, lays out and sizes the window, centres it and runs
 * it modally. cmdOK_Click, cmdCancel_Click and reject store the answer in answered and hide the
 * window, and SHOWMSG returns that answer. The list can also be filled with AddLine and shaped
 * with SetList. fixedCols and fixedRows mark its grey header cells, which styleFixedCells restyles
 * after every change; ClearMsgFrom and the load step empty the list again.
 */
#include "dialogs/frmSure.h"

#include "db/Client.h"
#include "diag/ErrReport.h"
#include "dialogs/ElasticPanel.h"
#include "dialogs/PrintDocument.h"
#include "platform/Screen.h"
#include "platform/Seam.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

using platform::twips;

namespace {

constexpr int kWidth = 6195;
constexpr int kTallHeight = 5910;
constexpr int kShortHeight = 4200;
constexpr int kBarHeight = 795;
constexpr int kButtonWidth = 1875;
constexpr int kButtonHeight = 615;
constexpr double kListFontSize = 12;
const QColor kFixedCellColor(0xE0, 0xE0, 0xE0);

// Blanks only, as the message test of the window means them.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only the space character is trimmed, so a message made only of tabs or line breaks is not
    // blank and keeps the message area shown.
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

} // namespace

frmSure::frmSure(QWidget *parent) : SuiteWindow(parent, QString())
{
    // Fixed border, no minimise or maximise button, no task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(twips(kWidth), twips(kTallHeight));

    vsElastic2 = new QWidget(this);
    vsElastic2->setObjectName("vsElastic2");
    ela1 = new ElasticPanel(vsElastic2);
    ela1->setObjectName("ela1");
    elaMsg = new QLabel(ela1);
    elaMsg->setObjectName("elaMsg");
    elaMsg->setAlignment(Qt::AlignCenter);
    elaMsg->setWordWrap(true);
    elaMsg->setTextFormat(Qt::PlainText);
    elaMsg->setFont(suiteFont("新細明體", 16, true));
    auto *messageLayout = new QVBoxLayout(ela1);
    messageLayout->addWidget(elaMsg);

    elaList = new QWidget(vsElastic2);
    elaList->setObjectName("elaList");
    fgList = new QTableWidget(elaList);
    fgList->setObjectName("fgList");
    fgList->horizontalHeader()->hide();
    fgList->verticalHeader()->hide();
    fgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgList->setFont(suiteFont("新細明體", kListFontSize));
    auto *listLayout = new QVBoxLayout(elaList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(fgList);

    auto *areas = new QVBoxLayout(vsElastic2);
    areas->setContentsMargins(0, 0, 0, 0);
    areas->setSpacing(0);
    // When both are shown, the message takes one part of the height and the list two.
    areas->addWidget(ela1, 1);
    areas->addWidget(elaList, 2);

    elaSure = new ElasticPanel(this);
    elaSure->setObjectName("elaSure");
    elaSure->setFixedHeight(twips(kBarHeight));
    const QFont buttonFont = suiteFont("新細明體", 14.25, true);
    cmdOK = new QPushButton("確定", elaSure);
    cmdOK->setObjectName("cmdOK");
    cmdCancel = new QPushButton("取消", elaSure);
    cmdCancel->setObjectName("cmdCancel");
    for (QPushButton *button : {cmdOK, cmdCancel}) {
        button->setFont(buttonFont);
        button->setFixedSize(twips(kButtonWidth), twips(kButtonHeight));
        // The buttons are centred vertically in the bar, 90 twips from its top; SHOWMSG sets their
        // left positions on each call.
        button->move(0, (twips(kBarHeight) - twips(kButtonHeight)) / 2);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vsElastic2, 1);
    layout->addWidget(elaSure);

    connect(cmdOK, &QPushButton::clicked, this, &frmSure::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSure::cmdCancel_Click);
}

frmSure &frmSure::instance() { return sharedWindow<frmSure>(); }

void frmSure::unloadInstance() { unloadSharedWindow<frmSure>(); }

void frmSure::Form_Load()
{
    guarded("frmSure_Form_Load", [&] {
        elaMsg->clear();
        fgList->setRowCount(0);
        fgList->setColumnCount(0);
        fixedCols = fixedRows = 0;
        fgList->setFont(suiteFont("新細明體", kListFontSize));
        elaList->hide();
    });
}

bool frmSure::SHOWMSG(const QString &pvMsg, const QString &pvTitle, const QString &pvReturn, Recordset *pRST,
                      const QString &pvButtonOKTitle, const QString &pvButtonCancelTitle, bool pbShortSize)
{
    bool result = false;
    guarded("frmSure_ShowMsg", [&] {
        load();
        platform::processEvents();
        elaMsg->setText(pvMsg);
        if (pRST)
            PickRST(*pRST);
        // A list with no rows or with a single column stays hidden; an empty recordset in PickRST
        // leaves it that way.
        elaList->setVisible(listPresent());
        // A blank message hides the message area and leaves the space to the list.
        ela1->setVisible(!trimBlanks(pvMsg).isEmpty());
        cmdOK->setText(pvButtonOKTitle);
        cmdCancel->setText(pvButtonCancelTitle);
        setWindowTitle(pvTitle);

        // The layout is activated first so the bar has its current width before the buttons are
        // placed.
        layout()->activate();
        const int bar = elaSure->width();
        const int top = cmdOK->y();
        // "n" in either case means a notice: Cancel is hidden and OK is centred.
        if (pvReturn.toUpper() == QStringLiteral("N")) {
            cmdCancel->hide();
            cmdOK->move((bar - cmdOK->width()) / 2, top);
        } else {
            cmdCancel->show();
            // Three equal gaps: a 400-pixel bar with two 125-pixel buttons gives a gap of 50. OK
            // then sits at 50 and Cancel at 225, ending 50 short of the right edge.
            const int gap = (bar - cmdOK->width() - cmdCancel->width()) / 3;
            cmdOK->move(gap, top);
            cmdCancel->move(2 * gap + cmdOK->width(), top);
        }

        // The short height is used only when asked for and the list has no rows, so a list is
        // never cut.
        const bool shortWindow = fgList->rowCount() == 0 && pbShortSize;
        setFixedSize(twips(kWidth), twips(shortWindow ? kShortHeight : kTallHeight));
        PlaceFormCenter(*this);
        exec();
        // Stays false when a step above fails, so a failure reads as a cancel.
        result = answered;
    });
    return result;
}

void frmSure::PickRST(Recordset &pRST)
{
    guarded("frmSure_PickRST", [&] {
        load();
        fgList->setColumnCount(1);
        fgList->setRowCount(0);
        // An empty recordset leaves one column and no rows, which listPresent counts as no list.
        if (pRST.eof())
            return;
        // The list is transposed: one row per field with its name in the fixed first column, and
        // one column per record. For example, 3 fields and 2 records give 3 rows by 3 columns.
        const int fields = pRST.fieldCount();
        fgList->setRowCount(fields);
        for (int f = 0; f < fields; ++f)
            fgList->setItem(f, 0, new QTableWidgetItem(pRST.fieldName(f)));
        fixedCols = 1;
        while (!pRST.eof()) {
            const int col = fgList->columnCount();
            fgList->setColumnCount(col + 1);
            for (int f = 0; f < fields; ++f) {
                auto *cell = new QTableWidgetItem(pRST.field(f));
                cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                fgList->setItem(f, col, cell);
            }
            pRST.moveNext();
        }
        styleFixedCells();
        fgList->resizeColumnsToContents();
    });
}

void frmSure::AddLine(const QString &pvLine)
{
    load();
    const QStringList cells = pvLine.split(u'\t');
    // Each step on its own: a failed step is reported and the next one runs.
    guarded("frmSure_AddLine", [&] { fgList->setColumnCount(static_cast<int>(cells.size())); });
    guarded("frmSure_AddLine", [&] {
        const int row = fgList->rowCount();
        fgList->setRowCount(row + 1);
        for (int c = 0; c < fgList->columnCount() && c < cells.size(); ++c)
            fgList->setItem(row, c, new QTableWidgetItem(cells[c]));
        // Rows and columns already fixed by SetList keep their grey as new lines are added.
        styleFixedCells();
    });
    guarded("frmSure_AddLine", [&] { fgList->resizeColumnsToContents(); });
}

void frmSure::SetList(int pvFixedCols, int pvFixedRows, double pvFontSize)
{
    guarded("frmSure_SetList", [&] {
        load();
        // Negative counts or a font size not above zero are refused before any setting changes.
        if (pvFixedCols < 0 || pvFixedRows < 0 || pvFontSize <= 0)
            throw Failure{FailureCode::InvalidCall, standardMessage(FailureCode::InvalidCall)};
        fixedCols = pvFixedCols;
        fixedRows = pvFixedRows;
        fgList->setFont(suiteFont("新細明體", pvFontSize));
        styleFixedCells();
        fgList->resizeColumnsToContents();
    });
}

void frmSure::ClearMsgFrom()
{
    guarded("frmSure_ClearFrom", [&] {
        load();
        elaMsg->clear();
        fgList->setRowCount(0);
        fgList->setColumnCount(0);
        fixedCols = fixedRows = 0;
        fgList->setFont(suiteFont("新細明體", kListFontSize));
    });
}

void frmSure::styleFixedCells()
{
    for (int r = 0; r < fgList->rowCount(); ++r)
        for (int c = 0; c < fgList->columnCount(); ++c) {
            QTableWidgetItem *cell = fgList->item(r, c);
            if (!cell) {
                // Each gap gets an empty item so every cell can carry the fixed or the plain
                // style.
                cell = new QTableWidgetItem;
                fgList->setItem(r, c, cell);
            }
            const bool fixed = r < fixedRows || c < fixedCols;
            cell->setBackground(fixed ? QBrush(kFixedCellColor) : QBrush());
            // Fixed cells cannot be selected, so a selection covers only data cells.
            cell->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
}

// A single column alone does not count as a list: it is either the field-name column PickRST
// leaves or a set of lines without tabs.
bool frmSure::listPresent() const { return fgList->rowCount() > 0 && fgList->columnCount() != 1; }

void frmSure::cmdOK_Click()
{
    // Hiding ends the exec() in SHOWMSG, which then reads answered.
    answered = true;
    hide();
}

void frmSure::cmdCancel_Click()
{
    answered = false;
    hide();
}

bool frmSure::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        platform::processEvents();
    return SuiteWindow::event(event);
}

void frmSure::reject()
{
    // Escape and the close box answer as the cancel button does.
    answered = false;
    hide();
}

void PlaceFormCenter(QWidget &window)
{
    tolerant([&] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a primary screen, the window stays where it is.
        if (!screen)
            return;
        // The frame is known once the window exists: make it exist now.
        if (window.isWindow() && !window.windowHandle())
            window.winId();
        const QRect area = screen->geometry();
        const QRect frame = window.frameGeometry();
        // The 375-twip allowance is subtracted before halving, so the window sits half that
        // distance above the exact centre.
        window.move(area.x() + (area.width() - frame.width()) / 2,
                    area.y() + (area.height() - frame.height() - twips(375)) / 2);
    });
}
