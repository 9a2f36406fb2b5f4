#include "lib/reports/basADOFG.h"

#include "db/ColumnTypes.h"
#include "db/DateDisplay.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/EditLocks.h"
#include "platform/Cp950.h"
#include "platform/Screen.h"
#include "platform/Seam.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// How a loader writes the values of date and time columns.
enum class Dates { AsRead, Display };

int markOf(const FlexGrid &grid, int row)
{
    const QVariant mark = grid.rowData(row);
    return mark.isValid() ? mark.toInt() : 0;
}

// Which fields a loader shows in the display form: those of date or time
// type, except the record stamps, which are shown as read. PostgreSQL gives
// the stamps' names in lower case.
QList<bool> displayedFields(const Recordset &rs, Dates dates)
{
    QList<bool> displayed;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const int type = adoTypeCode(rs.fieldType(i));
        const QString name = rs.fieldName(i);
        displayed.append(
            dates == Dates::Display && (type == 7 || type == AdoType::DBDate || type == AdoType::DBTimeStamp)
            && name.compare("FileDate", Qt::CaseInsensitive) != 0 && name.compare("UpdDate", Qt::CaseInsensitive) != 0);
    }
    return displayed;
}

// The row text of the current record: each value followed by a tab.
QString rowText(const Recordset &rs, const QList<bool> &displayed)
{
    QString text;
    for (int i = 0; i < displayed.size(); ++i)
        text += (displayed[i] ? DBDateDisp(rs.value(i)) : rs.field(i)) + u'\t';
    return text;
}

// Adds the records from the current one on as new rows: at the end, or from
// data row `at` downwards. Each new row is marked Loaded. Gives the count.
long addRecords(FlexGrid &grid, Recordset &rs, Dates dates, int at = -1)
{
    const QList<bool> displayed = displayedFields(rs, dates);
    long records = 0;
    while (!rs.eof()) {
        int row;
        if (at < 0) {
            grid.addItem(rowText(rs, displayed));
            row = grid.rows() - 1;
        } else {
            row = at + static_cast<int>(records);
            grid.addItem(rowText(rs, displayed), row);
        }
        grid.setRowData(row, FGMark::Loaded);
        ++records;
        rs.moveNext();
    }
    return records;
}

// The header of field names and the column count of a record set.
void setFieldColumns(FlexGrid &grid, const Recordset &rs)
{
    grid.setCols(rs.fieldCount());
    for (int i = 0; i < rs.fieldCount(); ++i)
        grid.setTextMatrix(0, i, rs.fieldName(i));
}

// The exit every loader leaves by, after a failure too.
void releaseAndRedraw(FlexGrid &grid, Recordset &rs)
{
    if (rs.isOpen())
        tolerant([&] { rs.close(); });
    grid.setRedraw(true);
}

void makeFirstRowCurrent(FlexGrid &grid)
{
    if (grid.rows() >= 2)
        grid.setRow(1);
}

// The body of the two loaders that replace the current row.
bool replaceCurrentRow(const QString &tag, FlexGrid &grid, const QString &pvSQL, long *pvCount, Dates dates)
{
    bool result = false;
    Recordset rs;
    guarded(tag, [&] {
        const int current = grid.row();
        if (current <= 0)
            return;
        rs = useConnection(gCnn).execute(pvSQL);
        grid.setRedraw(false);
        if (rs.eof())
            return;
        grid.removeItem(current);
        const long records = addRecords(grid, rs, dates, current);
        if (pvCount)
            *pvCount = records;
        result = true;
        rs.close();
        grid.setRedraw(true);
        grid.setRow(current + static_cast<int>(records) - 1);
    });
    releaseAndRedraw(grid, rs);
    return result;
}

// The body of the loaders that fill the grid with the records of pvSQL,
// reporting under name and the statement: prepare readies the grid for the
// record set's columns before its records are added. records (if given)
// gets how many were added.
template <class Prepare>
bool loadGrid(const QString &name, FlexGrid &grid, const QString &pvSQL, Dates dates, bool firstRowCurrent,
              long *records, Prepare &&prepare)
{
    bool result = false;
    Recordset rs;
    guarded(name + kCrLf + "pvSQL:" + pvSQL, [&] {
        rs = useConnection(gCnn).execute(pvSQL);
        grid.setRedraw(false);
        prepare(rs);
        if (rs.eof())
            return;
        const long added = addRecords(grid, rs, dates);
        if (records)
            *records = added;
        result = true;
        rs.close();
        grid.setRedraw(true);
        if (firstRowCurrent)
            makeFirstRowCurrent(grid);
    });
    releaseAndRedraw(grid, rs);
    return result;
}

