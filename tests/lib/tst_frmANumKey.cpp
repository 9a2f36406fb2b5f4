// The entry modes of the two keypads: password and titled entry on the
// numeric keypad, and the alphanumeric keypad with its three methods, driven
// through their keys and the keyboard while they are shown.
#include "Fixture.h"
#include "Workstation.h"
#include "dialogs/frmNumKey.h"
#include "lib/reports/frmANumKey.h"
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

// Lets data rows carry std::optional<QString> in the "initial" column. An empty optional calls the
// entry method without a preset text; a filled one presets the display, as in the "98" row.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A finger needs about 9 mm: 34 pixels at 96 dpi.
constexpr int kFingerPixels = 34;

// Keyboard steps are looked up here by name. A name not listed is sent as the Latin-1 code of its
// first character, so "key:x" types x while "key:Left" moves the caret.
const QHash<QString, Qt::Key> kNamedKeys{
    {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Escape", Qt::Key_Escape},
    {"Return", Qt::Key_Return},       {"Enter", Qt::Key_Enter},   {"Left", Qt::Key_Left},
    {"Home", Qt::Key_Home},
};

// What the operator saw just before the step that ends the entry.
struct Seen {
    QString caption;
    // Caption of the status panel handed to operate, which is the keypad's elaMsg in every test
    // here.
    QString status;
    QString shown; // the display as painted
    // Expected to be Password under EnterPWD and Normal under the other methods, as checkEntry
    // requires.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // Widget holding the keyboard focus at the snapshot; alphaEntry requires it to be the display.
    QWidget *focus = nullptr;
    // Frame geometry with the window decoration included, which checkPlace compares with the
    // screen edges.
    QRect frame;
};

// Steps after which the keypad is expected to close; operate takes its snapshot just before the
// first of them. Escape is not among them, so a run ending in Escape is looked at after the
// Escape, whether the window stayed open or not.
bool endsEntry(const QString &step)
{
    return step == "enter" || step == "exit" || step == "close" || step == "key:Return" || step == "key:Enter";
}

// Keys go to the keypad's QWindow rather than to one widget, so they reach whichever widget has
// the focus, as typed keys would. This is what lets alphaEntry check that the display keeps the
// focus.
void pressKey(QWidget &window, const QString &key)
{
    if (kNamedKeys.contains(key))
        QTest::keyClick(window.windowHandle(), kNamedKeys[key]);
    else
        QTest::keyClick(window.windowHandle(), key.at(0).toLatin1());
}

// Steps: a key cap by its caption ("A", "%", "7", "00", ...), a command
// ("back", "del", "exit", "enter"), a keyboard key ("key:x", "key:Left"), or
// "close" for the close box.
template <class Keypad>
void operate(Keypad &keypad, const QHash<QString, QPushButton *> &caps, const QStringList &steps, Seen &seen,
             ElasticPanel *status)
{
    // The four command buttons by the names used in steps; a step is tried against these before
    // the key caps.
    const QHash<QString, QPushButton *> commands{
        {"back", keypad.cmdBack}, {"del", keypad.cmdDel}, {"exit", keypad.cmdExit}, {"enter", keypad.cmdEnter}};
    // Fills every Seen field at once. displayText gives the echoed text, so under Password echo
    // "123" is seen as "***".
    auto look = [&] {
        seen = {keypad.windowTitle(),       status->caption(),    keypad.txtDisp->displayText(),
                keypad.txtDisp->echoMode(), keypad.focusWidget(), keypad.frameGeometry()};
    };
    // One snapshot per run: at the first step that ends entry or, if none does, after the last
    // step, as in the row {"M", "key:Escape"} where the window stays open.
    bool looked = false;
    for (const QString &step : steps) {
        if (endsEntry(step) && !looked) {
            look();
            looked = true;
        }
        // "close" closes the native window the way its close box would, instead of going through a
        // keypad button.
        if (step == "close")
            keypad.windowHandle()->close();
        else if (step.startsWith("key:"))
            pressKey(keypad, step.mid(4));
        else if (commands.contains(step))
            QTest::mouseClick(commands[step], Qt::LeftButton);
        else
            QTest::mouseClick(caps[step], Qt::LeftButton);
    }
    if (!looked)
        look();
}

// Caps of the numeric keypad by caption: cmdNum[0] to cmdNum[9] are the digits and cmdNum[10] is
// the "00" cap.
QHash<QString, QPushButton *> numCaps(frmNumKey &keypad)
{
    QHash<QString, QPushButton *> caps{{"00", keypad.cmdNum[10]}, {".", keypad.cmdDot}};
    for (int digit = 0; digit <= 9; ++digit)
        caps.insert(QString::number(digit), keypad.cmdNum[digit]);
    return caps;
}

// Digits and "00" are taken as on the numeric keypad, then letters and signs by their current
// caption. cmdAlpha[0] is left out because alphaKeys shows it is a hidden cap captioned "7"; keyed
// by caption, it would replace cmdNum[7] under "7".
QHash<QString, QPushButton *> alphaCaps(frmANumKey &keypad)
{
    QHash<QString, QPushButton *> caps{{"00", keypad.cmdNum[10]}};
    for (int digit = 0; digit <= 9; ++digit)
        caps.insert(QString::number(digit), keypad.cmdNum[digit]);
    // The visible members; the hidden second "D" (28) does not shadow the first.
    for (int index = 1; index <= 30; ++index)
        if (index != 28)
            caps.insert(keypad.cmdAlpha[index]->text(), keypad.cmdAlpha[index]);
    return caps;
}

} // namespace

