#pragma once

#include "dialogs/FlexGrid.h"
#include "dialogs/SuiteWindow.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class QLabel;
class QPushButton;

// The month calendar: a modal window on which the operator picks a day with
// a finger or the mouse. It is hidden, not destroyed, after each call and
// keeps the month shown; closing it with the close box unloads it, so the
// next call starts again on today's month.
class frmFgDate : public SuiteWindow {
    Q_OBJECT
public:
    explicit frmFgDate(QWidget *parent = nullptr);

    // Shows the calendar as it was left (today's month on the first call)
    // and waits; true when a day was picked, which is then in DATEPICKED.
    bool PickDate();
    // As PickDate(), opening on the month of pvDate with its day marked, or
    // on today's month when pvDate is no date.
    bool PickDate(const QVariant &pvDate);
    // Draws the month of date in the grid and marks the cell of its day.
    void DoCalendar(const QDate &date);

    // The day picked last; written only by a pick.
    QDate DATEPICKED;
    // The picked date "YYYY/MM/DD" of the current call; empty until a pick.
    QString tag;

    QLabel *imgPrev = nullptr;      // steps one month back
    QLabel *Label1 = nullptr;       // year and month shown
    QLabel *imgNext = nullptr;      // steps one month forward
    QLabel *lblDate = nullptr;      // current date "YYYY/MM/DD"; month steps start from it
    QPushButton *cmdExit = nullptr; // leaves without a date (also Escape)
    FlexGrid *fgCal = nullptr;      // the month; its tag holds "YYYY/MM"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool pick(const std::optional<QVariant> &pvDate);
    // Empties the window to its design state before the load step runs.
    void load();
    void Form_Load() override;
    void fgCal_Click();
    void imgNext_Click();
    void imgPrev_Click();
    void cmdExit_Click();
    // Moves the current date months months and draws it.
    void stepMonth(int months);
};
