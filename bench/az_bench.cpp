// The program's side of the benchmarks that scripts/bench runs against the
// databases' own tools. One mode per scenario; each does its work once, times
// only that work and prints "seconds S" on standard output, so start-up and
// data preparation stay out of the figure. With --trace FILE a mode also
// writes the statements it sent, one a line, for the peer to replay.
//
//   az_bench startup                  start-up to the main window shown (run from BIN)
//   az_bench grid ROWS                the reservation query of the main window (run from BIN)
//   az_bench transfer ROWS [--rsv CONNECTION] [--trace FILE]
//                                     the transfer of the business date's bookings, as
//                                     確定 runs it, without windows (run from BIN)
//   az_bench backup CONNECTION DATE FILE [--trace FILE]
//   az_bench load CONNECTION FILE [--trace FILE] [--inserts]
//                                     the load of a file of table sections; --inserts
//                                     loads every row by its INSERT, also where COPY could

#include "app/bmMain.h"
#include "db/Client.h"
#include "db/basADODB.h"
#include "dialogs/FlexGrid.h"
#include "lib/export/fdQN3_Backup.h"
#include "lib/export/fdQN3_Load.h"
#include "platform/Seam.h"
#include "session/StoreSession.h"
#include "store/fdQN3.h"
#include "transfer/Transfer.h"
#include "transfer/fmAutoZEL.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void say(const QString &text) { std::fprintf(stderr, "az_bench: %s\n", qPrintable(text)); }

[[noreturn]] void fail(const QString &text)
{
    say(text);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// Pauses return at once and no one is there to answer: a message box is
// echoed and counted, since in a benchmark it means something went wrong.
class BenchSeam : public platform::Seam {
public:
    platform::Answer messageBox(const QString &text, platform::Icon, platform::Buttons buttons,
                                const QString &) override
    {
        ++messages;
        say("message box: " + text);
        return buttons == platform::Buttons::Ok || buttons == platform::Buttons::OkCancel ? platform::Answer::Ok
                                                                                          : platform::Answer::Yes;
    }
    void beep() override {}
    void pause(int) override {}
    int messages = 0;
};

BenchSeam *benchSeam = nullptr;

void installBenchSeam()
{
    static BenchSeam seam;
    benchSeam = &seam;
    platform::installSeam(&seam);
}

void requireNoMessages(const QString &what)
{
    if (benchSeam && benchSeam->messages > 0)
        fail(what + ": the program showed a message (see above)");
}

void printSeconds(qint64 nanoseconds)
{
    std::printf("seconds %.6f\n", double(nanoseconds) / 1e9);
    std::fflush(stdout);
}

// The value that follows option in the arguments, empty when it is absent.
QString option(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write " + path);
    for (const QString &line : lines) {
        file.write(line.toUtf8());
        file.write("\n");
    }
}

// Waits until the window is on the screen, or gives up after ten seconds.
void waitUntilExposed(QWidget *window)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000)
            fail("the main window was not shown within ten seconds");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

fmAutoZEL *startMain()
{
    Main();
    auto *main = qobject_cast<fmAutoZEL *>(mainForm());
    if (!main)
        fail("the program did not start (see the LOG folder)");
    return main;
}

int startup()
{
    // The desktop's own seam, as the program runs; only the exit differs.
    fmAutoZEL *main = startMain();
    waitUntilExposed(main);
    EndMain();
    return 0;
}

int grid(const QStringList &args)
{
    installBenchSeam();
    const int expected = args.value(2).toInt();
    fmAutoZEL *main = startMain();
    waitUntilExposed(main);
    QElapsedTimer timer;
    timer.start();
    main->cmdQry->click();
    // What the operator waits for: the rows drawn.
    QCoreApplication::processEvents();
    const qint64 took = timer.nsecsElapsed();
    requireNoMessages("the query");
    if (main->fgList->rows() - 1 != expected)
        fail(QString("the query listed %1 reservations, expected %2").arg(main->fgList->rows() - 1).arg(expected));
    printSeconds(took);
    EndMain();
    return 0;
}