// Each test builds its own keypad on the stack. The fixture workstation is remade in init, so the
// messages it records belong to a single test.
class TestFrmANumKey : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Workstation> station;
    // Written by whileShown's timer callback just before it hides a keypad left visible;
    // checkEntry compares it with the "open" column.
    bool leftOpen = false;

    // Runs call once the keypad shows, the operator's steps inside it; a
    // keypad the steps leave open is hidden so the call returns.
    template <class Keypad>
    bool whileShown(Keypad &keypad, const std::function<void()> &steps, const std::function<bool()> &call)
    {
        // The steps are posted with a zero timer before call() is entered, because call() only
        // returns once the keypad is closed or hidden; the timer then fires while the call waits.
        // With the keypad as context, the callback is dropped if the keypad is destroyed first. It
        // does nothing if the keypad is not visible when it fires.
        QTimer::singleShot(0, &keypad, [this, &keypad, steps] {
            if (!keypad.isVisible())
                return;
            // The window system's activation of the new window comes first.
            QCoreApplication::processEvents();
            steps();
            // Recorded before the hide, so it reflects what the steps left and not what the test
            // did afterwards.
            leftOpen = keypad.isVisible();
            if (leftOpen)
                keypad.hide();
        });
        return call();
    }

    // Columns shared by both data-driven entry tests. "confirmed" is the expected return of the
    // call, and "text" the expected input when it confirms.
    static void addEntryColumns()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("head");
        QTest::addColumn<std::optional<QString>>("initial");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("open"); // still open after the steps
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("text");
    }

    // Reads the current data row, so it only works inside numKeyModes or alphaEntry. Both preset
    // input to "unchanged": a cancelled entry must leave that untouched, a confirmed one must hold
    // the row's text, and the workstation must have recorded no message.
    void checkEntry(const Seen &seen, bool result, const QString &input)
    {
        QFETCH(QString, method);
        QFETCH(bool, confirmed);
        QFETCH(QString, text);
        QTEST(seen.caption, "caption");
        QTEST(seen.status, "status");
        QTEST(seen.shown, "shown");
        QTEST(leftOpen, "open");
        QCOMPARE(seen.echo, method == "EnterPWD" ? QLineEdit::Password : QLineEdit::Normal);
        QCOMPARE(result, confirmed);
        QCOMPARE(input, confirmed ? text : QString("unchanged"));
        QVERIFY(station->seam().messages.isEmpty());
    }

    // Bottom right of the screen, 375 twips above its bottom edge (known
    // once the window frame has been shown).
    static void checkPlace(const Seen &seen)
    {
        // QRect right() and bottom() are the last pixel inside, so the frame's last column must be
        // the screen's last column.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(seen.frame.right(), screen.right());
        QCOMPARE(seen.frame.bottom(), screen.bottom() - platform::twips(375));
    }

