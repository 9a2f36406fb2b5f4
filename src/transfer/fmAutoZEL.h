#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>

class Connection;
struct Booking;
class ElasticPanel;
class FlexGrid;
class IndexTab;
class QLabel;
class QLineEdit;
class QPushButton;
class frmCode;
class frmFgDate;
class frmNumKey;

// The program's working window: the reservations of a booking date, tied to
// open POS table orders and carried into the POS as order items. Created by
// start-up, loaded on first use, then placed and shown.
class fmAutoZEL : public QWidget {
    Q_OBJECT
public:
    explicit fmAutoZEL(QWidget *parent = nullptr);
    ~fmAutoZEL() override;

    // Runs the load sequence once; later calls do nothing.
    void load();
    bool isLoaded() const { return loaded; }
    // What loading found wrong with the reservation link, for the start-up's
    // one box; empty when the link is open.
    QString startProblem() const { return mStartProblem; }

    // Shows text on a status panel with beeps and a short flash.
    void DispElaMsg(ElasticPanel *panel, const QString &text, int beeps = 2);

    // Controls, named as in the window's design.
    ElasticPanel *elaHead;
    QLabel *lblHead[3];
    IndexTab *tabPage;
    ElasticPanel *vsElastic1;
    QLabel *Label2;
    QLineEdit *txtBookDate;
    QPushButton *cmdQry;
    FlexGrid *fgList;
    FlexGrid *fgItem;
    QPushButton *cmdAutoTie; // 自動指定: ties the listed bookings to open orders by table name
    QPushButton *cmdUpdTblCount;
    QPushButton *cmdSetCheckNo;
    QPushButton *cmdExec;
    QLineEdit *txtOrderPID;
    QLineEdit *txtCheckNo;
    ElasticPanel *vsElastic2;
    FlexGrid *fgItemList;
    QPushButton *cmdDishSheet;     // the kitchen's dish sheet of the listed bookings
    QPushButton *cmdTransferSheet; // the record of transfers of the listed date
    ElasticPanel *elaSBar;
    QLabel *lblMode;
    ElasticPanel *elaMsg;
    QLabel *lblStatus;
    QPushButton *cmdExit;

    // The dialogs the window opens; loaded on first use and kept.
    frmFgDate &calendar();
    frmCode &codePicker();
    frmNumKey &numberPad();

    // The reservation database and the delimiter of its date literals.
    std::unique_ptr<Connection> mRsvCnn;
    QString mStartProblem;
    QString mRsvDateDelim;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void InitForm();
    void cmdExit_Click();
    void cmdQry_Click();
    void cmdSetCheckNo_Click();
    void cmdAutoTie_Click();
    void cmdUpdTblCount_Click();
    void cmdExec_Click();
    // Before a run: asks whether to go on when the date box no longer holds
    // the date of the listed bookings; false when the operator says No.
    bool confirmListedDate();
    // Asks before a run that carries two bookings into one order; true to go on.
    bool confirmSharedOrders(const QList<Booking> &bookings);
    // Before a run: the rows whose bookings were carried over already and
    // that the operator chose not to carry over again; the others of them
    // are marked as repeats.
    QSet<int> rowsToSkip(QList<Booking> &bookings, const QDate &day);
    // Turns the commands that change the list or its orders or read a
    // database off for a run, and on again.
    void setRunning(bool on);
    void cmdDishSheet_Click();
    void cmdTransferSheet_Click();
    void txtBookDate_DblClick();
    // The date box's check when the focus leaves it; false refuses the move.
    bool txtBookDate_Validate();
    // The day that the date box names, in the store's calendar style or as
    // the general rule reads it; invalid when it names none.
    QDate boxDay() const;
    void fgList_KeyDown(int &keyCode, Qt::KeyboardModifiers shift);
    void fgList_KeyPress(int &keyAscii);
    void fgList_ValidateEdit(int row, int col, bool &cancel);
    void tabPage_Switch(int oldPage, int newPage, bool &cancel);
    // Whether moving the focus to target runs the date box's check.
    bool causesValidation(const QObject *target) const;

    bool loaded = false;
    bool running = false;
    // The operator chose to end the program once the run is over.
    bool endAfterRun = false;
    bool queryAllowed = true; // 查詢 stays off without a reservation database
    // The date of the bookings listed in the grid.
    QDate mListedDate;
    // The date box's check refused a focus move in the event being handled.
    bool dateMoveRefused = false;
    QMetaObject::Connection focusWatch; // the application-wide focus watch of the date box
    std::unique_ptr<frmFgDate> frmFgDateWindow;
    std::unique_ptr<frmCode> frmCodeWindow;
    std::unique_ptr<frmNumKey> frmNumKeyWindow;
};
