/*
 * Tests FlexGrid, a QTableView whose grid row 0 is a header row built from the format string and
 * whose data rows start at 1, so grid row r is model row r - 1. The tests cover format strings,
 * adding, inserting and removing rows, the current cell, editing with fixed columns and the
 * validateEdit check, the keyDown and keyPress signals, cell colours, bulk appends made while
 * redraw is off, and column measuring. init gives each test a fresh grid, and showGrid fills,
 * shows and activates it where real keyboard focus is needed. Typed keys go to whatever widget
 * holds the focus, so typeKey and editorOpen follow the cell editor the grid opens.
 */
#include "Fixture.h"
#include "dialogs/FlexGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

// Row 0 yields the header texts.
QStringList rowTexts(const FlexGrid &grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.cols(); ++c)
        cells.append(grid.textMatrix(row, c));
    return cells;
}

QPoint cellCentre(const FlexGrid &grid, int row, int col)
{
    // Subtracts one because the header row is not a row of the model.
    return grid.visualRect(grid.model()->index(row - 1, col)).center();
}

// Types a key where the keyboard goes: the grid, or its cell editor once
// open. An edit ended by Enter is committed from the event queue.
void typeKey(FlexGrid &grid, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : &grid, key);
    // Commits queued after Enter run before the caller checks the cell.
    QCoreApplication::processEvents();
}

// Whether a cell editor of the grid holds the keyboard.
bool editorOpen(const FlexGrid &grid)
{
    QWidget *focus = QApplication::focusWidget();
    // An editor is a descendant of the grid that holds the focus; focus on the grid itself means
    // no editor is open.
    return focus && focus != &grid && grid.isAncestorOf(focus);
}

} // namespace

class TestFlexGrid : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formatString_data();
    void formatString();
    void oneRowRemovesDataRows();
    void addItem_data();
    void addItem();
    void currentCell();
    void fixedColumnsAreNotEdited_data();
    void fixedColumnsAreNotEdited();
    void textFromCodeIsNotChecked();
    void editCheck_data();
    void editCheck();
    void keyPress_data();
    void keyPress();
    void cellColours();
    void bulkAppend();
    void addItemTexts_data();
    void addItemTexts();
    void autoSizeMeasure_data();
    void autoSizeMeasure();

private:
    // A shown, active grid of three columns and three data rows "r1c0".. .
    void showGrid(bool editable, int fixedCols = 0);
    std::unique_ptr<FlexGrid> grid;
};

void TestFlexGrid::init() { grid = std::make_unique<FlexGrid>(); }

void TestFlexGrid::cleanup() { grid.reset(); }

// The format comes first so that the items fill three columns; waiting for the window to become
// active lets key clicks reach the focus widget.
void TestFlexGrid::showGrid(bool editable, int fixedCols)
{
    grid->setFormatString("A|B|C");
    grid->setFixedCols(fixedCols);
    grid->setEditable(editable);
    for (int r = 1; r <= 3; ++r)
        grid->addItem(QString("r%1c0\tr%1c1\tr%1c2").arg(r));
    grid->resize(400, 300);
    grid->show();
    grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid.get()));
}

void TestFlexGrid::formatString_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<bool>>("centred");

    // A leading ^ centres a column and is not part of its header; the trailing | adds a third
    // column with an empty header.
    QTest::newRow("code list") << "^代碼|說明|" << QStringList{"代碼", "說明", ""} << QList<bool>{true, false, false};
    QTest::newRow("all centred") << "^週日|^週一" << QStringList{"週日", "週一"} << QList<bool>{true, true};
    QTest::newRow("one column") << "桌數" << QStringList{"桌數"} << QList<bool>{false};
}

void TestFlexGrid::formatString()
{
    QFETCH(QString, format);
    QFETCH(QStringList, headers);
    QFETCH(QList<bool>, centred);

    // The format string decides the column count, overriding the five set just before.
    grid->setCols(5);
    grid->setFormatString(format);
    grid->addItem("x\tx\tx");

    QCOMPARE(grid->cols(), headers.size());
    QCOMPARE(rowTexts(*grid, 0), headers);
    for (int c = 0; c < grid->cols(); ++c) {
        // Only the horizontal bits are compared, since the role may carry vertical flags as well.
        const auto alignment = Qt::Alignment(grid->model()->index(0, c).data(Qt::TextAlignmentRole).toInt())
                               & Qt::AlignHorizontal_Mask;
        QCOMPARE(alignment == Qt::AlignHCenter, centred[c]);
    }
}

