/*
 * Holds the report preview window and three helpers it uses: an error reporter that returns the
 * answer, a reader of a control's text and a CSV writer for a table. A report is built in order.
 * ResetPage clears the document and the companion list, the caller writes pages into vsp and adds
 * table rows with AddFGLine, and when vsp ends the document its endDocument signal runs
 * vsp_EndDoc, which decorates every page. The tool bar then pages through, prints, or saves the
 * companion list. Leaving only hides the window, and the constructor already runs the load step.
 */
#include "dialogs/frmPrint.h"

#include "diag/ErrReport.h"
#include "dialogs/PageDecoration.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmSure.h"
#include "platform/Cp950.h"
#include "platform/Screen.h"
#include "platform/WholeFile.h"
#include "settings/InitGlobal.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

using platform::twips;

namespace {

const QColor kDarkBlue(0, 0, 128);

} // namespace

platform::Answer ErrReportAsk(const QString &tag, const Failure &failure)
{
    // Stays Ok when the message box itself fails, so the caller then sees Ok.
    platform::Answer answer = platform::Answer::Ok;
    platform::beep();
    const QString text = failureReportText(tag, failure.code, standardMessage(failure.code));
    // From here on the reporter's own failures are ignored.
    tolerant([&] {
        // The report is stamped to the second with a two-digit year and ends in CR LF; it is
        // appended to the error file in CP950.
        const QString timeLine = "**記錄時間 - " + platform::now().toString("yy/MM/dd, HH:mm:ss") + " \r\n";
        platform::appendToFile(gErrFile, platform::toCp950(timeLine + text));
    });
    tolerant([&] { answer = platform::messageBox(text, platform::Icon::Warning, platform::Buttons::Ok); });
    tolerant([] { platform::seam().setPointer(platform::Pointer::Default); });
    return answer;
}

QString controlText(QWidget *control)
{
    if (!control)
        throw standardFailure(FailureCode::ObjectNotSet);
    // plainText is tried first so a multi-line editor gives its plain text; a single-line control
    // falls back to text.
    if (control->metaObject()->indexOfProperty("plainText") >= 0)
        return control->property("plainText").toString();
    if (control->metaObject()->indexOfProperty("text") >= 0)
        return control->property("text").toString();
    throw Failure{FailureCode::NoSuchMember, "Object doesn't support this property or method"};
}

void saveListCsv(const QTableWidget &list, const QString &path)
{
    QString text;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c) {
            const QTableWidgetItem *item = list.item(r, c);
            QString cell = item ? item->text() : QString();
            // Only a comma, quote or line break needs quoting, and a quote inside is doubled: a"b
            // becomes "a""b" and 1,2 becomes "1,2". A missing item is written as an empty cell.
            if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r'))
                cell = u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"';
            cells.append(cell);
        }
        text += cells.join(u',') + QStringLiteral("\r\n");
    }
    // Whole or not at all: a save cut short leaves an earlier file as it was.
    platform::WholeFile whole(path);
    QFile file(whole.workPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileFailure(file, FileUse::Write);
    // A character CP950 lacks goes in as its character reference.
    const QByteArray bytes = platform::toCp950(platform::cp950References(text));
    // A short write or a failed flush throws before commit, so the target file is not replaced.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw fileFailure(file, FileUse::Write);
    file.close();
    whole.commit();
}

