#pragma once

#include "dialogs/SuiteWindow.h"

#include <QString>

class PrintDocument;

// The suite's bare report preview: a text or a text file on pages with a
// simple decoration (store name, print time, title, page number).
class frmVSP7 : public SuiteWindow {
    Q_OBJECT
public:
    explicit frmVSP7(QWidget *parent = nullptr);

    // The library's shared window, loaded on first use.
    static frmVSP7 &instance();
    // Destroys the shared window; the next use loads a fresh one.
    static void unloadInstance();

    // Report title, printed on every page.
    QString fvHeader;

    // Prints the Text of pTxtCtrl into a new document ("標楷體" 10 point)
    // and shows the window without waiting. pvPaperType "Landscape" gives
    // landscape pages, anything else portrait.
    void PrintTXT(QWidget *pTxtCtrl, const QString &pvPaperType = QString());
    // The same for the contents of a text file (CP950).
    void PrintFile(const QString &pvFileName, const QString &pvPaperType = QString());

    PrintDocument *vsp = nullptr;

private:
    void Form_Load() override;
    void vsp_EndDoc();
    // A new document of text, shown without waiting.
    void printText(const QString &text, const QString &pvPaperType);
};
