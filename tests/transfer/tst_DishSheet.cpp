// The kitchen's dish sheet, pressed on the main window's dish page after a
// query on real POS and reservation databases (SQLite and PostgreSQL), and
// read back from the PDF of its report preview.
#include "Fixture.h"
#include "TransferStores.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "dialogs/FlexGrid.h"
#include "dialogs/IndexTab.h"
#include "dialogs/PrintDocument.h"
#include "dialogs/frmNumKey.h"
#include "dialogs/frmPrint.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"
#include "store/fdQN3.h"
#include "transfer/DishSheet.h"
#include "transfer/fmAutoZEL.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

using fixture::Backend;

Q_DECLARE_METATYPE(fixture::Backend)

namespace {

const QString kStore = "測試餐廳";
const QDateTime kNow(QDate(2024, 1, 5), QTime(16, 20, 5));

// The bookings of the sheet and their dishes; the POS holds no orders.
QStringList bookings()
{
    return {
        // R0004's table count is unknown; R0005 has no dishes; R0009 is of
        // another day.
        "INSERT INTO RsvBook (RsvCode, RsvName, TblName, RsvCount, BookDate) VALUES "
        "('R0001', '陳美玲', '牡丹廳', 3, '2024/01/05'), "
        "('R0002', 'O''Brien', '包廂V1', 2, '2024/01/05'), "
        "('R0003', '張雅婷', '大廳', 2, '2024/01/05'), "
        "('R0004', '林志豪', '芙蓉廳', NULL, '2024/01/05'), "
        "('R0005', '陳美玲', '大廳', 1, '2024/01/05'), "
        "('R0009', '陳美玲', '牡丹廳', 5, '2024/01/06')",
        // R0001 reserves 壽桃 twice; 甜湯 has no kitchen routing.
        "INSERT INTO RsvTRItem (Rsvcode, ItemNo, ItemName, ItemType, ItemCode, KPType) VALUES "
        "('R0001', 1, '鴻運拼盤', 'S1', 'B101', '2'), "
        "('R0001', 2, '蒜蓉龍蝦', 'S2', 'B204', '1'), "
        "('R0001', 3, '佛跳牆', 'S1', 'B201', '1'), "
        "('R0001', 4, '壽桃', 'A1', 'B301', '3'), "
        "('R0001', 5, '壽桃', 'A1', 'B301', '3'), "
        "('R0002', 1, '鴻運拼盤', 'S1', 'B101', '2'), "
        "('R0002', 2, '阿''嬤滷肉', 'S1', 'B210', '1'), "
        "('R0002', 3, '佛跳牆', 'S1', 'B201', '1'), "
        "('R0002', 4, '甜湯 50%;加料', 'A1', 'B304', ''), "
        "('R0003', 1, '清蒸石斑', 'S1', 'B203', '1'), "
        "('R0004', 1, '佛跳牆', 'S1', 'B201', '1'), "
        "('R0009', 1, '清蒸石斑', 'S1', 'B203', '1')",
    };
}

// A line of a table as pdftotext lays it out: the cells given, in order,
// apart by blanks (an empty cell leaves only blanks).
QRegularExpression tableLine(const QStringList &cells)
{
    QStringList parts;
    for (const QString &cell : cells)
        parts.append(QRegularExpression::escape(cell));
    return QRegularExpression("^\\s*" + parts.join("\\s+") + "\\s*$", QRegularExpression::MultilineOption);
}

} // namespace

class TestDishSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<fixture::TransferStores> stores;
    std::unique_ptr<fmAutoZEL> window;
    bool previewModal = false;

    fixture::RecordingSeam &seam() { return station->seam(); }
    fmAutoZEL &w() { return *window; }

    // The main window loaded on the POS and reservation databases of the backend.
    void openWindow(Backend backend)
    {
        stores = std::make_unique<fixture::TransferStores>(backend,
                                                           fixture::TransferStores::Rows{.pos = {}, .rsv = bookings()});
        stores->setReservationSource(stores->reservationSource());
        window = std::make_unique<fmAutoZEL>();
        window->load();
        if (backend != Backend::SQLite)
            QVERIFY(ConnectADO(stores->rsv().connectionText(), window->mRsvCnn));
        QVERIFY(window->mRsvCnn && window->mRsvCnn->isOpen());
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        seam().messages.clear();
    }

    void query(const QString &date)
    {
        w().txtBookDate->setText(date);
        QTest::mouseClick(w().cmdQry, Qt::LeftButton);
    }

    void selectRow(int row)
    {
        FlexGrid &grid = *w().fgList;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(row - 1, 0)).center());
        QCOMPARE(grid.row(), row);
    }

    // Gives the booking of a row a new table count with 修改桌數 and the keypad.
    void enterTableCount(int row, const QString &keys)
    {
        selectRow(row);
        frmNumKey &pad = w().numberPad();
        QTimer::singleShot(0, &pad, [&pad, keys] {
            if (QApplication::activeModalWidget() != &pad)
                return;
            for (const QChar key : keys)
                QTest::mouseClick(key == u'.' ? pad.cmdDot : pad.cmdNum[key.digitValue()], Qt::LeftButton);
            QTest::mouseClick(pad.cmdEnter, Qt::LeftButton);
        });
        QTest::mouseClick(w().cmdUpdTblCount, Qt::LeftButton);
        QCOMPARE(w().fgList->textMatrix(row, 5), keys);
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
    }

    void showDishPage()
    {
        QTabBar *bar = w().tabPage->findChild<QTabBar *>();
        QVERIFY(bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(w().tabPage->currentPage(), 1);
        QVERIFY(w().cmdDishSheet->isVisible());
        QVERIFY(!w().cmdDishSheet->geometry().intersects(w().fgItemList->geometry()));
    }

    // Presses 菜式統計; the preview, once shown, saves its pages as PDF and is
    // left with 離開. The text of the pages, none when no preview showed.
    QStringList pressDishSheet() { return pressSheet(w().cmdDishSheet); }

    // Presses a sheet's button and keeps the preview's pages as text.
    QStringList pressSheet(QPushButton *button)
    {
        frmPrint &report = frmPrint::instance();
        const QString pdf = station->path("sheet.pdf");
        QFile::remove(pdf);
        previewModal = false;
        QTimer::singleShot(0, &report, [&] {
            if (!report.isVisible())
                return;
            previewModal = report.isModal();
            report.vsp->exportPdf(pdf);
            QTest::mouseClick(report.cmdExit, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // A timer left over from a preview that never showed must not fire later.
        QCoreApplication::processEvents();
        return QFile::exists(pdf) ? fixture::pdfPages(pdf) : QStringList();
    }

private slots:
    void init()
    {
        station = std::make_unique<fixture::Workstation>(kNow,
                                                         QStringList{"[PARAM]", "Calendar=YYYY/MM/DD", "DateSep=/"});
        gCustName = kStore;
        gUserID = "U01";
        gOPDate = "2024/01/05";
        gCalendarFmt = "YYYY/MM/DD";
        gDateSep = "/";
    }
    void cleanup()
    {
        frmPrint::unloadInstance();
        window.reset();
        stores.reset();
        station.reset();
    }

    void totals_data() { fixture::addBackendRows(); }
    // Per kitchen routing each dish with its bookings and tables, a subtotal
    // per routing and the grand total; bookings without tables or dishes apart.
    void totals()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        query("2024/01/05");
        QCOMPARE(w().fgList->rows(), 6);
        enterTableCount(2, "2.5");
        enterTableCount(3, "0");
        showDishPage();
        w().mRsvCnn->setTracing(true);

        const QStringList pages = pressDishSheet();

        QVERIFY2(seam().messages.isEmpty(), qPrintable(fixture::errFileText()));
        QVERIFY(previewModal);
        QCOMPARE(w().mRsvCnn->trace(),
                 QStringList{"Select Rsvcode , ItemName , ItemCode , KPType From RsvTRItem  Where Rsvcode In ( "
                             "'R0001' , 'R0002' , 'R0003' , 'R0004' , 'R0005' ) Order by Rsvcode , ItemNo "});
        QCOMPARE(pages.size(), 1);
        const QString &page = pages.first();
        for (const QString &title : {kStore, QString("菜式統計"), QString("訂席日期：2024/01/05"),
                                     QString("列印時間: 2024/01/05 16:20:05"), QString("頁次:1/1")})
            QVERIFY2(page.contains(title), qPrintable(title + "\n" + page));

        // In this order: routings by their code, those without one last,
        // each dish by its code. R0001 lists 壽桃 twice and counts once.
        const QList<QStringList> lines = {
            {"送廚別", "菜式名稱", "菜式編號", "訂席數", "桌數"},
            {"1", "佛跳牆", "B201", "2", "5.5"},
            {"1", "蒜蓉龍蝦", "B204", "1", "3"},
            {"1", "阿'嬤滷肉", "B210", "1", "2.5"},
            {"1", "小計", "2", "5.5"},
            {"2", "鴻運拼盤", "B101", "2", "5.5"},
            {"2", "小計", "2", "5.5"},
            {"3", "壽桃", "B301", "1", "3"},
            {"3", "小計", "1", "3"},
            {"（未指定）", "甜湯 50%;加料", "B304", "1", "2.5"},
            {"（未指定）", "小計", "1", "2.5"},
            {"總計", "2", "5.5"},
            {"未計入統計的訂席"},
            {"訂席編號", "服務員", "桌名", "桌數", "說明"},
            {"R0003", "張雅婷", "大廳", "0", "沒有桌數"},
            {"R0004", "林志豪", "芙蓉廳", "0", "沒有桌數"},
            {"R0005", "陳美玲", "大廳", "1", "沒有菜式"},
        };
        qsizetype at = 0;
        for (const QStringList &cells : lines) {
            const QRegularExpressionMatch match = tableLine(cells).match(page, at);
            QVERIFY2(match.hasMatch(), qPrintable(cells.join(" | ") + "\n" + page));
            at = match.capturedEnd();
        }
        // The dishes of bookings left out are not counted anywhere.
        QVERIFY(!page.contains("清蒸石斑"));
    }

    void transferRecord_data() { fixture::addBackendRows(); }
    // 轉入記錄: the carries of the listed date, as the record holds them, with
    // the repeat marked; a date without carries is told so.
    void transferRecord()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        showDishPage();
        QVERIFY(pressSheet(w().cmdTransferSheet).isEmpty());
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, QString("沒有轉入記錄"));
        seam().messages.clear();

        for (const char *row : {"'2024/01/05', 'R0001', 1, 'P0001', 'A0001', 3, 3, 'WS01', 'U01', "
                                "'2024/01/05 18:30:12', 'N'",
                                "'2024/01/05', 'R0001', 2, 'P0002', 'A0002', 3, 2.5, 'WS02', 'B02', "
                                "'2024/01/05 19:02:44', 'Y'",
                                "'2024/01/06', 'R0009', 1, 'P0004', 'A0004', 1, 5, 'WS01', 'U01', "
                                "'2024/01/06 11:00:00', 'N'"})
            stores->pos().exec("INSERT INTO AutoZEL_Transfer (BookDate, RsvCode, CarryNo, OrderPID, CheckNo, Dishes, "
                               "TblCount, POSID, UserID, CarriedAt, IsRepeat) VALUES ("
                               + QString(row) + ")");
        query("2024/01/05");
        const QStringList pages = pressSheet(w().cmdTransferSheet);
        QVERIFY2(seam().messages.isEmpty(), qPrintable(fixture::errFileText()));
        QCOMPARE(pages.size(), 1);
        const QString &page = pages.first();
        QVERIFY(page.contains("轉入記錄"));
        QVERIFY(page.contains("訂席日期：2024/01/05"));
        qsizetype at = 0;
        for (const QStringList &cells : QList<QStringList>{
                 {"訂席編號", "桌次點單", "帳單號", "菜式", "桌數", "工作站", "操作員", "轉入時間", "再轉入", "撤銷"},
                 {"R0001", "P0001", "A0001", "3", "3", "WS01", "U01", "2024/01/05 18:30:12"},
                 {"R0001", "P0002", "A0002", "3", "2.5", "WS02", "B02", "2024/01/05 19:02:44", "是"}}) {
            const QRegularExpressionMatch match = tableLine(cells).match(page, at);
            QVERIFY2(match.hasMatch(), qPrintable(cells.join(" | ") + "\n" + page));
            at = match.capturedEnd();
        }
        QVERIFY(!page.contains("R0009"));
    }

    // A dish name holding the sheet's own separators keeps its column: they
    // are printed as their pictures.
    void separatorsInANameKeepTheColumns()
    {
        QCOMPARE(sheetRow({QString("蒜蓉") + QChar(0x1F) + "龍蝦" + QChar(0x1E), "B204"}),
                 QString("蒜蓉␟龍蝦␞") + QChar(0x1F) + "B204" + QChar(0x1E));
    }

    // Without listed bookings the operator is told and nothing is read.
    void nothingListed()
    {
        openWindow(Backend::SQLite);
        showDishPage();
        w().mRsvCnn->setTracing(true);

        QVERIFY(pressDishSheet().isEmpty());

        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, QString("沒有訂席資料"));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Information);
        QVERIFY(w().mRsvCnn->trace().isEmpty());
        QVERIFY(!frmPrint::instance().isVisible());
    }

    void unreadableDishes_data() { totals_data(); }
    // The dishes cannot be read: reported under the button's own tag, no sheet.
    void unreadableDishes()
    {
        QFETCH(Backend, backend);
        openWindow(backend);
        query("2024/01/05");
        stores->rsv().exec("DROP TABLE RsvTRItem");
        showDishPage();
        seam().messages.clear();

        QVERIFY(pressDishSheet().isEmpty());

        QCOMPARE(seam().messages.size(), 1);
        const QString report = seam().messages.first().text;
        QVERIFY2(report.startsWith("處理程序: (fmAutoZEL_cmdDishSheet_Click)\r\n"), qPrintable(report));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QVERIFY(fixture::errFileText().contains(report));
        QVERIFY(!frmPrint::instance().isVisible());
    }
};

QTEST_MAIN(TestDishSheet)
#include "tst_DishSheet.moc"
