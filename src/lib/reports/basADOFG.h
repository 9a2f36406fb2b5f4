#pragma once

#include "db/Client.h"
#include "dialogs/FlexGrid.h"

#include <QString>

// Grid loading for the suite's editing screens: loaders that fill a grid from
// a query on gCnn or from a record set, row editing that marks what the
// operator did to each row (in the grid's row data), and savers that write a
// grid to a CP950 text file with CR LF line ends.

// The state of a data row, kept as its row data.
namespace FGMark {
constexpr int Loaded = 9;   // read from the database, unchanged
constexpr int Added = 1;    // added by the operator, not yet stored
constexpr int Changed = 2;  // read, then renumbered
constexpr int Deleted = -1; // deleted by the operator; hidden until stored
} // namespace FGMark

// Column data types the loaders give and the CSV saver reads.
namespace FGColType {
constexpr int Date = 7;
constexpr int String = 8;
constexpr int Variant = 12; // any other field
constexpr int StringC = 30;
constexpr int StringW = 31;
} // namespace FGColType

// Fills the grid with the rows of pvSQL below its header row, one column per
// field, values as read. pvCount (when given) receives the records + 1.
// False when the query gave no records or failed.
bool FGLoad(FlexGrid &grid, const QString &pvSQL, long *pvCount = nullptr);
// As FGLoad, with dates shown in the store's display form (except the
// columns FileDate and UpdDate); with keep the rows are appended to those
// already there.
bool LoadFG(FlexGrid &grid, const QString &pvSQL, bool keep = false);
// Lists the rows of pvSQL under a header of the field names, each column
// typed as date, text or general. pvCount receives the number of records.
bool FGList(FlexGrid &grid, const QString &pvSQL, long *pvCount = nullptr);
// As FGList from an open record set, each column typed with its field's type
// code; the record set is closed after loading. A closed or empty record set
// gives false at once.
bool FGLoadRST(FlexGrid &grid, Recordset &rs, long *pvCount = nullptr);
// Replaces the grid's current row by the rows of pvSQL, values as read; the
// last inserted row becomes current. False, and nothing changes, without a
// current row or without records.
bool basADOFG_FGLoadRow(FlexGrid &grid, const QString &pvSQL, long *pvCount = nullptr);
// As basADOFG_FGLoadRow, with dates in the display form.
bool basADOFG_LoadFGRow(FlexGrid &grid, const QString &pvSQL, long *pvCount = nullptr);

// Adds an empty row marked Added for the operator to fill and makes it
// current; column seqcol (none when negative) holds its running number.
void FGAddItem(FlexGrid &grid, int seqcol);
// Deletes the current row: an added row is removed, a loaded one is marked
// Deleted and hidden; the running numbers in column seqcol are redone.
void FGDelItem(FlexGrid &grid, int seqcol);

// Writes every row, the header included, as tab-separated cells in CP950 (a
// character CP950 lacks as its character reference, "&#128512;"). An existing
// file is never overwritten: the "FileExist" message is shown instead.
bool SaveFG2File(const FlexGrid &grid, const QString &path);
// Writes the grid as comma-separated text, cells of text columns as quoted
// SQL literals; a leading "RNo" column is left out. Refuses an existing file
// as SaveFG2File does.
bool SaveFG2CSV(const FlexGrid &grid, const QString &path);
