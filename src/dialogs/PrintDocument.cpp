/*
 * Records a printed document as pages of drawing items (fills, frames, text lines and pictures)
 * laid out in twips on A4, then replays them onto the preview, a printer or a PDF. Writing goes to
 * target(): the last page while the document runs, or a finished page while an overlay is open.
 * paragraph and addTable move cursorY down and open new pages at the bottom margin, except in an
 * overlay. A table continues across calls with the same format until other text intervenes. endDoc
 * emits endDocument before refreshing the preview, so handlers can still add overlays that appear
 * there.
 */
#include "dialogs/PrintDocument.h"

#include "platform/Screen.h"

#include "platform/Failure.h"
#include "platform/Seam.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A point is 20 twips: 12 point text gets a pixel size of 240, which the measuring image and the
// painter's scale both treat as twips.
constexpr double kTwipsPerPoint = 20;
// Room between a cell's frame and its text.
constexpr double kCellPadX = 60;
constexpr double kCellPadY = 30;
constexpr double kFrameWidth = 10;

// Measuring happens on an image of 1440 dots to the inch, so a pixel there
// is a twip.
const QImage &measureDevice()
{
    static const QImage image = [] {
        QImage dots(1, 1, QImage::Format_RGB32);
        // 1440 dots per inch over 0.0254 metres per inch gives about 56693 dots per metre.
        const int dotsPerMeter = qRound(1440 / 0.0254);
        dots.setDotsPerMeterX(dotsPerMeter);
        dots.setDotsPerMeterY(dotsPerMeter);
        return dots;
    }();
    return image;
}

// Sizes go in as pixel sizes in twips: under the painter's scale they come
// out at their point size on any device.
void applyFont(QFont &font, const QString &name, double points, bool bold)
{
    font.setFamilies(fontFamiliesFor(name));
    font.setPixelSize(qMax(1, qRound(points * kTwipsPerPoint)));
    font.setBold(bold);
}

QStringList textLines(const QString &text)
{
    QString plain = text;
    // CR LF pairs go first so each counts as one break: "a\r\nb\r\n" becomes "a\nb\n" and splits
    // into a, b and an empty last piece; an empty text keeps its one empty line.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    QStringList lines = plain.split(u'\n');
    // A line break at the end closes the last line; it starts none.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QSizeF a4Twips()
{
    const QSizeF points = QPageSize::size(QPageSize::A4, QPageSize::Point);
    // A4 is about 595 by 842 points, so about 11900 by 16840 twips.
    return {std::round(points.width() * kTwipsPerPoint), std::round(points.height() * kTwipsPerPoint)};
}

} // namespace

PrintDocument::PrintDocument(QWidget *parent) : QWidget(parent)
{
    // The preview's own printer only receives the page settings; all painting for it goes through
    // paintPreview.
    previewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    setUpPrinter(*previewPrinter);
    preview = new QPrintPreviewWidget(previewPrinter.get(), this);
    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    preview->setZoomMode(QPrintPreviewWidget::FitInView);
    connect(preview, &QPrintPreviewWidget::paintRequested, this, &PrintDocument::paintPreview);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
}

PrintDocument::~PrintDocument() = default;

int PrintDocument::pageWidth() const
{
    const QSizeF paper = a4Twips();
    return static_cast<int>(pageOrientation == Orientation::Portrait ? paper.width() : paper.height());
}

int PrintDocument::pageHeight() const
{
    const QSizeF paper = a4Twips();
    return static_cast<int>(pageOrientation == Orientation::Portrait ? paper.height() : paper.width());
}

void PrintDocument::setTableSeparators(const QString &value)
{
    // A value shorter than two characters is ignored; of a longer one only the first two count,
    // the first splitting cells and columns, the second rows.
    if (value.size() >= 2)
        separators = value.left(2);
}

QString PrintDocument::device() const
{
    return chosenDevice.isEmpty() ? platform::seam().defaultPrinterName() : chosenDevice;
}

void PrintDocument::startDoc()
{
    // Starting again discards every recorded page and any open overlay, then opens page 1 at the
    // top margin.
    pages.clear();
    overlayPage = 0;
    docOpen = true;
    newPage();
}

void PrintDocument::endDoc()
{
    // A second endDoc, or one without a document, does nothing and emits nothing.
    if (!docOpen)
        return;
    docOpen = false;
    openTableFormat.clear();
    emit endDocument();
    // Page settings are applied again so an orientation set since construction reaches the
    // preview.
    setUpPrinter(*previewPrinter);
    preview->updatePreview();
    preview->setCurrentPage(1);
}

void PrintDocument::clear()
{
    pages.clear();
    docOpen = false;
    overlayPage = 0;
    openTableFormat.clear();
    cursorY = marginTop();
    preview->updatePreview();
}

