#pragma once

#include "dialogs/SuiteWindow.h"
#include "platform/Failure.h"
#include "platform/Seam.h"

#include <QImage>
#include <QString>
#include <new>
#include <optional>

class PrintDocument;
class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

// The third error reporter: beeps, appends the report of the failure to
// gErrFile with the standard message of its code (as ErrLog does), shows it
// in ErrReport's warning box, restores the normal mouse pointer and returns
// the button that closed the box.
platform::Answer ErrReportAsk(const QString &tag, const Failure &failure);

// Runs a guarded procedure body whose failure goes to ErrReportAsk.
template <class Body>
void guardedAsk(const QString &tag, Body &&body)
{
    try {
        body();
    } catch (const Failure &failure) {
        ErrReportAsk(tag, failure);
    } catch (const std::bad_alloc &) {
        ErrReportAsk(tag, Failure{FailureCode::OutOfMemory, standardMessage(FailureCode::OutOfMemory)});
    }
}

// The Text of a text control: plainText of a multi-line editor, else its
// text. Throws Failure 91 without a control, 438 when it has no text.
QString controlText(QWidget *control);

// Writes the rows of a list as comma-separated text (a cell holding a comma,
// a quote or a line break in double quotes), in CP950 with CR LF line ends
// (a character CP950 lacks as its character reference, "&#128512;"),
// replacing the file. Throws Failure when the file cannot be written.
void saveListCsv(const QTableWidget &list, const QString &path);

// The suite's full report preview: a tool bar for pages, printing, printer
// choice and saving over the pages of the print document vsp, a page
// decoration drawn on every page when the document ends (store name, title,
// print time, program number, page number, logo) and a companion list of the
// report's table rows that can be saved as a comma-separated file.
class frmPrint : public SuiteWindow {
    Q_OBJECT
public:
    explicit frmPrint(QWidget *parent = nullptr);

    // The library's shared window, loaded on first use.
    static frmPrint &instance();
    // Destroys the shared window; the next use loads a fresh one.
    static void unloadInstance();

    // Report title, printed on every page; also the default file name when saving.
    QString fvHeader;
    // Program number, printed in the page footer.
    QString fvProgID;

    // Prepares vsp for a new document (the load step's settings, "標楷體" 10
    // point, not bold; the table separators stay) and empties the companion
    // list: pvFGCols columns and the save button shown, or 100 columns and
    // the save button hidden. The list takes over vsp's table separators.
    void ResetPage(std::optional<int> pvFGCols = std::nullopt);
    // Adds one table row to the companion list, its cells split at the cell
    // separator; a row separator at the end is dropped.
    void AddFGLine(const QString &pvLine);
    // Saves the companion list as pvPath/<pvFileName or fvHeader>.CSV;
    // nothing happens when pvPath is no folder or the name is empty.
    void SaveCSV(const QString &pvPath, const QString &pvFileName = QString());
    // Prints the Text of pTxtCtrl into a new document (margins of 1200 twips
    // left and right, 9 point) and shows the window without waiting.
    // pvPaperType "Landscape" gives landscape pages, anything else portrait.
    void PrintTXT(QWidget *pTxtCtrl, const QString &pvPaperType = QString());
    // Warns when the printer of vsp is one of the suite's receipt printers.
    void CheckSysPrinter();

    QFrame *vsFrame = nullptr; // tool bar; a click on it switches the zoom
    QPushButton *cmdSetupPrinter = nullptr;
    QPushButton *cmdFirst = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdLast = nullptr;
    QPushButton *cmdSaveDoc = nullptr;
    QPushButton *cmdPrintPage = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdExit = nullptr;
    QWidget *elaMin = nullptr;
    PrintDocument *vsp = nullptr;
    // The companion list: one row per table row, all of them content.
    QTableWidget *fgList = nullptr;
    QLabel *imgLogo = nullptr; // hidden; holds the logo
    QFileDialog *dlgFile = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load() override;
    // The settings the load step gives vsp, but for the table separators.
    void pageDefaults();
    void vsp_EndDoc();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrint_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdSaveDoc_Click();

    QImage logo;
    // Cell and row separator of the companion list.
    QString listSeparators = QStringLiteral("#;");
};
