// The date list picker on real SQLite and PostgreSQL databases, driven
// through its grid and keys while it is shown.
#include "Fixture.h"
#include "Workstation.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/reports/fmCodeDate.h"
#include "settings/InitGlobal.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using fixture::Backend;

Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// The SELECT asks for opdate and note, yet the list test expects a single grid column, so only the
// first column is shown. ORDER BY puts 2024/05/01 first, though that row is inserted second.
const QString kDays = "SELECT opdate, note FROM BizDay ORDER BY opdate";
// Tests compare the caller's field against this text to prove that nothing was written into it.
const QString kOldText = "old date";

// Collects every row, including row 0, the header. The expected lists therefore start with "" when
// no label is given.
QStringList column0(const FlexGrid &grid)
{
    QStringList cells;
    for (int r = 0; r < grid.rows(); ++r)
        cells.append(grid.textMatrix(r, 0));
    return cells;
}

// Grid row numbers count the header as row 0, but the model index has no header row, so grid row 1
// is model row 0.
void clickRow(fmCodeDate &picker, int row)
{
    const FlexGrid &grid = *picker.fgCode;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row - 1, 0)).center());
}

// Clicks the middle of the horizontal header, away from any data cell.
void clickHeader(fmCodeDate &picker)
{
    const QHeaderView *header = picker.fgCode->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->width() / 2, header->height() / 2));
}

// Sends the key to the picker's window, so it reaches whichever widget has focus there.
void pressKey(fmCodeDate &picker, Qt::Key key) { QTest::keyClick(picker.windowHandle(), key); }

} // namespace

// Each test gets a fresh workstation and picker from init. shown records that the queued actions
// found the window visible. leftOpen records that the window was still visible after they ran.
class TestFmCodeDate : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<fixture::TestDatabase> db;
    std::unique_ptr<fmCodeDate> picker;
    QLineEdit txtDate;
    bool shown = false;
    bool leftOpen = false;

    // Business days as the POS keeps them: a date column (text on SQLite) and
    // a date-time column.
    void openDays(Backend backend)
    {
        db = std::make_unique<fixture::TestDatabase>(backend);
        const bool sqlite = backend == Backend::SQLite;
        // On SQLite both columns are text holding slash-separated values. The other backends get
        // native DATE and TIMESTAMP columns.
        db->exec(QString("CREATE TABLE BizDay (opdate %1, closed %2, note VARCHAR(20))")
                     .arg(sqlite ? "VARCHAR(10)" : "DATE", sqlite ? "VARCHAR(19)" : "TIMESTAMP"));
        // The second day closes after midnight on 05/03. This is why the date-time case expects
        // 113/05/03 rather than 113/05/02.
        db->exec("INSERT INTO BizDay VALUES ('2024/05/02', '2024/05/03 01:30:00', 'second')");
        db->exec("INSERT INTO BizDay VALUES ('2024/05/01', '2024/05/01 23:59:59', 'first')");
        QVERIFY(fixture::openPosConnection(*db));
    }

    // Calls ShowPick and, once the window shows, acts as the operator. A
    // window the actions leave open is hidden so the call returns.
    bool showPick(const QString &sql, const std::function<void()> &actions,
                  const std::optional<QString> &label = std::nullopt)
    {
        // The zero-delay timer is queued before ShowPick and fires once ShowPick spins the event
        // loop. If the window never appears, the callback returns without setting shown.
        QTimer::singleShot(0, picker.get(), [this, actions] {
            if (!picker->isVisible())
                return;
            shown = true;
            // The window system's activation of the new window comes first.
            QCoreApplication::processEvents();
            actions();
            // Hiding a window the actions left open lets ShowPick return instead of waiting
            // forever. leftOpen still tells the test whether the actions alone closed it.
            leftOpen = picker->isVisible();
            if (leftOpen)
                picker->hide();
        });
        // ShowPick returns false when there is nothing to show or the load fails, and true
        // otherwise.
        return picker->ShowPick(sql, &txtDate, label);
    }

    // Adds one data row per available backend, named after it.
    static void addBackends()
    {
        QTest::addColumn<Backend>("backend");
        for (Backend backend : fixture::databaseBackends())
            QTest::addRow("%s", qPrintable(fixture::backendName(backend))) << backend;
    }

