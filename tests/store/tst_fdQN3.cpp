// Store parameters loaded at start-up, the display port test and reset, and
// the batch-key unscrambling, on real SQLite and PostgreSQL databases.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "platform/Cp950.h"
#include "platform/UserStore.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"

#include <QCoreApplication>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

using fixture::Backend;
using fixture::TestDatabase;

// Lets Backend be stored in QTest data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// A pseudo-terminal standing in for a serial port; its device is the slave side.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        // Any of these steps can fail, and device then stays empty, which customerDisplay checks
        // first.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            device = QString::fromLocal8Bit(ptsname(master));
    }
    // The master is closed only here, so the pseudo-terminal stays open as long as this object
    // exists.
    ~PseudoTerminal()
    {
        if (master >= 0)
            ::close(master);
    }
    QString device;

private:
    // Stays -1 when posix_openpt fails, and the destructor then closes nothing.
    int master = -1;
};

// Puts every store parameter back to the empty state of a fresh start.
void clearStoreParameters()
{
    // Strings are cleared rather than set to defaults, so closedConnection can tell that nothing
    // was read; the three numbers below go to zero.
    for (QString *value : {&gCheckLOITEM,
                           &gInvAdjustIA,
                           &gSetOrderItemCode,
                           &gPrintCheckSort,
                           &gOpenTableFirst,
                           &gHideTimeMark,
                           &gCasherNeedCard,
                           &gPrintRptSum,
                           &gProdAPP,
                           &gKTVAPP,
                           &gKPSplitS1item,
                           &gKPSplitS2item,
                           &gUseMifareCard,
                           &gUseNatecCard,
                           &gInputServID,
                           &gInputCardType,
                           &gInputCardNo,
                           &gPrintOrderNoAmt,
                           &gKPPrintMenuRemark,
                           &gInputSignID,
                           &gInputCustCheck,
                           &gTakeOutNS,
                           &gTakeOutND,
                           &gUseXPay,
                           &gInvNoPrintS2,
                           &gCheckSetS2,
                           &gUseItemReturn,
                           &gCalcWeekDayNS,
                           &gKPPrintPrice,
                           &gCheckTblTime,
                           &gCustApp,
                           &gAutoAddS2item,
                           &gAutoSet,
                           &gReturnPassword,
                           &gCashDrawerPassword,
                           &gCustCheckType,
                           &gInputCustCount,
                           &gShowTableTime,
                           &gStoreID,
                           &gSlipRemark,
                           &gImgFilePath,
                           &gTakeOutPriceType,
                           &gHelpDeskCode,
                           &gCDType,
                           &gCDPort,
                           &gPOSID,
                           &gOPDate,
                           &gOPDate8,
                           &gDeductCaption,
                           &gBatchKey,
                           &gNatecPort,
                           &gLogoFile})
        value->clear();
    gS2ItemDeductAmt = gKPFontSize = gCheckLastOrderTime = 0;
}

// Writes each character's code as upper-case hex padded to two digits; codes above FF give more
// digits, since rightJustified does not truncate. For example, K-2 gives 4B2D32.
QString hexOf(const QString &text)
{
    QString hex;
    for (const QChar ch : text)
        hex += QString::number(ch.unicode(), 16).rightJustified(2, u'0').toUpper();
    return hex;
}

} // namespace

class TestFdQN3 : public QObject {
    Q_OBJECT

    QTemporaryDir userConfig;
    // Created per test in init and reset in cleanup; it provides the recording seam and the
    // scratch paths used below.
    std::unique_ptr<fixture::Workstation> station;
    // Created by openPos with the backend of the current row.
    std::unique_ptr<TestDatabase> db;

    fixture::RecordingSeam &seam() { return station->seam(); }