void TestFlexGrid::oneRowRemovesDataRows()
{
    grid->setFormatString("代碼|說明");
    grid->addItem("A1\tB1");
    grid->addItem("A2\tB2");
    // Three rows: the header and two data rows.
    QCOMPARE(grid->rows(), 3);

    // Only the header row remains, and reading a removed row gives an empty string.
    grid->setRows(1);
    QCOMPARE(grid->rows(), 1);
    QCOMPARE(rowTexts(*grid, 0), (QStringList{"代碼", "說明"}));
    QCOMPARE(grid->textMatrix(1, 0), QString());

    // Rows added after the clear start again at row 1.
    grid->addItem("A3\tB3");
    QCOMPARE(grid->rows(), 2);
    QCOMPARE(rowTexts(*grid, 1), (QStringList{"A3", "B3"}));
}

void TestFlexGrid::addItem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cells");

    // A trailing tab gives an empty last cell, missing values leave cells empty and values past
    // the last column are dropped.
    QTest::newRow("all values, ending tab") << "A001\tC01\t" << QStringList{"A001", "C01", ""};
    QTest::newRow("empty middle value") << "A001\t\tX" << QStringList{"A001", "", "X"};
    QTest::newRow("fewer values") << "A001" << QStringList{"A001", "", ""};
    QTest::newRow("empty text") << "" << QStringList{"", "", ""};
    QTest::newRow("more values than columns") << "a\tb\tc\td\te" << QStringList{"a", "b", "c"};
}

void TestFlexGrid::addItem()
{
    QFETCH(QString, text);
    QFETCH(QStringList, cells);

    grid->setFormatString("代碼|說明|");
    // A first row makes sure the second addItem appends instead of replacing.
    grid->addItem("first\trow\there");
    grid->addItem(text);

    QCOMPARE(grid->rows(), 3);
    QCOMPARE(grid->cols(), 3);
    QCOMPARE(rowTexts(*grid, 2), cells);
    QCOMPARE(rowTexts(*grid, 1), (QStringList{"first", "row", "here"}));
}

void TestFlexGrid::currentCell()
{
    grid->addItem("x");
    // With only the header and nothing selected, the current row is 0.
    QCOMPARE(grid->row(), 0);
    grid->setRows(1);

    // The earlier row is cleared, so showGrid starts from the header alone.
    showGrid(false);

    grid->select(2, 1);
    QCOMPARE(grid->row(), 2);
    QCOMPARE(grid->col(), 1);
    QCOMPARE(grid->text(), QString("r2c1"));

    grid->setRow(3);
    grid->setCol(2);
    QCOMPARE(grid->text(), QString("r3c2"));

    // A click at the centre of grid row 1, column 0 makes it the current cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 1, 0));
    QCOMPARE(grid->row(), 1);
    QCOMPARE(grid->col(), 0);

    grid->setRows(1);
    // Removing the data rows moves the current row back to the header.
    QCOMPARE(grid->row(), 0);
}

void TestFlexGrid::fixedColumnsAreNotEdited_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");

    // Typing in a fixed column neither opens an editor nor changes the text; in a free column the
    // typed 7 is committed by Enter.
    QTest::newRow("fixed column") << 0 << "r1c0";
    QTest::newRow("free column") << 1 << "7";
}

void TestFlexGrid::fixedColumnsAreNotEdited()
{
    QFETCH(int, col);
    QFETCH(QString, text);

    showGrid(true, 1);
    grid->select(1, col);
    typeKey(*grid, Qt::Key_7);
    typeKey(*grid, Qt::Key_Return);

    QCOMPARE(grid->textMatrix(1, col), text);
    QVERIFY(!editorOpen(*grid));
}

void TestFlexGrid::textFromCodeIsNotChecked()
{
    int checks = 0;
    // Counts end-of-edit checks; text set from code must not emit validateEdit.
    connect(grid.get(), &FlexGrid::validateEdit, this, [&checks](int, int, bool &) { ++checks; });
    showGrid(true);

    grid->setTextMatrix(1, 1, "by code");
    grid->select(2, 2);
    grid->setText("current cell");

    QCOMPARE(checks, 0);
    QCOMPARE(grid->textMatrix(1, 1), QString("by code"));
    QCOMPARE(grid->textMatrix(2, 2), QString("current cell"));
}