private slots:
    // A fresh workstation for each test, and leftOpen cleared so a value from the previous test
    // cannot make a row pass.
    void init()
    {
        station = std::make_unique<fixture::Workstation>();
        leftOpen = false;
    }

    // Events still queued from the test are delivered before the workstation they may reach is
    // destroyed.
    void cleanup()
    {
        QCoreApplication::processEvents();
        station.reset();
    }

    // In "keyboard after a default", the preset "98" becomes "987" after 7, "98" after Backspace
    // and "985" after 5, and it is shown as three asterisks. On this keypad EnterPWD expects the
    // status "請輸入密碼" without the trailing dots the alphanumeric keypad shows.
    void numKeyModes_data()
    {
        addEntryColumns();
        const std::optional<QString> none;
        QTest::newRow("EnterPWD: one * per character")
            << "EnterPWD"
            << "" << none << QStringList{"1", "2", "3", "enter"} << "密碼輸入視窗"
            << "請輸入密碼"
            << "***" << false << true << "123";
        QTest::newRow("EnterPWD: keyboard after a default")
            << "EnterPWD"
            << "" << std::optional<QString>("98") << QStringList{"key:7", "key:Backspace", "key:5", "key:Return"}
            << "密碼輸入視窗"
            << "請輸入密碼"
            << "***" << false << true << "985";
        QTest::newRow("EnterPWD: 離開") << "EnterPWD"
                                        << "" << none << QStringList{"4", "exit"} << "密碼輸入視窗"
                                        << "請輸入密碼"
                                        << "*" << false << false << "";
        QTest::newRow("EnterPWD: Escape") << "EnterPWD"
                                          << "" << none << QStringList{"4", "key:Escape"} << "密碼輸入視窗"
                                          << "請輸入密碼"
                                          << "*" << false << false << "";
        // An empty title falls back to "數字輸入視窗" for both the window title and the status panel.
        QTest::newRow("ShowInput2: empty title") << "ShowInput2"
                                                 << "" << none << QStringList{"1", "2", "enter"} << "數字輸入視窗"
                                                 << "數字輸入視窗"
                                                 << "12" << false << true << "12";
        QTest::newRow("ShowInput2: 桌數") << "ShowInput2"
                                          << "桌數" << none << QStringList{"1", "0", "key:Return"} << "桌數"
                                          << "桌數"
                                          << "10" << false << true << "10";
        // The close box still shows the preset "3", but the call returns false and leaves input as
        // it was.
        QTest::newRow("ShowInput2: default, close box")
            << "ShowInput2"
            << "桌數" << std::optional<QString>("3") << QStringList{"close"} << "桌數"
            << "桌數"
            << "3" << false << false << "";
    }

    void numKeyModes()
    {
        QFETCH(QString, method);
        QFETCH(QString, head);
        QFETCH(std::optional<QString>, initial);
        QFETCH(QStringList, steps);
        frmNumKey keypad;

        Seen seen;
        QString input = "unchanged";
        const bool result = whileShown(
            keypad, [&] { operate(keypad, numCaps(keypad), steps, seen, keypad.elaMsg); },
            [&] {
                // head reaches only ShowInput2; EnterPWD takes just input and the preset.
                return method == "EnterPWD" ? keypad.EnterPWD(input, initial) : keypad.ShowInput2(input, head, initial);
            });

        checkEntry(seen, result, input);
    }

    // A password entry leaves no mask behind for the next plain entry.
    void numKeyMaskIsPerCall()
    {
        // One keypad object serves all three calls, so an echo mode or caption left by one call
        // would show in the next.
        frmNumKey keypad;
        QString input;
        Seen first, second, third;
        QVERIFY(whileShown(
            keypad,
            [&] {
                operate(keypad, numCaps(keypad), {"4", "2", "enter"}, first, keypad.elaMsg);
            },
            [&] { return keypad.EnterPWD(input); }));
        QCOMPARE(input, QString("42"));
        // Right after a password entry on the same object, ShowInput must show the typed digits in
        // plain text, with its own caption and the status "請輸入數字..".
        QVERIFY(whileShown(
            keypad,
            [&] {
                operate(keypad, numCaps(keypad), {"4", "2", "enter"}, second, keypad.elaMsg);
            },
            [&] { return keypad.ShowInput(input); }));
        QVERIFY(whileShown(
            keypad,
            [&] {
                operate(keypad, numCaps(keypad), {"7", "enter"}, third, keypad.elaMsg);
            },
            [&] { return keypad.ShowInput2(input, "人數"); }));

        QCOMPARE(first.shown, QString("**"));
        QCOMPARE(second.shown, QString("42"));
        QCOMPARE(second.caption, QString("數字輸入視窗"));
        QCOMPARE(second.status, QString("請輸入數字.."));
        QCOMPARE(third.shown, QString("7"));
        QCOMPARE(third.caption, QString("人數"));
        QCOMPARE(input, QString("7"));
        checkPlace(second);
        checkPlace(third);
    }

    // title is the default caption. The status panel is expected empty except under EnterPWD and a
    // titled ShowInput2.
    void alphaEntry_data()
    {
        addEntryColumns();
        const std::optional<QString> none;
        const QString title = "英文數字輸入視窗";
        QTest::newRow("A, 1, -") << "ShowInput"
                                 << "" << none << QStringList{"A", "1", "-", "enter"} << title << ""
                                 << "A1-" << false << true << "A1-";
        QTest::newRow("every sign and 00")
            << "ShowInput"
            << "" << none << QStringList{"Z", "%", "D", ".", "00", "enter"} << title << ""
            << "Z%D.00" << false << true << "Z%D.00";
        // Left puts the caret between A and B, and the typed x goes there: "AxB".
        QTest::newRow("typed at the caret")
            << "ShowInput"
            << "" << none << QStringList{"A", "B", "key:Left", "key:x", "key:Return"} << title << ""
            << "AxB" << false << true << "AxB";
        // Home moves the caret to the front, yet the C cap lands after B and the later y also goes
        // to the end, giving "ABCy"; a cap click therefore leaves the caret at the end.
        QTest::newRow("a key cap appends at the end")
            << "ShowInput"
            << "" << none << QStringList{"A", "B", "key:Home", "C", "key:y", "enter"} << title << ""
            << "ABCy" << false << true << "ABCy";
        QTest::newRow("remove last") << "ShowInput"
                                     << "" << none << QStringList{"Q", "9", "back", "enter"} << title << ""
                                     << "Q" << false << true << "Q";
        // Removing the last character of an empty display does nothing, and typing goes on
        // normally after it.
        QTest::newRow("remove last on an empty display")
            << "ShowInput"
            << "" << none << QStringList{"back", "W", "enter"} << title << ""
            << "W" << false << true << "W";
        QTest::newRow("清除") << "ShowInput"
                              << "" << none << QStringList{"K", "del", "L", "enter"} << title << ""
                              << "L" << false << true << "L";
        // Backspace removes C before the caret, Home goes to the front and Delete removes the A
        // after it: "ABC" becomes "AB", then "B".
        QTest::newRow("Backspace and Delete as in a text box")
            << "ShowInput"
            << "" << none << QStringList{"A", "B", "C", "key:Backspace", "key:Home", "key:Delete", "enter"} << title
            << ""
            << "B" << false << true << "B";
        // Escape neither confirms nor closes. The keypad is still open after the steps, so
        // whileShown hides it and the call returns false.
        QTest::newRow("Escape leaves the window open") << "ShowInput"
                                                       << "" << none << QStringList{"M", "key:Escape"} << title << ""
                                                       << "M" << true << false << "";
        // After Escape the entry can still be confirmed with 確定.
        QTest::newRow("Escape, then 確定") << "ShowInput"
                                           << "" << none << QStringList{"M", "key:Escape", "enter"} << title << ""
                                           << "M" << false << true << "M";
        QTest::newRow("keypad Enter") << "ShowInput"
                                      << "" << none << QStringList{"key:p", "key:Enter"} << title << ""
                                      << "p" << false << true << "p";
        QTest::newRow("離開") << "ShowInput"
                              << "" << none << QStringList{"A", "exit"} << title << ""
                              << "A" << false << false << "";
        QTest::newRow("close box") << "ShowInput"
                                   << "" << none << QStringList{"A", "close"} << title << ""
                                   << "A" << false << false << "";
        QTest::newRow("default, then typed")
            << "ShowInput"
            << "" << std::optional<QString>("AB") << QStringList{"C", "enter"} << title << ""
            << "ABC" << false << true << "ABC";
        QTest::newRow("EnterPWD") << "EnterPWD"
                                  << "" << none << QStringList{"A", "1", "key:b", "enter"} << "密碼輸入視窗"
                                  << "請輸入密碼.."
                                  << "***" << false << true << "A1b";
        // A preset "X" is masked as "*" like typed text, and 離開 returns false.
        QTest::newRow("EnterPWD, 離開") << "EnterPWD"
                                        << "" << std::optional<QString>("X") << QStringList{"exit"} << "密碼輸入視窗"
                                        << "請輸入密碼.."
                                        << "*" << false << false << "";
        QTest::newRow("ShowInput2 with a title")
            << "ShowInput2"
            << "會員編號" << none << QStringList{"V", "1", "key:Return"} << "會員編號"
            << "會員編號"
            << "V1" << false << true << "V1";
        // With an empty title, ShowInput2 looks like ShowInput: default caption and an empty
        // status.
        QTest::newRow("ShowInput2, empty title") << "ShowInput2"
                                                 << "" << none << QStringList{"V", "enter"} << title << ""
                                                 << "V" << false << true << "V";
    }

    void alphaEntry()
    {
        QFETCH(QString, method);
        QFETCH(QString, head);
        QFETCH(std::optional<QString>, initial);
        QFETCH(QStringList, steps);
        frmANumKey keypad;

        Seen seen;
        QString input = "unchanged";
        const bool result = whileShown(
            keypad, [&] { operate(keypad, alphaCaps(keypad), steps, seen, keypad.elaMsg); },
            [&] {
                if (method == "ShowInput")
                    return keypad.ShowInput(input, initial);
                if (method == "EnterPWD")
                    return keypad.EnterPWD(input, initial);
                return keypad.ShowInput2(input, head, initial);
            });

        checkEntry(seen, result, input);
        // The display keeps the keyboard whatever key was pressed.
        QCOMPARE(seen.focus, keypad.txtDisp);
        // isLoaded is expected false only when the close box ended the entry; 離開, 確定 and Escape
        // leave the keypad loaded.
        QCOMPARE(keypad.isLoaded(), !steps.contains("close"));
    }

    // Each call starts from an empty display and its own texts; the keyboard
    // goes to the display as soon as the window shows.
    void alphaEachCallStartsAfresh()
    {
        frmANumKey keypad;
        QString input;
        Seen first, second, third;
        QWidget *focusOnShow = nullptr;

        QVERIFY(!whileShown(
            keypad,
            [&] {
                operate(keypad, alphaCaps(keypad), {"A", "exit"}, first, keypad.elaMsg);
            },
            [&] { return keypad.ShowInput2(input, "代號"); }));
        QVERIFY(whileShown(
            keypad,
            [&] {
                // Read before any key is pressed, after whileShown has let the window's activation
                // events run.
                focusOnShow = keypad.focusWidget();
                operate(keypad, alphaCaps(keypad), {"key:s", "key:Return"}, second, keypad.elaMsg);
            },
            [&] { return keypad.EnterPWD(input); }));
        QCOMPARE(input, QString("s"));
        QVERIFY(whileShown(
            keypad,
            [&] {
                operate(keypad, alphaCaps(keypad), {"B", "enter"}, third, keypad.elaMsg);
            },
            [&] { return keypad.ShowInput(input); }));

        QCOMPARE(focusOnShow, keypad.txtDisp);
        QCOMPARE(first.shown, QString("A"));
        // A single "*" shows that the "A" typed in the cancelled first call was not carried into
        // the password entry.
        QCOMPARE(second.shown, QString("*"));
        QCOMPARE(second.caption, QString("密碼輸入視窗"));
        QCOMPARE(third.shown, QString("B"));
        // After the password call, the plain call is back to Normal echo, the default caption and
        // an empty status.
        QCOMPARE(third.echo, QLineEdit::Normal);
        QCOMPARE(third.caption, QString("英文數字輸入視窗"));
        QCOMPARE(third.status, QString());
        QCOMPARE(input, QString("B"));
        checkPlace(second);
        checkPlace(third);
    }

    void alphaKeys()
    {
        frmANumKey keypad;
        QString visible;
        // Captions of the visible caps in index order; the expected string fixes both which caps
        // show and the order they come in.
        for (int index = 0; index <= 30; ++index)
            if (!keypad.cmdAlpha[index]->isHidden())
                visible += keypad.cmdAlpha[index]->text();
        QCOMPARE(visible, QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ%.-"));
        QCOMPARE(keypad.cmdAlpha[0]->text(), QString("7"));
        QCOMPARE(keypad.cmdAlpha[28]->text(), QString("D"));
        QVERIFY(keypad.cmdAlpha[0]->isHidden());
        QVERIFY(keypad.cmdAlpha[28]->isHidden());

        // Every cap from index 1 on, with the hidden cap 28 among them, plus all number caps and
        // the four commands, must measure at least kFingerPixels each way. Each must also lie
        // wholly inside the keypad, checked by mapping its top-left and bottom-right pixels.
        QList<QPushButton *> keys(keypad.cmdAlpha.begin() + 1, keypad.cmdAlpha.end());
        keys << QList<QPushButton *>(keypad.cmdNum.begin(), keypad.cmdNum.end()) << keypad.cmdDel << keypad.cmdBack
             << keypad.cmdExit << keypad.cmdEnter;
        for (QPushButton *key : keys) {
            QVERIFY2(key->width() >= kFingerPixels && key->height() >= kFingerPixels, qPrintable(key->objectName()));
            QVERIFY(keypad.rect().contains(key->mapTo(&keypad, QPoint(0, 0))));
            QVERIFY(keypad.rect().contains(key->mapTo(&keypad, QPoint(key->width() - 1, key->height() - 1))));
        }
        QVERIFY(!keypad.txtDisp->isReadOnly());
        QVERIFY(keypad.cmdEnter->isDefault());
        QCOMPARE(keypad.txtDisp->font().pointSize(), 24);
        // Only the horizontal bits of the alignment are compared, so any vertical alignment
        // passes.
        QCOMPARE(keypad.txtDisp->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
};

// Generates main for this test class, so this file builds into a test program of its own.
QTEST_MAIN(TestFrmANumKey)
#include "tst_frmANumKey.moc"
