/*
 * Checks how the program comes up: the main window as designed, loading with and without a
 * simulated board, Main ending early when its back end is missing or fails to start, plug-and-play
 * notification after load, string and picture lookups, plain-text message boxes, and command-line
 * parsing of the built program. Most cases build a WindowFixture, call load() and then read
 * widgets, the recorded messages and the commands the simulated board received. The
 * missing-component case calls Main directly with its own board and message recorder. LangBase is
 * a global that the string-lookup cases set before relying on it.
 */
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <ui/ExternFunct.h>
#include <ui/MainWindow.h>
#include <ui/MessageBoxes.h>
#include <ui/Twips.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Expected text of string 207; the missing-component case compares the whole message with it,
// followed by CRLF and the failure number.
const QString Text207
    = QStringLiteral("USBIOCOM object is not registered. Use 'regsvr32 usbiocom.dll'.");

// The status box shows the USB state through the Base role of its palette, so colour checks read
// that role rather than the text.
QColor statusColour(const MainWindow &window)
{
    return window.TxtUSB->palette().color(QPalette::Base);
}

// True when any top-level widget is shown; it proves that Main returned before a window appeared.
bool anyWindowVisible()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget *w) { return w->isVisible(); });
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void windowLooksAsDesigned();
    void startsWithoutBoard();
    void startsWithBoard();
    void missingComponentEndsTheProgramWithoutWindow_data();
    void missingComponentEndsTheProgramWithoutWindow();
    void plugAndPlayNotificationIsOnAfterLoad_data();
    void plugAndPlayNotificationIsOnAfterLoad();
    void stringTableAndPictures();
    void messageBoxShowsItsTextAsItStands();
    void commandLineIsReadWithoutDisplay_data();
    void commandLineIsReadWithoutDisplay();
};

// No load() here, so the status box still carries its designed text and pink colour.
void TestStartup::windowLooksAsDesigned()
{
    WindowFixture f;
    QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB Status"));
    QCOMPARE(statusColour(f.window), QColor(0xFF, 0x80, 0x80));
    QCOMPARE(f.window.TxtUSB->geometry(), QRect(616, 3, 73, 23));
    QCOMPARE(f.window.TxtUSB->alignment(), Qt::AlignCenter);
    QCOMPARE(f.window.TxtUSB->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.window.TxtUSB->font().pointSizeF(), 9.75);
    QCOMPARE(f.window.size(), QSize(828, 565));
}

void TestStartup::startsWithoutBoard()
{
    // With the fixture's argument false, loading finds no board: the status turns to USB OFF in
    // red, and no message is shown.
    WindowFixture f(false);
    QVERIFY(f.load());
    QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB OFF"));
    QCOMPARE(statusColour(f.window), QColor(Qt::red));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("TorvelEVM Full V1.27"));
    QVERIFY(f.messages.texts.isEmpty());
    QCOMPARE(f.window.curTab(), 1);
    QCOMPARE(f.window.imageBitmapRef(), 101);
    QCOMPARE(f.window.imageIconRef(), 109);
    QVERIFY(!f.window.windowIcon().isNull());
    QVERIFY(f.window.link().replyFlag());
}

void TestStartup::startsWithBoard()
{
    // The default fixture has a board, so loading reports USB OK in green and one good endpoint
    // set.
    WindowFixture f;
    QVERIFY(f.load());
    QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB OK"));
    QCOMPARE(statusColour(f.window), QColor(Qt::green));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("TorvelEVM Full V1.27"));
    QVERIFY(f.messages.texts.isEmpty());
    QCOMPARE(f.window.link().endpointsOk(), 1);
    // Loading sends nothing to the board.
    QVERIFY(f.board.commands().isEmpty());
}

// Each row gives whether Main gets a board, the start failure that board reports, and the number
// expected after the text; with no back end the failure value is unused and -1 is shown.
void TestStartup::missingComponentEndsTheProgramWithoutWindow_data()
{
    QTest::addColumn<bool>("backendPresent");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("number");
    QTest::newRow("back end cannot start") << true << -2147221164 << "-2147221164";
    QTest::newRow("no back end") << false << 0 << "-1";
}

void TestStartup::missingComponentEndsTheProgramWithoutWindow()
{
    QFETCH(bool, backendPresent);
    QFETCH(int, failure);
    QFETCH(QString, number);
    SimulatedBoard board(BoardInterfaceClass);
    board.plugIn();
    board.setStartFailure(failure);
    RecordingMessages messages;
    // Text 207 is found only once Main has set the base of the string table itself.
    LangBase = 0;

    // Main returns 1 and shows exactly one message, and no top-level window is left visible.
    QCOMPARE(Main(backendPresent ? &board : nullptr, &messages), 1);
    QCOMPARE(messages.texts, QStringList{Text207 + QStringLiteral("\r\n") + number});
    QVERIFY(!anyWindowVisible());
    // LangBase ends at 100, the base the other cases use for the string table.
    QCOMPARE(LangBase, qint16(100));
}

