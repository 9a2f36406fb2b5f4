#pragma once

#include <QString>

// Store parameters, loaded once at start-up from the POS parameter table
// xxPARAM (and the per-user store); each holds its stored value or its default.

// Flags: upper-cased, "N" when missing.
extern QString gCheckLOITEM, gInvAdjustIA, gSetOrderItemCode, gPrintCheckSort, gOpenTableFirst, gHideTimeMark,
    gCasherNeedCard, gPrintRptSum, gProdAPP, gKTVAPP, gKPSplitS1item, gKPSplitS2item, gUseMifareCard, gUseNatecCard,
    gInputServID, gInputCardType, gInputCardNo, gPrintOrderNoAmt, gKPPrintMenuRemark, gInputSignID, gInputCustCheck,
    gTakeOutNS, gTakeOutND, gUseXPay, gInvNoPrintS2, gCheckSetS2, gUseItemReturn, gCalcWeekDayNS;
// Upper-cased, empty when missing.
extern QString gKPPrintPrice, gCheckTblTime, gCustApp, gAutoAddS2item, gAutoSet;
// Numbers.
extern double gS2ItemDeductAmt, gKPFontSize, gCheckLastOrderTime;
// Texts.
extern QString gReturnPassword, gCashDrawerPassword, gCustCheckType, gInputCustCount, gShowTableTime, gStoreID,
    gSlipRemark, gImgFilePath, gTakeOutPriceType;
// Further values.
extern QString gHelpDeskCode;  // help-desk code from the ".HelpDesk0800" row
extern QString gCDType;        // customer display type
extern QString gCDPort;        // customer display port
extern QString gPOSID;         // workstation id
extern QString gOPDate;        // business date, "YYYY/MM/DD"
extern QString gOPDate8;       // business date, "YYYYMMDD"
extern QString gDeductCaption; // caption of the customer deduction kind
extern QString gBatchKey;      // unscrambled batch key of the card reader
extern QString gNatecPort;     // port of the card reader

// Loads and checks the store parameters; repairs an invalid business date
// (today, written back, with a box) unless repairBusinessDate is false, when
// gOPDate keeps the stored text and gOPDate8 is empty. True when every
// parameter was read; false after a reported failure.
bool fdQN3_InitQN3(bool repairBusinessDate = true);
// True when the device of a COMn or LPTn port can be opened.
bool PortCanOpen(const QString &port);
// Resets COM1 to COM6 to 9600 baud, no parity, 8 data bits, 1 stop bit.
bool ResetComPort(const QString &port);
// Runs a command line through the shell and waits for it, letting window
// messages be processed; returns its exit code. windowStyle is kept for the
// callers and has no effect here.
long ShellWait(const QString &commandLine, int windowStyle = 6);
// Each pair of hexadecimal digits becomes the character of that code.
QString HexToStr(const QString &hexText);
// Repeating-key XOR over character codes; the same call unscrambles.
QString Encrypt(const QString &text, const QString &key);
