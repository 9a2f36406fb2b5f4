#include "dialogs/FlexGrid.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QColor kHeaderColor(0xE0, 0xE0, 0xE0);

// How many rows autoSize measures in a column: those in sight, then the
// nearest others up to this many (QHeaderView::resizeContentsPrecision; Qt's
// own default is 1000, which made filling a long list measure more than it
// read). A window's list of up to this many rows is measured whole; a longer
// one by the rows around those in sight.
constexpr int kMeasuredRows = 200;

// The roles a cell's text is read and written under.
const QList<int> kTextRoles{Qt::DisplayRole, Qt::EditRole};

} // namespace

// The cells of a FlexGrid. Storage row 0 is the header row (the view's
// horizontal header), storage row r >= 1 is the view's row r - 1. A row keeps
// its texts left to right (a missing one reads empty) and, only once one is
// set, its value and its cells' text colours. Fixed-column look, editability
// and alignment follow from the column and are not stored per cell.
//
// Rows appended at the end may wait before the view is told of them
// (publish() tells it, in one insertion): `shown` counts the data rows the
// view knows, and the model's row count is that number.
class FlexGridModel final : public QAbstractTableModel {
public:
    struct Extra {
        QVariant data;            // the row's value (rowData)
        QList<QBrush> foreground; // per column; NoBrush: not set
        QString toolTip;          // shown over every cell of the row
    };
    struct Row {
        QStringList texts;
        std::unique_ptr<Extra> extra;
    };
    struct Column {
        std::optional<Qt::Alignment> alignment;
        int dataType = 0;
    };

    explicit FlexGridModel(QObject *parent) : QAbstractTableModel(parent) { rows.emplace_back(); }

    std::vector<Row> rows; // [0]: the header row
    QList<Column> columns;
    int shown = 0;
    int fixed = 0;

    int storedRows() const { return static_cast<int>(rows.size()); }
    int cols() const { return static_cast<int>(columns.size()); }

    // Tells the view of the rows appended since it last heard, in one insertion.
    void publish()
    {
        const int all = storedRows() - 1;
        if (all <= shown)
            return;
        beginInsertRows(QModelIndex(), shown, all - 1);
        shown = all;
        endInsertRows();
    }

    const QString &text(int row, int col) const
    {
        static const QString none;
        const QStringList &texts = rows[row].texts;
        return col < texts.size() ? texts[col] : none;
    }

    void setText(int row, int col, const QString &value)
    {
        QStringList &texts = rows[row].texts;
        if (texts.size() <= col)
            texts.resize(cols());
        texts[col] = value;
    }

    Extra &extra(int row)
    {
        std::unique_ptr<Extra> &extra = rows[row].extra;
        if (!extra)
            extra = std::make_unique<Extra>();
        return *extra;
    }

    QBrush foreground(int row, int col) const
    {
        const Extra *extra = rows[row].extra.get();
        return extra && col < extra->foreground.size() ? extra->foreground[col] : QBrush();
    }

    void setForeground(int row, int col, const QBrush &brush)
    {
        QList<QBrush> &foreground = extra(row).foreground;
        if (foreground.size() <= col)
            foreground.resize(cols());
        foreground[col] = brush;
    }

    // Tells the view that the stored rectangle changed (header row included).
    void changed(int row1, int col1, int row2, int col2, const QList<int> &roles = {})
    {
        if (col1 > col2 || row1 > row2)
            return;
        if (row1 == 0)
            emit headerDataChanged(Qt::Horizontal, col1, col2);
        const int first = qMax(row1, 1);
        const int last = qMin(row2, shown);
        if (first <= last)
            emit dataChanged(index(first - 1, col1), index(last - 1, col2), roles);
    }

    // Removes the stored rows first..last (1 or more; all known to the view).
    void eraseStoredRows(int first, int last)
    {
        beginRemoveRows(QModelIndex(), first - 1, last - 1);
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        shown -= last - first + 1;
        endRemoveRows();
    }

    // Inserts a row known to the view at stored row `at` (1 or more).
    void insertStoredRow(int at, Row row)
    {
        beginInsertRows(QModelIndex(), at - 1, at - 1);
        rows.insert(rows.begin() + at, std::move(row));
        ++shown;
        endInsertRows();
    }

    void setColumnCount(int count)
    {
        const int have = cols();
        if (count < have) {
            beginRemoveColumns(QModelIndex(), count, have - 1);
            columns.resize(count);
            cutColumns(count);
            endRemoveColumns();
        } else if (count > have) {
            beginInsertColumns(QModelIndex(), have, count - 1);
            columns.resize(count);
            endInsertColumns();
        }
    }

