/*
 * Shows a text, or a CP950 text file decoded to text, as a print preview in a fixed-size window
 * around one PrintDocument. The constructor builds the window, connects the document's endDocument
 * signal to vsp_EndDoc and runs Form_Load, which clears the document and sets its preview page.
 * PrintTXT and PrintFile both hand their text to printText. printText sets orientation and font,
 * writes the whole text as one paragraph between startDoc and endDoc, then centres and shows the
 * window. vsp_EndDoc passes decoratePages a callback that writes the store name, print time, the
 * fvHeader title and a page number.
 */
#include "lib/reports/frmVSP7.h"

#include "diag/ErrReport.h"
#include "dialogs/PageDecoration.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "platform/Cp950.h"
#include "platform/Screen.h"
#include "settings/InitGlobal.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

using platform::twips;

frmVSP7::frmVSP7(QWidget *parent) : SuiteWindow(parent, "frmVSP7")
{
    // Fixed single border, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(dark);
    setAutoFillBackground(true);
    // Room for a whole A4 page at a readable size, within the screen.
    QSize size(twips(12000), twips(13500));
    // With no primary screen, the size stays as set above.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    setFixedSize(size);

    vsp = new PrintDocument(this);
    vsp->setObjectName("vsp");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vsp);
    // The signal is connected before Form_Load, so any document ended from then on reaches
    // vsp_EndDoc.
    connect(vsp, &PrintDocument::endDocument, this, &frmVSP7::vsp_EndDoc);

    Form_Load();
}

frmVSP7 &frmVSP7::instance() { return sharedWindow<frmVSP7>(); }

void frmVSP7::unloadInstance() { unloadSharedWindow<frmVSP7>(); }

void frmVSP7::Form_Load()
{
    guardedAsk("Form_Load", [&] {
        setWindowTitle("報表預覽畫面");
        vsp->clear();
        vsp->setPreviewPage(1);
    });
}

void frmVSP7::PrintTXT(QWidget *pTxtCtrl, const QString &pvPaperType)
{
    guarded("PrintTXT", [&] { printText(controlText(pTxtCtrl), pvPaperType); });
}

void frmVSP7::PrintFile(const QString &pvFileName, const QString &pvPaperType)
{
    guarded("PrintFile", [&] {
        QFile file(pvFileName);
        // Opening failures are thrown as the Failure that fileFailure picks for a read, for
        // example file or path not found.
        if (!file.open(QIODevice::ReadOnly))
            throw fileFailure(file, FileUse::Read);
        // The file is read whole and decoded from CP950; bytes that are not CP950 become U+FFFD.
        printText(platform::fromCp950(file.readAll()), pvPaperType);
    });
}

void frmVSP7::printText(const QString &text, const QString &pvPaperType)
{
    // Only the exact, case-sensitive "Landscape" gives landscape; an empty or any other value
    // gives portrait.
    vsp->setOrientation(pvPaperType == QStringLiteral("Landscape") ? PrintDocument::Orientation::Landscape
                                                                   : PrintDocument::Orientation::Portrait);
    vsp->setFontName("標楷體");
    vsp->setFontSize(10);
    vsp->setFontBold(false);
    vsp->setTextAlign(Qt::AlignLeft);
    // Orientation, font and alignment are set before the document starts; the text is then written
    // as one paragraph.
    vsp->startDoc();
    vsp->paragraph(text);
    vsp->endDoc();
    PlaceFormCenter(*this);
    show();
}

void frmVSP7::vsp_EndDoc()
{
    decoratePages(*vsp, "frmVSP7_vsp_EndDoc", [&](int page, int count, const QString &printedAt) {
        printStoreName(*vsp);

        // On the line below the store name.
        vsp->setFontSize(8);
        vsp->setTextAlign(Qt::AlignRight);
        vsp->paragraph(printedAt);

        // The print time ends the title's line; the title is cut short of it.
        vsp->pageTitle(fvHeader, 700, printedAt);

        vsp->setFontBold(false);
        vsp->setFontSize(8);
        // The footer line sits 150 below where the bottom margin begins. For example, page height
        // 16838 and bottom margin 1440 give 15548.
        vsp->setCurrentY(vsp->pageHeight() - vsp->marginBottom() + 150);
        vsp->setTextAlign(Qt::AlignHCenter);
        vsp->paragraph("頁次:" + QString::number(page) + "/" + QString::number(count));
    });
}
