// The layers of the code: a source file includes only headers of its own
// layer or of the layers that layer may use. Each layer is one folder of
// src/ and one library; this check holds what the compiler and the linker
// do not.
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// Each layer and the layers it uses directly; a layer may also use what
// those use. The programs in app/ stand on all of them.
const QList<std::pair<QString, QStringList>> kLayers = {
    {"platform", {}},
    {"diag", {"platform"}},
    {"settings", {"diag"}},
    {"db", {"settings"}},
    {"store", {"db"}},
    {"session", {"store"}},
    {"dialogs", {"db"}},
    {"lib/data", {"db"}},
    {"transfer", {"dialogs", "lib/data", "store"}},
    {"lib/export", {"lib/data", "store"}},
    {"lib/reports", {"lib/data", "dialogs"}},
    {"lib/devices", {"store"}},
    {"app", {"session", "transfer", "lib/export", "lib/reports", "lib/devices"}},
};

// The layer of a path below src/ ("db/Client.h" → "db"); empty for a path in no layer.
QString layerOf(const QString &path)
{
    QString found;
    for (const auto &[layer, uses] : kLayers)
        if (path.startsWith(layer + u'/') && layer.size() > found.size())
            found = layer;
    return found;
}

// The layers a layer may use: itself, the ones it names, and theirs in turn.
QSet<QString> usable(const QString &layer)
{
    QSet<QString> reached{layer};
    QStringList next{layer};
    while (!next.isEmpty()) {
        const QString current = next.takeLast();
        for (const auto &[name, uses] : kLayers)
            if (name == current)
                for (const QString &used : uses)
                    if (!reached.contains(used)) {
                        reached.insert(used);
                        next.append(used);
                    }
    }
    return reached;
}

// Each include of the tree that points to a layer its own may not use, and
// each source file that lies in no layer, as "file:line: text".
QStringList layerBreaches(const QString &root)
{
    static const QRegularExpression include(R"(^\s*#\s*include\s*"([^"]+)\")");
    QStringList breaches;
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(root).relativeFilePath(files.next());
        const QString own = layerOf(path);
        if (own.isEmpty()) {
            breaches.append(path + ":1: lies in no layer folder");
            continue;
        }
        QFile file(files.filePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            breaches.append(path + ":1: cannot be read");
            continue;
        }
        const QSet<QString> allowed = usable(own);
        int line = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine()).trimmed();
            ++line;
            const QRegularExpressionMatch match = include.match(text);
            if (!match.hasMatch())
                continue;
            const QString target = layerOf(match.captured(1));
            if (!target.isEmpty() && !allowed.contains(target))
                breaches.append(QString("%1:%2: %3 (%4 may not use %5)").arg(path).arg(line).arg(text, own, target));
        }
    }
    breaches.sort();
    return breaches;
}

// The work that programs without a display run: these files reach no
// window header, directly or through a header of ours.
const QStringList kWithoutWindows = {"diag/",     "settings/",         "db/", "store/", "session/",
                                     "lib/data/", "transfer/Transfer.", "transfer/TransferRecord."};

// The headers of Qt's widgets module.
bool isWidgetHeader(const QString &name)
{
    static const QString folder = QLibraryInfo::path(QLibraryInfo::HeadersPath) + "/QtWidgets/";
    return QFileInfo::exists(folder + name);
}

// The includes of a file: "name" for ours, <name> for the others.
QStringList includesOf(const QString &file)
{
    static const QRegularExpression include("^\\s*#\\s*include\\s*([<\"][^>\"]+[>\"])");
    QStringList names;
    QFile source(file);
    if (source.open(QIODevice::ReadOnly | QIODevice::Text))
        while (!source.atEnd())
            if (const QRegularExpressionMatch match = include.match(QString::fromUtf8(source.readLine()));
                match.hasMatch())
                names.append(match.captured(1));
    return names;
}

// The window header that a file below root reaches first, "" when none:
// the chain of includes that leads to it, as "a.h → <QWidget>".
QString windowHeaderReached(const QString &root, const QString &path, QSet<QString> &seen)
{
    if (seen.contains(path))
        return QString();
    seen.insert(path);
    for (const QString &name : includesOf(root + "/" + path)) {
        const QString inner = name.mid(1, name.size() - 2);
        if (name.startsWith(u'<') && isWidgetHeader(inner))
            return name;
        if (name.startsWith(u'"') && QFileInfo::exists(root + "/" + inner))
            if (const QString chain = windowHeaderReached(root, inner, seen); !chain.isEmpty())
                return inner + " → " + chain;
    }
    return QString();
}

// Each file of the work without windows that reaches a window header.
QStringList windowBreaches(const QString &root)
{
    QStringList breaches;
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QDir(root).relativeFilePath(files.next());
        if (std::none_of(kWithoutWindows.begin(), kWithoutWindows.end(),
                         [&](const QString &prefix) { return path.startsWith(prefix); }))
            continue;
        QSet<QString> seen;
        if (const QString chain = windowHeaderReached(root, path, seen); !chain.isEmpty())
            breaches.append(path + " → " + chain);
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

    void workWithoutWindowsReachesNoWindow()
    {
        const QStringList breaches = windowBreaches(QStringLiteral(AZ_SOURCE_DIR) + "/src");
        QVERIFY2(breaches.isEmpty(), qPrintable("\n" + breaches.join("\n")));
    }

    // The window check itself, on a small tree.
    void windowCheckFindsWidgets()
    {
        QTemporaryDir root;
        writeFile(root.filePath("dialogs/W.h"), "#include <QDialog>\n");
        writeFile(root.filePath("db/Plain.h"), "#include <QString>\n#include \"db/Plain.h\"\n");
        writeFile(root.filePath("transfer/Transfer.cpp"), "#include \"db/Plain.h\"\n#include \"dialogs/W.h\"\n");
        writeFile(root.filePath("transfer/fmAutoZEL.cpp"), "#include <QWidget>\n");
        QCOMPARE(windowBreaches(root.path()), QStringList{"transfer/Transfer.cpp → dialogs/W.h → <QDialog>"});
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
        QTest::newRow("two layers down") << "transfer/A.cpp" << head + "#include \"store/fdQN3.h\"\n" << QStringList{};
        QTest::newRow("up to the windows")
            << "db/A.cpp" << head + "#include \"dialogs/FlexGrid.h\"\n"
            << QStringList{"db/A.cpp:3: #include \"dialogs/FlexGrid.h\" (db may not use dialogs)"};
        QTest::newRow("library module up to the start-up")
            << "lib/data/A.h" << head + "  #  include \"app/bmMain.h\"\n"
            << QStringList{"lib/data/A.h:3: #  include \"app/bmMain.h\" (lib/data may not use app)"};
        QTest::newRow("across the tree: windows to the data library")
            << "dialogs/A.cpp" << head + "#include \"lib/data/fdORDERI.h\"\n"
            << QStringList{"dialogs/A.cpp:3: #include \"lib/data/fdORDERI.h\" (dialogs may not use lib/data)"};
        QTest::newRow("session to the windows")
            << "session/A.cpp" << head + "#include \"transfer/fmAutoZEL.h\"\n"
            << QStringList{"session/A.cpp:3: #include \"transfer/fmAutoZEL.h\" (session may not use transfer)"};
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