    // Cuts every row to the given number of columns.
    void cutColumns(int count)
    {
        for (Row &row : rows) {
            if (row.texts.size() > count)
                row.texts.resize(count);
            if (Extra *extra = row.extra.get()) {
                if (extra->foreground.size() > count)
                    extra->foreground.resize(count);
                // The row's value lives with its first cell.
                if (count == 0)
                    extra->data = QVariant();
            }
        }
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : shown; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : cols(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int row = index.row() + 1;
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return text(row, col);
        case Qt::BackgroundRole: return col < fixed ? QBrush(kHeaderColor) : QBrush();
        case Qt::ForegroundRole: {
            const QBrush brush = foreground(row, col);
            return brush.style() == Qt::NoBrush ? QVariant() : QVariant(brush);
        }
        case Qt::TextAlignmentRole: {
            const std::optional<Qt::Alignment> &alignment = columns[col].alignment;
            return alignment ? QVariant(static_cast<int>(*alignment)) : QVariant();
        }
        case Qt::ToolTipRole: {
            const Extra *more = rows[row].extra.get();
            return more && !more->toolTip.isEmpty() ? QVariant(more->toolTip) : QVariant();
        }
        default: return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
            return false;
        const int row = index.row() + 1;
        const QString newText = value.toString();
        if (text(row, index.column()) == newText)
            return true;
        setText(row, index.column(), newText);
        emit dataChanged(index, index, kTextRoles);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                              | Qt::ItemIsDropEnabled;
        if (index.column() >= fixed)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (section < 0 || section >= cols())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return text(0, section);
        case Qt::ForegroundRole: {
            const QBrush brush = foreground(0, section);
            return brush.style() == Qt::NoBrush ? QVariant() : QVariant(brush);
        }
        default: return {};
        }
    }
};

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

FlexGrid::FlexGrid(QWidget *parent) : QTableView(parent), cells(new FlexGridModel(this))
{
    setModel(cells);
    setItemDelegate(new FlexGridDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setEditable(false);
    setRows(1);
}

FlexGrid::~FlexGrid() = default;

int FlexGrid::rows() const { return cells->storedRows(); }

void FlexGrid::setRows(int count)
{
    cells->publish();
    const int wanted = qMax(0, count - 1);
    const int have = cells->shown;
    if (wanted < have) {
        cells->eraseStoredRows(1 + wanted, have);
    } else if (wanted > have) {
        // Empty rows, every cell with its column's look.
        cells->rows.resize(1 + static_cast<size_t>(wanted));
        cells->publish();
    }
}

int FlexGrid::cols() const { return cells->cols(); }

void FlexGrid::setCols(int count)
{
    if (count < 0)
        return;
    cells->publish();
    cells->setColumnCount(count);
    while (columnKeys.size() < count)
        columnKeys.append(QString());
}

void FlexGrid::setFixedCols(int count)
{
    cells->publish();
    const int before = cells->fixed;
    fixedColumns = count;
    cells->fixed = count;
    // The columns that changed between fixed and free.
    const int first = qMax(0, qMin(before, count));
    const int last = qMin(cells->cols(), qMax(before, count)) - 1;
    cells->changed(1, first, rows() - 1, last, {Qt::BackgroundRole});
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
        setTextMatrix(0, c, header);
    }
}

QString FlexGrid::textMatrix(int row, int col) const
{
    if (col < 0 || col >= cols() || row < 0 || row >= rows())
        return QString();
    return cells->text(row, col);
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    // Set from code: no end-of-edit check.
    if (col < 0 || col >= cols() || row < 0 || row >= rows())
        return;
    cells->setText(row, col, text);
    cells->changed(row, col, row, col, kTextRoles);
}

QString FlexGrid::text() const { return textMatrix(row(), col()); }

void FlexGrid::setText(const QString &text) { setTextMatrix(row(), col(), text); }

int FlexGrid::row() const { return currentIndex().row() < 0 ? 0 : currentIndex().row() + 1; }

void FlexGrid::setRow(int row)
{
    cells->publish();
    if (row >= 1 && row <= cells->shown)
        setCurrentIndex(cells->index(row - 1, qMax(0, currentIndex().column())));
}

int FlexGrid::col() const { return qMax(0, currentIndex().column()); }

void FlexGrid::setCol(int col)
{
    cells->publish();
    if (col >= 0 && col < cols() && currentIndex().row() >= 0)
        setCurrentIndex(cells->index(currentIndex().row(), col));
}

void FlexGrid::select(int row, int col)
{
    cells->publish();
    if (row >= 1 && row <= cells->shown && col >= 0 && col < cols())
        setCurrentIndex(cells->index(row - 1, col));
}