void TestStartup::plugAndPlayNotificationIsOnAfterLoad_data()
{
    QTest::addColumn<bool>("switchOffFails");
    QTest::newRow("no fault") << false;
    QTest::newRow("switching off fails: shown, load goes on") << true;
}

// Switching off plug-and-play events during load may fail; the failure's status text is then the
// only message, and load still succeeds with USB OK.
void TestStartup::plugAndPlayNotificationIsOnAfterLoad()
{
    QFETCH(bool, switchOffFails);
    WindowFixture f;
    const UsbStatus failure = usbStatus(0xE0004321u);
    if (switchOffFails)
        f.board.failOperation(UsbOp::DisablePnPEvents, failure);
    QVERIFY(f.load());
    QCOMPARE(f.messages.texts,
             switchOffFails ? QStringList{usbStatusText(failure)} : QStringList());
    QCOMPARE(f.window.TxtUSB->text(), QStringLiteral("USB OK"));

    // A board plugged in afterwards is announced.
    QSignalSpy arrivals(f.window.link().linkObject(QStringLiteral("USBDevice")),
                        &USBIOCOMObject::PnPAddNotification);
    f.board.plugIn();
    QVERIFY(arrivals.wait(2000));
}

// LoadResString takes an absolute id, so callers add LangBase; id 999 has no entry and gives an
// empty string. Picture 102 has no path, while 101 loads and 109 is a 32×32 icon.
void TestStartup::stringTableAndPictures()
{
    LangBase = 100;
    QCOMPARE(LoadResString(LangBase + 81), QStringLiteral("USB OFF"));
    QCOMPARE(LoadResString(LangBase + 105), QStringLiteral("Wrong Enpoints setup"));
    QCOMPARE(LoadResString(LangBase + 138), QStringLiteral("Unknown Trigger"));
    QCOMPARE(LoadResString(999), QString());

    QVERIFY(!QPixmap(ResourcePicturePath(101)).isNull());
    const QPixmap icon(ResourcePicturePath(109));
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(ResourcePicturePath(102), QString());
}

// Markup in a board answer must show literally: the box uses PlainText, keeps the program title
// and has one button.
void TestStartup::messageBoxShowsItsTextAsItStands()
{
    MessageBoxes boxes;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QList<QAbstractButton *> buttons;
    // The zero-delay timer fires inside showMessage's modal loop, records the box and accepts it
    // so the test does not block.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            buttons = box->buttons();
            box->accept();
        }
    });
    // An answer of the board that looks like markup.
    boxes.showMessage(QStringLiteral("FAIL<b>bold</b>"));

    QCOMPARE(title, QStringLiteral("TorvelEVM"));
    QCOMPARE(text, QStringLiteral("FAIL<b>bold</b>"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons.size(), 1);
}

// Help exits 0 and prints to stdout; errors exit 2 and print to stderr, so each row names its exit
// code and the texts to find.
void TestStartup::commandLineIsReadWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Texts the output must hold, on stdout for help, on stderr for an error.
    QTest::addColumn<QStringList>("shown");
    const QStringList help{QStringLiteral("Usage: %1 [options]").arg(TORVELEVM_PROGRAM),
                           "--simulated-board   Work with a simulated board.",
                           "--device <VID:PID>  Take only the USB device"};
    QTest::newRow("help") << QStringList{"--help"} << 0 << help;
    QTest::newRow("short help") << QStringList{"-h"} << 0 << help;
    // --help-all adds the toolkit's own options, such as --platform, to the program's ones.
    QTest::newRow("help with the toolkit's options")
        << QStringList{"--help-all"} << 0
        << QStringList{"--simulated-board", "--device <VID:PID>", "--platform <platformName"};
    QTest::newRow("unknown option") << QStringList{"--simulated-board", "--bogus"} << 2
                                    << QStringList{"torvelevm: Unknown option 'bogus'.\n"};
    // The first part has five hex digits, so it fails the VID:PID form.
    QTest::newRow("device that is no product id")
        << QStringList{"--device", "12345:abcd"} << 2
        << QStringList{"torvelevm: --device wants VID:PID, two four-digit hexadecimal numbers "
                       "such as 1234:abcd, not \"12345:abcd\"\n"};
    QTest::newRow("device without value")
        << QStringList{"--device"} << 2
        << QStringList{"torvelevm: Missing value after '--device'.\n"};
    // The toolkit takes its own options out first (here the platform, which needs no display).
    QTest::newRow("toolkit's option before an unknown one")
        << QStringList{"-platform", "offscreen", "--bogus"} << 2
        << QStringList{"torvelevm: Unknown option 'bogus'.\n"};
}

// Runs the built program with the display variables removed, so parsing must finish and exit
// before any window is needed; the 30-second wait bounds a hang.
void TestStartup::commandLineIsReadWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, shown);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TORVELEVM_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // On a wrong exit code the failure prints stderr, which holds the program's error text.
    QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
    // Each expected text is searched in stdout for exit code 0 and in stderr otherwise.
    for (const QString &text : shown)
        QVERIFY2((exitCode == 0 ? out : err).contains(text), qPrintable(out + err));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