// Steps shared by the savers: false when there is nothing to write or the
// file exists (the operator is told); else the file is written whole under
// another name (file, open for writing) and takes the path only when
// complete and still new (finishFile).
bool createNewFile(const FlexGrid &grid, const QString &path, std::optional<platform::WholeFile> &whole, QFile &file)
{
    if (grid.rows() == 0)
        return false;
    if (QFileInfo::exists(path)) {
        platform::messageBox(VXMSG("FileExist"));
        return false;
    }
    whole.emplace(path);
    file.setFileName(whole->workPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileFailure(file, FileUse::Write);
    return true;
}

// Writes a line in CP950; a character CP950 lacks goes in as its character reference.
void writeLine(QFile &file, const QString &line)
{
    if (file.write(platform::toCp950(platform::cp950References(line + kCrLf))) < 0)
        throw fileFailure(file, FileUse::Write);
}

void finishFile(QFile &file, platform::WholeFile &whole)
{
    if (!file.flush())
        throw fileFailure(file, FileUse::Write);
    file.close();
    // A file that appeared meanwhile is not overwritten either.
    whole.commit(false);
}

} // namespace

bool FGLoad(FlexGrid &grid, const QString &pvSQL, long *pvCount)
{
    long records = 0;
    const bool result = loadGrid("FGLoad", grid, pvSQL, Dates::AsRead, true, &records, [&](const Recordset &rs) {
        grid.setRows(1);
        grid.setCols(rs.fieldCount());
    });
    // The count takes in the header row.
    if (result && pvCount)
        *pvCount = records + 1;
    return result;
}

bool LoadFG(FlexGrid &grid, const QString &pvSQL, bool keep)
{
    return loadGrid("LoadFG", grid, pvSQL, Dates::Display, true, nullptr, [&](const Recordset &rs) {
        // The loaded rows are all data: no column keeps the header look.
        grid.setFixedCols(0);
        if (!keep)
            grid.setRows(1);
        grid.setCols(rs.fieldCount());
    });
}

bool FGList(FlexGrid &grid, const QString &pvSQL, long *pvCount)
{
    return loadGrid("FGList", grid, pvSQL, Dates::AsRead, false, pvCount, [&](const Recordset &rs) {
        grid.setFixedCols(0);
        grid.setRows(1);
        setFieldColumns(grid, rs);
        for (int i = 0; i < rs.fieldCount(); ++i) {
            switch (adoTypeCode(rs.fieldType(i))) {
            case 7:
            case AdoType::DBTimeStamp: grid.setColDataType(i, FGColType::Date); break;
            case 129:
            case 130:
            case 200:
            case AdoType::VarWChar: grid.setColDataType(i, FGColType::String); break;
            default: grid.setColDataType(i, FGColType::Variant); break;
            }
        }
    });
}

bool FGLoadRST(FlexGrid &grid, Recordset &rs, long *pvCount)
{
    bool result = false;
    bool started = false;
    guarded("FGLoadRST", [&] {
        if (!rs.isOpen() || rs.eof())
            return;
        started = true;
        grid.setRedraw(false);
        grid.setFixedCols(0);
        grid.setRows(1);
        setFieldColumns(grid, rs);
        for (int i = 0; i < rs.fieldCount(); ++i) {
            grid.setColDataType(i, adoTypeCode(rs.fieldType(i)));
            // Keys named the columns of an earlier load.
            grid.setColKey(i, QString());
        }
        const long records = addRecords(grid, rs, Dates::AsRead);
        if (pvCount)
            *pvCount = records;
        result = true;
        rs.close();
        grid.setRedraw(true);
    });
    // The caller's record set is left alone when it was never taken.
    if (started)
        releaseAndRedraw(grid, rs);
    return result;
}

bool basADOFG_FGLoadRow(FlexGrid &grid, const QString &pvSQL, long *pvCount)
{
    return replaceCurrentRow("basADOFG_FGLoadRow", grid, pvSQL, pvCount, Dates::AsRead);
}

bool basADOFG_LoadFGRow(FlexGrid &grid, const QString &pvSQL, long *pvCount)
{
    return replaceCurrentRow("basADOFG_LoadFGRow", grid, pvSQL, pvCount, Dates::Display);
}