    void openPos(Backend backend)
    {
        // The parameter table is created before the POS connection opens; tracing records each
        // statement sent on gCnn, and tests search that trace for exact SELECT and Update texts.
        db = std::make_unique<TestDatabase>(backend);
        db->exec(fixture::createParamTableSql(backend));
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);
    }
    void setParams(const QList<std::pair<QString, QString>> &rows)
    {
        // Values are inserted as SQL literals, with each quote doubled by QuotTextOf: O'K becomes
        // 'O''K'.
        for (const auto &[id, value] : rows)
            db->exec("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (" + QuotTextOf(id) + ", " + QuotTextOf(value)
                     + ")");
    }
    static QString QuotTextOf(const QString &text) { return "'" + QString(text).replace("'", "''") + "'"; }
    // Writes the customer display type and port and the workstation id to the per-user store,
    // where fdQN3_InitQN3 reads them.
    void setUserStore(const QString &cdType, const QString &cdPort, const QString &posId)
    {
        platform::saveUserSetting("CD", "CDtype", cdType);
        platform::saveUserSetting("CD", "CDport", cdPort);
        platform::saveUserSetting("SYS", "POSID", posId);
    }

private slots:
    void initTestCase()
    {
        // The per-user store of these tests lives in a temporary folder.
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
    }
    void init()
    {
        // The fixed time 2024-05-01 13:45:10 appears in the log lines, and its date is what a bad
        // business date is reset to.
        station = std::make_unique<fixture::Workstation>(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10)));
        // The defaults of StoreID and SlipRemark copy these two values, as emptyParameterTable
        // checks.
        gCustName = "示範餐廳";
        gCorpName = "示範餐飲股份有限公司";
        clearStoreParameters();
        // Every test starts with no display and workstation id WS07 unless it writes its own.
        setUserStore("", "", "WS07");
    }
    void cleanup()
    {
        station.reset();
        db.reset();
    }

    // An empty parameter table gives every default and repairs the business date.
    void emptyParameterTable_data() { fixture::addBackendRows(); }
    void emptyParameterTable()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        fdQN3_InitQN3();

        // These 28 flags default to N when their rows are absent.
        for (const QString *flag :
             {&gCheckLOITEM,    &gInvAdjustIA,    &gSetOrderItemCode, &gPrintCheckSort,    &gOpenTableFirst,
              &gHideTimeMark,   &gCasherNeedCard, &gPrintRptSum,      &gProdAPP,           &gKTVAPP,
              &gKPSplitS1item,  &gKPSplitS2item,  &gUseMifareCard,    &gUseNatecCard,      &gInputServID,
              &gInputCardType,  &gInputCardNo,    &gPrintOrderNoAmt,  &gKPPrintMenuRemark, &gInputSignID,
              &gInputCustCheck, &gTakeOutNS,      &gTakeOutND,        &gUseXPay,           &gInvNoPrintS2,
              &gCheckSetS2,     &gUseItemReturn,  &gCalcWeekDayNS})
            QCOMPARE(*flag, QString("N"));
        for (const QString *empty :
             {&gKPPrintPrice, &gCheckTblTime, &gCustApp, &gAutoAddS2item, &gAutoSet, &gReturnPassword,
              &gCashDrawerPassword, &gCustCheckType, &gDeductCaption, &gBatchKey, &gCDType, &gCDPort})
            QVERIFY(empty->isEmpty());
        // Numeric defaults: font size 14, the other two 0.
        QCOMPARE(gKPFontSize, 14.0);
        QCOMPARE(gS2ItemDeductAmt, 0.0);
        QCOMPARE(gCheckLastOrderTime, 0.0);
        QCOMPARE(gTakeOutPriceType, QString("1"));
        QCOMPARE(gInputCustCount, QString("N"));
        QCOMPARE(gShowTableTime, QString("N"));
        QCOMPARE(gStoreID, gCustName);
        QCOMPARE(gSlipRemark, gCorpName);
        QCOMPARE(gImgFilePath, QString("./ImgFile"));
        QCOMPARE(gHelpDeskCode, QString("R25"));
        QCOMPARE(gPOSID, QString("WS07"));

        QCOMPARE(gOPDate, QString("2024/05/01"));
        QCOMPARE(gOPDate8, QString("20240501"));
        // The absent OPDATE row is replaced by the workstation's date and written to the table,
        // and a single warning tells the user.
        QCOMPARE(db->scalar("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"), QString("2024/05/01"));
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, QString("營業日期設定錯誤\r\n重設為: 2024/05/01"));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        // The help desk code is looked up through the .HelpDesk0800 row; the traced text, double
        // space included, must match exactly.
        QVERIFY(gCnn->trace().contains("Select *  from xxPARAM WHERE ParamID = '.HelpDesk0800'"));
        QVERIFY(!QFile::exists(gErrFile));
    }

    void businessDate_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opDate");
        QTest::addColumn<bool>("repaired");
        // Every case is repeated for each backend, whose name prefixes the row name.
        for (const Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            QTest::newRow(name + ", valid") << backend << "2024/04/30"
                                            << "2024/04/30" << false;
            // Dashes and one-digit month and day are accepted and read as 2024/05/01, while the
            // stored value is left untouched.
            QTest::newRow(name + ", dashes, one digit") << backend << "2024-5-1"
                                                        << "2024/05/01" << false;
            // A time after the date is dropped, whether it is midnight or not.
            QTest::newRow(name + ", at midnight") << backend << "2026/12/10 00:00:00"
                                                  << "2026/12/10" << false;
            QTest::newRow(name + ", time of day") << backend << "2026/12/10 13:45:10"
                                                  << "2026/12/10" << false;
            QTest::newRow(name + ", dashes, short time") << backend << "2024-5-1 8:30"
                                                         << "2024/05/01" << false;
            // An hour of 25, 30 February, an empty value, words and a three-digit year are not
            // dates, so each is replaced by the workstation date 2024/05/01 and written back.
            QTest::newRow(name + ", no such hour") << backend << "2026/12/10 25:00:00"
                                                   << "2024/05/01" << true;
            QTest::newRow(name + ", 30 February") << backend << "2024/02/30"
                                                  << "2024/05/01" << true;
            QTest::newRow(name + ", empty") << backend << ""
                                            << "2024/05/01" << true;
            QTest::newRow(name + ", words") << backend << "yesterday"
                                            << "2024/05/01" << true;
            QTest::newRow(name + ", ROC year") << backend << "113/04/30"
                                               << "2024/05/01" << true;
        }
    }
    void businessDate()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, stored);
        QFETCH(QString, opDate);
        QFETCH(bool, repaired);
        openPos(backend);
        setParams({{"OPDATE", stored}});
        fdQN3_InitQN3();
        QCOMPARE(gOPDate, opDate);
        // gOPDate8 is the same date without slashes, so 2024/05/01 gives 20240501.
        QCOMPARE(gOPDate8, QString(opDate).remove('/'));
        QCOMPARE(db->scalar("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"), repaired ? opDate : stored);
        QCOMPARE(seam().messages.size(), repaired ? 1 : 0);
        // A repair shows up as an Update statement in the trace, and a valid date must cause none.
        const bool written = std::any_of(gCnn->trace().begin(), gCnn->trace().end(),
                                         [](const QString &sql) { return sql.startsWith("Update xxPARAM"); });
        QCOMPARE(written, repaired);
    }

    // Without the repair the same dates are read alike, and one that is no
    // date is kept as stored, with no date of 8 digits, no box and no write.
    void businessDateLeftAsStored_data() { businessDate_data(); }
    void businessDateLeftAsStored()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, stored);
        QFETCH(QString, opDate);
        QFETCH(bool, repaired);
        openPos(backend);
        setParams({{"OPDATE", stored}});
        // Passing false turns the repair off, and the call returns true in every row.
        QVERIFY(fdQN3_InitQN3(false));
        QCOMPARE(gOPDate, repaired ? stored : opDate);
        // A value that is not a date is kept in gOPDate as stored, and gOPDate8 stays empty.
        QCOMPARE(gOPDate8, repaired ? QString() : QString(opDate).remove('/'));
        QCOMPARE(db->scalar("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"), stored);
        QVERIFY(seam().messages.isEmpty());
        const bool written = std::any_of(gCnn->trace().begin(), gCnn->trace().end(),
                                         [](const QString &sql) { return sql.startsWith("Update xxPARAM"); });
        QVERIFY(!written);
        // The other parameters are read all the same.
        QCOMPARE(gTakeOutPriceType, QString("1"));
    }

    // Stored values with the rules of their kind.
    void storedValues()
    {
        openPos(Backend::SQLite);
        // Only the Remark column of this row feeds the help desk code.
        db->exec("INSERT INTO xxPARAM (ParamID, ParamValue, Remark) VALUES ('.HelpDesk0800', 'x', 'ABCDEFG')");
        setParams({{"OPDATE", "2024/04/30"},
                   {"CheckLOITEM", "y"},
                   {"HideTimeMark", ""},
                   {"KPPrintPrice", "yes"},
                   {"ReturnPassword", "  pw 1  "},
                   {"CashDrawerPassword", " cd "},
                   {"InputCustCount", "y"},
                   {"StoreID", "S001"},
                   {"SlipRemark", "謝謝光臨"},
                   {"ImgFilePath", "/srv/img"},
                   {"KPFontSize", "16.5pt"},
                   {"S2ItemDeductAmt", "-20"},
                   {"CheckLastOrderTime", "abc"},
                   {"TakeOutPriceType", "3"},
                   {"AutoSet", "on"},
                   {"LogoFile", "logo.bmp"}});
        fdQN3_InitQN3();
        // Flags are upper-cased, so y becomes Y, and an empty value counts as absent, giving N.
        QCOMPARE(gCheckLOITEM, QString("Y"));
        QCOMPARE(gHideTimeMark, QString("N"));
        QCOMPARE(gKPPrintPrice, QString("YES"));
        // ReturnPassword is trimmed at both ends while CashDrawerPassword keeps its blanks, and
        // InputCustCount is not upper-cased.
        QCOMPARE(gReturnPassword, QString("pw 1"));
        QCOMPARE(gCashDrawerPassword, QString(" cd "));
        QCOMPARE(gInputCustCount, QString("y"));
        QCOMPARE(gStoreID, QString("S001"));
        QCOMPARE(gSlipRemark, QString("謝謝光臨"));
        QCOMPARE(gImgFilePath, QString("/srv/img"));
        // Numbers take their leading numeric part: 16.5pt gives 16.5, -20 stays negative and abc
        // gives 0.
        QCOMPARE(gKPFontSize, 16.5);
        QCOMPARE(gS2ItemDeductAmt, -20.0);
        QCOMPARE(gCheckLastOrderTime, 0.0);
        QCOMPARE(gTakeOutPriceType, QString("3"));
        QCOMPARE(gAutoSet, QString("ON"));
        // The help desk code is the first four characters of the Remark, so ABCDEFG gives ABCD.
        QCOMPARE(gHelpDeskCode, QString("ABCD"));
        // A relative LogoFile is placed in the DAT folder beside the program's folder.
        QCOMPARE(gLogoFile, QCoreApplication::applicationDirPath() + "/../DAT/logo.bmp");
        QVERIFY(seam().messages.isEmpty());
    }

    void takeOutPriceType_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("priceType");
        QTest::newRow("2") << "2"
                           << "2";
        QTest::newRow("3") << "3"
                           << "3";
        // Rows 4 and text both fall back to 1, while 2 and 3 are kept.
        QTest::newRow("4") << "4"
                           << "1";
        QTest::newRow("text") << "x"
                              << "1";
    }
    void takeOutPriceType()
    {
        QFETCH(QString, stored);
        openPos(Backend::SQLite);
        setParams({{"OPDATE", "2024/04/30"}, {"TakeOutPriceType", stored}});
        fdQN3_InitQN3();
        QTEST(gTakeOutPriceType, "priceType");
    }

    // The card reader's deduction caption and batch key.
    void deductionAndBatchKey_data()
    {
        QTest::addColumn<QString>("natec");
        QTest::addColumn<QString>("custCheckType");
        // mask is the BatchKeyMask setting; when it is empty no such line is written and the key
        // is scrambled with MOLD instead.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("batchKey");
        // FLM is matched regardless of case; with it the batch key is read, and the caption
        // follows CustCheckType, where 2 gives the bonus caption and 5 keeps the card caption.
        QTest::newRow("FLM in lower case") << "flm"
                                           << ""
                                           << ""
                                           << "Ｖ卡抵扣"
                                           << "KEY-2024";
        QTest::newRow("FLM, bonus deduction") << "FLM"
                                              << "2"
                                              << ""
                                              << "紅利抵扣"
                                              << "KEY-2024";
        QTest::newRow("FLM, type 5 keeps the card") << "FLM"
                                                    << "5"
                                                    << ""
                                                    << "Ｖ卡抵扣"
                                                    << "KEY-2024";
        QTest::newRow("FLM, key from the settings") << "FLM"
                                                    << ""
                                                    << "ZQ"
                                                    << "Ｖ卡抵扣"
                                                    << "KEY-2024";
        // Without the card the batch key is not read; types 3, 4, 8 and 9 each pick a caption, and
        // 6 gives none.
        QTest::newRow("no card, deposit") << "N"
                                          << "3"
                                          << ""
                                          << "寄款抵扣"
                                          << "";
        QTest::newRow("no card, member") << "N"
                                         << "4"
                                         << ""
                                         << "會員抵扣"
                                         << "";
        QTest::newRow("no card, IC 8") << "N"
                                       << "8"
                                       << ""
                                       << "IC卡抵扣"
                                       << "";
        QTest::newRow("no card, IC 9") << "N"
                                       << "9"
                                       << ""
                                       << "IC卡抵扣"
                                       << "";
        QTest::newRow("no card, type 6") << "N"
                                         << "6"
                                         << ""
                                         << ""
                                         << "";
    }
    void deductionAndBatchKey()
    {
        QFETCH(QString, natec);
        QFETCH(QString, custCheckType);
        QFETCH(QString, mask);
        QFETCH(QString, caption);
        QFETCH(QString, batchKey);
        // The settings file is written before the connection opens; with no mask its third line is
        // empty.
        fixture::writeCp950File(gIniFile, {"[PARAM]", "NatecPort=COM4", mask.isEmpty() ? "" : "BatchKeyMask=" + mask});
        openPos(Backend::SQLite);
        // The key is scrambled with the mask fdQN3_InitQN3 will use and stored as hex, and
        // KEY-2024 must come back out; this relies on a second Encrypt with the same key restoring
        // the text, as encrypt checks.
        const QString scrambled = Encrypt("KEY-2024", mask.isEmpty() ? "MOLD" : mask);
        setParams({{"OPDATE", "2024/04/30"},
                   {"UseNatecCard", natec},
                   {"CustCheckType", custCheckType},
                   {"BatchKey", hexOf(scrambled)}});
        fdQN3_InitQN3();
        QCOMPARE(gDeductCaption, caption);
        QCOMPARE(gBatchKey, batchKey);
        QCOMPARE(gNatecPort, QString("COM4"));
        // The BatchKey lookup appears in the trace only for the FLM rows.
        const bool batchKeyRead = gCnn->trace().contains("Select *  from xxPARAM WHERE ParamID = 'BatchKey'");
        QCOMPARE(batchKeyRead, natec.toUpper() == "FLM");
    }

    // Customer display settings, with ports mapped onto pseudo-terminals.
    void customerDisplay_data()
    {
        QTest::addColumn<QString>("cdType");
        QTest::addColumn<QString>("cdPort");
        QTest::addColumn<QString>("mapping"); // "pty", "missing" or ""
        QTest::addColumn<QString>("typeAfter");
        QTest::addColumn<QString>("portAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        // SCREEN as the type makes the port SCREEN too, whatever port was stored.
        QTest::newRow("screen") << "SCREEN"
                                << "COM1"
                                << "missing"
                                << "SCREEN"
                                << "SCREEN"
                                << ""
                                << "";
        // A display type without a port, or a port without a type, clears both.
        QTest::newRow("no type clears the port") << ""
                                                 << "COM1"
                                                 << "missing"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "";
        QTest::newRow("no port clears the type") << "CD5220"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "";
        // COM1 mapped onto the pseudo-terminal is reset silently.
        QTest::newRow("port reset") << "CD5220"
                                    << "COM1"
                                    << "pty"
                                    << "CD5220"
                                    << "COM1"
                                    << ""
                                    << "";
        // Ports past COM6 are not reset, and a warning box shows this text instead.
        QTest::newRow("port beyond COM6") << "CD5220"
                                          << "COM7"
                                          << "pty"
                                          << "CD5220"
                                          << "COM7"
                                          << "(ResetComPort)只能重設COM1-COM6通訊埠"
                                          << "";
        // A port whose device cannot be opened is written to the log with the station time and is
        // not shown to the user.
        QTest::newRow("port that cannot be opened") << "CD5220"
                                                    << "COM2"
                                                    << "missing"
                                                    << "CD5220"
                                                    << "COM2"
                                                    << ""
                                                    << "CD連接埠:COM2無法開啟";
        // LPT ports are neither opened nor reset.
        QTest::newRow("printer port is not tested") << "CD5220"
                                                    << "LPT1"
                                                    << "missing"
                                                    << "CD5220"
                                                    << "LPT1"
                                                    << ""
                                                    << "";
    }
    void customerDisplay()
    {
        QFETCH(QString, cdType);
        QFETCH(QString, cdPort);
        QFETCH(QString, mapping);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        PseudoTerminal pty;
        QVERIFY(!pty.device.isEmpty());
        // Rows mapped to pty point at the pseudo-terminal's slave device; all other rows point at
        // a path that does not exist.
        const QString device = mapping == "pty" ? pty.device : station->path("no-such-device");
        // The PORTS section maps a port name to a device path.
        fixture::writeCp950File(gIniFile, {"[PORTS]", cdPort + "=" + device});
        setUserStore(cdType, cdPort, "WS07");
        openPos(Backend::SQLite);
        setParams({{"OPDATE", "2024/04/30"}});
        fdQN3_InitQN3();
        QTEST(gCDType, "typeAfter");
        QTEST(gCDPort, "portAfter");
        QCOMPARE(seam().messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(seam().messages.first().text, message);
            QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        }
        const QString log = platform::fromCp950(fixture::readFile(gLogFile));
        // The log holds exactly the expected line, stamped with the fixed station time and ended
        // by CRLF, or nothing at all.
        QCOMPARE(log, logged.isEmpty() ? QString() : "2024-05-01 13:45:10 => " + logged + "\r\n");
        if (mapping == "pty" && message.isEmpty()) {
            // The reset left the line at 9600 baud, 8 data bits, no parity, 1 stop bit.
            const int fd = ::open(pty.device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
            QVERIFY(fd >= 0);
            termios line{};
            QCOMPARE(tcgetattr(fd, &line), 0);
            ::close(fd);
            // The speed is compared through cfgetospeed because the speed is encoded in the flag
            // fields.
            QCOMPARE(cfgetospeed(&line), speed_t(B9600));
            QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
            QCOMPARE(line.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        }
    }

    void failedResetIsLogged()
    {
        // A device that opens but is no terminal: the reset command fails.
        const QString device = station->path("plain-file");
        fixture::writeCp950File(device, {"x"});
        fixture::writeCp950File(gIniFile, {"[PORTS]", "COM3=" + device});
        // PortCanOpen matches the port name regardless of case and only opens the device, so a
        // plain file passes.
        QVERIFY(PortCanOpen("com3"));
        // The reset fails, is written to the log, and shows no box.
        QVERIFY(!ResetComPort("COM3"));
        QCOMPARE(platform::fromCp950(fixture::readFile(gLogFile)),
                 QString("2024-05-01 13:45:10 => (ResetComPort)重設COM通訊埠失敗\r\n"));
        QVERIFY(seam().messages.isEmpty());
        // A port with no PORTS entry cannot be opened.
        QVERIFY(!PortCanOpen("USB1"));
    }

    void workstationIdCreated()
    {
        // With an empty workstation id, WS01 is created and saved back to the per-user store.
        setUserStore("", "", "");
        openPos(Backend::SQLite);
        setParams({{"OPDATE", "2024/04/30"}});
        fdQN3_InitQN3();
        QCOMPARE(gPOSID, QString("WS01"));
        QCOMPARE(platform::userSetting("SYS", "POSID"), QString("WS01"));
    }

    // With the POS connection closed the first lookup fails: no values, and
    // the reports go to the error file only (the start-up tells the closed
    // connection's cause once).
    void closedConnection()
    {
        // The new Connection is never opened, so every statement on it fails.
        gCnn = std::make_unique<Connection>();
        fdQN3_InitQN3();
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(gKPPrintPrice.isEmpty());
        QVERIFY(gCheckLOITEM.isEmpty());
        QVERIFY(gOPDate.isEmpty());
        QVERIFY(gPOSID.isEmpty());
        // The font size stays 0, so not even defaults are applied after the failure.
        QCOMPARE(gKPFontSize, 0.0);
        const QString report = platform::fromCp950(fixture::readFile(gErrFile));
        // There are two reports, the failing lookup and then fdQN3_InitQN3 with code 3704, and the
        // CRLF line ends of the CP950 error file are kept.
        QVERIFY(report.contains("處理程序: (getParamValue)"));
        QVERIFY(report.contains("處理程序: (fdQN3_InitQN3)\r\n執行錯誤, 代碼: 3704\r\n"));
    }

    void hexToStr_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("text");
        // Two hex digits make one character, and a lone last digit is dropped, so 41424 gives AB.
        QTest::newRow("odd last digit dropped") << "41424"
                                                << "AB";
        QTest::newRow("lower case") << "6a6B"
                                    << "jk";
        // Parsing stops at the first character that is not hex: 4G gives code 4, and G1 gives 0.
        QTest::newRow("leading valid digit") << "4G" << QString(QChar(4));
        QTest::newRow("no valid digit") << "G1" << QString(QChar(0));
        // The byte value becomes the character code directly, so C8 gives U+00C8.
        QTest::newRow("high code") << "C8" << QString(QChar(0xC8));
        QTest::newRow("empty") << ""
                               << "";
    }
    void hexToStr()
    {
        QFETCH(QString, hex);
        QTEST(HexToStr(hex), "text");
    }

    void encrypt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("scrambled");
        // The key repeats over the text: A XOR A is 0 and A XOR B is 3, so AAAA with AB gives 0,
        // 3, 0, 3.
        QTest::newRow("key repeated") << "AAAA"
                                      << "AB" << QString::fromUtf16(u"\u0000\u0003\u0000\u0003", 4);
        // A null expected value means only the length and the round trip are checked; the
        // empty-text row uses a non-null empty string, so its result is compared as well.
        QTest::newRow("same length") << "KEY-2024"
                                     << "MOLD" << QString();
        QTest::newRow("high codes") << HexToStr("C8FF10") << "MOLD" << QString();
        QTest::newRow("empty text") << ""
                                    << "MOLD"
                                    << "";
        // 席 is CP950 AE75; XOR 1 gives AE74, another double-byte character.
        QTest::newRow("double-byte result") << "席" << QString(QChar(1)) << QString(platform::fromCp950("\xAE\x74"));
    }
    void encrypt()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, scrambled);
        const QString once = Encrypt(text, key);
        // The length in characters is kept, and a second Encrypt with the same key restores the
        // text.
        QCOMPARE(once.size(), text.size());
        if (!scrambled.isNull())
            QCOMPARE(once, scrambled);
        QCOMPARE(Encrypt(once, key), text);
        QVERIFY(seam().messages.isEmpty());
    }

    void encryptWithoutKey()
    {
        // An empty key gives a null string and one reported error with code 5, which is shown as a
        // message.
        QCOMPARE(Encrypt("text", ""), QString());
        QCOMPARE(seam().messages.size(), 1);
        QVERIFY(seam().messages.first().text.startsWith("處理程序: (Encrypt)\r\n執行錯誤, 代碼: 5\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestFdQN3)
#include "tst_fdQN3.moc"
