#include "lib/reports/fmCodeDate.h"

#include "db/DateDisplay.h"
#include "diag/ErrReport.h"
#include "dialogs/FocusKeys.h"
#include "dialogs/frmCode.h"
#include "platform/Screen.h"

#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

using platform::twips;

namespace {

// Writes into the text of the caller's field, failing as an unset or unfit
// object would.
void setFieldText(QWidget *field, const QString &text)
{
    if (!field)
        throw standardFailure(FailureCode::ObjectNotSet);
    if (field->metaObject()->indexOfProperty("text") < 0)
        throw Failure{FailureCode::NoSuchMember, "Object doesn't support this property or method"};
    field->setProperty("text", text);
}

} // namespace

fmCodeDate::fmCodeDate(QWidget *parent) : QDialog(parent)
{
    ButtonsAnswerEnter();
    setWindowTitle("輔助輸入視窗");
    // A tool window: no minimise or maximise button and no task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // As wide as a date wants, tall enough for a month of rows a finger can touch.
    setFixedSize(twips(3600), twips(6000));
    setFont(suiteFont("新細明體", 12));

    fgCode = new FlexGrid(this);
    fgCode->setObjectName("fgCode");
    fgCode->setCols(1);
    fgCode->setFixedCols(0);
    fgCode->setEditable(false);
    fgCode->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgCode->setRowHeight(0, twips(480));
    fgCode->verticalHeader()->setDefaultSectionSize(twips(540));
    fgCode->setColAlignment(0, Qt::AlignCenter);
    // The one column spans the window, so a row can be touched anywhere across it.
    fgCode->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fgCode);
    setFocusProxy(fgCode);

    connect(fgCode, &FlexGrid::cellClicked, this, &fmCodeDate::fgCode_Click);
    connect(fgCode, &FlexGrid::keyDown, this, &fmCodeDate::fgCode_KeyDown);
    installEventFilter(this);
    fgCode->installEventFilter(this);
}

bool fmCodeDate::ShowPick(const QString &pvSQL, QWidget *ptxt1, const std::optional<QString> &pvLabel1)
{
    bool result = false;
    guarded("ShowPick", [&] {
        load();
        fgCode->setRows(1);
        FGLoad_NoRedraw(*fgCode, pvSQL);
        fgCode->autoSize(0);
        if (fgCode->rows() == 1)
            return;
        fgCode->setRow(1);
        targetField = ptxt1;
        if (pvLabel1)
            fgCode->setTextMatrix(0, 0, *pvLabel1);
        for (int row = 1; row < fgCode->rows(); ++row)
            fgCode->setTextMatrix(row, 0, DBDateDisp(fgCode->textMatrix(row, 0)));
        exec();
        result = true;
    });
    return result;
}

bool fmCodeDate::FGLoad_NoRedraw(FlexGrid &pFG, const QString &pvSQL) { return frmCode::FGLoad_NoRedraw(pFG, pvSQL); }

void fmCodeDate::load()
{
    if (loaded)
        return;
    loaded = true;
    Form_Load();
}

void fmCodeDate::Form_Load()
{
    guarded("載入代碼輸入輔助視窗", [&] {
        setWindowTitle("日期選擇輔助視窗");
        fgCode->setTextMatrix(0, 0, QString());
        keyPreview = true;
    });
}

bool fmCodeDate::eventFilter(QObject *watched, QEvent *event)
{
    // Keyboard preview: the window sees each key before the control it is
    // meant for. A key the control passes on to the window is not seen twice.
    if (event->type() == QEvent::KeyPress && keyPreview) {
        QWidget *target = focusWidget() ? focusWidget() : this;
        if (watched == target)
            Form_KeyDown(static_cast<QKeyEvent *>(event)->key());
    }
    return QDialog::eventFilter(watched, event);
}

void fmCodeDate::keyPressEvent(QKeyEvent *event)
{
    // Escape is handled by the preview; the dialog's own key handling stays out.
    event->ignore();
}

void fmCodeDate::Form_KeyDown(int keyCode)
{
    if (keyCode == Qt::Key_Escape)
        hide();
}

void fmCodeDate::fgCode_Click()
{
    guarded("fgCode_Click", [&] {
        const int row = fgCode->row();
        if (row <= 0)
            return;
        pickRow(row);
    });
}

void fmCodeDate::fgCode_KeyDown(int &keyCode, Qt::KeyboardModifiers)
{
    guarded("fgCode_KeyDown", [&] {
        if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter && keyCode != Qt::Key_Space)
            return;
        // With no data row current there is nothing to pick.
        if (fgCode->row() <= 0)
            return;
        pickRow(fgCode->row());
    });
}

void fmCodeDate::pickRow(int row)
{
    fvCode = fgCode->textMatrix(row, 0);
    setFieldText(targetField, fvCode);
    hide();
}

void fmCodeDate::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // The close box unloads the window: the next call loads it afresh.
    if (event->isAccepted()) {
        loaded = false;
        keyPreview = false;
        targetField = nullptr;
    }
}
