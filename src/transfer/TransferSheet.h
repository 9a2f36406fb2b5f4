#pragma once

#include <QDate>
#include <memory>

class Connection;

// The record of transfers of a booking date (轉入記錄) in the report preview
// (modal), printable like the dish sheet: each carry with its booking,
// order, bill, dishes, tables, workstation, operator, time, whether it was
// a repeat and when it was undone. Says so in a box when there is none.
// While it is shown, its own button 撤銷 on the preview's tool bar lists the
// carries not undone; the one the operator picks is undone after a Yes to a
// question naming booking, order and dishes, and the record is drawn again.
// A refusal is shown with its reason. Throws Failure when the record cannot
// be read; a failure of an undo is reported under the button's tag.
void showTransferSheet(const std::unique_ptr<Connection> &pos, const QDate &day);