frmPrint::frmPrint(QWidget *parent) : SuiteWindow(parent, "frmPrint")
{
    // Fixed single border, no minimise or maximise button; opens maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, kDarkBlue);
    setPalette(dark);
    setAutoFillBackground(true);

    vsFrame = new QFrame(this);
    vsFrame->setObjectName("vsFrame");
    vsFrame->setFixedHeight(twips(600));
    const QFont buttonFont = suiteFont("新細明體", 12);
    auto button = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, vsFrame);
        b->setObjectName(name);
        b->setFont(buttonFont);
        b->setAutoDefault(false);
        return b;
    };
    cmdSetupPrinter = button("cmdSetupPrinter", "指定印表機");
    cmdFirst = button("cmdFirst", QString());
    cmdFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    cmdFirst->setToolTip("第一頁");
    cmdPrevious = button("cmdPrevious", QString());
    cmdPrevious->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    cmdPrevious->setToolTip("上一頁");
    cmdNext = button("cmdNext", QString());
    cmdNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    cmdNext->setToolTip("下一頁");
    cmdLast = button("cmdLast", QString());
    cmdLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    cmdLast->setToolTip("最後一頁");
    cmdSaveDoc = button("cmdSaveDoc", "存檔");
    cmdPrintPage = button("cmdPrintPage", "列印本頁");
    cmdPrint = button("cmdPrint", "&P 列印");
    cmdExit = button("cmdExit", "離開");
    auto *tools = new QHBoxLayout(vsFrame);
    tools->setContentsMargins(4, 2, 4, 2);
    for (QPushButton *b :
         {cmdSetupPrinter, cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdSaveDoc, cmdPrintPage, cmdPrint})
        tools->addWidget(b);
    // The stretch pushes 離開 to the right end of the bar, apart from the other buttons.
    tools->addStretch(1);
    tools->addWidget(cmdExit);

    elaMin = new QWidget(this);
    elaMin->setObjectName("elaMin");
    vsp = new PrintDocument(elaMin);
    vsp->setObjectName("vsp");
    // The companion list is never shown: the document fills the panel.
    fgList = new QTableWidget(elaMin);
    fgList->setObjectName("fgList");
    fgList->hide();
    auto *panel = new QVBoxLayout(elaMin);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(vsp);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->hide();

    dlgFile = new QFileDialog(this);
    dlgFile->setObjectName("dlgFile");
    dlgFile->setOption(QFileDialog::DontUseNativeDialog);
    dlgFile->setAcceptMode(QFileDialog::AcceptSave);
    dlgFile->setFileMode(QFileDialog::AnyFile);
    dlgFile->setDefaultSuffix("csv");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vsFrame);
    layout->addWidget(elaMin, 1);

    connect(cmdSetupPrinter, &QPushButton::clicked, this, &frmPrint::cmdSetupPrinter_Click);
    connect(cmdFirst, &QPushButton::clicked, this, &frmPrint::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmPrint::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmPrint::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &frmPrint::cmdLast_Click);
    connect(cmdSaveDoc, &QPushButton::clicked, this, &frmPrint::cmdSaveDoc_Click);
    connect(cmdPrintPage, &QPushButton::clicked, this, &frmPrint::cmdPrintPage_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);
    // 離開 only hides the window, so the shared window keeps its document and list for the next use.
    connect(cmdExit, &QPushButton::clicked, this, &frmPrint::hide);
    connect(vsp, &PrintDocument::endDocument, this, &frmPrint::vsp_EndDoc);
    // Only presses sent to the bar itself are filtered. A push button takes its own press, so
    // clicking a button does not change the zoom.
    vsFrame->installEventFilter(this);

    // Run here so the window is ready as soon as it is constructed: the title is set, the logo
    // read and the page settings in place.
    Form_Load();
}

frmPrint &frmPrint::instance() { return sharedWindow<frmPrint>(); }

void frmPrint::unloadInstance() { unloadSharedWindow<frmPrint>(); }

void frmPrint::Form_Load()
{
    guarded("frmPrint_Form_Load", [&] {
        setWindowTitle("報表預覽畫面");
        // A logo that cannot be read leaves the pages without one.
        tolerant([&] {
            // Without a readable logo file, logo stays a null image.
            if (!gLogoFile.isEmpty() && QFileInfo(gLogoFile).isFile()) {
                logo = QImage(gLogoFile);
                imgLogo->setPixmap(QPixmap::fromImage(logo));
            }
        });
        // '#' separates cells and ';' separates rows. ResetPage copies these into listSeparators
        // for AddFGLine.
        vsp->setTableSeparators("#;");
        pageDefaults();
    });
}

void frmPrint::pageDefaults()
{
    vsp->clear();
    vsp->setOrientation(PrintDocument::Orientation::Portrait);
    // Margins are in twips; 1440 is one inch on each side.
    vsp->setMarginLeft(1440);
    vsp->setMarginRight(1440);
    vsp->setMarginTop(1200);
    vsp->setMarginBottom(1000);
    vsp->setFontName("標楷體");
    vsp->setFontSize(10);
    vsp->setFontBold(false);
    vsp->setTextAlign(Qt::AlignLeft);
    vsp->setZoom(PrintDocument::Zoom::WholePage);
    vsp->setPreviewPage(1);
}