int transfer(const QStringList &args)
{
    installBenchSeam();
    const int expected = args.value(2).toInt();
    const QString tracePath = option(args, "--trace");
    if (!openStoreSession().ready())
        fail("the store session did not open (see the LOG folder)");
    // The reservation database that the POS names, or one given on another
    // port than the settings allow for.
    QString rsvText = option(args, "--rsv");
    QString dateDelim = "'";
    if (rsvText.isEmpty()) {
        const ReservationSource source = reservationSource(zelDbSource());
        rsvText = source.connectionText;
        dateDelim = source.dateDelim;
    }
    std::unique_ptr<Connection> rsvCnn;
    if (!ConnectADO(rsvText, rsvCnn))
        fail("cannot open the reservation database " + maskPasswords(rsvText));
    // The bookings of the business date, as the main window lists them.
    QList<Booking> bookings = bookingsOf(rsvCnn, dateDelim, QDate::fromString(gOPDate, "yyyy/MM/dd"));
    if (bookings.size() != expected)
        fail(QString("the query listed %1 reservations, expected %2").arg(bookings.size()).arg(expected));
    // Each booking R<n> goes to the open table order P<n> and its bill C<n>,
    // as the operator would tie them with the code picker.
    for (Booking &booking : bookings) {
        const QString number = booking.code.mid(1);
        booking.orderId = "P" + number;
        booking.checkNo = "C" + number;
    }
    Connection &pos = useConnection(gCnn);
    if (!tracePath.isEmpty()) {
        pos.setTracing(true);
        rsvCnn->setTracing(true);
    }

    // What a press of 確定 does: the record of transfers made sure of, the
    // check for bookings carried before, then the run.
    QElapsedTimer timer;
    timer.start();
    const QDate day = QDate::fromString(gOPDate, "yyyy/MM/dd");
    QString reason;
    if (!ensureTransferRecord(pos, &reason))
        fail("no record of transfers: " + reason);
    if (!earlierCarries(gCnn, rsvCnn, day, bookings).isEmpty())
        fail("bookings of the day were carried before");
    TransferRun run(gCnn, rsvCnn, day);
    run.start();
    for (const Booking &booking : bookings)
        run.carry(booking);
    run.finish();
    const qint64 took = timer.nsecsElapsed();

    requireNoMessages("the transfer run");
    if (run.carried() != expected)
        fail("after the run: " + run.countsText());
    if (!tracePath.isEmpty()) {
        // One connection for the replay: each row's dish query follows the
        // query of its order header, as the run sends them.
        QStringList merged;
        const QStringList dishes = rsvCnn->trace();
        qsizetype next = 0;
        for (const QString &sql : pos.trace()) {
            merged << sql;
            if (sql.startsWith("Select * from OrderH ") && next < dishes.size())
                merged << dishes[next++];
        }
        if (next != dishes.size())
            fail("the dish queries do not follow the order headers");
        writeLines(tracePath, merged);
    }
    printSeconds(took);
    rsvCnn.reset();
    closeStoreSession();
    return 0;
}

void connectPos(const QString &text)
{
    if (!ConnectADO(text, gCnn))
        fail("cannot open " + maskPasswords(text));
    basADODB_SetDBType();
}

int backup(const QStringList &args)
{
    installBenchSeam();
    if (args.size() < 5)
        fail("backup needs CONNECTION DATE FILE");
    connectPos(args[2]);
    gStoreID = "S001";
    const QString tracePath = option(args, "--trace");
    if (!tracePath.isEmpty())
        gCnn->setTracing(true);
    QFile::remove(args[4]);

    QElapsedTimer timer;
    timer.start();
    const bool written = fdQN3_DailTXNbackup(args[3], args[4]);
    const qint64 took = timer.nsecsElapsed();

    requireNoMessages("the backup");
    if (!written)
        fail("the backup wrote nothing");
    if (!tracePath.isEmpty())
        writeLines(tracePath, gCnn->trace());
    printSeconds(took);
    releaseDatabases();
    return 0;
}

int load(const QStringList &args)
{
    installBenchSeam();
    if (args.size() < 4)
        fail("load needs CONNECTION FILE");
    connectPos(args[2]);
    const QString tracePath = option(args, "--trace");
    if (!tracePath.isEmpty())
        gCnn->setTracing(true);

    QElapsedTimer timer;
    timer.start();
    const bool loaded = loadTables(args[3], *gCnn, false, args.contains("--inserts")).loaded;
    const qint64 took = timer.nsecsElapsed();

    requireNoMessages("the load");
    if (!loaded)
        fail("the load failed");
    if (!tracePath.isEmpty())
        writeLines(tracePath, gCnn->trace());
    printSeconds(took);
    releaseDatabases();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString mode = args.value(1);

    // The modes of the work without windows start no GUI either.
    if (mode == "backup" || mode == "load" || mode == "transfer") {
        QCoreApplication app(argc, argv);
        app.setApplicationName("AutoZEL");
        return mode == "backup" ? backup(args) : mode == "load" ? load(args) : transfer(args);
    }
    QApplication app(argc, argv);
    app.setApplicationName("AutoZEL");
    if (mode == "startup")
        return startup();
    if (mode == "grid")
        return grid(args);
    say("unknown mode '" + mode + "' (startup, grid, transfer, backup, load)");
    return 2;
}