void FlexGrid::addItem(const QString &tabSeparated) { appendRow(tabSeparated.split(u'\t')); }

void FlexGrid::addItem(QStringList texts)
{
    if (texts.isEmpty()) {
        addItem(QString());
        return;
    }
    for (QString &text : texts) {
        // Rare: a text that fills more than one cell. (A plain loop: the texts
        // are short, and QString::contains costs more to set up.)
        if (std::find(text.cbegin(), text.cend(), u'\t') != text.cend()) {
            appendRow(texts.join(u'\t').split(u'\t'));
            return;
        }
        // A piece of a split text is never null.
        if (text.isNull())
            text = QStringLiteral("");
    }
    appendRow(std::move(texts));
}

void FlexGrid::appendRow(QStringList texts)
{
    // Only the texts are kept; the view hears of the row now, or with the
    // others once painting is on again.
    if (texts.size() > cols())
        texts.resize(cols());
    cells->rows.push_back(FlexGridModel::Row{std::move(texts), nullptr});
    if (redrawOn)
        cells->publish();
}

void FlexGrid::addItem(const QString &tabSeparated, int row)
{
    cells->publish();
    if (row < 1 || row > rows())
        return;
    QStringList values = tabSeparated.split(u'\t');
    // Every cell of an inserted row gets a text, empty past the values.
    values.resize(cols());
    cells->insertStoredRow(row, FlexGridModel::Row{std::move(values), nullptr});
}

void FlexGrid::removeItem(int row)
{
    cells->publish();
    if (row < 1 || row > cells->shown)
        return;
    cells->eraseStoredRows(row, row);
}

void FlexGrid::clearCells()
{
    cells->publish();
    for (FlexGridModel::Row &row : cells->rows)
        row.texts = QStringList(cols());
    cells->changed(0, 0, rows() - 1, cols() - 1, kTextRoles);
}

void FlexGrid::autoSize(int from, int to)
{
    cells->publish();
    if (to < 0)
        to = from;
    for (int c = qMax(0, from); c <= to && c < cols(); ++c)
        resizeColumnToContents(c);
}

int FlexGrid::sizeHintForColumn(int column) const
{
    // QTableView::sizeHintForColumn's choice of rows, with each distinct text
    // measured once: within a column every cell has the same font, alignment
    // and options, so its width hint depends on its text alone.
    ensurePolished();
    const QHeaderView *vertical = verticalHeader();
    const int maximumRows = horizontalHeader()->resizeContentsPrecision();
    const int lastRow = cells->shown - 1;
    const int top = qMax(0, vertical->visualIndexAt(0));
    int bottom = vertical->visualIndexAt(viewport()->height());
    if (!isVisible() || bottom == -1)
        bottom = lastRow;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QHash<QString, int> widths;
    int hint = 0;
    const auto measure = [&](int logicalRow) {
        const QString &text = cells->text(logicalRow + 1, column);
        auto known = widths.constFind(text);
        if (known == widths.cend()) {
            const QModelIndex index = cells->index(logicalRow, column);
            known = widths.insert(text, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        hint = qMax(hint, *known);
    };

    int processed = 0;
    int row = top;
    for (; row <= bottom; ++row) {
        const int logical = vertical->logicalIndex(row);
        if (vertical->isSectionHidden(logical))
            continue;
        measure(logical);
        if (++processed == maximumRows)
            break;
    }
    int above = top;
    int below = row - 1;
    if (maximumRows == 0)
        processed = 0;
    while (processed != maximumRows && (above > 0 || below < lastRow)) {
        int logical = -1;
        if ((processed % 2 && above > 0) || below == lastRow) {
            while (above > 0) {
                const int candidate = vertical->logicalIndex(--above);
                if (!vertical->isSectionHidden(candidate)) {
                    logical = candidate;
                    break;
                }
            }
        } else {
            while (below < lastRow) {
                const int candidate = vertical->logicalIndex(++below);
                if (!vertical->isSectionHidden(candidate)) {
                    logical = candidate;
                    break;
                }
            }
        }
        if (logical < 0)
            continue;
        measure(logical);
        ++processed;
    }
    return showGrid() ? hint + 1 : hint;
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= cols())
        return;
    cells->columns[col].alignment = alignment;
    cells->changed(1, col, rows() - 1, col, {Qt::TextAlignmentRole});
}

Qt::Alignment FlexGrid::colAlignment(int col) const
{
    if (col < 0 || col >= cols())
        return {};
    return cells->columns[col].alignment.value_or(Qt::Alignment());
}

void FlexGrid::setRowHeight(int row, int pixels)
{
    cells->publish();
    if (row == 0)
        horizontalHeader()->setFixedHeight(pixels);
    else if (row <= cells->shown)
        QTableView::setRowHeight(row - 1, pixels);
}

void FlexGrid::setColWidth(int col, int pixels) { setColumnWidth(col, pixels); }

void FlexGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor &color)
{
    const int top = qMax(0, qMin(row1, row2));
    const int bottom = qMin(rows() - 1, qMax(row1, row2));
    const int left = qMax(0, qMin(col1, col2));
    const int right = qMin(cols() - 1, qMax(col1, col2));
    if (top > bottom || left > right)
        return;
    const QBrush brush(color);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            cells->setForeground(r, c, brush);
    cells->changed(top, left, bottom, right, {Qt::ForegroundRole});
}

