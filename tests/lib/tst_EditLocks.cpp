// Edit locks of POS records, taken, asked about and taken over between two
// workstations, and the message lookup, on real SQLite and PostgreSQL databases.
#include "Fixture.h"
#include "Workstation.h"
#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/data/EditLocks.h"
#include "platform/Cp950.h"
#include "settings/InitGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using fixture::Backend;
using fixture::TestDatabase;
using platform::Answer;

// Registers Backend with Qt's meta-type system so that QTest::addColumn<Backend> and QFETCH can
// carry it in the data rows below.
Q_DECLARE_METATYPE(fixture::Backend)

namespace {

// This is record 3's stored lock time. heldRecord and unlock compare the time read back through
// gCnn with this exact text on both backends, so the program's read-back must give the same form,
// not just the same instant.
const QString kHeldTime = "2024/05/01 13:45:10";

// The question for a record held by workstation holder since time.
QString lockQuestion(const QString &holder, const QString &time)
{
    // The expected question is compared whole, CRLF breaks and leading blanks included, so any
    // change of spacing in the routine's message fails heldRecord.
    return "<TXChkLOCK>\r\n本筆記錄已被工作站(" + holder + ")鎖定編輯\r\n    鎖定時間:" + time
           + "\r\n    是否要繼續執行作業?";
}

// This is the first statement the lock routines are expected to send. The two blanks before FROM
// must match the traced text character for character.
QString selectSql(const QString &where) { return "SELECT EditInfo, EditTime  FROM TblInfo WHERE " + where; }

QString lockSql(const QString &name, const QString &where)
{
    // name arrives already written as an SQL literal, e.g. "'O''Hara;--'". gNowFunc is the
    // backend's current-time expression, so the lock time is set by the database, not by the test.
    return "UPDATE TblInfo SET  EditInfo = " + name + ",  EditTime = " + gNowFunc + " WHERE " + where;
}

QString unlockSql(const QString &where)
{
    // Releasing writes an empty string, not NULL, and still stamps the time. unlock checks both
    // effects.
    return "UPDATE TblInfo SET  EditInfo = '',  EditTime = " + gNowFunc + " WHERE " + where;
}

} // namespace

