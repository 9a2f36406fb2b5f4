#pragma once

#include "dialogs/SuiteWindow.h"

#include <QString>

class ElasticPanel;
class QLabel;
class QPushButton;
class QTableWidget;
class Recordset;

// The suite's modal message and confirmation window: a large message, an
// optional list below it and one or two buttons. The buttons only hide the
// window, so message, list and answer stay until a later call changes them;
// the close box counts as the cancel button and unloads the window.
class frmSure : public SuiteWindow {
    Q_OBJECT
public:
    explicit frmSure(QWidget *parent = nullptr);

    // The library's shared window, loaded on first use.
    static frmSure &instance();
    // Destroys the shared window; the next use loads a fresh one.
    static void unloadInstance();

    // Shows pvMsg (and the list, when one is present) and waits until the
    // operator presses a button. pvReturn "N" (any case) gives the single
    // confirm button, anything else both buttons; pRST, when given, fills the
    // list first; pbShortSize gives a short window when the list has no rows.
    // True when the confirm button was pressed.
    bool SHOWMSG(const QString &pvMsg, const QString &pvTitle = QStringLiteral("訊息視窗"),
                 const QString &pvReturn = QStringLiteral("Y"), Recordset *pRST = nullptr,
                 const QString &pvButtonOKTitle = QStringLiteral("確定"),
                 const QString &pvButtonCancelTitle = QStringLiteral("取消"), bool pbShortSize = false);
    // Fills the list from a record set: one row per field (its name in the
    // fixed column 0) and one column per record.
    void PickRST(Recordset &pRST);
    // Adds a row of tab-separated cell texts; the list takes that many columns.
    void AddLine(const QString &pvLine);
    // Sets the list's fixed columns and rows and its font size.
    void SetList(int pvFixedCols, int pvFixedRows, double pvFontSize);
    // Empties the message and the list; no fixed rows or columns, font size 12.
    void ClearMsgFrom();

    // The answer of the last button pressed.
    bool answer() const { return answered; }
    int listFixedCols() const { return fixedCols; }
    int listFixedRows() const { return fixedRows; }

    ElasticPanel *elaSure = nullptr; // button bar
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QWidget *vsElastic2 = nullptr; // message and list areas
    ElasticPanel *ela1 = nullptr;  // message area
    QLabel *elaMsg = nullptr;      // the message
    QWidget *elaList = nullptr;    // list area
    // The list. Its rows count from 0 and all of them are content (the first
    // fixed rows look like headers), so it is a plain table, not a FlexGrid.
    QTableWidget *fgList = nullptr;

public slots:
    void reject() override;

protected:
    bool event(QEvent *event) override;

private:
    void Form_Load() override;
    void cmdOK_Click();
    void cmdCancel_Click();
    // Gives the fixed cells the header look and keeps them out of selection.
    void styleFixedCells();
    bool listPresent() const;

    bool answered = false;
    int fixedCols = 0;
    int fixedRows = 0;
};

// Centres a window on the screen, less 375 twips at the bottom for the task
// bar; nothing is reported.
void PlaceFormCenter(QWidget &window);
