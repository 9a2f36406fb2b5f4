/*
 * Drives the numeric keypad dialog through Qt Test as an operator would, by clicking its buttons,
 * pressing keyboard keys or using the close box, and checks what ShowInput returns and writes to
 * the caller's string. init gives each test a fresh fixture workstation and keypad, and cleanup
 * destroys them again. showInput sets a zero-delay timer before the blocking ShowInput call, so
 * the scripted steps run inside the dialog's own event loop once it is shown. The entry rows pair
 * step lists with the expected result and text, and the other tests check the state across calls
 * and the key sizes.
 */
#include "Fixture.h"
#include "Workstation.h"
#include "dialogs/frmNumKey.h"
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// Registers std::optional<QString> as a metatype so it can serve as the "initial" data column,
// where an empty optional means no initial text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A finger needs about 9 mm: 34 pixels at 96 dpi.
constexpr int kFingerPixels = 34;

// These are the names accepted after "key:"; any other name is sent as its first Latin-1
// character, so "key:7" clicks '7' and "key:ab" clicks only 'a'.
const QHash<QString, Qt::Key> kNamedKeys{
    {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Escape", Qt::Key_Escape},
    {"Return", Qt::Key_Return},       {"Enter", Qt::Key_Enter},   {"Space", Qt::Key_Space},
};

// Works the keypad as the operator does. Steps: a key cap ("0".."9", "00",
// "."), a command button ("back", "del", "exit", "enter"), a key on the
// keyboard ("key:7", "key:.", "key:a", "key:Backspace", ...), or "close" for
// the close box.
void operate(frmNumKey &keypad, const QStringList &steps)
{
    // The "00" cap is cmdNum[10], while single digits fall through to the last branch and index
    // cmdNum by their value.
    const QHash<QString, QPushButton *> buttons{
        {"00", keypad.cmdNum[10]}, {".", keypad.cmdDot},     {"back", keypad.cmdBack},
        {"del", keypad.cmdDel},    {"exit", keypad.cmdExit}, {"enter", keypad.cmdEnter},
    };
    for (const QString &step : steps) {
        if (step == "close") {
            // Closing through the window handle reaches the keypad as a window-system close, not
            // as a button click.
            keypad.windowHandle()->close();
        } else if (step.startsWith("key:")) {
            const QString key = step.mid(4);
            if (kNamedKeys.contains(key))
                QTest::keyClick(keypad.windowHandle(), kNamedKeys[key]);
            else
                QTest::keyClick(keypad.windowHandle(), key.at(0).toLatin1());
        } else if (buttons.contains(step)) {
            QTest::mouseClick(buttons[step], Qt::LeftButton);
        } else {
            // Any step that matches nothing above is read as a digit; toInt gives 0 for a
            // non-number, so an unknown step clicks the "0" key.
            QTest::mouseClick(keypad.cmdNum[step.toInt()], Qt::LeftButton);
        }
    }
}

} // namespace

class TestFrmNumKey : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entry_data();
    void entry();
    void eachCallStartsAfresh();
    void keysFitAFinger();

private:
    // Calls ShowInput and, once the keypad is shown, acts as the operator. A
    // keypad the actions leave open is hidden so the call returns; leftOpen tells.
    bool showInput(QString &text, const std::optional<QString> &initial, const std::function<void()> &actions);

    // The station is created before the keypad and destroyed after it, so the keypad never
    // outlives it.
    std::unique_ptr<fixture::Workstation> station;
    std::unique_ptr<frmNumKey> keypad;
    bool leftOpen = false;
};

void TestFrmNumKey::init()
{
    station = std::make_unique<fixture::Workstation>();
    keypad = std::make_unique<frmNumKey>();
    leftOpen = false;
}

void TestFrmNumKey::cleanup()
{
    // Delivers events still queued by the test before the keypad and then the station are
    // destroyed.
    QCoreApplication::processEvents();
    keypad.reset();
    station.reset();
}

