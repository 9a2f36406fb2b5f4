/*
 * Page decoration helpers used once a printed document is complete.
 */
#include "dialogs/PageDecoration.h"

#include "diag/ErrReport.h"
#include "dialogs/PrintDocument.h"
#include "platform/Seam.h"
#include "settings/InitGlobal.h"

void decoratePages(PrintDocument &vsp, const QString &tag,
                   const std::function<void(int page, int count, const QString &printedAt)> &decorate)
{
    const QString fontName = vsp.fontName();
    const double fontSize = vsp.fontSize();
    const bool fontBold = vsp.fontBold();
    const Qt::Alignment align = vsp.textAlign();
    guarded(tag, [&] {
        const int count = vsp.pageCount();
        // The time is taken once, so every page shows the same moment.
        const QString printedAt = "列印時間: " + platform::now().toString("yyyy/MM/dd HH:mm:ss");
        for (int page = 1; page <= count; ++page) {
            vsp.startOverlay(page);
            decorate(page, count, printedAt);
            vsp.endOverlay();
        }
    });
    // Called again outside the guard: a failure thrown inside decorate skips the loop's own
    // endOverlay and would leave later writes going to that page.
    vsp.endOverlay();
    vsp.setFontName(fontName);
    vsp.setFontSize(fontSize);
    vsp.setFontBold(fontBold);
    vsp.setTextAlign(align);
}

void printStoreName(PrintDocument &vsp)
{
    // Changes the document's font and alignment without restoring them; inside decoratePages they
    // are restored afterwards.
    vsp.setFontName("標楷體");
    vsp.setFontSize(12);
    vsp.setFontBold(false);
    vsp.setCurrentY(400);
    vsp.setTextAlign(Qt::AlignHCenter);
    vsp.paragraph(gCustName);
}
