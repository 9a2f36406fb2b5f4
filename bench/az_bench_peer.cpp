// The bare Qt peers of two benchmarks, built with the same compiler and
// flags as the program and linked only to Qt:
//
//   az_bench_peer window [TEXT]       a minimal Widgets program: one empty
//                                     window, shown, then the program ends;
//                                     with TEXT the window holds one label
//                                     showing it in the program's Ming face
//                                     (to tell what drawing text costs)
//   az_bench_peer grid DBFILE DATE    the reservation query of the main window
//                                     read into a list of texts with a plain
//                                     QSqlQuery loop; prints "seconds S"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

int window(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    if (argc > 2) {
        auto *label = new QLabel(QString::fromLocal8Bit(argv[2]), &window);
        QFont font("新細明體");
        font.setFamilies({"新細明體", "AR PL UMing TW", "AR PL UMing"});
        font.setPointSizeF(12);
        label->setFont(font);
    }
    window.show();
    // The same wait for the window as the program's side of this benchmark.
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return 0;
}

int grid(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
        db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
        if (!db.open())
            return 1;
        const QString sql = "Select RsvCode , RsvName , TblName , RsvCount  , '' From RsvBook Where BookDate = '"
                            + QString::fromLocal8Bit(argv[3]) + "' Order by RsvCode";
        QElapsedTimer timer;
        timer.start();
        QStringList texts;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql))
            return 1;
        while (query.next()) {
            for (int c = 0; c < 5; ++c)
                texts << query.value(c).toString();
            ++rows;
        }
        const qint64 took = timer.nsecsElapsed();
        std::printf("seconds %.6f\nrows %d\n", double(took) / 1e9, rows);
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return rows > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "window")
        return window(argc, argv);
    if (mode == "grid")
        return grid(argc, argv);
    std::fprintf(stderr, "az_bench_peer: unknown mode (window, grid)\n");
    return 2;
}
