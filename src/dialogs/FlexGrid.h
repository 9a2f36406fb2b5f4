#pragma once

#include <QColor>
#include <QPersistentModelIndex>
#include <QTableView>
#include <optional>
#include <utility>

class FlexGridModel;

// The grid of the program's windows. Row 0 is the header row (shown as the
// grid's fixed top row) and data rows count from 1; columns count from 0.
// Fixed columns show the header colour and cannot be edited.
//
// The cells live in the grid's own model (FlexGridModel): one text per cell,
// and colours only where they were set. Rows appended while painting is off
// (setRedraw(false)) reach the view together, as one insertion, when painting
// is switched on again or any other change needs them there.
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Number of rows including the header row; setting 1 removes every data row.
    int rows() const;
    void setRows(int count);
    int cols() const;
    void setCols(int count);
    int fixedCols() const { return fixedColumns; }
    void setFixedCols(int count);

    // Column headers separated by "|"; a leading "^" centres a column.
    // Also sets the number of columns.
    void setFormatString(const QString &format);

    // Text of the cell at row and column (row 0: the header).
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Text of the current cell.
    QString text() const;
    void setText(const QString &text);

    // Current row (0 when there is none) and current column.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // Makes a cell current and selects it.
    void select(int row, int col);

    // Appends a row whose cells are given left to right, separated by tabs.
    void addItem(const QString &tabSeparated);
    // Appends a row of texts given one by one: the same as addItem with the
    // texts joined by tabs (a text holding a tab fills more than one cell),
    // without building and splitting that text.
    void addItem(QStringList texts);
    // Inserts such a row at data row `row` (1 to rows()), moving the rows from there down.
    void addItem(const QString &tabSeparated, int row);
    // Removes a data row.
    void removeItem(int row);
    // Empties every cell text, the header's included.
    void clearCells();
    // Fits the widths of columns from..to (to -1: only from) to their contents.
    void autoSize(int from, int to = -1);
    void setColAlignment(int col, Qt::Alignment alignment);
    // The alignment set for a column's cells; none (0) until set.
    Qt::Alignment colAlignment(int col) const;
    void setRowHeight(int row, int pixels);
    void setColWidth(int col, int pixels);
    // Text colour of the cells of a rectangle.
    void setCellForeColor(int row1, int col1, int row2, int col2, const QColor &color);
    QColor cellForeColor(int row, int col) const;
    // Switches painting off while many rows change, and on again.
    void setRedraw(bool on);
    bool redraw() const { return redrawOn; }

    // Free texts and values kept with the grid, its rows and its columns.
    QString tag;
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &value);
    // The text shown over every cell of a data row; empty for none.
    QString rowToolTip(int row) const;
    void setRowToolTip(int row, const QString &text);
    QString colKey(int col) const;
    void setColKey(int col, const QString &key);
    // Data type code of a column's cells (0 until set), as the grid loaders type them.
    int colDataType(int col) const;
    void setColDataType(int col, int type);
    // Column whose key is given; -1 when none.
    int colIndex(const QString &key) const;

    // Whether the operator may edit the cells of unfixed columns.
    void setEditable(bool on);
    bool isEditable() const { return editable; }
    // The text in the cell editor while an edit is being checked.
    QString editText() const { return pendingEditText; }

    // The width the cells of a column need: QTableView's measure over the same
    // rows (those in sight, then the nearest others, up to the horizontal
    // header's resizeContentsPrecision), each distinct text measured once.
    int sizeHintForColumn(int column) const override;

signals:
    // The operator clicked a cell.
    void cellClicked();
    // A key went down; setting keyCode to 0 discards it.
    void keyDown(int &keyCode, Qt::KeyboardModifiers shift);
    // A character was typed; setting keyAscii to 0 discards it.
    void keyPress(int &keyAscii);
    // An edit of row and col ends; setting cancel keeps the old text.
    void validateEdit(int row, int col, bool &cancel);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Typing does not jump to a cell that starts with the typed text.
    void keyboardSearch(const QString &) override {}
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    friend class FlexGridDelegate;
    // Appends a row of cell texts (at most cols()).
    void appendRow(QStringList texts);
    bool commitEdit(int row, int col, const QString &text);
    void showCurrentSelected();

    FlexGridModel *cells;
    int fixedColumns = 0;
    bool editable = false;
    bool redrawOn = true;
    QString pendingEditText;
    bool validating = false;
    // The cell and text of the last refused edit, until its editor opens again.
    std::optional<std::pair<QPersistentModelIndex, QString>> refusedEdit;
    // Grow with the columns and never shrink: a key outlives its column.
    QStringList columnKeys;
};