void TestFlexGrid::editCheck_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("kept");

    QTest::newRow("accepted") << false << "59";
    QTest::newRow("cancelled") << true << "r2c1";
}

void TestFlexGrid::editCheck()
{
    QFETCH(bool, cancel);
    QFETCH(QString, kept);

    struct Check {
        int row, col;
        QString editorText, cellText;
    };
    QList<Check> checks;
    // Records the editor's text and the cell's text at the time of the check, then refuses or
    // accepts the edit as the row asks.
    connect(grid.get(), &FlexGrid::validateEdit, this, [&](int row, int col, bool &refuse) {
        checks.append({row, col, grid->editText(), grid->textMatrix(row, col)});
        refuse = cancel;
    });
    showGrid(true);
    grid->select(2, 1);
    typeKey(*grid, Qt::Key_5);
    typeKey(*grid, Qt::Key_9);
    typeKey(*grid, Qt::Key_Return);

    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks[0].row, 2);
    QCOMPARE(checks[0].col, 1);
    QCOMPARE(checks[0].editorText, QString("59"));
    // The check runs before the commit, so the cell still holds its old text.
    QCOMPARE(checks[0].cellText, QString("r2c1"));
    QCOMPARE(grid->textMatrix(2, 1), kept);

    // A refused edit stays open on its cell with the refused text.
    QCoreApplication::processEvents();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QCOMPARE(editor != nullptr, cancel);
    if (cancel) {
        QCOMPARE(grid->row(), 2);
        QCOMPARE(grid->col(), 1);
        QCOMPARE(editor->text(), QString("59"));
    }
}

void TestFlexGrid::keyPress_data()
{
    QTest::addColumn<Qt::Key>("key");
    // The character is the keyAscii value: 13 for Enter, 8 for Backspace, and a lower-case letter
    // for an unshifted key.
    QTest::addColumn<int>("character");
    QTest::addColumn<bool>("discard");
    QTest::addColumn<QString>("text");

    QTest::newRow("digit kept") << Qt::Key_5 << int('5') << false << "5";
    QTest::newRow("digit discarded") << Qt::Key_5 << int('5') << true << "r1c1";
    QTest::newRow("letter discarded") << Qt::Key_A << int('a') << true << "r1c1";
    QTest::newRow("Enter seen") << Qt::Key_Return << 13 << false << "r1c1";
    QTest::newRow("Enter discarded") << Qt::Key_Return << 13 << true << "r1c1";
    QTest::newRow("Backspace seen") << Qt::Key_Backspace << 8 << false << "r1c1";
}

void TestFlexGrid::keyPress()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, character);
    QFETCH(bool, discard);
    QFETCH(QString, text);

    QList<int> downs, typed;
    // keyDown passes the Qt key code by reference; keyPress passes the character by reference, and
    // setting it to 0 discards the key.
    connect(grid.get(), &FlexGrid::keyDown, this, [&](int &keyCode, Qt::KeyboardModifiers) { downs.append(keyCode); });
    connect(grid.get(), &FlexGrid::keyPress, this, [&](int &keyAscii) {
        typed.append(keyAscii);
        if (discard)
            keyAscii = 0;
    });
    int activations = 0;
    connect(grid.get(), &QAbstractItemView::activated, this, [&] { ++activations; });
    showGrid(true);
    grid->select(1, 1);
    QTest::keyClick(grid.get(), key);
    // A typed digit opens the editor, which Enter then commits.
    if (editorOpen(*grid))
        typeKey(*grid, Qt::Key_Return);

    // value(0) gives 0 when a signal never came.
    QCOMPARE(downs.value(0), int(key));
    QCOMPARE(typed.value(0), character);
    QCOMPARE(grid->textMatrix(1, 1), text);
    // A discarded Enter never reaches the grid.
    if (key == Qt::Key_Return)
        QCOMPARE(activations, discard ? 0 : 1);
}

