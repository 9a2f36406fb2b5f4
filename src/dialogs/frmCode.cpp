#include "dialogs/frmCode.h"

#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "dialogs/FocusKeys.h"
#include "platform/Screen.h"

#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

using platform::twips;

namespace {

// Writes into the text of a caller's field, failing as an unset or unfit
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

frmCode::frmCode(QWidget *parent) : QDialog(parent)
{
    ButtonsAnswerEnter();
    setWindowTitle("輔助輸入視窗");
    // A tool window: no minimise or maximise button and no task-bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Somewhat larger than the design's 4320 by 5145, so rows suit a finger.
    setFixedSize(twips(4800), twips(6000));
    setFont(suiteFont("新細明體", 12));

    fgCode = new FlexGrid(this);
    fgCode->setObjectName("fgCode");
    fgCode->setCols(3);
    fgCode->setFixedCols(0);
    fgCode->setEditable(false);
    fgCode->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgCode->setRowHeight(0, twips(480));
    fgCode->verticalHeader()->setDefaultSectionSize(twips(540));
    for (int c = 0; c < fgCode->cols(); ++c)
        fgCode->setColWidth(c, twips(1500));
    // The empty last column takes the rest of the width, so a row can be
    // touched anywhere across the window.
    fgCode->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fgCode);
    setFocusProxy(fgCode);

    connect(fgCode, &FlexGrid::cellClicked, this, &frmCode::fgCode_Click);
    connect(fgCode, &FlexGrid::keyDown, this, &frmCode::fgCode_KeyDown);
    installEventFilter(this);
    fgCode->installEventFilter(this);
}

bool frmCode::ShowPick(const QString &pvSQL, QWidget *ptxt1, QWidget *ptxt2, const std::optional<QString> &pvLabel1,
                       const std::optional<QString> &pvLabel2)
{
    bool result = false;
    fvCode.clear();
    guarded("ShowPick", [&] {
        load();
        fgCode->setRows(1);
        FGLoad_NoRedraw(*fgCode, pvSQL);
        fgCode->autoSize(0, 1);
        if (fgCode->rows() == 1)
            return;
        codeField = ptxt1;
        descriptionField = ptxt2;
        if (pvLabel1)
            fgCode->setTextMatrix(0, 0, *pvLabel1);
        if (pvLabel2)
            fgCode->setTextMatrix(0, 1, *pvLabel2);
        exec();
        result = true;
    });
    return result;
}

bool frmCode::FGLoad_NoRedraw(FlexGrid &pFG, const QString &pvSQL)
{
    bool result = false;
    bool paintingOff = false;
    guarded("FGLoad_NoRedraw\r\npvSQL:" + pvSQL, [&] {
        Recordset rs = useConnection(gCnn).execute(pvSQL);
        pFG.setRows(1);
        if (rs.eof()) {
            rs.close();
            return;
        }
        pFG.setRedraw(false);
        paintingOff = true;
        const int fields = rs.fieldCount();
        while (!rs.eof()) {
            QString rowText;
            for (int i = 0; i < fields; ++i)
                rowText += rs.field(i) + u'\t';
            pFG.addItem(rowText);
            rs.moveNext();
        }
        pFG.setRedraw(true);
        paintingOff = false;
        result = true;
        rs.close();
    });
    // After a failure part way, the rows that did arrive are painted.
    if (paintingOff)
        pFG.setRedraw(true);
    return result;
}

void frmCode::load()
{
    if (loaded)
        return;
    loaded = true;
    Form_Load();
}

void frmCode::Form_Load()
{
    guarded("載入代碼輸入輔助視窗", [&] {
        setWindowTitle("代碼輸入輔助視窗");
        fgCode->setTextMatrix(0, 0, "代碼");
        fgCode->setTextMatrix(0, 1, "說明");
        keyPreview = true;
    });
}

bool frmCode::eventFilter(QObject *watched, QEvent *event)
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

void frmCode::keyPressEvent(QKeyEvent *event)
{
    // Escape is handled by the preview; the dialog's own key handling stays out.
    event->ignore();
}

void frmCode::Form_KeyDown(int keyCode)
{
    if (keyCode == Qt::Key_Escape)
        hide();
}

void frmCode::fgCode_Click()
{
    guarded("fgCode_Click", [&] {
        const int row = fgCode->row();
        if (row <= 0)
            return;
        pickRow(row);
    });
}

void frmCode::fgCode_KeyDown(int &keyCode, Qt::KeyboardModifiers)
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

void frmCode::pickRow(int row)
{
    fvCode = fgCode->textMatrix(row, 0);
    setFieldText(codeField, fvCode);
    if (descriptionField)
        setFieldText(descriptionField, fgCode->textMatrix(row, 1));
    hide();
}

void frmCode::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // The close box unloads the window: the next call loads it afresh.
    if (event->isAccepted()) {
        loaded = false;
        keyPreview = false;
        codeField = nullptr;
        descriptionField = nullptr;
    }
}
