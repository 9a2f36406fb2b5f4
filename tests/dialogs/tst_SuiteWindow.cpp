/*
 * Exercises the SuiteWindow base through ProbeWindow, whose hooks count loads and unloads and
 * record every key code and character they are handed. The tests show load() running Form_Load
 * once until the close box runs Form_Unload, after which keyPreview is false again and a new
 * load() counts once more. With key preview on, a key clicked on the focused edit reaches
 * Form_KeyDown and Form_KeyPress first, and zeroing keyAscii there keeps the character out of the
 * edit. dialogKeys alone decides whether Escape hides the window.
 */
#include "Fixture.h"
#include "dialogs/SuiteWindow.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A window on the base that records what its hooks see.
class ProbeWindow : public SuiteWindow {
public:
    // The second base argument becomes the window title, as the first test checks.
    ProbeWindow() : SuiteWindow(nullptr, "probe")
    {
        edit = new QLineEdit(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        // Both the window and its edit are handed to previewKeysOf; the key tests click on the
        // edit and expect the window's hooks to see the key.
        previewKeysOf(this);
        previewKeysOf(edit);
    }
    using SuiteWindow::dialogKeys;
    using SuiteWindow::keyPreview;
    using SuiteWindow::load;

    QLineEdit *edit = nullptr;
    int loads = 0;
    int unloads = 0;
    QList<int> keysDown;
    QList<int> charactersTyped;
    int swallow = 0; // a character the window takes away from the control

protected:
    void Form_Load() override
    {
        ++loads;
        // Preview is switched on only inside Form_Load, so a window that was never loaded sees no
        // keys; the close-box test expects it off again after unloading.
        keyPreview = true;
    }
    void Form_Unload() override { ++unloads; }
    void Form_KeyDown(int keyCode) override { keysDown.append(keyCode); }
    void Form_KeyPress(int &keyAscii) override
    {
        charactersTyped.append(keyAscii);
        // Zeroing the referenced keyAscii is how the window takes the character: the swallow row
        // still records 'a' but leaves the edit empty.
        if (keyAscii == swallow)
            keyAscii = 0;
    }
};

} // namespace

class TestSuiteWindow : public QObject {
    Q_OBJECT
private slots:
    void loadRunsOnceUntilTheCloseBox();
    void previewSeesKeysFirst_data();
    void previewSeesKeysFirst();
    void dialogKeysOffKeepsEscapeOut_data();
    void dialogKeysOffKeepsEscapeOut();
};

void TestSuiteWindow::loadRunsOnceUntilTheCloseBox()
{
    ProbeWindow window;
    QCOMPARE(window.windowTitle(), QString("probe"));
    QVERIFY(!window.isLoaded());
    window.load();
    window.load();
    QCOMPARE(window.loads, 1);
    QVERIFY(window.isLoaded());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Closing through the window handle goes the way of the close box, which unloads the window as
    // well as hiding it.
    window.windowHandle()->close();
    QVERIFY(!window.isLoaded());
    QVERIFY(!window.keyPreview);
    QCOMPARE(window.unloads, 1);

    window.load();
    QCOMPARE(window.loads, 2);
}

void TestSuiteWindow::previewSeesKeysFirst_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("swallow");
    QTest::addColumn<QList<int>>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("a letter goes on to the control") << Qt::Key_A << 0 << QList<int>{'a'} << "a";
    QTest::newRow("a swallowed letter stops at the window") << Qt::Key_A << int('a') << QList<int>{'a'} << "";
    // The text box passes Escape on to the window: still seen once.
    QTest::newRow("a key the control passes on") << Qt::Key_Escape << 0 << QList<int>{27} << "";
    // Delete types no character, so Form_KeyPress is never called and the list stays empty, while
    // Form_KeyDown still records the key.
    QTest::newRow("a key that types nothing") << Qt::Key_Delete << 0 << QList<int>{} << "";
}

void TestSuiteWindow::previewSeesKeysFirst()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, swallow);
    QFETCH(QList<int>, typed);
    QFETCH(QString, text);

    ProbeWindow window;
    // Off here so that Escape on the edit does not hide the window before the checks run.
    window.dialogKeys = false;
    window.swallow = swallow;
    // load() before show() turns key preview on through Form_Load.
    window.load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.edit->setFocus();
    QTest::keyClick(window.edit, key);

    // Exactly one entry means the key clicked on the edit reached the window once, not once for
    // each of the two previewed widgets.
    QCOMPARE(window.keysDown, QList<int>{int(key)});
    QCOMPARE(window.charactersTyped, typed);
    QCOMPARE(window.edit->text(), text);
}

void TestSuiteWindow::dialogKeysOffKeepsEscapeOut_data()
{
    QTest::addColumn<bool>("dialogKeys");
    QTest::newRow("the dialog's own keys") << true;
    QTest::newRow("the dialog's own keys off") << false;
}

void TestSuiteWindow::dialogKeysOffKeepsEscapeOut()
{
    QFETCH(bool, dialogKeys);
    ProbeWindow window;
    // No load() here, so keyPreview stays false and only dialogKeys decides what Escape does.
    window.dialogKeys = dialogKeys;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edit->setFocus();
    QTest::keyClick(window.edit, Qt::Key_Escape);
    // Escape rejects a dialog, which hides it.
    QCOMPARE(window.isVisible(), !dialogKeys);
}

QTEST_MAIN(TestSuiteWindow)
#include "tst_SuiteWindow.moc"
