/*
 * Loads the store parameters into program-wide values, most of them through getParamValue, a few
 * from the per-user store, the settings file or one xxPARAM row read directly. It also supplies
 * the port, shell and code-page helpers that the loading uses. A missing parameter gets a default:
 * flags become upper-case text with N as their default. The business date is checked and, when
 * asked, reset to today and written back. fdQN3_InitQN3 needs gCnn and the InitGlobal values
 * (gIniFile, gCustName, gCorpName) set first, and reports whether its body ran to the end.
 */
#include "store/fdQN3.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "platform/Ports.h"
#include "platform/Seam.h"
#include "platform/UserStore.h"
#include "settings/InitGlobal.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <optional>

QString gCheckLOITEM, gInvAdjustIA, gSetOrderItemCode, gPrintCheckSort, gOpenTableFirst, gHideTimeMark, gCasherNeedCard,
    gPrintRptSum, gProdAPP, gKTVAPP, gKPSplitS1item, gKPSplitS2item, gUseMifareCard, gUseNatecCard, gInputServID,
    gInputCardType, gInputCardNo, gPrintOrderNoAmt, gKPPrintMenuRemark, gInputSignID, gInputCustCheck, gTakeOutNS,
    gTakeOutND, gUseXPay, gInvNoPrintS2, gCheckSetS2, gUseItemReturn, gCalcWeekDayNS;
QString gKPPrintPrice, gCheckTblTime, gCustApp, gAutoAddS2item, gAutoSet;
double gS2ItemDeductAmt = 0, gKPFontSize = 0, gCheckLastOrderTime = 0;
QString gReturnPassword, gCashDrawerPassword, gCustCheckType, gInputCustCount, gShowTableTime, gStoreID, gSlipRemark,
    gImgFilePath, gTakeOutPriceType;
QString gHelpDeskCode, gCDType, gCDPort, gPOSID, gOPDate, gOPDate8, gDeductCaption, gBatchKey, gNatecPort;

