// The layers of the code: a source file includes only headers of its own
// layer or of the layers below it. Each layer is one folder of src/ and one
// library; this check holds what the compiler and the linker do not.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lowest first.
const QStringList kLayers = {"platform", "diag",     "settings",   "db",          "store",       "dialogs",
                             "transfer", "lib/data", "lib/export", "lib/reports", "lib/devices", "app"};

// The layer of a path below src/ ("db/Client.h" → 3); -1 for a path in no layer.
int layerOf(const QString &path)
{
    for (qsizetype i = kLayers.size() - 1; i >= 0; --i)
        if (path.startsWith(kLayers[i] + u'/'))
            return static_cast<int>(i);
    return -1;
}

// Each include of the tree that points up the order, and each source file
// that lies in no layer, as "file:line: text".
QStringList layerBreaches(const QString &root)
{
    static const QRegularExpression include(R"(^\s*#\s*include\s*"([^"]+)\")");
    QStringList breaches;
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(root).relativeFilePath(files.next());
        const int own = layerOf(path);
        if (own < 0) {
            breaches.append(path + ":1: lies in no layer folder");
            continue;
        }
        QFile file(files.filePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            breaches.append(path + ":1: cannot be read");
            continue;
        }
        int line = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine()).trimmed();
            ++line;
            const QRegularExpressionMatch match = include.match(text);
            if (match.hasMatch() && layerOf(match.captured(1)) > own)
                breaches.append(QString("%1:%2: %3 (up from %4 to %5)")
                                    .arg(path)
                                    .arg(line)
                                    .arg(text, kLayers[own], kLayers[layerOf(match.captured(1))]));
        }
    }
    breaches.sort();
    return breaches;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT

private slots:
    void sourceTreeKeepsItsLayers()
    {
        const QStringList breaches = layerBreaches(QStringLiteral(AZ_SOURCE_DIR) + "/src");
        QVERIFY2(breaches.isEmpty(), qPrintable("\n" + breaches.join("\n")));
    }

    void checkFindsBreaches_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("breaches");
        const QByteArray head = "#include \"db/Client.h\"\n\n";
        QTest::newRow("own layer") << "db/A.cpp" << head + "#include \"db/B.h\"\n" << QStringList{};
        QTest::newRow("layer below") << "dialogs/A.cpp" << head + "#include \"platform/Seam.h\"\n" << QStringList{};
        QTest::newRow("system header") << "db/A.cpp" << head + "#include <QString>\n" << QStringList{};
        QTest::newRow("up to the windows")
            << "db/A.cpp" << head + "#include \"dialogs/FlexGrid.h\"\n"
            << QStringList{"db/A.cpp:3: #include \"dialogs/FlexGrid.h\" (up from db to dialogs)"};
        QTest::newRow("library module up to the start-up")
            << "lib/data/A.h" << head + "  #  include \"app/bmMain.h\"\n"
            << QStringList{"lib/data/A.h:3: #  include \"app/bmMain.h\" (up from lib/data to app)"};
        QTest::newRow("no layer folder") << "misc/A.cpp" << head
                                         << QStringList{"misc/A.cpp:1: lies in no layer folder"};
    }
    // The check itself, on a small tree of one file.
    void checkFindsBreaches()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, breaches);
        QTemporaryDir root;
        writeFile(root.filePath(file), text);
        QCOMPARE(layerBreaches(root.path()), breaches);
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_Layers.moc"
