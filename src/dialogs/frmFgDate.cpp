/*
 * Shows a month calendar in a seven-column grid and lets the operator pick a day, step months with
 * the arrow images or leave. pick loads the window, optionally redraws the month for a given date
 * and runs it modally; a day click writes the date as text into tag and hides the window, and pick
 * then parses tag into DATEPICKED. DoCalendar alone fills the grid, and lblDate keeps the date it
 * last showed, which the month steps read back.
 */
#include "dialogs/frmFgDate.h"

#include "db/SqlLiterals.h"
#include "diag/ErrReport.h"
#include "platform/Screen.h"
#include "platform/Seam.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

using platform::twips;

namespace {

// Window background, the date label's background and the highlight of the selected day.
const QColor kBlue(0, 0, 255);
const QColor kLightCyan(224, 255, 255);
const QColor kMarkedDay(255, 0, 0);

constexpr int kHeaderRowTwips = 450;

// A picture that answers a click, as the month-step images do; it takes no
// keyboard focus.
class ClickImage : public QLabel {
public:
    ClickImage(QWidget *parent, std::function<void()> onClick) : QLabel(parent), onClick(std::move(onClick))
    {
        setScaledContents(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        // The release must land inside the image, so pressing on it and dragging off cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick();
    }

private:
    std::function<void()> onClick;
};

// A yellow arrow on the window's blue, pointing left or right.
QPixmap arrowPicture(bool pointsRight)
{
    // Drawn in a 40 by 38 pixmap that the label scales to its box, since setScaledContents is on.
    QPixmap picture(40, 38);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    if (pointsRight) {
        arrow.moveTo(10, 5);
        arrow.lineTo(34, 19);
        arrow.lineTo(10, 33);
    } else {
        arrow.moveTo(30, 5);
        arrow.lineTo(6, 19);
        arrow.lineTo(30, 33);
    }
    arrow.closeSubpath();
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::yellow);
    painter.drawPath(arrow);
    return picture;
}

Failure typeMismatch() { return Failure{FailureCode::TypeMismatch, standardMessage(FailureCode::TypeMismatch)}; }

} // namespace

frmFgDate::frmFgDate(QWidget *parent) : SuiteWindow(parent, "選取日期")
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(twips(7050), twips(5145));
    setFont(windowFont());
    setAutoFillBackground(true);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, kBlue);
    setPalette(blue);

    // Top strip, left to right, 30 twips from the window's edges.
    imgPrev = new ClickImage(this, [this] { imgPrev_Click(); });
    imgPrev->setObjectName("imgPrev");
    imgPrev->setPixmap(arrowPicture(false));
    imgPrev->setGeometry(twips(30), twips(30), twips(600), twips(570));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(twips(630), twips(30), twips(2730), twips(570));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(suiteFont("Tahoma", 18, true));
    QPalette yellow = Label1->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    Label1->setPalette(yellow);

    imgNext = new ClickImage(this, [this] { imgNext_Click(); });
    imgNext->setObjectName("imgNext");
    imgNext->setPixmap(arrowPicture(true));
    imgNext->setGeometry(twips(3360), twips(30), twips(600), twips(570));

    lblDate = new QLabel(this);
    lblDate->setObjectName("lblDate");
    lblDate->setGeometry(twips(3960), twips(30), twips(2100), twips(570));
    lblDate->setAlignment(Qt::AlignCenter);
    lblDate->setFont(suiteFont("Tahoma", 12, false));
    lblDate->setAutoFillBackground(true);
    QPalette cyan = lblDate->palette();
    cyan.setColor(QPalette::Window, kLightCyan);
    cyan.setColor(QPalette::WindowText, Qt::magenta);
    lblDate->setPalette(cyan);

    cmdExit = new QPushButton("離開", this);
    cmdExit->setObjectName("cmdExit");
    // 6120 twips: the button's right edge lines up with the grid's, which ends at 30 + 6975.
    cmdExit->setGeometry(twips(30 + 6975 - 885), twips(52), twips(885), twips(525));
    // Enter must not leave the calendar: only Escape stands for this button.
    cmdExit->setAutoDefault(false);
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    fgCal = new FlexGrid(this);
    fgCal->setObjectName("fgCal");
    fgCal->setGeometry(twips(30), twips(630), twips(6975), twips(4455));
    // The rows are sized to fill the grid exactly, so no frame and no scroll bars.
    fgCal->setFrameShape(QFrame::NoFrame);
    fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nor does the month ever scroll, not even to an empty sixth row below the grid.
    QScrollBar *vertical = fgCal->verticalScrollBar();
    connect(vertical, &QScrollBar::valueChanged, this, [vertical](int value) {
        if (value != 0)
            vertical->setValue(0);
    });
    fgCal->setFont(suiteFont("新細明體", 14));
    fgCal->setRows(7);
    fgCal->setCols(7);
    fgCal->setFixedCols(0);
    fgCal->setRowHeight(0, twips(kHeaderRowTwips));
    QPalette marked = fgCal->palette();
    // Set for the inactive group as well, so the marked day stays red while another window is
    // active.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        marked.setColor(group, QPalette::Highlight, kMarkedDay);
        marked.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    fgCal->setPalette(marked);
    connect(fgCal, &FlexGrid::cellClicked, this, [this] { fgCal_Click(); });
    // The grid takes the keys, so the arrows move over the days.
    setTabOrder(fgCal, cmdExit);
    fgCal->setFocus();
}