private slots:
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        // The list test changes these globals, so each test restarts from CC/MM/DD with "/". Under
        // this format 2024/05/01 appears as 113/05/01.
        gCalendarFmt = "CC/MM/DD";
        gDateSep = "/";
        picker = std::make_unique<fmCodeDate>();
        txtDate.setText(kOldText);
        shown = leftOpen = false;
    }

    void cleanup()
    {
        // Flushes still-pending timers and deferred events before the picker, then the
        // workstation, then the database are torn down.
        QCoreApplication::processEvents();
        picker.reset();
        station.reset();
        db.reset();
    }

    void list_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("listed");

        const QString closed = "SELECT closed FROM BizDay ORDER BY closed";
        for (Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            // The CC style shows year 2024 as 113.
            QTest::addRow("%s: ROC years", name.data()) << backend << "CC/MM/DD"
                                                        << "/" << kDays << QStringList{"", "113/05/01", "113/05/02"};
            QTest::addRow("%s: Western years, separator -", name.data())
                << backend << "YYYY/MM/DD"
                << "-" << kDays << QStringList{"", "2024-05-01", "2024-05-02"};
            // CCMMDD has no separator, so the "/" setting has no effect and 2024/05/01 becomes
            // 1130501.
            QTest::addRow("%s: no separator", name.data()) << backend << "CCMMDD"
                                                           << "/" << kDays << QStringList{"", "1130501", "1130502"};
            // Date-times lose their time: 2024/05/03 01:30:00 lists as 113/05/03.
            QTest::addRow("%s: date-times show their date", name.data())
                << backend << "CC/MM/DD"
                << "/" << closed << QStringList{"", "113/05/01", "113/05/03"};
        }
    }

    void list()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, style);
        QFETCH(QString, separator);
        QFETCH(QString, sql);
        QFETCH(QStringList, listed);
        openDays(backend);
        gCalendarFmt = style;
        gDateSep = separator;

        QStringList seen;
        QString caption;
        int columns = 0;
        int current = 0;
        // The grid, caption and current row are read before clicking, because the click closes the
        // window.
        const bool result = showPick(sql, [&] {
            seen = column0(*picker->fgCode);
            caption = picker->windowTitle();
            columns = picker->fgCode->cols();
            // The first data row, not the header, is current when the window opens.
            current = picker->fgCode->row();
            clickRow(*picker, 2);
        });

        QVERIFY(result);
        QVERIFY(!leftOpen);
        QCOMPARE(caption, QString("日期選擇輔助視窗"));
        QCOMPARE(seen, listed);
        QCOMPARE(columns, 1);
        QCOMPARE(current, 1);
        // The picked date goes to the caller as it was shown.
        QCOMPARE(txtDate.text(), listed[2]);
        // The picker keeps the same text it wrote to the field.
        QCOMPARE(picker->fvCode, listed[2]);
        QVERIFY(station->seam().messages.isEmpty());
    }

    void pick_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("picked"); // empty: nothing written

        for (Backend backend : fixture::databaseBackends()) {
            const QByteArray name = fixture::backendName(backend).toLatin1();
            // how holds the action words followed by the grid row number.
            QTest::addRow("%s: click", name.data()) << backend << "click 1"
                                                    << "113/05/01";
            QTest::addRow("%s: Enter", name.data()) << backend << "Enter 2"
                                                    << "113/05/02";
            QTest::addRow("%s: keypad Enter", name.data()) << backend << "keypad Enter 1"
                                                           << "113/05/01";
            QTest::addRow("%s: Space", name.data()) << backend << "Space 2"
                                                    << "113/05/02";
            QTest::addRow("%s: Escape", name.data()) << backend << "Escape 2"
                                                     << "";
            QTest::addRow("%s: close box", name.data()) << backend << "close box 2"
                                                        << "";
        }
    }

    void pick()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, how);
        QFETCH(QString, picked);
        openDays(backend);
        // Seeded so the Escape and close-box cases can show that the value stays untouched.
        picker->fvCode = "from before";
        // The last word is the row, and everything before it is the action. For example, "keypad
        // Enter 1" gives row 1 and "keypad Enter".
        const int row = how.section(' ', -1).toInt();
        const QString action = how.section(' ', 0, -2);

        const bool result = showPick(kDays, [&] {
            if (action == "click") {
                clickRow(*picker, row);
                return;
            }
            // The row is selected first so the key acts on it.
            picker->fgCode->select(row, 0);
            if (action == "Enter")
                pressKey(*picker, Qt::Key_Return);
            else if (action == "keypad Enter")
                pressKey(*picker, Qt::Key_Enter);
            else if (action == "Space")
                pressKey(*picker, Qt::Key_Space);
            else if (action == "Escape")
                pressKey(*picker, Qt::Key_Escape);
            else
                picker->windowHandle()->close();
        });

        QVERIFY(result);
        QVERIFY(!leftOpen);
        QCOMPARE(txtDate.text(), picked.isEmpty() ? kOldText : picked);
        QCOMPARE(picker->fvCode, picked.isEmpty() ? QString("from before") : picked);
        // Only the close box unloads the picker; Escape closes the window but keeps it loaded.
        QCOMPARE(picker->isLoaded(), action != "close box");
        QVERIFY(station->seam().messages.isEmpty());
    }

    void noRows_data() { addBackends(); }

    void noRows()
    {
        QFETCH(Backend, backend);
        openDays(backend);

        // The filter matches no row, so the window is never shown and false comes back.
        QVERIFY(!showPick("SELECT opdate FROM BizDay WHERE note = 'none'", [] {}));

        QVERIFY(!shown);
        // Only the header row remains.
        QCOMPARE(picker->fgCode->rows(), 1);
        QCOMPARE(txtDate.text(), kOldText);
        QVERIFY(station->seam().messages.isEmpty());
    }

    void loadFailure_data() { addBackends(); }

    void loadFailure()
    {
        QFETCH(Backend, backend);
        openDays(backend);
        // The table does not exist, so loading the grid fails.
        const QString sql = "SELECT opdate FROM NoBizDay";

        QVERIFY(!showPick(sql, [] {}));

        QVERIFY(!shown);
        // Exactly one report is made. It names the loading procedure and the SQL, separated by CR
        // LF.
        QCOMPARE(station->seam().messages.size(), 1);
        const QString text = station->seam().messages[0].text;
        QVERIFY2(text.startsWith("處理程序: (FGLoad_NoRedraw\r\npvSQL:" + sql + ")\r\n"), qPrintable(text));
        QCOMPARE(txtDate.text(), kOldText);
    }

    void headerClickPicksNothing()
    {
        openDays(Backend::SQLite);
        bool openAfterClick = false;

        // A header click must not pick or close. Escape then closes the window so the call
        // returns.
        QVERIFY(showPick(kDays, [&] {
            clickHeader(*picker);
            openAfterClick = picker->isVisible();
            pressKey(*picker, Qt::Key_Escape);
        }));

        QVERIFY(openAfterClick);
        QVERIFY(!leftOpen);
        QCOMPARE(txtDate.text(), kOldText);
    }

    // A label stays the header until the close box unloads the window.
    void headerLabel()
    {
        openDays(Backend::SQLite);
        QString header;
        // Builds an action that reads header cell (0,0) before leaving. header is captured by
        // reference, and leave by value.
        auto readAnd = [&](const std::function<void()> &leave) {
            return [&header, leave, this] {
                header = picker->fgCode->textMatrix(0, 0);
                leave();
            };
        };
        auto escape = [this] { pressKey(*picker, Qt::Key_Escape); };
        auto closeBox = [this] { picker->windowHandle()->close(); };

        QVERIFY(showPick(kDays, readAnd(escape)));
        QCOMPARE(header, QString());
        QVERIFY(showPick(kDays, readAnd(escape), "營業日"));
        QCOMPARE(header, QString("營業日"));
        // Escape left the label from the previous call in place, so it shows even without a new
        // label. The close box then unloads the picker, and the next call starts with an empty
        // header.
        QVERIFY(showPick(kDays, readAnd(closeBox)));
        QCOMPARE(header, QString("營業日"));
        QVERIFY(showPick(kDays, readAnd(escape)));
        QCOMPARE(header, QString());
    }

    // A pick into a field that takes no text is reported; the window stays.
    void pickFailure_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("tag");
        QTest::newRow("click") << "click"
                               << "fgCode_Click";
        QTest::newRow("Enter") << "Enter"
                               << "fgCode_KeyDown";
    }

    void pickFailure()
    {
        QFETCH(QString, how);
        QFETCH(QString, tag);
        openDays(Backend::SQLite);
        // A plain widget takes no text, so writing the picked date into it fails.
        QWidget noText;

        bool openAfterPick = false;
        // This test uses its own timer rather than showPick because it hides the window
        // unconditionally and needs no shown flag.
        QTimer::singleShot(0, picker.get(), [&] {
            QCoreApplication::processEvents();
            if (how == "click") {
                clickRow(*picker, 1);
            } else {
                picker->fgCode->select(1, 0);
                pressKey(*picker, Qt::Key_Return);
            }
            openAfterPick = picker->isVisible();
            picker->hide();
        });
        // ShowPick still returns true: the window was shown even though the pick failed.
        QVERIFY(picker->ShowPick(kDays, &noText));

        QVERIFY(openAfterPick);
        QCOMPARE(station->seam().messages.size(), 1);
        QVERIFY(station->seam().messages[0].text.startsWith("處理程序: (" + tag + ")\r\n"));
    }

    void secondCallListsItsOwnRows()
    {
        openDays(Backend::SQLite);
        // Escape keeps the picker loaded, so the second call must replace the old rows rather than
        // add to them.
        QVERIFY(showPick(kDays, [this] { pressKey(*picker, Qt::Key_Escape); }));

        QStringList seen;
        QVERIFY(showPick("SELECT opdate FROM BizDay WHERE note = 'second'", [&] {
            seen = column0(*picker->fgCode);
            clickRow(*picker, 1);
        }));

        // Only the row noted 'second' remains after the header.
        QCOMPARE(seen, (QStringList{"", "113/05/02"}));
        QCOMPARE(txtDate.text(), QString("113/05/02"));
    }
};

// QTEST_MAIN creates the application and runs every private slot, calling init and cleanup around
// each test. The moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestFmCodeDate)
#include "tst_fmCodeDate.moc"