QColor FlexGrid::cellForeColor(int row, int col) const
{
    if (col < 0 || col >= cols() || row < 0 || row >= rows())
        return palette().color(QPalette::Text);
    const QBrush brush = cells->foreground(row, col);
    if (brush.style() == Qt::NoBrush)
        return palette().color(QPalette::Text);
    return brush.color();
}

void FlexGrid::setRedraw(bool on)
{
    redrawOn = on;
    if (on)
        cells->publish();
    setUpdatesEnabled(on);
}

QVariant FlexGrid::rowData(int row) const
{
    // Kept with the row's first cell: none without columns.
    if (cols() == 0 || row < 0 || row >= rows())
        return QVariant();
    const FlexGridModel::Extra *extra = cells->rows[row].extra.get();
    return extra ? extra->data : QVariant();
}

void FlexGrid::setRowData(int row, const QVariant &value)
{
    if (cols() == 0 || row < 0 || row >= rows())
        return;
    cells->extra(row).data = value;
}

QString FlexGrid::rowToolTip(int row) const
{
    if (cols() == 0 || row < 0 || row >= rows())
        return QString();
    const FlexGridModel::Extra *extra = cells->rows[row].extra.get();
    return extra ? extra->toolTip : QString();
}

void FlexGrid::setRowToolTip(int row, const QString &text)
{
    if (cols() == 0 || row < 1 || row >= rows())
        return;
    cells->extra(row).toolTip = text;
    cells->changed(row, 0, row, cols() - 1, {Qt::ToolTipRole});
}

QString FlexGrid::colKey(int col) const { return columnKeys.value(col); }

void FlexGrid::setColKey(int col, const QString &key)
{
    if (col >= 0 && col < columnKeys.size())
        columnKeys[col] = key;
}

int FlexGrid::colDataType(int col) const { return col >= 0 && col < cols() ? cells->columns[col].dataType : 0; }

void FlexGrid::setColDataType(int col, int type)
{
    if (col >= 0 && col < cols())
        cells->columns[col].dataType = type;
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
    // A key that the cell editor left is the editor's, not the grid's key:
    // Enter there ends the edit and nothing more.
    if (state() == EditingState && !hasFocus()) {
        QTableView::keyPressEvent(event);
        return;
    }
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
            QTableView::keyPressEvent(&changed);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex FlexGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Past the last cell the operator may edit Tab leaves the grid for the
    // next control, and before the first one Shift+Tab for the previous.
    const QModelIndex current = currentIndex();
    const int firstEditable = qBound(0, fixedColumns, cols() - 1);
    if (current.isValid() && action == MoveNext && current.row() == model()->rowCount() - 1
        && current.column() == cols() - 1)
        return {};
    if (current.isValid() && action == MovePrevious && current.row() == 0 && current.column() <= firstEditable)
        return {};
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Tab and Shift+Tab walk the cells the operator may edit: past the last
    // one they go on to the next row, skipping the fixed columns.
    if (!next.isValid() || fixedColumns <= 0 || fixedColumns >= cols() || next.column() >= fixedColumns)
        return next;
    if (action == MoveNext)
        return model()->index(next.row(), fixedColumns);
    if (action == MovePrevious) {
        const int row = currentIndex().row() > 0 ? currentIndex().row() - 1 : 0;
        return model()->index(row, cols() - 1);
    }
    return next;
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // A tap on the empty area below the rows is no click on a cell.
    if (indexAt(event->position().toPoint()).isValid())
        emit cellClicked();
}

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    showCurrentSelected();
}

void FlexGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    showCurrentSelected();
}

void FlexGrid::showCurrentSelected()
{
    // The current cell (row) is always the one shown selected, also where Qt
    // makes one current on its own or a tap beside the rows clears the
    // selection, so Enter and Space act on what is seen.
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel() && !selectionModel()->isSelected(current)) {
        const auto rows = selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | rows);
    }
}