bool TestFrmNumKey::showInput(QString &text, const std::optional<QString> &initial,
                              const std::function<void()> &actions)
{
    // The keypad is the timer's context, so the timer is dropped with the keypad, and a zero delay
    // fires it on the first pass of the loop that ShowInput runs.
    QTimer::singleShot(0, keypad.get(), [this, actions] {
        // If ShowInput returned without showing the keypad, no steps run and leftOpen keeps the
        // false set by init.
        if (!keypad->isVisible())
            return;
        // The window system's activation of the new window comes first.
        QCoreApplication::processEvents();
        actions();
        // A keypad still visible means the steps ended without enter, exit, close or Escape;
        // hiding it lets ShowInput return, and entry then fails on leftOpen.
        leftOpen = keypad->isVisible();
        if (leftOpen)
            keypad->hide();
    });
    return keypad->ShowInput(text, initial);
}

void TestFrmNumKey::entry_data()
{
    QTest::addColumn<std::optional<QString>>("initial");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("text");

    const std::optional<QString> none;
    QTest::newRow("digits, 確定") << none << QStringList{"1", "2", "3", "enter"} << true << "123";
    QTest::newRow("empty display confirmed") << none << QStringList{"enter"} << true << "";
    // The keypad takes a second point without complaint, so the text need not be a well-formed
    // number.
    QTest::newRow("two points") << none << QStringList{"1", ".", ".", "enter"} << true << "1..";
    QTest::newRow("leading zeros") << none << QStringList{"0", "0", "7", "enter"} << true << "007";
    QTest::newRow("00 on empty display") << none << QStringList{"00", "enter"} << true << "00";
    QTest::newRow("remove last") << none << QStringList{"1", "2", "back", "enter"} << true << "1";
    QTest::newRow("remove last on empty display") << none << QStringList{"back", "5", "enter"} << true << "5";
    // del empties the whole display, so only the 3 typed after it remains.
    QTest::newRow("清除") << none << QStringList{"1", "2", "del", "3", "enter"} << true << "3";
    QTest::newRow("離開") << none << QStringList{"1", "exit"} << false << "";
    QTest::newRow("close box") << none << QStringList{"1", "close"} << false << "";
    QTest::newRow("keyboard digits and point")
        << none << QStringList{"key:4", "key:.", "key:2", "key:Return"} << true << "4.2";
    QTest::newRow("keypad Enter") << none << QStringList{"key:9", "key:Enter"} << true << "9";
    QTest::newRow("Backspace") << none << QStringList{"key:1", "key:2", "key:Backspace", "key:Return"} << true << "1";
    QTest::newRow("Backspace on empty display") << none << QStringList{"key:Backspace", "key:Return"} << true << "";
    QTest::newRow("Delete") << none << QStringList{"key:1", "key:Delete", "key:2", "key:Return"} << true << "2";
    QTest::newRow("Escape") << none << QStringList{"key:1", "key:Escape"} << false << "";
    QTest::newRow("letter") << none << QStringList{"key:1", "key:a", "key:Return"} << true << "1";
    // After a key cap the focus sits on the enter button, so Space activates it and confirms "8".
    QTest::newRow("Space after a key cap") << none << QStringList{"8", "key:Space"} << true << "8";
    QTest::newRow("Enter after a key cap") << none << QStringList{"8", "key:Return"} << true << "8";
    // Enter is the keypad's own key, also when a button has the focus.
    QTest::newRow("Enter on focused 清除") << none << QStringList{"1", "del", "key:Return"} << true << "";
    // The initial text stays in the display and new keys are appended: "12" + "3" + "4" gives
    // "1234".
    QTest::newRow("typed after the initial text")
        << std::optional<QString>("12") << QStringList{"3", "key:4", "enter"} << true << "1234";
    QTest::newRow("initial text, 離開") << std::optional<QString>("12") << QStringList{"exit"} << false << "";
    QTest::newRow("initial text confirmed")
        << std::optional<QString>("12") << QStringList{"key:Return"} << true << "12";
}

