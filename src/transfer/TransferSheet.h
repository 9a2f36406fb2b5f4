#pragma once

#include <QDate>

class Connection;

// The record of transfers of a booking date (轉入記錄) in the report preview
// (modal), printable like the dish sheet: each carry with its booking,
// order, bill, dishes, tables, workstation, operator, time and whether it
// was a repeat. Says so in a box when there is none. Throws Failure when the
// record cannot be read.
void showTransferSheet(Connection &pos, const QDate &day);
