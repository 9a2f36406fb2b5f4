#include "dialogs/FlexGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>

// Hands every finished edit to the grid's end-of-edit check before the text
// is kept.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    explicit FlexGridDelegate(FlexGrid *grid) : QStyledItemDelegate(grid), grid(grid) {}

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        const QString text = line ? line->text() : QString();
        if (grid->commitEdit(index.row() + 1, index.column(), text))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // An editor opened again after a refused edit shows the refused text.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && grid->refusedEdit && grid->refusedEdit->first == QPersistentModelIndex(index)) {
            line->setText(grid->refusedEdit->second);
            grid->refusedEdit.reset();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    FlexGrid *grid;
};

namespace {
const QColor kHeaderColor(0xE0, 0xE0, 0xE0);
}

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    setItemDelegate(new FlexGridDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setEditable(false);
    setRows(1);
}

int FlexGrid::rows() const { return rowCount() + 1; }

void FlexGrid::setRows(int count)
{
    const int before = rowCount();
    setRowCount(qMax(0, count - 1));
    styleFixedCells(before + 1);
}

int FlexGrid::cols() const { return columnCount(); }

void FlexGrid::setCols(int count)
{
    setColumnCount(count);
    for (int c = 0; c < count; ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem);
    while (columnKeys.size() < count)
        columnKeys.append(QString());
    styleFixedCells();
}

void FlexGrid::setFixedCols(int count)
{
    fixedColumns = count;
    styleFixedCells();
}

void FlexGrid::setFormatString(const QString &format)
{
    const QStringList headers = format.split(u'|');
    setCols(static_cast<int>(headers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        QString header = headers[c];
        if (header.startsWith(u'^')) {
            header.remove(0, 1);
            setColAlignment(c, Qt::AlignCenter);
        }
        horizontalHeaderItem(c)->setText(header);
    }
}

QTableWidgetItem *FlexGrid::cell(int row, int col)
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return nullptr;
    if (row == 0)
        return horizontalHeaderItem(col);
    QTableWidgetItem *item = QTableWidget::item(row - 1, col);
    if (!item) {
        item = newCell(col);
        setItem(row - 1, col, item);
    }
    return item;
}

QTableWidgetItem *FlexGrid::newCell(int col) const
{
    // Styled before it joins the grid: every change to a cell in the grid
    // is a model signal, and a long list pays for each one.
    auto *item = new QTableWidgetItem;
    const bool fixed = col < fixedColumns;
    item->setFlags(fixed ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
    item->setBackground(fixed ? QBrush(kHeaderColor) : QBrush());
    if (const QTableWidgetItem *header = horizontalHeaderItem(col); header && header->data(Qt::UserRole).isValid())
        item->setTextAlignment(Qt::Alignment(header->data(Qt::UserRole).toInt()));
    return item;
}

const QTableWidgetItem *FlexGrid::cell(int row, int col) const
{
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return nullptr;
    return row == 0 ? horizontalHeaderItem(col) : QTableWidget::item(row - 1, col);
}

void FlexGrid::styleFixedCells(int fromRow)
{
    for (int r = qMax(1, fromRow); r <= rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem *item = cell(r, c);
            const bool fixed = c < fixedColumns;
            // Only what differs is set: a cell made just now has its look.
            const Qt::ItemFlags flags =
                fixed ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable;
            if (item->flags() != flags)
                item->setFlags(flags);
            const QBrush background = fixed ? QBrush(kHeaderColor) : QBrush();
            if (!item->data(Qt::BackgroundRole).isValid() || item->background() != background)
                item->setBackground(background);
        }
}

QString FlexGrid::textMatrix(int row, int col) const
{
    const QTableWidgetItem *item = cell(row, col);
    return item ? item->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    // Set from code: no end-of-edit check.
    if (QTableWidgetItem *item = cell(row, col))
        item->setText(text);
}

QString FlexGrid::text() const { return textMatrix(row(), col()); }

void FlexGrid::setText(const QString &text) { setTextMatrix(row(), col(), text); }

int FlexGrid::row() const { return currentRow() < 0 ? 0 : currentRow() + 1; }

void FlexGrid::setRow(int row)
{
    if (row >= 1 && row <= rowCount())
        setCurrentCell(row - 1, qMax(0, currentColumn()));
}

int FlexGrid::col() const { return qMax(0, currentColumn()); }

void FlexGrid::setCol(int col)
{
    if (col >= 0 && col < columnCount() && currentRow() >= 0)
        setCurrentCell(currentRow(), col);
}

void FlexGrid::select(int row, int col)
{
    if (row >= 1 && row <= rowCount() && col >= 0 && col < columnCount())
        setCurrentCell(row - 1, col);
}

void FlexGrid::addItem(const QString &tabSeparated)
{
    const int row = rows();
    setRowCount(row);
    // The row's cells come complete with their texts, one signal each.
    const QStringList values = tabSeparated.split(u'\t');
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem *item = newCell(c);
        if (c < values.size())
            item->setText(values[c]);
        setItem(row - 1, c, item);
    }
}