void TestFrmNumKey::entry()
{
    QFETCH(std::optional<QString>, initial);
    QFETCH(QStringList, steps);
    QFETCH(bool, confirmed);
    QFETCH(QString, text);

    // The input starts as a marker so that any write on a cancelled entry shows up in the
    // comparison below.
    QString input = "unchanged";
    const bool result = showInput(input, initial, [&] { operate(*keypad, steps); });

    QVERIFY(!leftOpen);
    QCOMPARE(result, confirmed);
    QCOMPARE(input, confirmed ? text : QString("unchanged"));
    // Only the close box leaves the keypad unloaded; exit and Escape keep it loaded.
    QCOMPARE(keypad->isLoaded(), !steps.contains("close"));
    // No row may raise a message or a beep, not even a letter or Backspace on an empty display.
    QVERIFY(station->seam().messages.isEmpty());
    QCOMPARE(station->seam().beeps, 0);
}

void TestFrmNumKey::eachCallStartsAfresh()
{
    struct Seen {
        QString display, caption, status;
        QRect frame;
        QWidget *focus = nullptr;
    };
    auto look = [this](Seen &seen) {
        seen = {keypad->txtDisp->text(), keypad->windowTitle(), keypad->elaMsg->caption(), keypad->frameGeometry(),
                keypad->focusWidget()};
    };
    QString input;
    Seen first, second, third;

    // Three calls on the one keypad: second.display being empty shows that neither the initial
    // "12" nor the typed "3." from the first call carry over after exit.
    QVERIFY(!showInput(input, QString("12"), [&] {
        operate(*keypad, {"3", "."});
        look(first);
        operate(*keypad, {"exit"});
    }));
    QVERIFY(!showInput(input, std::nullopt, [&] {
        look(second);
        operate(*keypad, {"close"});
    }));
    // The third call follows a close-box close, so a keypad closed that way can still be shown and
    // confirmed.
    QVERIFY(showInput(input, std::nullopt, [&] {
        operate(*keypad, {"key:5"});
        look(third);
        operate(*keypad, {"key:Return"});
    }));

    QCOMPARE(first.display, QString("123."));
    QCOMPARE(second.display, QString());
    QCOMPARE(third.display, QString("5"));
    QCOMPARE(input, QString("5"));
    for (const Seen &seen : {first, second, third}) {
        QCOMPARE(seen.caption, QString("數字輸入視窗"));
        QCOMPARE(seen.status, QString("請輸入數字.."));
    }
    // Bottom right of the screen, 375 twips above its bottom edge.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame's right edge lies on the screen's right edge, and its bottom lies
    // platform::twips(375) above the screen's bottom.
    QCOMPARE(second.frame.right(), screen.right());
    QCOMPARE(second.frame.bottom(), screen.bottom() - platform::twips(375));
    // A key cap hands the focus to 確定; the point key leaves it where it is.
    QCOMPARE(first.focus, keypad->cmdDot);
    QVERIFY(keypad->cmdEnter->isDefault());
}

void TestFrmNumKey::keysFitAFinger()
{
    // Checks every cmdNum entry plus the five command buttons; each must be at least kFingerPixels
    // in both directions and lie inside the keypad, and objectName names any failing key.
    QList<QPushButton *> keys(keypad->cmdNum.begin(), keypad->cmdNum.end());
    keys << keypad->cmdDot << keypad->cmdBack << keypad->cmdDel << keypad->cmdExit << keypad->cmdEnter;
    for (QPushButton *key : keys) {
        QVERIFY2(key->width() >= kFingerPixels && key->height() >= kFingerPixels, qPrintable(key->objectName()));
        QVERIFY(keypad->rect().contains(key->geometry()));
    }
    // The display takes no direct typing and shows its characters as they are, not masked.
    QVERIFY(keypad->txtDisp->isReadOnly());
    QCOMPARE(keypad->txtDisp->echoMode(), QLineEdit::Normal);
}

QTEST_MAIN(TestFrmNumKey)
#include "tst_frmNumKey.moc"