namespace {

// The stored value when the parameter is set; nothing when it is missing.
std::optional<QString> param(const QString &id)
{
    // The fallbacks of flag, text and number apply only when getParamValue reports the parameter
    // missing, not to whatever value it returns.
    QString value;
    if (getParamValue(id, value))
        return value;
    return std::nullopt;
}

// A missing flag counts as N; a stored one is upper-cased, so y becomes Y.
QString flag(const QString &id) { return param(id).value_or("N").toUpper(); }

QString upperOrEmpty(const QString &id) { return param(id).value_or(QString()).toUpper(); }

QString text(const QString &id, const QString &fallback) { return param(id).value_or(fallback); }

// leadingNumber parses a stored value; the fallback is used only when the parameter is missing,
// e.g. KPFontSize gives 14.
double number(const QString &id, double fallback)
{
    const std::optional<QString> value = param(id);
    return value ? leadingNumber(*value) : fallback;
}

// A business date typed as year, month and day separated by "/" or "-",
// possibly with a time of day (as a date-time column gives it), which is
// dropped: the business date is the day.
std::optional<QDate> businessDate(const QString &value)
{
    // Four-digit year, the same separator twice (backreference 2, so / then - fails), one- or
    // two-digit month and day, then optionally spaces or T and h:mm with optional seconds and
    // fraction.
    static const QRegularExpression form("^(\\d{4})([/-])(\\d{1,2})\\2(\\d{1,2})"
                                         "(?:(?: +|T)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$");
    const QRegularExpressionMatch match = form.match(value.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // An impossible day, such as month 2 day 30, makes QDate invalid; it is refused at the end
    // rather than rolled over.
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    // The time only has to be a valid clock time, with missing seconds read as 0; hour 25 refuses
    // the whole value, and a valid time is dropped.
    if (match.hasCaptured(5)
        && !QTime(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt()).isValid())
        return std::nullopt;
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The settings-file key that unscrambles the store's batch key.
QString batchKeyMask()
{
    // A missing or empty BatchKeyMask falls back to the built-in mask.
    const QString value = GetIniValue(gIniFile, "PARAM", "BatchKeyMask");
    return value.isEmpty() ? QStringLiteral("MOLD") : value;
}

// A text safe to hand to the shell as one word.
QString shellQuoted(const QString &word) { return "'" + QString(word).replace("'", "'\\''") + "'"; }

// One shared Failure, thrown by the code-page helpers and by Encrypt for input they cannot handle.
const Failure kInvalidCall{FailureCode::InvalidCall, standardMessage(FailureCode::InvalidCall)};

// The code of a character in code page 950: a double-byte code for the
// characters of the code page's double-byte range; characters up to U+00FF
// stand for the single-byte code of the same value, as HexToStr makes them.
uint ansiCode(QChar ch)
{
    // Codes up to 0xFF pass through unchanged, so a character made by HexToStr keeps its byte
    // value, e.g. U+004A gives 0x4A.
    if (ch.unicode() <= 0xFF)
        return ch.unicode();
    const QByteArray bytes = platform::toCp950(QString(ch));
    // Anything that does not encode to exactly two bytes is refused.
    if (bytes.size() != 2)
        throw kInvalidCall;
    // Lead byte high, trail byte low: the bytes 0xA4 and 0x40 give 0xA440.
    return (static_cast<uchar>(bytes[0]) << 8) | static_cast<uchar>(bytes[1]);
}

QChar charFromAnsiCode(uint code)
{
    // Mirrors ansiCode: codes up to 0xFF map straight back to the same character.
    if (code <= 0xFF)
        return QChar(static_cast<ushort>(code));
    // Two bytes appended one by one: braces would pick QByteArray(size, ch).
    QByteArray bytes;
    bytes.append(static_cast<char>(code >> 8));
    bytes.append(static_cast<char>(code & 0xFF));
    const QString decoded = platform::fromCp950(bytes);
    // The round trip must give one character and the same two bytes back, so a pair that is no
    // code page 950 character is refused.
    if (decoded.size() != 1 || platform::toCp950(decoded) != bytes)
        throw kInvalidCall;
    return decoded.front();
}

} // namespace

bool fdQN3_InitQN3(bool repairBusinessDate)
{
    // loaded is set only by the body's last line, so a throw caught by guarded or guardedQuiet
    // leaves it false.
    bool loaded = false;
    const auto body = [&] {
        // 1
        gKPPrintPrice = upperOrEmpty("KPPrintPrice");
        // Only trimmed, not upper-cased; a missing password is empty.
        gReturnPassword = param("ReturnPassword").value_or(QString()).trimmed();
        gCheckLOITEM = flag("CheckLOITEM");
        gInvAdjustIA = flag("InvAdjustIA");
        gSetOrderItemCode = flag("SetOrderItemCode");
        gPrintCheckSort = flag("PrintCheckSort");
        gOpenTableFirst = flag("OpenTableFirst");
        gHideTimeMark = flag("HideTimeMark");
        gCasherNeedCard = flag("CasherNeedCard");

        // 2 Help-desk code
        gHelpDeskCode = "R25";
        // The R25 default stays when no .HelpDesk0800 row exists; otherwise the first four
        // characters of its Remark replace it.
        gSQL = "Select *  from xxPARAM WHERE ParamID = '.HelpDesk0800'";
        Recordset rs = useConnection(gCnn).execute(gSQL);
        if (!rs.eof())
            gHelpDeskCode = rs.field("Remark").left(4);
        rs.close();

        // 3 Customer display
        gCDType = platform::userSetting("CD", "CDtype").trimmed();
        gCDPort = platform::userSetting("CD", "CDport").trimmed();
        // SCREEN forces the port to SCREEN, an empty port clears the type and an empty type clears
        // the port, so afterwards both are set or both are empty.
        if (gCDType == "SCREEN")
            gCDPort = "SCREEN";
        if (gCDPort.isEmpty())
            gCDType.clear();
        if (gCDType.isEmpty())
            gCDPort.clear();
        // Only COM ports are checked and reset to 9600 baud; a port that cannot be opened is only
        // logged, and the setting is kept.
        if (gCDPort.startsWith("COM")) {
            if (PortCanOpen(gCDPort)) {
                ResetComPort(gCDPort);
            } else {
                gMsg = "CD連接埠:" + gCDPort + "無法開啟";
                WriteLog(gMsg);
            }
        }

        // 4 Business date
        gOPDate = param("OPDATE").value_or(QString());
        // Cleared first, so an unusable date with repair off leaves gOPDate8 empty while gOPDate
        // keeps the stored text.
        gOPDate8.clear();
        if (const std::optional<QDate> date = businessDate(gOPDate)) {
            // A usable date is rewritten with zero-padded month and day and without its time, once
            // with slashes and once as eight digits.
            gOPDate = date->toString("yyyy/MM/dd");
            gOPDate8 = date->toString("yyyyMMdd");
        } else if (repairBusinessDate) {
            // Today's date from platform::now is written back with SetParamValue and shown in a
            // warning box; the eight-digit form is that text without its slashes.
            gOPDate = platform::now().date().toString("yyyy/MM/dd");
            SetParamValue("OPDATE", gOPDate);
            gMsg = "營業日期設定錯誤" + QStringLiteral("\r\n") + "重設為: " + gOPDate;
            platform::messageBox(gMsg, platform::Icon::Warning, platform::Buttons::Ok);
            gOPDate8 = QString(gOPDate).remove(u'/');
        }

        // 5
        gStoreID = text("StoreID", gCustName);
        gInputCustCount = text("InputCustCount", "N");
        gShowTableTime = text("ShowTableTime", "N");
        gSlipRemark = text("SlipRemark", gCorpName);

        // 6 Workstation id
        gPOSID = platform::userSetting("SYS", "POSID");
        // A missing POSID becomes WS01 and is saved to the per-user store, so later runs read it
        // back.
        if (gPOSID.isEmpty()) {
            gPOSID = "WS01";
            platform::saveUserSetting("SYS", "POSID", gPOSID);
        }

        // 7, 8
        gImgFilePath = text("ImgFilePath", "./ImgFile");
        // A LogoFile parameter replaces the settings-file value with a path under the DAT folder
        // beside the program folder.
        if (const std::optional<QString> logo = param("LogoFile"))
            gLogoFile = programFolder() + "/../DAT/" + *logo;

        // 9
        gPrintRptSum = flag("PrintRptSum");
        gProdAPP = flag("ProdAPP");
        gKTVAPP = flag("KTVAPP");
        gKPSplitS1item = flag("KPSplitS1item");
        gKPSplitS2item = flag("KPSplitS2item");
        gUseMifareCard = flag("UseMifareCard");
        gUseNatecCard = flag("UseNatecCard");

        // 10, 11 Deduction caption
        gDeductCaption = gUseNatecCard == "FLM" ? QStringLiteral("Ｖ卡抵扣") : QString();
        gCustCheckType = text("CustCheckType", QString());
        if (gCustCheckType == "2")
            gDeductCaption = "紅利抵扣";
        else if (gCustCheckType == "3")
            gDeductCaption = "寄款抵扣";
        else if (gCustCheckType == "4")
            gDeductCaption = "會員抵扣";
        else if (gCustCheckType == "8" || gCustCheckType == "9")
            gDeductCaption = "IC卡抵扣";

        // 12
        gCheckTblTime = upperOrEmpty("CheckTblTime");
        gInputServID = flag("InputServID");
        gS2ItemDeductAmt = number("S2ItemDeductAmt", 0);
        gInputCardType = flag("InputCardType");
        gInputCardNo = flag("InputCardNo");
        gPrintOrderNoAmt = flag("PrintOrderNoAmt");
        gKPPrintMenuRemark = flag("KPPrintMenuRemark");
        gCashDrawerPassword = text("CashDrawerPassword", QString());
        gInputSignID = flag("InputSignID");
        gInputCustCheck = flag("InputCustCheck");
        gKPFontSize = number("KPFontSize", 14);

        // 13
        const QString priceType = text("TakeOutPriceType", QString());
        // Only 2 or 3 are kept; anything else, a missing value included, becomes 1.
        gTakeOutPriceType = (priceType == "2" || priceType == "3") ? priceType : QStringLiteral("1");

        // 14 Batch key
        gBatchKey.clear();
        // Read only with the FLM Natec setting: the stored hex text becomes characters, which
        // Encrypt combines with the mask; otherwise gBatchKey stays empty.
        if (gUseNatecCard == "FLM") {
            if (const std::optional<QString> stored = param("BatchKey"))
                gBatchKey = Encrypt(HexToStr(*stored), batchKeyMask());
        }

        // 15
        gNatecPort = GetIniValue(gIniFile, "PARAM", "NatecPort");

        // 16
        gTakeOutNS = flag("TakeOutNS");
        gTakeOutND = flag("TakeOutND");
        gUseXPay = flag("UseXPay");
        gInvNoPrintS2 = flag("InvNoPrintS2");
        gCheckSetS2 = flag("CheckSetS2");
        gCheckLastOrderTime = number("CheckLastOrderTime", 0);
        gUseItemReturn = flag("UseItemReturn");
        gCalcWeekDayNS = flag("CalcWeekDayNS");
        gCustApp = upperOrEmpty("CustApp");
        gAutoAddS2item = upperOrEmpty("AutoAddS2item");
        gAutoSet = upperOrEmpty("AutoSet");
        loaded = true;
    };
    // Without a POS connection the parameters keep their defaults, quietly:
    // the store session has told the operator why.
    if (gCnn && gCnn->isOpen())
        guarded("fdQN3_InitQN3", body);
    else
        guardedQuiet("fdQN3_InitQN3", body);
    // The body runs even without an open connection, but under guardedQuiet, so its failure shows
    // nothing and only the false result tells.
    return loaded;
}

bool PortCanOpen(const QString &port)
{
    bool result = false;
    tolerant([&] {
        // Upper-cased first, so com1 and lpt1 are accepted; any other name gives false, and so
        // does any throw, through tolerant.
        const QString name = port.toUpper();
        if (!name.startsWith("LPT") && !name.startsWith("COM"))
            return;
        result = platform::deviceCanOpen(platform::portDevice(name, gIniFile));
    });
    return result;
}

bool ResetComPort(const QString &port)
{
    bool result = false;
    tolerant([&] {
        // The match is exact and case-sensitive, COM1 to COM6 only; any other name is refused in a
        // warning box and gives false.
        static const QStringList resettable = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"};
        if (!resettable.contains(port)) {
            gMsg = "(ResetComPort)只能重設COM1-COM6通訊埠";
            platform::messageBox(gMsg, platform::Icon::Warning, platform::Buttons::Ok);
            return;
        }
        // MODE port 9600,n,8,1, carried out by stty on the port's device.
        const QString device = platform::portDevice(port, gIniFile);
        // The device path is quoted as one shell word; stty sets 9600 baud, no parity, 8 data bits
        // and 1 stop bit, and a nonzero exit is logged.
        const long exitCode = ShellWait("stty -F " + shellQuoted(device) + " 9600 -parenb cs8 -cstopb");
        if (exitCode == 0) {
            result = true;
        } else {
            gMsg = "(ResetComPort)重設COM通訊埠失敗";
            WriteLog(gMsg);
        }
    });
    return result;
}

long ShellWait(const QString &commandLine, int windowStyle)
{
    if (windowStyle < 0 || windowStyle > 6)
        windowStyle = 6;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs through /bin/sh -c, so the command line is shell syntax, with the child's output
    // forwarded to this program's channels.
    process.start("/bin/sh", {"-c", commandLine});
    if (!process.waitForStarted())
        return 2L - 2147221504L; // the start failure (file not found) as a negative code
    // Polls every 100 ms while serving events; waitForFinished(0) checks without blocking, so the
    // loop ends only once the process has stopped.
    do {
        platform::processEvents();
        QThread::msleep(100);
    } while (process.state() != QProcess::NotRunning && !process.waitForFinished(0));
    // A crash gives -1; a normal end gives the command's own exit code, e.g. 0 from a stty that
    // succeeded.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString HexToStr(const QString &hexText)
{
    QString result;
    // Digits are read in pairs and an odd last digit is dropped: "4A7" yields one character, 4 ×
    // 16 + 10 = 74.
    const qsizetype count = hexText.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        uint code = 0;
        for (const QChar digit : hexText.mid(2 * i, 2)) {
            const int value = QStringLiteral("0123456789ABCDEF").indexOf(digit.toUpper());
            // A non-hex digit ends its pair early, keeping the value so far: "4G" gives 4 and "G4"
            // gives 0.
            if (value < 0)
                break;
            code = code * 16 + static_cast<uint>(value);
        }
        // Each pair becomes the character of that code, always below 0x100, which ansiCode reads
        // back as the same single byte.
        result += QChar(static_cast<ushort>(code));
    }
    return result;
}

QString Encrypt(const QString &text, const QString &key)
{
    QString result;
    guarded("Encrypt", [&] {
        // An empty key is refused before the loop, where it would make the modulo below divide by
        // zero.
        if (key.isEmpty())
            throw kInvalidCall;
        // result is assigned only after every character has converted, so a throw never leaves
        // half-scrambled text in it.
        QString scrambled = text;
        qsizetype j = 0;
        for (QChar &ch : scrambled) {
            // Codes are combined bit by bit: 'A' (0x41) with key 'B' (0x42) gives 0x03; a result
            // that is no code page 950 character throws.
            ch = charFromAnsiCode(ansiCode(ch) ^ ansiCode(key.at(j)));
            // The key repeats: with a four-character key, the fifth character uses the key's first
            // character again.
            j = (j + 1) % key.size();
        }
        result = scrambled;
    });
    return result;
}