void FlexGrid::addItem(const QString &tabSeparated, int row)
{
    if (row < 1 || row > rows())
        return;
    insertRow(row - 1);
    const QStringList values = tabSeparated.split(u'\t');
    for (int c = 0; c < columnCount(); ++c)
        setTextMatrix(row, c, c < values.size() ? values[c] : QString());
}

void FlexGrid::removeItem(int row)
{
    if (row >= 1 && row <= rowCount())
        removeRow(row - 1);
}

void FlexGrid::clearCells()
{
    for (int r = 0; r <= rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setTextMatrix(r, c, QString());
}

void FlexGrid::autoSize(int from, int to)
{
    if (to < 0)
        to = from;
    for (int c = qMax(0, from); c <= to && c < columnCount(); ++c)
        resizeColumnToContents(c);
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= columnCount())
        return;
    horizontalHeaderItem(col)->setData(Qt::UserRole, static_cast<int>(alignment));
    for (int r = 1; r <= rowCount(); ++r)
        cell(r, col)->setTextAlignment(alignment);
}

void FlexGrid::setRowHeight(int row, int pixels)
{
    if (row == 0)
        horizontalHeader()->setFixedHeight(pixels);
    else if (row <= rowCount())
        QTableWidget::setRowHeight(row - 1, pixels);
}

void FlexGrid::setColWidth(int col, int pixels) { setColumnWidth(col, pixels); }

void FlexGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor &color)
{
    for (int r = qMin(row1, row2); r <= qMax(row1, row2); ++r)
        for (int c = qMin(col1, col2); c <= qMax(col1, col2); ++c)
            if (QTableWidgetItem *item = cell(r, c))
                item->setForeground(color);
}

QColor FlexGrid::cellForeColor(int row, int col) const
{
    const QTableWidgetItem *item = cell(row, col);
    if (!item || item->foreground().style() == Qt::NoBrush)
        return palette().color(QPalette::Text);
    return item->foreground().color();
}

void FlexGrid::setRedraw(bool on)
{
    redrawOn = on;
    setUpdatesEnabled(on);
}

QVariant FlexGrid::rowData(int row) const
{
    const QTableWidgetItem *item = cell(row, 0);
    return item ? item->data(Qt::UserRole + 1) : QVariant();
}

void FlexGrid::setRowData(int row, const QVariant &value)
{
    if (QTableWidgetItem *item = cell(row, 0))
        item->setData(Qt::UserRole + 1, value);
}

QString FlexGrid::colKey(int col) const { return columnKeys.value(col); }

void FlexGrid::setColKey(int col, const QString &key)
{
    if (col >= 0 && col < columnKeys.size())
        columnKeys[col] = key;
}

int FlexGrid::colDataType(int col) const
{
    const QTableWidgetItem *header = col >= 0 && col < columnCount() ? horizontalHeaderItem(col) : nullptr;
    return header ? header->data(Qt::UserRole + 2).toInt() : 0;
}

void FlexGrid::setColDataType(int col, int type)
{
    if (QTableWidgetItem *header = col >= 0 && col < columnCount() ? horizontalHeaderItem(col) : nullptr)
        header->setData(Qt::UserRole + 2, type);
}

int FlexGrid::colIndex(const QString &key) const { return static_cast<int>(columnKeys.indexOf(key)); }

void FlexGrid::setEditable(bool on)
{
    editable = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::EditKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

bool FlexGrid::commitEdit(int row, int col, const QString &text)
{
    // A check that shows a message box takes the focus from the editor, which
    // would end the same edit again: that second end is not checked.
    if (validating)
        return false;
    validating = true;
    pendingEditText = text;
    bool cancel = false;
    emit validateEdit(row, col, cancel);
    pendingEditText.clear();
    validating = false;
    if (cancel) {
        // A refused edit stays open with the refused text, once Qt has closed
        // the editor that ended it.
        const QPersistentModelIndex index(model()->index(row - 1, col));
        refusedEdit = std::make_pair(index, text);
        QTimer::singleShot(0, this, [this, index] {
            if (!index.isValid() || !refusedEdit)
                return;
            setCurrentIndex(index);
            edit(index);
        });
    }
    return !cancel;
}

void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    int keyCode = event->key();
    emit keyDown(keyCode, event->modifiers());
    if (keyCode == 0)
        return;
    // Every typed character, Enter's carriage return included, is offered.
    if (!event->text().isEmpty()) {
        int keyAscii = event->text().at(0).unicode();
        emit keyPress(keyAscii);
        if (keyAscii == 0)
            return;
        if (keyAscii != event->text().at(0).unicode()) {
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(QChar(keyAscii)));
            QTableWidget::keyPressEvent(&changed);
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

QModelIndex FlexGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    // Tab and Shift+Tab walk the cells the operator may edit: past the last
    // one they go on to the next row, skipping the fixed columns.
    if (!next.isValid() || fixedColumns <= 0 || fixedColumns >= columnCount() || next.column() >= fixedColumns)
        return next;
    if (action == MoveNext)
        return model()->index(next.row(), fixedColumns);
    if (action == MovePrevious) {
        const int row = currentIndex().row() > 0 ? currentIndex().row() - 1 : 0;
        return model()->index(row, columnCount() - 1);
    }
    return next;
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    emit cellClicked();
}