void TestFlexGrid::cellColours()
{
    showGrid(false);
    const QColor normal = grid->cellForeColor(1, 0);
    // The corners may be given in either order: rows 3 to 2 and columns 1 to 0 cover rows 2 and 3,
    // columns 0 and 1.
    grid->setCellForeColor(3, 1, 2, 0, Qt::red);

    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const bool inside = r >= 2 && c <= 1;
            QCOMPARE(grid->cellForeColor(r, c), inside ? QColor(Qt::red) : normal);
        }
}

// Many rows appended while painting is off reach the view in one insertion,
// and are then cells like any other: texts, colours, look, editing.
void TestFlexGrid::bulkAppend()
{
    constexpr int kRows = 5000;
    grid->setFormatString("A|B|C");
    grid->setFixedCols(1);
    grid->setEditable(true);
    QList<std::pair<int, int>> inserted;
    connect(grid->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        inserted.append({first, last});
    });

    // With redraw off, rows are kept by the grid and reach the model later in one insertion.
    grid->setRedraw(false);
    for (int r = 1; r <= kRows; ++r) {
        grid->addItem(QStringList{QString("r%1").arg(r), QString::number(r % 7), QString()});
        // Row data is twice the row number, so grid row 2500 holds 5000.
        grid->setRowData(r, r * 2);
    }
    // The grid itself knows every row at once.
    QCOMPARE(grid->rows(), kRows + 1);
    QCOMPARE(grid->textMatrix(kRows, 0), QString("r%1").arg(kRows));
    // Texts and colours set while redraw is off are expected in the model once redraw is turned
    // back on.
    grid->setTextMatrix(4000, 2, "set while off");
    grid->setCellForeColor(4001, 0, 4001, 2, Qt::blue);
    grid->setRedraw(true);

    // A single rowsInserted covering model rows 0 to 4999.
    QCOMPARE(inserted, (QList<std::pair<int, int>>{{0, kRows - 1}}));
    const QAbstractItemModel &model = *grid->model();
    QCOMPARE(model.rowCount(), kRows);
    QCOMPARE(model.index(3999, 2).data().toString(), QString("set while off"));
    QCOMPARE(grid->cellForeColor(4001, 1), QColor(Qt::blue));
    QCOMPARE(model.index(4000, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    QCOMPARE(grid->rowData(2500), QVariant(5000));
    // The fixed column is shown grey and is not editable; the next column is.
    QCOMPARE(model.index(2499, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE0, 0xE0, 0xE0));
    QVERIFY(!(model.flags(model.index(2499, 0)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(2499, 1)) & Qt::ItemIsEditable);

    // Colours and texts after the bulk, rows inserted and removed among it.
    grid->setCellForeColor(3000, 0, 2999, 2, Qt::red);
    // Inserting at 2999 pushes rows r2999 and r3000 down by one, then removing row 1 pulls every
    // row up by one: the new row lands at 2998 with the default colour, r2999 is back at 2999 and
    // r3000 at 3000, both red, with r3000's data 6000.
    grid->addItem("new\trow", 2999);
    grid->removeItem(1);
    QCOMPARE(grid->rows(), kRows + 1);
    QCOMPARE(grid->textMatrix(2998, 0), QString("new"));
    QCOMPARE(grid->cellForeColor(2998, 0), grid->cellForeColor(1, 0));
    QCOMPARE(grid->cellForeColor(2999, 2), QColor(Qt::red));
    QCOMPARE(grid->cellForeColor(3000, 1), QColor(Qt::red));
    QCOMPARE(grid->textMatrix(3000, 0), QString("r3000"));
    QCOMPARE(grid->rowData(3000), QVariant(6000));
    QCOMPARE(grid->rowData(2998), QVariant());

    // An edit of a bulk row goes through the end-of-edit check.
    QList<std::pair<int, int>> checked;
    connect(grid.get(), &FlexGrid::validateEdit, this, [&](int row, int col, bool &) { checked.append({row, col}); });
    grid->resize(400, 300);
    grid->show();
    grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid.get()));
    // Row 4500 holds 4500 % 7 = 6 in column 1.
    grid->select(4500, 1);
    QCOMPARE(grid->text(), QString::number(4500 % 7));
    typeKey(*grid, Qt::Key_8);
    typeKey(*grid, Qt::Key_Return);
    QCOMPARE(checked, (QList<std::pair<int, int>>{{4500, 1}}));
    QCOMPARE(grid->textMatrix(4500, 1), QString("8"));

    // Clearing the grid also empties the model and resets the current row.
    grid->setRows(1);
    QCOMPARE(grid->rows(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(grid->row(), 0);
}

void TestFlexGrid::addItemTexts_data()
{
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("plain") << QStringList{"a", "b", "c"};
    // Null and empty texts must stay distinguishable, which the isNull comparison checks.
    QTest::newRow("null and empty") << QStringList{QString(), "", "c"};
    // A tab inside one of the given texts splits it into cells exactly as the joined text does.
    QTest::newRow("a tab inside") << QStringList{"a\tb", "c"};
    QTest::newRow("fewer") << QStringList{"a"};
    QTest::newRow("more") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("one null") << QStringList{QString()};
    QTest::newRow("none") << QStringList{};
}

// A row of texts given one by one is the row of the texts joined by tabs.
void TestFlexGrid::addItemTexts()
{
    QFETCH(QStringList, texts);
    grid->setFormatString("A|B|C");
    grid->addItem(texts.join(u'\t'));
    grid->addItem(texts);

    for (int c = 0; c < grid->cols(); ++c) {
        QCOMPARE(grid->textMatrix(2, c), grid->textMatrix(1, c));
        QCOMPARE(grid->textMatrix(2, c).isNull(), grid->textMatrix(1, c).isNull());
        const QModelIndex joined = grid->model()->index(0, c);
        const QModelIndex given = grid->model()->index(1, c);
        // The model data is compared too, not only what textMatrix returns.
        QCOMPARE(given.data(), joined.data());
    }
}

void TestFlexGrid::autoSizeMeasure_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("precision");

    QTest::newRow("hidden grid") << false << 1000;
    QTest::newRow("shown grid") << true << 1000;
    QTest::newRow("shown, few rows measured") << true << 50;
    QTest::newRow("shown, every row measured") << true << 0;
}

namespace {

// A grid that also offers QTableView's own measure of a column.
class MeasuredGrid : public FlexGrid {
public:
    // Calls QTableView's own sizeHintForColumn explicitly, bypassing any version FlexGrid
    // provides.
    int qtSizeHintForColumn(int column) const { return QTableView::sizeHintForColumn(column); }
};

} // namespace

// The grid's column measure (each distinct text once) gives what QTableView's
// own measure of every cell gives.
void TestFlexGrid::autoSizeMeasure()
{
    QFETCH(bool, shown);
    QFETCH(int, precision);
    MeasuredGrid grid;
    grid.setFormatString("代碼|^名稱|數量|");
    grid.setFixedCols(1);
    // The header's precision is what QTableView's measure reads, so both measures are compared
    // under each setting.
    grid.horizontalHeader()->setResizeContentsPrecision(precision);
    const QStringList names{"陳美玲", "O'Brien", "張雅婷", "林志豪 Lin", "W"};
    grid.setRedraw(false);
    // Three thousand rows that repeat a few names; rows 1500 and 3000 get a longer name, and the
    // trailing tab leaves the fourth column empty.
    for (int r = 1; r <= 3000; ++r)
        grid.addItem(QString("R%1\t%2\t%3\t")
                         .arg(r)
                         .arg(names[r % names.size()] + (r % 1500 == 0 ? "很長的名字" : ""))
                         .arg(r % 13 * 1.5));
    // A zero-height row and a hidden row, on which both measures must agree.
    grid.setRowHeight(1200, 0);
    grid.setRowHidden(1500, true);
    grid.setRedraw(true);
    grid.resize(300, 200);
    if (shown) {
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Scrolling away from the top changes the visible rows, so a measure limited to them would
        // differ.
        grid.scrollTo(grid.model()->index(1700, 0));
    }

    for (int c = 0; c < grid.cols(); ++c)
        QCOMPARE(grid.sizeHintForColumn(c), grid.qtSizeHintForColumn(c));
    // After autoSize every column is at least as wide as its measured hint.
    grid.autoSize(0, grid.cols() - 1);
    for (int c = 0; c < grid.cols(); ++c)
        QVERIFY(grid.columnWidth(c) >= grid.sizeHintForColumn(c));
}

// Widgets need a full QApplication, unlike the GUI-less error report tests.
QTEST_MAIN(TestFlexGrid)
#include "tst_FlexGrid.moc"
