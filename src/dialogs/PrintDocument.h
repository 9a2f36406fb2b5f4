#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QPainter;
class QPrinter;
class QPrintPreviewWidget;

// The print document of the report windows. It collects paragraphs and
// tables, lays them out on A4 pages, previews the pages one by one and prints
// them to a printer of the system or to a PDF file. Positions and sizes are
// twips (1440 to the inch) from the top-left corner of the paper.
class PrintDocument : public QWidget {
    Q_OBJECT
public:
    enum class Orientation { Portrait, Landscape };
    // Whole page in view, or the page's width filling the view.
    enum class Zoom { WholePage, PageWidth };

    explicit PrintDocument(QWidget *parent = nullptr);
    ~PrintDocument() override;

    // Paper orientation of the document; applies to every page.
    Orientation orientation() const { return pageOrientation; }
    void setOrientation(Orientation value) { pageOrientation = value; }
    // Width and height of the paper in the current orientation.
    int pageWidth() const;
    int pageHeight() const;
    int marginLeft() const { return margins[0]; }
    void setMarginLeft(int twips) { margins[0] = twips; }
    int marginTop() const { return margins[1]; }
    void setMarginTop(int twips) { margins[1] = twips; }
    int marginRight() const { return margins[2]; }
    void setMarginRight(int twips) { margins[2] = twips; }
    int marginBottom() const { return margins[3]; }
    void setMarginBottom(int twips) { margins[3] = twips; }

    // Font and alignment of what is added next.
    QString fontName() const { return font.name; }
    void setFontName(const QString &name) { font.name = name; }
    double fontSize() const { return font.points; }
    void setFontSize(double points) { font.points = points; }
    bool fontBold() const { return font.bold; }
    void setFontBold(bool bold) { font.bold = bold; }
    Qt::Alignment textAlign() const { return alignment; }
    void setTextAlign(Qt::Alignment value) { alignment = value; }

    // The cell separator followed by the row separator of table texts.
    QString tableSeparators() const { return separators; }
    void setTableSeparators(const QString &value);

    // The printer that the document prints to: the one chosen in the printer
    // dialog, else the system's default printer.
    QString device() const;
    void setDevice(const QString &printerName) { chosenDevice = printerName; }

    // Empties the document and starts its first page.
    void startDoc();
    // Ends the document: emits endDocument (so the pages can be decorated)
    // and shows the pages in the preview.
    void endDoc();
    bool isDocOpen() const { return docOpen; }
    // Drops every page.
    void clear();
    int pageCount() const { return static_cast<int>(pages.size()); }

    // Adds text at the current position, each line break of it starting a
    // new line and long lines wrapped between the margins; lines that do not
    // fit above the bottom margin go onto a new page. Over a page (between
    // startOverlay and endOverlay) the text is drawn where the current
    // position is, without page breaks.
    void paragraph(const QString &text);
    // Adds text on one line of the box that starts at x, y and is width
    // wide, in the current font and alignment; text too long for the box is
    // cut and ends in "…". The current position stays.
    void textLine(const QString &text, double x, double y, double width);
    // Width that text takes on one line in the current font.
    double textWidth(const QString &text) const;
    // The page title of the report windows: 15-point bold, one line from the
    // left margin at y, cut so it ends 200 twips short of lineEnd, the text
    // in the current font that closes the same line at the right margin.
    void pageTitle(const QString &title, double y, const QString &lineEnd);
    // Vertical position of the next line.
    double currentY() const { return cursorY; }
    void setCurrentY(double twips) { cursorY = twips; }

    // Adds table rows. format: per column an alignment sign ("<", "^", ">")
    // and a width, the columns separated by the cell separator, ended by the
    // row separator ("<1500|>2000;"). body: the rows, their cells split the
    // same way. header: the column heads, printed above the rows and again
    // on each page the table continues onto. A table added right after one
    // of the same format continues it: its header shows only on new pages.
    // rowColor fills the cells of the body rows, headerColor those of the
    // header, when valid.
    void addTable(const QString &format, const QString &header, const QString &body, const QColor &rowColor = QColor(),
                  const QColor &headerColor = QColor());

    // Draws over a laid-out page (1 to pageCount) until endOverlay.
    void startOverlay(int page);
    void endOverlay();
    // Draws a picture over the page of the overlay, in its own size.
    void drawPicture(const QImage &image, double x, double y);

    // The page shown in the preview (0 while there is none).
    int previewPage() const;
    void setPreviewPage(int page);
    Zoom zoom() const { return zoomMode; }
    void setZoom(Zoom value);

    // Prints pages from..to (to -1: the last) to a printer set up by the
    // caller. Throws Failure 482 when the printer does not open.
    void printTo(QPrinter &printer, int fromPage = 1, int toPage = -1);
    // Prints pages from..to to device().
    void print(int fromPage = 1, int toPage = -1);
    // Opens the printer dialog on device() and prints the whole document to
    // the printer the operator confirms; false when the dialog is cancelled.
    bool printWithDialog();
    // Writes the pages as a PDF file. Throws Failure when it cannot.
    void exportPdf(const QString &path);

signals:
    // The document has ended and its pages are laid out.
    void endDocument();

private:
    struct FontChoice {
        QString name = QStringLiteral("標楷體");
        double points = 10;
        bool bold = false;
    };
    struct Item {
        enum Kind { Text, Fill, Frame, Picture } kind = Text;
        QRectF rect;
        QString text;
        FontChoice font;
        int flags = 0;
        QColor color;
        QImage image;
    };
    struct Column {
        Qt::Alignment alignment = Qt::AlignLeft;
        double width = 1440;
    };
    using Page = QList<Item>;

    Page &target();
    void newPage();
    double bottomLimit() const;
    // Draws one row of cells at the current position.
    void tableRow(const QList<Column> &columns, const QStringList &cells, const QColor &color, double height);
    double rowHeight(const QList<Column> &columns, const QStringList &cells) const;
    QList<Column> parseFormat(const QString &format) const;
    QStringList splitRows(const QString &text) const;
    QStringList splitCells(const QString &row) const;
    // Lines of text wrapped to width in the font.
    QStringList wrap(const QString &text, const FontChoice &face, double width) const;
    void render(QPainter &painter, int page, double scale) const;
    void paintPreview(QPrinter *printer);
    void setUpPrinter(QPrinter &printer) const;

    Orientation pageOrientation = Orientation::Portrait;
    int margins[4] = {1440, 1440, 1440, 1440};
    FontChoice font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString separators = QStringLiteral("#;");
    QString chosenDevice;
    QList<Page> pages;
    bool docOpen = false;
    double cursorY = 0;
    int overlayPage = 0;
    // The table the next rows of the same format continue, while nothing
    // else was added after it.
    QString openTableFormat;
    Zoom zoomMode = Zoom::WholePage;
    std::unique_ptr<QPrinter> previewPrinter;
    QPrintPreviewWidget *preview = nullptr;
};