PrintDocument::Page &PrintDocument::target()
{
    // An open overlay wins; startOverlay only accepts pages in 1..pageCount().
    if (overlayPage > 0)
        return pages[overlayPage - 1];
    // Writing without startDoc opens a document on the spot, so pages.last() has a page to return.
    if (!docOpen)
        startDoc();
    return pages.last();
}

void PrintDocument::newPage()
{
    pages.append(Page());
    cursorY = marginTop();
}

double PrintDocument::bottomLimit() const { return pageHeight() - marginBottom(); }

QStringList PrintDocument::wrap(const QString &text, const FontChoice &face, double width) const
{
    QFont measureFont;
    applyFont(measureFont, face.name, face.points, face.bold);
    QTextLayout layout(text, measureFont, &measureDevice());
    QTextOption option;
    // A word longer than the width is broken inside it rather than overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of 0 or less is raised to 1 so the layout still yields lines.
        line.setLineWidth(qMax(1.0, width));
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // Text that yields no line still returns one empty line, so an empty cell keeps one line of
    // height.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

void PrintDocument::paragraph(const QString &text)
{
    Page *page = &target();
    const bool overlay = overlayPage > 0;
    QFont measureFont;
    applyFont(measureFont, font.name, font.points, font.bold);
    const double lineHeight = QFontMetricsF(measureFont, &measureDevice()).lineSpacing();
    const double width = pageWidth() - marginLeft() - marginRight();
    for (const QString &sourceLine : textLines(text)) {
        for (const QString &line : wrap(sourceLine, font, width)) {
            // A page holds at least one line, however tall.
            if (!overlay && cursorY + lineHeight > bottomLimit() && cursorY > marginTop()) {
                newPage();
                page = &pages.last();
            }
            Item item;
            item.kind = Item::Text;
            item.rect = QRectF(marginLeft(), cursorY, width, lineHeight);
            item.text = line;
            item.font = font;
            item.flags = static_cast<int>(alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextExpandTabs;
            page->append(item);
            cursorY += lineHeight;
        }
    }
    if (!overlay)
        openTableFormat.clear();
}

// Placed at x, y without moving cursorY or breaking pages; text wider than width is cut short with
// an ellipsis at the right.
void PrintDocument::textLine(const QString &text, double x, double y, double width)
{
    Page &page = target();
    QFont measureFont;
    applyFont(measureFont, font.name, font.points, font.bold);
    const QFontMetricsF metrics(measureFont, &measureDevice());
    Item item;
    item.kind = Item::Text;
    item.rect = QRectF(x, y, qMax(0.0, width), metrics.lineSpacing());
    item.text = metrics.elidedText(text, Qt::ElideRight, qMax(0.0, width), Qt::TextSingleLine);
    item.font = font;
    item.flags = static_cast<int>(alignment | Qt::AlignTop) | Qt::TextSingleLine;
    page.append(item);
    if (overlayPage == 0)
        openTableFormat.clear();
}

double PrintDocument::textWidth(const QString &text) const
{
    QFont measureFont;
    applyFont(measureFont, font.name, font.points, font.bold);
    return QFontMetricsF(measureFont, &measureDevice()).horizontalAdvance(text);
}

void PrintDocument::pageTitle(const QString &title, double y, const QString &lineEnd)
{
    // A little room between the two, so measuring and printing never make them touch.
    constexpr double kGap = 200;
    // lineEnd is measured in the caller's font, before the switch to 15 point bold: with a page
    // 11900 wide, margins of 1000 and lineEnd 2000 wide, the title gets 11900-1000-2000-200-1000 =
    // 7700. The 15 point bold left alignment stays set after the call.
    const double width = pageWidth() - marginRight() - textWidth(lineEnd) - kGap - marginLeft();
    setFontSize(15);
    setFontBold(true);
    setTextAlign(Qt::AlignLeft);
    textLine(title, marginLeft(), y, width);
}

QList<PrintDocument::Column> PrintDocument::parseFormat(const QString &format) const
{
    QString text = format;
    // Trailing row separators are stripped, so "<1500|>2000;" with separators "|;" gives two
    // columns.
    const QChar rowSep = separators.at(1);
    while (text.endsWith(rowSep))
        text.chop(1);
    QList<Column> columns;
    if (text.isEmpty())
        return columns;
    for (const QString &format : text.split(separators.at(0))) {
        Column column;
        QString digits;
        // Of several alignment marks the last wins; digits and dots are gathered wherever they
        // stand, so "1,500" reads as 1500 and other characters are skipped.
        for (const QChar c : format) {
            if (c == u'<')
                column.alignment = Qt::AlignLeft;
            else if (c == u'^')
                column.alignment = Qt::AlignHCenter;
            else if (c == u'>')
                column.alignment = Qt::AlignRight;
            else if (c.isDigit() || c == u'.')
                digits += c;
        }
        bool ok = false;
        const double width = digits.toDouble(&ok);
        // An unreadable or non-positive width keeps the column's default.
        if (ok && width > 0)
            column.width = width;
        columns.append(column);
    }
    return columns;
}

QStringList PrintDocument::splitRows(const QString &text) const
{
    if (text.isEmpty())
        return {};
    QStringList rows = text.split(separators.at(1));
    if (rows.size() > 1 && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QStringList PrintDocument::splitCells(const QString &row) const { return row.split(separators.at(0)); }

double PrintDocument::rowHeight(const QList<Column> &columns, const QStringList &cells) const
{
    QFont measureFont;
    applyFont(measureFont, font.name, font.points, font.bold);
    const double lineHeight = QFontMetricsF(measureFont, &measureDevice()).lineSpacing();
    qsizetype lines = 1;
    for (int c = 0; c < columns.size(); ++c)
        lines = qMax(lines, wrap(cells.value(c), font, columns[c].width - 2 * kCellPadX).size());
    return lines * lineHeight + 2 * kCellPadY;
}

void PrintDocument::tableRow(const QList<Column> &columns, const QStringList &cells, const QColor &color, double height)
{
    Page &page = target();
    QFont measureFont;
    applyFont(measureFont, font.name, font.points, font.bold);
    const double lineHeight = QFontMetricsF(measureFont, &measureDevice()).lineSpacing();
    double x = marginLeft();
    for (int c = 0; c < columns.size(); ++c) {
        const QRectF cell(x, cursorY, columns[c].width, height);
        // The fill is appended first so the text and frame paint over it; an invalid colour means
        // no fill.
        if (color.isValid()) {
            Item fill;
            fill.kind = Item::Fill;
            fill.rect = cell;
            fill.color = color;
            page.append(fill);
        }
        const QStringList lines = wrap(cells.value(c), font, columns[c].width - 2 * kCellPadX);
        for (int i = 0; i < lines.size(); ++i) {
            Item text;
            text.kind = Item::Text;
            text.rect = QRectF(x + kCellPadX, cursorY + kCellPadY + i * lineHeight, columns[c].width - 2 * kCellPadX,
                               lineHeight);
            text.text = lines[i];
            text.font = font;
            text.flags = static_cast<int>(columns[c].alignment | Qt::AlignTop) | Qt::TextSingleLine;
            page.append(text);
        }
        Item frame;
        frame.kind = Item::Frame;
        frame.rect = cell;
        page.append(frame);
        x += columns[c].width;
    }
    // tableRow never breaks pages; addTable checks the room before calling it.
    cursorY += height;
}

void PrintDocument::addTable(const QString &format, const QString &header, const QString &body, const QColor &rowColor,
                             const QColor &headerColor)
{
    // Called first so a document is open and cursorY valid even when the format yields no columns.
    target();
    const QList<Column> columns = parseFormat(format);
    if (columns.isEmpty())
        return;
    const bool overlay = overlayPage > 0;
    const QStringList headerRows = splitRows(header);
    const QStringList headerCells = headerRows.isEmpty() ? QStringList() : splitCells(headerRows.first());
    const double headerHeight = headerCells.isEmpty() ? 0 : rowHeight(columns, headerCells);
    auto placeHeader = [&] {
        if (!headerCells.isEmpty())
            tableRow(columns, headerCells, headerColor, headerHeight);
    };
    // The same format as the last table, with no paragraph or textLine in the running document
    // between them, continues that table without a new header.
    const bool continues = !overlay && openTableFormat == format;
    const QStringList rows = splitRows(body);
    bool headerDue = !continues;
    for (const QString &row : rows) {
        const QStringList cells = splitCells(row);
        const double height = rowHeight(columns, cells);
        const double needed = height + (headerDue ? headerHeight : 0);
        // The header's height counts while it is due, so a header is not left alone at the foot of
        // a page; after a break the header is repeated on the new page.
        if (!overlay && cursorY + needed > bottomLimit() && cursorY > marginTop()) {
            newPage();
            headerDue = true;
        }
        if (headerDue) {
            placeHeader();
            headerDue = false;
        }
        tableRow(columns, cells, rowColor, height);
    }
    // An empty body still prints the header when a new table starts.
    if (rows.isEmpty() && headerDue)
        placeHeader();
    if (!overlay)
        openTableFormat = format;
}

void PrintDocument::startOverlay(int page)
{
    // Outside 1..pageCount() the call fails with InvalidCall and the overlay state stays as it
    // was.
    if (page < 1 || page > pageCount())
        throw Failure{FailureCode::InvalidCall, standardMessage(FailureCode::InvalidCall)};
    overlayPage = page;
}

void PrintDocument::endOverlay() { overlayPage = 0; }

void PrintDocument::drawPicture(const QImage &image, double x, double y)
{
    if (image.isNull())
        return;
    // The picture's own size: its pixels at the resolution it was saved
    // with, or at the screen's 96 dots to the inch.
    const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
    const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96;
    Item item;
    item.kind = Item::Picture;
    item.rect = QRectF(x, y, image.width() * 1440 / dpiX, image.height() * 1440 / dpiY);
    item.image = image;
    target().append(item);
}

int PrintDocument::previewPage() const { return pages.isEmpty() ? 0 : preview->currentPage(); }

void PrintDocument::setPreviewPage(int page)
{
    if (page >= 1 && page <= pageCount())
        preview->setCurrentPage(page);
}

void PrintDocument::setZoom(Zoom value)
{
    zoomMode = value;
    preview->setZoomMode(value == Zoom::WholePage ? QPrintPreviewWidget::FitInView : QPrintPreviewWidget::FitToWidth);
}

void PrintDocument::setUpPrinter(QPrinter &printer) const
{
    // Full page: coordinates start at the paper's edge, so the document's own margins are the only
    // ones.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(pageOrientation == Orientation::Portrait ? QPageLayout::Portrait
                                                                        : QPageLayout::Landscape);
}

void PrintDocument::render(QPainter &painter, int page, double scale) const
{
    painter.save();
    // Twips to device pixels: at 600 dots to the inch the scale is 600/1440, so 1440 twips become
    // 600 pixels, one inch; save and restore keep the caller's painter state.
    painter.scale(scale, scale);
    // Fonts start from the painter's own: a font built afresh crashes Qt 6.4
    // inside a preview's paint request.
    const QFont base = painter.font();
    // page counts from 1; items paint in the order they were added, later ones over earlier.
    for (const Item &item : pages.at(page - 1)) {
        switch (item.kind) {
        case Item::Fill: painter.fillRect(item.rect, item.color); break;
        case Item::Frame:
            painter.setPen(QPen(Qt::black, kFrameWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
            break;
        case Item::Text: {
            QFont font = base;
            applyFont(font, item.font.name, item.font.points, item.font.bold);
            painter.setFont(font);
            painter.setPen(item.color.isValid() ? item.color : QColor(Qt::black));
            painter.drawText(item.rect, item.flags, item.text);
            break;
        }
        case Item::Picture: painter.drawImage(item.rect, item.image); break;
        }
    }
    painter.restore();
}

void PrintDocument::paintPreview(QPrinter *printer)
{
    // An empty document shows one blank sheet; without any painting the
    // preview would keep the pages it showed before.
    QPainter painter(printer);
    const double scale = printer->resolution() / 1440.0;
    for (int p = 1; p <= pageCount(); ++p) {
        if (p > 1)
            printer->newPage();
        render(painter, p, scale);
    }
}

void PrintDocument::printTo(QPrinter &printer, int fromPage, int toPage)
{
    // fromPage below 1 starts at 1, a negative toPage means the last page and a larger one is cut
    // to it; from 3 to 2 prints nothing and opens no job.
    const int first = qMax(1, fromPage);
    const int last = toPage < 0 ? pageCount() : qMin(toPage, pageCount());
    if (first > last)
        return;
    setUpPrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Failure{FailureCode::PrinterError, clientMessage(FailureCode::PrinterError)};
    const double scale = printer.resolution() / 1440.0;
    for (int p = first; p <= last; ++p) {
        if (p > first && !printer.newPage()) {
            // The painter is ended before throwing so the job is closed.
            painter.end();
            throw Failure{FailureCode::PrinterError, clientMessage(FailureCode::PrinterError)};
        }
        render(painter, p, scale);
    }
    painter.end();
}

void PrintDocument::print(int fromPage, int toPage)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(device());
    printTo(printer, fromPage, toPage);
}

bool PrintDocument::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!device().isEmpty())
        printer.setPrinterName(device());
    setUpPrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only native printer output is remembered as device(); a PDF file chosen in the dialog keeps
    // device() as it was.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        setDevice(printer.printerName());
    // Any range other than a page range prints the whole document.
    if (printer.printRange() == QPrinter::PageRange)
        printTo(printer, printer.fromPage(), printer.toPage());
    else
        printTo(printer);
    return true;
}

void PrintDocument::exportPdf(const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    // Every page goes to a PDF file at path, with the A4 settings applied in printTo.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printTo(printer);
}