// init builds a fresh Workstation for each slot, and openPos or openMessages build the databases a
// slot needs. cleanup drops the workstation first, then the database.
class TestEditLocks : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // This is set only by openPos. The lookup slots never call it and leave it null.
    std::unique_ptr<TestDatabase> db;

    // The seam records every message box (text, icon, buttons, title) and every beep. It also
    // hands out the queued answers, so tests fill answers before a call and read messages after
    // it.
    fixture::RecordingSeam &seam() { return station->seam(); }

    // A POS database with a lockable table, open as gCnn: record 1 free with
    // an empty mark, 2 free with none, 3 held by WS-X, 4 with a quote in its key.
    void openPos(Backend backend, bool withTable = true)
    {
        // Replaces any database an earlier call made in the same test.
        db = std::make_unique<TestDatabase>(backend);
        if (withTable) {
            // SQLite keeps the lock time as 19 characters of text ("2024/05/01 13:45:10" is 10 + 1
            // + 8). PostgreSQL keeps it as a TIMESTAMP. The same kHeldTime literal is inserted
            // into both.
            const QString stamp = backend == Backend::SQLite ? "VARCHAR(19)" : "TIMESTAMP";
            db->exec("CREATE TABLE TblInfo (RNo INTEGER PRIMARY KEY, TblName VARCHAR(20), EditInfo VARCHAR(30), "
                     "EditTime "
                     + stamp + ")");
            db->exec("INSERT INTO TblInfo VALUES (1, 'A1', '', NULL)");
            db->exec("INSERT INTO TblInfo VALUES (2, 'B2', NULL, NULL)");
            db->exec("INSERT INTO TblInfo VALUES (3, 'C3', 'WS-X', '" + kHeldTime + "')");
            // The doubled quote stores the key O'K. byKey looks it up as " O'K " to check that the
            // key is trimmed and quoted.
            db->exec("INSERT INTO TblInfo VALUES (4, 'O''K', '', NULL)");
        }
        // Tracing is switched on only after gCnn is open. From then on each statement the routines
        // send through gCnn is recorded for the trace comparisons.
        QVERIFY(fixture::openPosConnection(*db));
        gCnn->setTracing(true);
    }

    // Reads through the test's own connection, so it adds nothing to gCnn's trace and can be
    // called between trace checks.
    QString mark(int rno) { return db->scalar("SELECT EditInfo FROM TblInfo WHERE RNo = " + QString::number(rno)); }
    // The lock time of a record as the program reads it.
    QString lockTime(int rno)
    {
        // This query goes through gCnn, unlike mark, so the program's own field formatting
        // applies.
        Recordset rs = gCnn->execute("SELECT EditTime FROM TblInfo WHERE RNo = " + QString::number(rno));
        // The read is dropped from the trace. Even so, callers only use lockTime after their trace
        // comparisons.
        gCnn->clearTrace();
        return rs.field(0);
    }

    // A message database of the test's own with the given (key, text) rows,
    // opened as at start-up; a null text is stored as NULL.
    void openMessages(const QList<std::pair<QString, QString>> &rows, bool withTable = true)
    {
        // The file lives under the workstation's directory. Removing it first keeps rows from an
        // earlier test out of this one.
        const QString path = station->path("VXMSG.MDB");
        QFile::remove(path);
        {
            // A separately named connection builds the file without touching gCnn. The inner
            // braces end maker and query before removeDatabase, since Qt expects no live handles
            // when a connection is removed.
            QSqlDatabase maker = QSqlDatabase::addDatabase("QSQLITE", "maker");
            maker.setDatabaseName(path);
            QVERIFY(maker.open());
            QSqlQuery query(maker);
            // Without the Msg table the file opens but every lookup fails. lookupFailures relies
            // on this for its DatabaseError row.
            QVERIFY(query.exec(withTable ? "CREATE TABLE Msg (MsgID VARCHAR(30) PRIMARY KEY, MsgText TEXT)"
                                         : "CREATE TABLE Other (Code TEXT)"));
            for (const auto &[key, text] : rows) {
                QVERIFY(query.prepare("INSERT INTO Msg VALUES (?, ?)"));
                query.addBindValue(key);
                // A null QString becomes an invalid QVariant, which binds as SQL NULL. M0 in
                // lookup is stored this way.
                query.addBindValue(text.isNull() ? QVariant() : QVariant(text));
                QVERIFY(query.exec());
            }
            maker.close();
        }
        QSqlDatabase::removeDatabase("maker");
        // The INI is written in CP950 with a path relative to the application directory. InitMsgDB
        // then finds the file through the VXMSG entry under [PARAM] in gIniFile.
        fixture::writeCp950File(
            gIniFile, {"[PARAM]", "VXMSG=" + QDir(QCoreApplication::applicationDirPath()).relativeFilePath(path)});
        // If this fails, the test stops here instead of testing lookups against no database.
        QVERIFY(InitMsgDB());
    }

