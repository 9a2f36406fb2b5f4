#pragma once

#include <QString>
#include <QVariant>

// Sales figures of the settled bills (OCHECK) and their items (ORDERI) of a
// business day, on gCnn. Every figure is read as the number its field's text
// begins with (a null field gives 0). Each calculation sets its outputs to 0
// first; when the day has no bill it puts "沒有當日交易資料" in gMsg and
// returns false. Failures are reported under the routine's name and give
// false, leaving the outputs written so far.
//
// Every calculation takes bills of the business date (OPDate) that are
// settled (BillTime not empty) and not voided (DelMark not 'X'), and each
// figure means the same in all of them, so the figures by shift, table type,
// time window and workstation add up to the day's:
//   bill total, tax, deduction: sums of CheckAmt, Tax, DeductAmt;
//   guests: the bills' CustTotal, a bill without a count (0 or less) one guest;
//   non-income items: items of positive price marked NI in RefKPType or ItemType;
//   expense items: items of negative price whose name begins with 支出;
//   discount items: items of negative price without kitchen routing, not 支出.
// Net sales = bill total - tax - non-income items + expense items + discount
// items + deduction, where expense and discount items are handed back as
// positive amounts for the negative item sums.

// The day, or one shift of it (shiftID not empty); net per guest is the
// whole part of net sales / guests.
bool CalcDailySales(const QVariant &date, const QString &shiftID, double &checkAmt, double &expenseAmt,
                    double &discountAmt, double &niAmt, double &deductAmt, double &netSales, double &guests,
                    double &netPerGuest, double *taxAmt = nullptr);

// The bills of the orders on tables of one table type (a bill's items by the
// item's table), of one shift when shiftID is not empty. Orders are the
// number of order headers, service the sum of the bills' service charge.
bool CalcTblSales(const QVariant &date, const QString &shiftID, const QString &tblType, double &checkAmt,
                  double &taxAmt, double &niAmt, double &expenseAmt, double &discountAmt, double &deductAmt,
                  double &netSales, double *guests = nullptr, long *orderCount = nullptr, double *serviceAmt = nullptr);

// The bills whose BillTime lies in [timeFrom, timeTo], compared as texts;
// when timeFrom is later than timeTo the window runs across midnight (the
// night of the business day). checkCount gets the number of bills.
bool CalcTimeSales(const QVariant &date, const QString &timeFrom, const QString &timeTo, double &checkAmt,
                   double &taxAmt, double &niAmt, double &expenseAmt, double &discountAmt, double &deductAmt,
                   double &netSales, double *guests = nullptr, long *checkCount = nullptr);

// The bills of one workstation (POSID).
bool CalcPOSSales(const QVariant &date, const QString &posID, double &checkAmt, double &taxAmt, double &niAmt,
                  double &expenseAmt, double &discountAmt, double &deductAmt, double &netSales,
                  double *guests = nullptr);

// The captions (XXCODE PayType) of the main payment kinds 1 to 4; a kind
// without a row leaves its caption empty.
bool fdQN3_getMainPayType(QString &caption1, QString &caption2, QString &caption3, QString *caption4 = nullptr);

// The stored-value card entry of one bill on the business date gOPDate: the
// card holder's name, and from the latest log row the transaction type, the
// amount in its Remark (from the fifth character on) and the balance
// (TxnAmt + that amount; the card's bonus when there is no log row). Reads
// the card database named by the parameter VIPCNT, or gCnn when it is unset.
// False only on a failure or when that database cannot be opened.
bool fdQN3_GetTxnLog_VCard(const QString &cardNo, const QString &checkNo, QString &custName, QString &txnType,
                           double &remarkAmt, double &balance);