void FGAddItem(FlexGrid &grid, int seqcol)
{
    bool done = false;
    guarded("FGAddItem", [&] {
        int number = 1;
        for (int row = 1; row < grid.rows(); ++row)
            if (markOf(grid, row) != FGMark::Deleted)
                ++number;
        QString text;
        if (seqcol == 0)
            text = QString::number(number);
        else if (seqcol > 0)
            text = QString(seqcol, u'\t') + QString::number(number);
        else
            text = "-1";
        grid.addItem(text);
        const int added = grid.rows() - 1;
        grid.setRowData(added, FGMark::Added);
        grid.setRow(added);
        done = true;
    });
    if (!done)
        tolerant([&] { grid.setRow(grid.rows() - 1); });
}

void FGDelItem(FlexGrid &grid, int seqcol)
{
    bool paintingOff = false;
    guarded("FGDelItem", [&] {
        if (grid.rows() <= 1)
            return;
        const int current = grid.row();
        const int mark = markOf(grid, current);
        bool removed = false;
        switch (mark) {
        case FGMark::Added:
            grid.removeItem(current);
            removed = true;
            break;
        case FGMark::Loaded:
        case FGMark::Changed:
            // Kept for the later write-back, out of sight.
            grid.setRowData(current, FGMark::Deleted);
            grid.setRowHeight(current, platform::twips(1));
            break;
        case FGMark::Deleted:
            platform::messageBox("ErrorFGDelItem", platform::Icon::Question, platform::Buttons::Ok);
            return;
        default: break;
        }

        grid.setRedraw(false);
        paintingOff = true;
        if (grid.rows() > 1 && seqcol >= 0) {
            int count = 0;
            for (int row = 1; row < grid.rows(); ++row) {
                if (markOf(grid, row) == FGMark::Deleted)
                    continue;
                const QString number = QString::number(++count);
                if (grid.textMatrix(row, seqcol) == number)
                    continue;
                grid.setTextMatrix(row, seqcol, number);
                if (markOf(grid, row) == FGMark::Loaded)
                    grid.setRowData(row, FGMark::Changed);
            }
        }
        if (!removed) {
            int next = 0;
            for (int row = qMax(current, 1); row < grid.rows() && next == 0; ++row)
                if (markOf(grid, row) != FGMark::Deleted)
                    next = row;
            for (int row = qMin(current, grid.rows() - 1); row >= 1 && next == 0; --row)
                if (markOf(grid, row) != FGMark::Deleted)
                    next = row;
            if (next > 0)
                grid.setRow(next);
            else
                grid.setCurrentIndex(QModelIndex()); // the header row: no data row current
        }
        grid.setRedraw(true);
        paintingOff = false;
    });
    if (paintingOff)
        grid.setRedraw(true);
}

namespace {

// Writes the grid into path as a whole file, the lines given by writeLines; a
// failure is reported under the procedure's tag. True once the file is in place.
bool saveGrid(const QString &tag, const FlexGrid &grid, const QString &path,
              const std::function<void(QFile &file)> &writeLines)
{
    bool result = false;
    QFile file;
    std::optional<platform::WholeFile> whole;
    guarded(tag, [&] {
        if (!createNewFile(grid, path, whole, file))
            return;
        writeLines(file);
        finishFile(file, *whole);
        result = true;
    });
    file.close();
    return result;
}

} // namespace

bool SaveFG2File(const FlexGrid &grid, const QString &path)
{
    return saveGrid("SaveFG2File", grid, path, [&](QFile &file) {
        for (int row = 0; row < grid.rows(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid.cols(); ++col)
                cells.append(grid.textMatrix(row, col));
            writeLine(file, cells.join(u'\t'));
        }
    });
}

bool SaveFG2CSV(const FlexGrid &grid, const QString &path)
{
    return saveGrid("SaveFG2CSV", grid, path, [&](QFile &file) {
        // A leading row-number column is the grid's own, not data.
        const int first = grid.textMatrix(0, 0) == "RNo" ? 1 : 0;
        QStringList headers;
        for (int col = first; col < grid.cols(); ++col)
            headers.append(grid.textMatrix(0, col));
        writeLine(file, headers.join(u','));
        for (int row = 1; row < grid.rows(); ++row) {
            QStringList cells;
            for (int col = first; col < grid.cols(); ++col) {
                const int type = grid.colDataType(col);
                const bool text = type == FGColType::String || type == FGColType::StringC || type == FGColType::StringW;
                cells.append(text ? QuotText(grid.textMatrix(row, col)) : grid.textMatrix(row, col));
            }
            writeLine(file, cells.join(u','));
        }
    });
}