private slots:
    void init()
    {
        // A new workstation for each slot. The identity set below is the default, which
        // freeRecordLocks, heldRecord and byKey overwrite after openPos.
        station = std::make_unique<fixture::Workstation>();
        gComputerName = "WS-A";
        gUserID = "U01";
    }
    void cleanup()
    {
        // Workstation first, then database, mirroring init and openPos.
        station.reset();
        db.reset();
    }

    // ------------------------------------------------------------ TXChkLock

    void freeRecordLocks_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<int>("rno");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("literal");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // literal is how the computer name must appear in the UPDATE; the stored mark must
            // still equal the raw name.
            QTest::newRow(qPrintable(name + ": empty mark")) << backend << 1 << "WS-A"
                                                             << "'WS-A'";
            QTest::newRow(qPrintable(name + ": null mark")) << backend << 2 << "WS-A"
                                                            << "'WS-A'";
            // A quote and a comment marker must come out as one doubled-quote literal, proving the
            // name is quoted rather than pasted in.
            QTest::newRow(qPrintable(name + ": quote in the computer name")) << backend << 1 << "O'Hara;--"
                                                                             << "'O''Hara;--'";
        }
    }
    // A free record is taken without a question.
    void freeRecordLocks()
    {
        QFETCH(Backend, backend);
        QFETCH(int, rno);
        QFETCH(QString, computer);
        QFETCH(QString, literal);
        openPos(backend);
        // Set after openPos so that it overrides the WS-A from init.
        gComputerName = computer;
        const QString where = "RNo = " + QString::number(rno);

        QVERIFY(TXChkLock("TblInfo", rno));
        QVERIFY(seam().messages.isEmpty());
        // A free record costs exactly two statements, the SELECT then the UPDATE, with no question
        // in between.
        QCOMPARE(gCnn->trace(), (QStringList{selectSql(where), lockSql(literal, where)}));
        // gSQL still holds the last statement sent, the UPDATE.
        QCOMPARE(gSQL, lockSql(literal, where));
        QCOMPARE(mark(rno), computer);
        // The time was stamped by gNowFunc, so it only has to parse as a date.
        QVERIFY(readAsDate(lockTime(rno)));
        // The other records keep their marks.
        QCOMPARE(db->column("SELECT EditInfo FROM TblInfo WHERE RNo <> " + QString::number(rno) + " ORDER BY RNo"),
                 (QStringList{"", "WS-X", ""}));
    }

    void heldRecord_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<Answer>("answer");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ": Yes takes it over")) << backend << Answer::Yes;
            QTest::newRow(qPrintable(name + ": No writes nothing")) << backend << Answer::No;
        }
    }
    // A record held by another workstation: the operator is asked.
    void heldRecord()
    {
        QFETCH(Backend, backend);
        QFETCH(Answer, answer);
        openPos(backend);
        gComputerName = "WS-B";
        // One queued answer serves the single question asked.
        seam().answers = {answer};

        // Yes takes the record over and returns true; No leaves it and returns false.
        QCOMPARE(TXChkLock("TblInfo", 3), answer == Answer::Yes);
        QCOMPARE(seam().messages.size(), 1);
        // The holder and time in the question come from the row the SELECT read.
        QCOMPARE(seam().messages.first().text, lockQuestion("WS-X", kHeldTime));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNo);
        QCOMPARE(seam().messages.first().title, QString("資料使用中"));
        QCOMPARE(gMsg, lockQuestion("WS-X", kHeldTime));
        if (answer == Answer::Yes) {
            QCOMPARE(gCnn->trace(), (QStringList{selectSql("RNo = 3"), lockSql("'WS-B'", "RNo = 3")}));
            QCOMPARE(mark(3), QString("WS-B"));
            // Taking over restamps the time with gNowFunc, so it no longer equals kHeldTime.
            QVERIFY(lockTime(3) != kHeldTime);
        } else {
            QCOMPARE(gCnn->trace(), (QStringList{selectSql("RNo = 3")}));
            QCOMPARE(mark(3), QString("WS-X"));
            QCOMPARE(lockTime(3), kHeldTime);
        }
        // No error file means no failure was logged along the way.
        QVERIFY(!QFile::exists(gErrFile));
    }

    // Two workstations on one database: each sees the other's lock, is asked
    // about it and may take it over; either may release it.
    void takenOverFromAnotherConnection_data() { fixture::addBackendRows(); }
    void takenOverFromAnotherConnection()
    {
        QFETCH(Backend, backend);
        openPos(backend);
        std::unique_ptr<Connection> other;
        // A second, independent connection to the same database stands for workstation B.
        QVERIFY(ConnectADO(db->connectionText(), other));
        other->setTracing(true);
        // After each swap this alias holds whichever connection is not in gCnn.
        std::unique_ptr<Connection> &stationB = other; // the one not in gCnn
        auto switchStation = [&](const QString &name) {
            // The routines work only through gCnn, so swapping it makes them act as the other
            // station. Clearing the trace keeps each station's checks to its own statements.
            std::swap(gCnn, stationB);
            gComputerName = name;
            gCnn->clearTrace();
        };
        // The lock time here is "now", so the question is checked in pieces around this fixed
        // prefix.
        const QString prefix = "<TXChkLOCK>\r\n本筆記錄已被工作站(";

        // A takes the free record.
        QVERIFY(TXChkLock("TblInfo", 1));
        QVERIFY(seam().messages.isEmpty());

        // B sees it, is asked and declines: nothing written.
        switchStation("WS-B");
        seam().answers = {Answer::No};
        QVERIFY(!TXChkLock("TblInfo", 1));
        QCOMPARE(seam().messages.size(), 1);
        const QString question = seam().messages.last().text;
        QVERIFY2(question.startsWith(prefix + "WS-A)鎖定編輯\r\n    鎖定時間:"), qPrintable(question));
        QVERIFY(question.endsWith("\r\n    是否要繼續執行作業?"));
        // Splitting on CRLF, section 2 is the time line. Cutting the label leaves the time, which
        // must parse; for A's lock that is the moment A took record 1.
        QVERIFY(readAsDate(question.section("\r\n", 2, 2).mid(QString("    鎖定時間:").size())));
        QCOMPARE(gCnn->trace(), (QStringList{selectSql("RNo = 1")}));
        QCOMPARE(mark(1), QString("WS-A"));

        // B asks again and takes it over.
        seam().answers = {Answer::Yes};
        QVERIFY(TXChkLock("TblInfo", 1));
        // The message count accumulates over the test: this is B's second question.
        QCOMPARE(seam().messages.size(), 2);
        QCOMPARE(mark(1), QString("WS-B"));

        // A now sees B's lock and leaves it; then releases it anyway.
        switchStation("WS-A");
        seam().answers = {Answer::No};
        QVERIFY(!TXChkLock("TblInfo", 1));
        QCOMPARE(seam().messages.size(), 3);
        QVERIFY(seam().messages.last().text.startsWith(prefix + "WS-B)鎖定編輯"));
        // Releasing succeeds although B holds the lock; the holder is not checked.
        QVERIFY(TXUnLock("TblInfo", 1));
        QCOMPARE(mark(1), QString());

        // B finds it free again.
        switchStation("WS-B");
        QVERIFY(TXChkLock("TblInfo", 1));
        // The count stays at 3 because a free record is taken without a question.
        QCOMPARE(seam().messages.size(), 3);
        QCOMPARE(mark(1), QString("WS-B"));
        QVERIFY(!QFile::exists(gErrFile));
    }

    void noSuchRecord_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("messages"); // "row", "no row" or "none"
        QTest::addColumn<QString>("shown");
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            // The shown text comes from the message database when the key is present.
            QTest::newRow(qPrintable(name + ": message found")) << backend << false << "row"
                                                                << "查無此筆資料";
            // When the key is missing, the key itself is shown.
            QTest::newRow(qPrintable(name + ": message missing")) << backend << false << "no row"
                                                                  << "ErrorRNo";
            // With no message database, an empty text is shown.
            QTest::newRow(qPrintable(name + ": no message database")) << backend << false << "none"
                                                                      << "";
            QTest::newRow(qPrintable(name + ": by key, message found")) << backend << true << "row"
                                                                        << "查無此代號";
            QTest::newRow(qPrintable(name + ": by key, message missing")) << backend << true << "no row"
                                                                          << "ErrorKey";
        }
    }
    // A key that matches no record: the message of ErrorRNo (ErrorKey) in a
    // plain box; nothing written; false.
    void noSuchRecord()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, byKey);
        QFETCH(QString, messages);
        QFETCH(QString, shown);
        openPos(backend);
        // For "none", openMessages is never called, so this test opens no message database.
        if (messages == "row")
            openMessages({{"ErrorRNo", "查無此筆資料"}, {"ErrorKey", "查無此代號"}});
        else if (messages == "no row")
            openMessages({{"E001", "資料已存檔"}});

        // Neither record 99 nor key Z9 exists.
        QVERIFY(byKey ? !TXChkLockByKey("TblInfo", "TblName", "Z9") : !TXChkLock("TblInfo", 99));
        QCOMPARE(seam().messages.size(), 1);
        QCOMPARE(seam().messages.first().text, shown);
        // A not-found box has no icon and only Ok, unlike the Warning YesNo question.
        QCOMPARE(seam().messages.first().icon, platform::Icon::None);
        QCOMPARE(seam().messages.first().buttons, platform::Buttons::Ok);
        QCOMPARE(gMsg, shown);
        // Only the SELECT: nothing is written when no row comes back.
        QCOMPARE(gCnn->trace(), (QStringList{selectSql(byKey ? "TblName = 'Z9'" : "RNo = 99")}));
        // All four marks are unchanged; record 2's NULL reads as "".
        QCOMPARE(db->column("SELECT EditInfo FROM TblInfo ORDER BY RNo"), (QStringList{"", "", "WS-X", ""}));
        // Only the failed lookup leaves a (quiet) report.
        QCOMPARE(fixture::errFileText().contains("處理程序: (VXMSG)\r\n執行錯誤, 代碼: 91\r\n訊息: \r\n     "
                                                 "Object variable or With block variable not set\r\n"),
                 messages == "none");
    }

    // ---------------------------------------------------------- by key, unlock

    void byKey_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<int>("rno");
        QTest::addColumn<Answer>("answer"); // Ok: no question expected
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ": free")) << backend << "A1"
                                                       << "'A1'" << 1 << Answer::Ok;
            // " O'K " must be trimmed and have its quote doubled, giving 'O''K'.
            QTest::newRow(qPrintable(name + ": quote in the key, blanks trimmed")) << backend << " O'K "
                                                                                   << "'O''K'" << 4 << Answer::Ok;
            QTest::newRow(qPrintable(name + ": held, Yes")) << backend << "C3"
                                                            << "'C3'" << 3 << Answer::Yes;
            QTest::newRow(qPrintable(name + ": held, No")) << backend << "C3"
                                                           << "'C3'" << 3 << Answer::No;
        }
    }
    // The key column equals the quoted key text; the lock goes to the user.
    void byKey()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, key);
        QFETCH(QString, literal);
        QFETCH(int, rno);
        QFETCH(Answer, answer);
        openPos(backend);
        // A quote in the user id checks that the mark written is the user, quoted as 'U''01'.
        gUserID = "U'01";
        // Only held rows queue an answer, because free records ask nothing.
        if (answer != Answer::Ok)
            seam().answers = {answer};
        const QString where = "TblName = " + literal;
        // Read before the call so the No case can show the mark is untouched.
        const QString before = mark(rno);

        // True unless the operator declines.
        QCOMPARE(TXChkLockByKey("TblInfo", "TblName", key), answer != Answer::No);
        if (answer == Answer::Ok) {
            QVERIFY(seam().messages.isEmpty());
        } else {
            QCOMPARE(seam().messages.size(), 1);
            // The by-key question has its own tag and layout, and is asked with a Question icon,
            // not a Warning.
            QCOMPARE(seam().messages.first().text,
                     "<TXChkLOCKByKey>\r\nUSERIDWS-X\r\nEDITTIME" + kHeldTime + "\r\nConfirmEXEC?");
            QCOMPARE(seam().messages.first().icon, platform::Icon::Question);
            QCOMPARE(seam().messages.first().buttons, platform::Buttons::YesNo);
        }
        if (answer == Answer::No) {
            QCOMPARE(gCnn->trace(), (QStringList{selectSql(where)}));
            QCOMPARE(mark(rno), before);
        } else {
            QCOMPARE(gCnn->trace(), (QStringList{selectSql(where), lockSql("'U''01'", where)}));
            QCOMPARE(mark(rno), QString("U'01"));
        }
        // No other record is touched.
        QCOMPARE(db->scalar("SELECT count(*) FROM TblInfo WHERE EditInfo = 'U''01'"),
                 QString(answer == Answer::No ? "0" : "1"));
    }

    void unlock_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("rno"); // 0: no such record
        for (const Backend backend : fixture::databaseBackends()) {
            const QString name = fixture::backendName(backend);
            QTest::newRow(qPrintable(name + ": held by another")) << backend << false << 3;
            QTest::newRow(qPrintable(name + ": no such record")) << backend << false << 0;
            QTest::newRow(qPrintable(name + ": by key, held by another")) << backend << true << 3;
            QTest::newRow(qPrintable(name + ": by key, no such record")) << backend << true << 0;
        }
    }
    // The mark is cleared whoever holds it, and the time stamped.
    void unlock()
    {
        QFETCH(Backend, backend);
        QFETCH(bool, byKey);
        QFETCH(int, rno);
        openPos(backend);
        // Record 3 is targeted when rno is nonzero; otherwise a key or number that matches
        // nothing.
        const QString where = byKey ? (rno ? "TblName = 'C3'" : "TblName = 'Z9'") : (rno ? "RNo = 3" : "RNo = 99");

        // The leading blank in " C3" must be trimmed. Both routines return true even when no row
        // matches.
        QVERIFY(byKey ? TXUnLockByKEY("TblInfo", "TblName", rno ? " C3" : "Z9") : TXUnLock("TblInfo", rno ? 3 : 99));
        QVERIFY(seam().messages.isEmpty());
        // Unlocking sends only the UPDATE, with no SELECT first.
        QCOMPARE(gCnn->trace(), (QStringList{unlockSql(where)}));
        QCOMPARE(gSQL, unlockSql(where));
        // Record 3 is cleared and restamped only when targeted. With rno 0 its mark stays WS-X and
        // its time stays kHeldTime.
        QCOMPARE(mark(3), rno ? QString() : QString("WS-X"));
        QCOMPARE(lockTime(3) == kHeldTime, rno == 0);
    }

    void failures_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("tag");
        // One row for each of the four routines on each backend.
        for (const Backend backend : fixture::databaseBackends())
            for (const QString tag : {"TXChkLock", "TXUnLock", "TXChkLockByKey", "TXUnLockByKEY"})
                QTest::newRow(qPrintable(fixture::backendName(backend) + ": " + tag)) << backend << tag;
    }
    // A table that is not there: the warning box under the routine's tag; false.
    void failures()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, tag);
        // No TblInfo table, so the routine's first statement fails.
        openPos(backend, false);
        // Starting at true means a branch that called nothing would fail QVERIFY.
        bool result = true;
        if (tag == "TXChkLock")
            result = TXChkLock("TblInfo", 1);
        else if (tag == "TXUnLock")
            result = TXUnLock("TblInfo", 1);
        else if (tag == "TXChkLockByKey")
            result = TXChkLockByKey("TblInfo", "TblName", "A1");
        else
            result = TXUnLockByKEY("TblInfo", "TblName", "A1");

        QVERIFY(!result);
        // The routine stops after the failing statement.
        QCOMPARE(gCnn->trace().size(), 1);
        QCOMPARE(seam().messages.size(), 1);
        // The error box opens with the routine's own tag, so each of the four must use its own
        // name.
        QVERIFY2(seam().messages.first().text.startsWith("處理程序: (" + tag + ")\r\n"),
                 qPrintable(seam().messages.first().text));
        QCOMPARE(seam().messages.first().icon, platform::Icon::Warning);
        // One beep goes with the box, and the same report is also written to the error file.
        QCOMPARE(seam().beeps, 1);
        QVERIFY(fixture::errFileText().contains("處理程序: (" + tag + ")\r\n"));
    }

    // ------------------------------------------------------- message lookup

    void lookup_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantList>("args"); // an invalid entry: not given
        QTest::addColumn<QString>("text");
        // Both routines run against the same rows and must give the same results.
        for (const QString routine : {"LocalMsg", "VXMSG"}) {
            // Prefixes each row name with the routine and returns QTestData so the remaining
            // columns chain on.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(routine + ": " + name)) << routine;
            };
            // M2 with only "5" gives 第5桌 共%%2人: placeholders without an argument stay as they are.
            row("one argument fills %%1 and leaves %%2") << "M2" << QVariantList{"5"} << "第5桌 共%%2人";
            row("no argument") << "M2" << QVariantList{} << "第%%1桌 共%%2人";
            // An invalid entry means the argument is not given, so %%1 stays while %%2 becomes 8.
            row("only the second") << "M2" << QVariantList{QVariant(), "8"} << "第%%1桌 共8人";
            row("three, every occurrence") << "M3" << QVariantList{"a", "b", "c"} << "a/b/c/a";
            // An empty argument is given: it removes %%1, unlike a missing one.
            row("an empty argument") << "M2" << QVariantList{""} << "第桌 共%%2人";
            // Arguments are filled in order over the growing text: "[%%1]" becomes "[%%2]", then
            // "[x]".
            row("filled in order") << "M1" << QVariantList{"%%2", "x"} << "[x]";
            // An unknown key comes back as the key itself.
            row("no such key") << "NOPE" << QVariantList{"5"} << "NOPE";
            // A NULL text comes back empty.
            row("null text") << "M0" << QVariantList{"5"} << "";
        }
    }
    void lookup()
    {
        QFETCH(QString, routine);
        QFETCH(QString, key);
        QFETCH(QVariantList, args);
        QFETCH(QString, text);
        openMessages({{"M0", QString()}, {"M1", "[%%1]"}, {"M2", "第%%1桌 共%%2人"}, {"M3", "%%1/%%2/%%3/%%1"}});
        // Each slot left unset means "not given". Invalid entries in args are skipped, so they
        // stay unset.
        std::optional<QString> a[3];
        for (int i = 0; i < args.size(); ++i)
            if (args[i].isValid())
                a[i] = args[i].toString();
        QCOMPARE(routine == "LocalMsg" ? LocalMsg(key, a[0], a[1], a[2]) : VXMSG(key, a[0], a[1], a[2]), text);
        QVERIFY(seam().messages.isEmpty());
        QVERIFY(!QFile::exists(gErrFile));
    }

    void lookupFailures_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<long>("code");
        for (const QString tag : {"LocalMsg", "VXMSG"}) {
            QTest::newRow(qPrintable(tag + ": no message database")) << tag << false << 91L;
            // A file without a Msg table fails with the database error code instead.
            QTest::newRow(qPrintable(tag + ": no Msg table")) << tag << true << FailureCode::DatabaseError;
        }
    }
    // Logged quietly under the routine's tag; the empty text.
    void lookupFailures()
    {
        QFETCH(QString, tag);
        QFETCH(bool, withDatabase);
        QFETCH(long, code);
        // Without the database, InitMsgDB is never called in this test.
        if (withDatabase)
            openMessages({}, false);

        // A failed lookup returns the empty text with no box and no beep.
        QCOMPARE(tag == "LocalMsg" ? LocalMsg("M2", "5") : VXMSG("M2", "5"), QString());
        QVERIFY(seam().messages.isEmpty());
        QCOMPARE(seam().beeps, 0);
        // The report carries the code and its standard message, built the same way for both rows.
        QVERIFY(fixture::errFileText().contains("處理程序: (" + tag + ")\r\n執行錯誤, 代碼: " + QString::number(code)
                                                + "\r\n訊息: \r\n     " + standardMessage(code) + "\r\n"));
    }
};

// Runs every private slot, with init and cleanup around each. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestEditLocks)
#include "tst_EditLocks.moc"