bool frmFgDate::PickDate() { return pick(std::nullopt); }

bool frmFgDate::PickDate(const QVariant &pvDate) { return pick(pvDate); }

bool frmFgDate::pick(const std::optional<QVariant> &pvDate)
{
    bool result = false;
    guarded("frmFgDate_PickDate", [&] {
        load();
        // tag is written only by a day click, so an empty tag after exec means the operator left
        // without picking.
        tag.clear();
        // Without a date the calendar keeps the month last shown, or today's month after a fresh
        // load; a date that cannot be read falls back to today.
        if (pvDate) {
            const std::optional<QDateTime> start = readAsDate(*pvDate);
            DoCalendar(start ? start->date() : platform::now().date());
        }
        exec();
        if (!tag.isEmpty()) {
            const std::optional<QDateTime> picked = readAsDate(tag);
            if (!picked)
                throw typeMismatch();
            DATEPICKED = picked->date();
            result = true;
        }
    });
    return result;
}

void frmFgDate::load()
{
    // Hides SuiteWindow::load: the reset runs only when the load step will run too.
    if (isLoaded())
        return;
    // A fresh load starts from the empty design state.
    tag.clear();
    fgCal->tag.clear();
    fgCal->clearCells();
    Label1->clear();
    lblDate->clear();
    SuiteWindow::load();
}

void frmFgDate::Form_Load() { DoCalendar(platform::now().date()); }

void frmFgDate::DoCalendar(const QDate &date)
{
    guarded("DoCalendar", [&] {
        if (!date.isValid())
            throw typeMismatch();
        const int day = date.day();
        lblDate->setText(date.toString("yyyy/MM/dd"));
        const QDate first(date.year(), date.month(), 1);
        const QDate next = first.addMonths(1);
        const int days = static_cast<int>(first.daysTo(next));
        // Qt counts Monday 1 to Sunday 7; the grid starts on Sunday.
        const int firstCol = first.dayOfWeek() % 7;
        fgCal->clearCells();
        fgCal->setFormatString("^週日|^週一|^週二|^週三|^週四|^週五|^週六");
        fgCal->tag = date.toString("yyyy/MM");

        int row = 1;
        // col starts one left of the first day because the loop advances it before each write.
        int col = firstCol - 1;
        int dayRow = 1;
        int dayCol = firstCol;
        for (int d = 1; d <= days; ++d) {
            // Past Saturday the day wraps to Sunday of the next week row.
            if (++col > 6) {
                ++row;
                col = 0;
            }
            fgCal->setTextMatrix(row, col, " " + QString::number(d));
            if (d == day) {
                dayRow = row;
                dayCol = col;
            }
        }
        // A 31-day month starting on Friday puts day 1 in column 5, days 3 to 9 in row 2 and day
        // 31 in row 6, so it needs six week rows.
        const bool sixWeeks = row == 6;

        Label1->setText(QString::number(date.year()) + "年 " + QString::number(date.month()) + "月");

        const int gridWidth = fgCal->width() * platform::kTwipsPerPixel;
        const int gridHeight = fgCal->height() * platform::kTwipsPerPixel;
        const int headerHeight = fgCal->horizontalHeader()->height() * platform::kTwipsPerPixel;
        // All six week rows get the same height; in a five-week month the sixth falls below the
        // grid's bottom, which the scroll lock in the constructor keeps out of view.
        const int weekHeight = (gridHeight - headerHeight) / (sixWeeks ? 6 : 5);
        for (int r = 1; r <= 6; ++r)
            fgCal->setRowHeight(r, twips(weekHeight));
        for (int c = 0; c < 7; ++c)
            fgCal->setColWidth(c, twips(gridWidth / 7));

        // Selects the cell of the date's own day, shown red by the palette set in the constructor.
        fgCal->select(dayRow, dayCol);
    });
}

void frmFgDate::fgCal_Click()
{
    guarded("fgCal_Click", [&] {
        // Row 0 holds the weekday headings.
        if (fgCal->row() <= 0)
            return;
        const QString cellText = fgCal->text();
        // Cells before the first and after the last day of the month are blank.
        if (cellText.trimmed().isEmpty())
            return;
        // The day is padded to two digits after the year/month tag, so day 5 gives the tag
        // followed by /05, the same shape DoCalendar writes to lblDate.
        const QString picked = fgCal->tag + "/" + QString::number(cellText.trimmed().toInt()).rightJustified(2, u'0');
        lblDate->setText(picked);
        tag = picked;
        // Hiding ends exec in pick, which then reads tag.
        hide();
    });
}

void frmFgDate::stepMonth(int months)
{
    // lblDate holds the date the calendar was last drawn for, or the day last picked.
    const std::optional<QDateTime> current = readAsDate(lblDate->text());
    if (!current)
        throw typeMismatch();
    // addMonths keeps the day where the target month has it, else takes its last day.
    DoCalendar(current->date().addMonths(months));
}

void frmFgDate::imgNext_Click()
{
    guarded("imgNext_Click", [&] { stepMonth(1); });
}

void frmFgDate::imgPrev_Click()
{
    guarded("imgPrev_Click", [&] { stepMonth(-1); });
}

void frmFgDate::cmdExit_Click() { hide(); }

void frmFgDate::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through the button so it leaves the same way a click does; other keys follow
    // dialogKeys in SuiteWindow.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit->click();
        return;
    }
    SuiteWindow::keyPressEvent(event);
}