void frmPrint::ResetPage(std::optional<int> pvFGCols)
{
    guardedQuiet("frmPrint_ResetPage", [&] {
        // A negative column count is refused before anything is cleared, so the document and the
        // list stay as they were.
        if (pvFGCols && *pvFGCols < 0)
            throw Failure{FailureCode::InvalidCall, standardMessage(FailureCode::InvalidCall)};
        pageDefaults();
        fgList->setRowCount(0);
        // With no count the list gets 100 columns and saving is hidden; ResetPage(5) gives 5
        // columns and shows 存檔.
        fgList->setColumnCount(pvFGCols ? *pvFGCols : 100);
        cmdSaveDoc->setVisible(pvFGCols.has_value());
        listSeparators = vsp->tableSeparators();
    });
}

void frmPrint::AddFGLine(const QString &pvLine)
{
    guarded("frmPrint_AddFGLine", [&] {
        QString line = pvLine;
        // Only one trailing row separator is cut. With "#;", the line "A#B#C;" gives the cells A,
        // B and C; with two columns, C is dropped.
        if (line.endsWith(listSeparators.at(1)))
            line.chop(1);
        const int row = fgList->rowCount();
        fgList->setRowCount(row + 1);
        // An empty line still adds a blank row.
        if (line.isEmpty())
            return;
        const QStringList cells = line.split(listSeparators.at(0));
        for (int c = 0; c < fgList->columnCount() && c < cells.size(); ++c)
            fgList->setItem(row, c, new QTableWidgetItem(cells[c]));
    });
}

void frmPrint::SaveCSV(const QString &pvPath, const QString &pvFileName)
{
    guarded("frmPrint_SaveCSV", [&] {
        if (!QFileInfo(pvPath).isDir())
            return;
        const QString name = pvFileName.isEmpty() ? fvHeader : pvFileName;
        if (name.isEmpty())
            return;
        // A slash is added only when missing: "out" and "Sales" give "out/Sales.CSV".
        const QString folder = pvPath.endsWith(u'/') ? pvPath : pvPath + u'/';
        saveListCsv(*fgList, folder + name + ".CSV");
    });
}

void frmPrint::PrintTXT(QWidget *pTxtCtrl, const QString &pvPaperType)
{
    guarded("PrintTXT", [&] {
        // Read first, so a missing control or one without text fails before the document is
        // cleared.
        const QString text = controlText(pTxtCtrl);
        // With no count the list gets 100 columns and the save button is hidden. The settings
        // below then override the page defaults.
        ResetPage();
        vsp->setOrientation(pvPaperType == QStringLiteral("Landscape") ? PrintDocument::Orientation::Landscape
                                                                       : PrintDocument::Orientation::Portrait);
        vsp->setMarginLeft(1200);
        vsp->setMarginRight(1200);
        vsp->setFontSize(9);
        vsp->startDoc();
        vsp->paragraph(text);
        vsp->endDoc();
        // show() rather than a modal run, so PrintTXT returns while the preview stays open.
        show();
    });
}

void frmPrint::CheckSysPrinter()
{
    guarded("CheckSysPrinter", [&] {
        const QString device = vsp->device();
        static const QStringList receiptPrinters = {"CPrinter", "P1",  "P2",  "P3",  "P4",  "P5",  "P6",  "P7", "PK",
                                                    "PB",       "PL1", "PL2", "PL3", "PL4", "PL5", "PL6", "PL7"};
        // The device name must match an entry exactly, case included; any other printer passes
        // silently.
        if (!receiptPrinters.contains(device))
            return;
        // The return code "N" shows the OK button alone, so the warning only informs and stops
        // nothing.
        frmSure::instance().SHOWMSG("系統預設印表機好像設錯了\n" + device + ":不是A4印表機", "訊息視窗", "N", nullptr,
                                    "確定", "取消", false);
    });
}

void frmPrint::vsp_EndDoc()
{
    // Runs once for each page with its number, the page count and the print time.
    decoratePages(*vsp, "frmPrint_vsp_EndDoc", [&](int page, int count, const QString &printedAt) {
        printStoreName(*vsp);

        vsp->setFontSize(8);
        vsp->setFontBold(false);
        // The print time goes 300 above the top margin, at 900 with the default 1200.
        vsp->setCurrentY(vsp->marginTop() - 300);
        vsp->setTextAlign(Qt::AlignRight);
        vsp->paragraph(printedAt);

        // The print time ends the title's line; the title is cut short of it.
        vsp->pageTitle(fvHeader, 700, printedAt);

        vsp->setFontBold(true);
        vsp->setFontSize(8);
        // The footer line lies 150 below the bottom margin line. Its three parts share that Y, so
        // Y is reset before each one, since a paragraph moves it down.
        const double footer = vsp->pageHeight() - vsp->marginBottom() + 150;
        vsp->setCurrentY(footer);
        vsp->setTextAlign(Qt::AlignLeft);
        vsp->paragraph("程式編號:" + fvProgID);
        vsp->setCurrentY(footer);
        vsp->setTextAlign(Qt::AlignHCenter);
        vsp->paragraph(gCustName);
        vsp->setCurrentY(footer);
        vsp->setTextAlign(Qt::AlignRight);
        vsp->paragraph("頁次:" + QString::number(page) + "/" + QString::number(count));

        vsp->drawPicture(logo, 800, 500);
    });
}

void frmPrint::cmdFirst_Click()
{
    guardedAsk("cmdFirst_Click", [&] { vsp->setPreviewPage(1); });
}

void frmPrint::cmdPrevious_Click()
{
    guardedAsk("cmdPrevious_Click", [&] {
        // There is no move on the first page; cmdNext likewise does nothing on the last page.
        if (vsp->previewPage() != 1)
            vsp->setPreviewPage(vsp->previewPage() - 1);
    });
}

void frmPrint::cmdNext_Click()
{
    guardedAsk("cmdNext_Click", [&] {
        if (vsp->previewPage() != vsp->pageCount())
            vsp->setPreviewPage(vsp->previewPage() + 1);
    });
}

void frmPrint::cmdLast_Click()
{
    guardedAsk("cmdLast_Click", [&] { vsp->setPreviewPage(vsp->pageCount()); });
}

void frmPrint::cmdPrint_Click()
{
    guardedAsk("cmdPrint_Click", [&] {
        // The button is disabled while printing so a second click cannot start another print, and
        // the busy pointer shows the wait.
        cmdPrint->setEnabled(false);
        platform::seam().setPointer(platform::Pointer::Busy);
        vsp->print();
        cmdPrint->setEnabled(true);
        platform::seam().setPointer(platform::Pointer::Default);
    });
    // After a failed print the button is usable again.
    cmdPrint->setEnabled(true);
}

void frmPrint::cmdPrintPage_Click()
{
    guarded("cmdPrintPage_Click", [&] {
        const int page = vsp->previewPage();
        // Passing the same page as first and last prints only the page on screen.
        vsp->print(page, page);
    });
}

void frmPrint::cmdSetupPrinter_Click()
{
    guarded("cmdSetupPrinter_Click", [&] {
        // With no pages there is nothing to print, so the printer dialog does not open.
        if (vsp->pageCount() == 0)
            return;
        vsp->printWithDialog();
    });
}

void frmPrint::cmdSaveDoc_Click()
{
    guarded("frmPrint_cmdSaveDoc_Click", [&] {
        dlgFile->setNameFilters({"csv檔案(*.csv)", "所有檔案 (*)"});
        // The default name is the title, or 報表輸出 followed by the program's base name when there is
        // no title. The dialog adds .csv when no suffix is typed.
        dlgFile->selectFile(fvHeader.isEmpty() ? "報表輸出" + programBaseName() : fvHeader);
        if (dlgFile->exec() != QDialog::Accepted)
            return;
        const QString chosen = dlgFile->selectedFiles().value(0);
        // A selection without a '/' is not saved.
        if (chosen.contains(u'/'))
            saveListCsv(*fgList, chosen);
    });
}

bool frmPrint::eventFilter(QObject *watched, QEvent *event)
{
    // Each press on the bar swaps the zoom between the whole page and the page width.
    if (watched == vsFrame && event->type() == QEvent::MouseButtonPress)
        vsp->setZoom(vsp->zoom() == PrintDocument::Zoom::WholePage ? PrintDocument::Zoom::PageWidth
                                                                   : PrintDocument::Zoom::WholePage);
    return SuiteWindow::eventFilter(watched, event);
}
