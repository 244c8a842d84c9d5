/*
 * Drives the terminal tab: its layout, the command line that sends typed commands to the simulated
 * board, key handling, the output box that echoes board answers, the boot file list read from the
 * start folder, and the static digit key filter. Console loads a window without a board, plugs one
 * in with normal or download-mode endpoints, shows the window and switches to tab 7. It then
 * clears the output and forgets what the board received, so each test sees only its own traffic.
 * Commands go out as 128-byte blocks on endpoint 0x02, and answers come in on 0x82.
 * TestPage::terminal() is checked next to the box as a count in which a line break counts two.
 */
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <ui/CommandButton.h>
#include <ui/TestPage.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QString WrongEndpoints = QStringLiteral("Wrong Enpoints setup");

// Pads a command with blanks to the 128-byte block the link sends; the commands given here are at
// most 128 bytes.
QByteArray block(const QByteArray &command)
{
    return command + QByteArray(128 - command.size(), ' ');
}

struct Console : WindowFixture
{
    // downloadMode picks the endpoint layout the plugged board reports; without a shown window no
    // test can go on, hence qFatal.
    explicit Console(bool downloadMode = false)
        : WindowFixture(false)
    {
        board.plugIn(downloadMode ? SimulatedBoard::DownloadModeEndpoints
                                  : SimulatedBoard::NormalEndpoints);
        if (!loadAndShow())
            qFatal("the window did not come up");
        clickTab(7);
        // Clearing the output and the board's record after load means both start empty for the
        // test.
        page().Clear_Click();
        board.clearReceived();
    }
    TestPage &page() { return window.testPage(); }
    QString terminalText() { return page().Outputwindow->toPlainText(); }
    // Presses Return on the command line, then settles events so the send and any answer are
    // processed before the test reads them.
    void enter(const QString &text)
    {
        page().CmdCommandLine->setText(text);
        QTest::keyClick(page().CmdCommandLine, Qt::Key_Return);
        settleEvents();
    }
    // The board sends `chunk` on its answer endpoint and the receiver echoes it.
    void answer(const QByteArray &chunk)
    {
        board.send(0x82, {chunk});
        settleEvents();
    }
};

} // namespace

class TestTerminal : public QObject
{
    Q_OBJECT

private slots:
    void controlsAsDesigned();
    void commandLine_data();
    void commandLine();
    void otherKeysTypeAsUsual();
    void controlChords_data();
    void controlChords();
    void afterRemovalTheCommandLineStillTries();
    void enterDuringACommandIsSentAfterIt();
    void clearEmptiesTheTerminal();
    void terminalLimitCountsTheBoxText_data();
    void terminalLimitCountsTheBoxText();
    void controlCharactersShowAsOneSymbolEach();
    void bootFilesOfTheStartFolder();
    void digitKeyFilter_data();
    void digitKeyFilter();
};

// Checks names, positions and texts of the tab's controls; line edits also carry their object name
// as accessible name.
void TestTerminal::controlsAsDesigned()
{
    Console c;
    TestPage &p = c.page();
    QPlainTextEdit *out = p.Outputwindow;
    QCOMPARE(out->objectName(), QStringLiteral("Outputwindow"));
    QCOMPARE(out->geometry(), QRect(16, 24, 337, 337));
    QVERIFY(!out->isReadOnly());
    QCOMPARE(out->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(out->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(out->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(out->font().family(), QStringLiteral("Terminal"));
    QCOMPARE(out->font().pointSizeF(), 6.0);
    QCOMPARE(out->font().weight(), QFont::Bold);

    const QList<std::tuple<QWidget *, QString, QString, QRect>> controls = {
        {p.Clear, "Clear", "Clear Output Window", QRect(360, 24, 81, 33)},
        {p.TxtDEBUG, "TxtDEBUG", "", QRect(520, 48, 161, 28)},
        {p.TxtSerialEntry, "TxtSerialEntry", "31000000", QRect(520, 104, 97, 28)},
        {p.cmdDnldFirmware, "cmdDnldFirmware", "FIRMWARE", QRect(520, 336, 73, 17)},
        {p.cmdDnldBootLoader, "cmdDnldBootLoader", "LOADER", QRect(520, 360, 73, 17)},
        {p.Label9, "Label9", "File list of all usb_boot_xx.bin files available",
         QRect(16, 376, 249, 25)},
        {p.tstProgState, "tstProgState", "Flash Program", QRect(520, 392, 145, 33)},
        {p.fllstusbboot, "fllstusbboot", "", QRect(16, 400, 249, 58)},
        {p.cmdSelusbboot, "cmdSelusbboot", "Select File", QRect(280, 400, 41, 57)},
        {p.CmdCommandLine, "CmdCommandLine", "C:40", QRect(16, 472, 401, 26)},
    };
    // Widgets that are no line edit, button or label get only their name and geometry checked.
    for (const auto &[widget, name, text, place] : controls) {
        QCOMPARE(widget->objectName(), name);
        QCOMPARE(widget->geometry(), place);
        if (auto *box = qobject_cast<QLineEdit *>(widget)) {
            QCOMPARE(box->text(), text);
            QCOMPARE(box->accessibleName(), name);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            QCOMPARE(button->text(), text);
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(label->text(), text);
        }
    }
    // The list's accessible name is the text of the label above it.
    QCOMPARE(p.fllstusbboot->accessibleName(), p.Label9->text());
    QCOMPARE(p.TxtSerialEntry->font().pointSizeF(), 13.5);
    QVERIFY(p.TxtSerialEntry->font().bold());
    QCOMPARE(p.CmdCommandLine->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(p.CmdCommandLine->font().pointSizeF(), 12.0);
}

// Only text starting with upper-case "C:" is sent, as one padded block. Characters must map to one
// byte each, and a command may hold at most 128 of them. With download-mode endpoints a valid
// command is refused with WrongEndpoints, while other text is ignored before that check.
void TestTerminal::commandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("downloadMode");
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QStringList>("messages");
    const QList<QByteArray> none;
    QTest::newRow("C:20 is sent once")
        << "C:20" << false << QList<QByteArray>{block("C:20")} << QStringList();
    QTest::newRow("c:20 does nothing") << "c:20" << false << none << QStringList();
    QTest::newRow("leading blank does nothing") << " C:20" << false << none << QStringList();
    QTest::newRow("one character does nothing") << "C" << false << none << QStringList();
    QTest::newRow("empty does nothing") << "" << false << none << QStringList();
    QTest::newRow("letters with the download endpoint: nothing")
        << "hello" << true << none << QStringList();
    QTest::newRow("C:20 with the download endpoint: refused")
        << "C:20" << true << none << QStringList{WrongEndpoints};
    QTest::newRow("C: alone is sent")
        << "C:" << false << QList<QByteArray>{block("C:")} << QStringList();
    // "C:" plus 126 nines is exactly 128 characters, so the block needs no padding; one more nine
    // gives 129 and the refusal.
    const QString longest = QStringLiteral("C:") + QString(126, u'9');
    QTest::newRow("128 characters fill the block")
        << longest << false << QList<QByteArray>{longest.toLatin1()} << QStringList();
    QTest::newRow("129 characters are refused")
        << longest + "9" << false << none
        << QStringList{"The command has 129 characters; a command has at most 128."};
    // The euro sign maps to byte 0x80 through the single-byte code page; omega has no byte, and
    // the refusal names it.
    QTest::newRow("euro sign has a single-byte code")
        << QStringLiteral("C:\u20AC") << false << QList<QByteArray>{block("C:\x80")}
        << QStringList();
    QTest::newRow("omega has none")
        << QStringLiteral("C:\u03A9") << false << none
        << QStringList{QStringLiteral(
               "The command holds \"\u03A9\", a character that cannot be sent to the board.")};
}

void TestTerminal::commandLine()
{
    QFETCH(QString, text);
    QFETCH(bool, downloadMode);
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QStringList, messages);
    Console c(downloadMode);
    // Only an answered row has an echoed line to check at the end.
    const bool answered = text == QStringLiteral("C:20") && !downloadMode;
    // The simulated board answers only "C:20" of these.
    if (!answered)
        c.window.link().setReplyTimeout(std::chrono::milliseconds(30));
    // The spy proves the key still reached QLineEdit, which emits returnPressed once.
    QSignalSpy typed(c.page().CmdCommandLine, &QLineEdit::returnPressed);
    c.enter(text);
    QCOMPARE(c.board.received(0x02), blocks);
    QCOMPARE(c.messages.texts, messages);
    // The text stays, and Enter went on to the box.
    QCOMPARE(c.page().CmdCommandLine->text(), text);
    QCOMPARE(typed.count(), 1);
    if (answered)
        QCOMPARE(c.terminalText(), QStringLiteral("OK :270B0A40\n"));
}

// Ordinary keys edit the line and Escape leaves it as it is; nothing goes out until Enter on the
// keypad, which sends like Return.
void TestTerminal::otherKeysTypeAsUsual()
{
    Console c;
    QLineEdit *line = c.page().CmdCommandLine;
    line->clear();
    QTest::keyClicks(line, QStringLiteral("C:21x"));
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, Qt::Key_Escape);
    QCOMPARE(line->text(), QStringLiteral("C:21"));
    QVERIFY(c.board.commands().isEmpty());
    QTest::keyClick(line, Qt::Key_Enter);
    settleEvents();
    QCOMPARE(c.board.commands(), QList<QByteArray>{"C:21"});
}

// Ctrl+M counts as Enter and sends the line; Ctrl+N sends nothing. In both cases the text stays.
void TestTerminal::controlChords_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::newRow("Ctrl+M is Enter") << int(Qt::Key_M) << QList<QByteArray>{"C:20"};
    QTest::newRow("Ctrl+N is no Enter") << int(Qt::Key_N) << QList<QByteArray>();
}

void TestTerminal::controlChords()
{
    QFETCH(int, key);
    QFETCH(QList<QByteArray>, sent);
    Console c;
    QLineEdit *line = c.page().CmdCommandLine;
    line->setText(QStringLiteral("C:20"));

    QTest::keyClick(line, Qt::Key(key), Qt::ControlModifier);
    settleEvents();

    QCOMPARE(c.board.commands(), sent);
    QCOMPARE(line->text(), QStringLiteral("C:20"));
}

void TestTerminal::afterRemovalTheCommandLineStillTries()
{
    Console c;
    c.board.pullOut();
    // The status turns to USB OFF only once the removal event has been handled, so the test runs
    // events until then.
    QVERIFY(runEventsUntil([&] { return c.window.TxtUSB->text() == "USB OFF"; }));
    // The removal leaves the endpoints' state: no refusal, the detached pipe fails quietly.
    c.window.link().setReplyTimeout(std::chrono::milliseconds(30));
    c.enter(QStringLiteral("C:20"));
    // The send after removal shows no message and echoes nothing, since nothing answers.
    QVERIFY(c.messages.texts.isEmpty());
    QCOMPARE(c.window.link().endpointsOk(), 1);
    QCOMPARE(c.terminalText(), QString());
}

// C:30 answers after 200 ms, and the timer presses Enter for C:31 at 50 ms while C:30 still waits.
// sentAtOnce records whether C:31 reached the board inside that Enter; it must not, and it goes
// out once C:30 has ended.
void TestTerminal::enterDuringACommandIsSentAfterIt()
{
    Console c;
    c.board.setAnswer("C:30", "slow", 200);
    c.board.setAnswer("C:31", "fast");
    bool sentAtOnce = true;
    QTimer::singleShot(50, [&] {
        c.enter(QStringLiteral("C:31"));
        sentAtOnce = c.board.commands().size() > 1;
        // C:32 never goes out, so the held command keeps the text it had when Enter was pressed.
        c.page().CmdCommandLine->setText(QStringLiteral("C:32"));
    });
    c.enter(QStringLiteral("C:30"));
    // Waits until the actions report nothing running, then settles so the second answer is echoed
    // too.
    QVERIFY(runEventsUntil([&] { return !c.window.actions().running(); }));
    settleEvents();
    QVERIFY(!sentAtOnce);
    QCOMPARE(c.board.commands(), QList<QByteArray>({"C:30", "C:31"}));
    QCOMPARE(c.terminalText(), QStringLiteral("OK :slow\nOK :fast\n"));
}

// Clear empties the box, including text typed into it, and the terminal count. A later answer
// starts again from empty: "OK :two" plus a break is 8 characters in the box and 9 counted.
void TestTerminal::clearEmptiesTheTerminal()
{
    Console c;
    c.answer("OK :one");
    c.page().Outputwindow->appendPlainText(QStringLiteral("typed by the user"));
    QTest::mouseClick(c.page().Clear, Qt::LeftButton);
    QCOMPARE(c.terminalText(), QString());
    QCOMPARE(c.page().terminal().length(), 0);
    c.answer("OK :two");
    QCOMPARE(c.terminalText(), QStringLiteral("OK :two\n"));
    QCOMPARE(c.page().terminal().length(), 9);
}

void TestTerminal::terminalLimitCountsTheBoxText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qsizetype>("lengthAfter");
    // A 12-byte answer: appended while the box and it stay below 64000 characters; at the
    // limit the box is emptied and the answer shown alone.
    const QString filler = QString(63987, u'x');
    // 63987 + 12 = 63999 stays below 64000, so the answer is appended and the count grows by 12
    // plus 2 for CRLF.
    QTest::newRow("one below the limit: appended") << filler << true << qsizetype(63987 + 14);
    // 63988 + 12 = 64000 reaches the limit, so only the answer and its CRLF, 14 characters,
    // remain.
    QTest::newRow("exactly at the limit: emptied, then shown")
        << filler + "x" << false << qsizetype(14);
    // A line break in the box counts two characters, CR and LF.
    QTest::newRow("user's line break counts two")
        << QString(63985, u'x') + "\n" + "x" << false << qsizetype(14);
    // 63984 + 2 + 1 = 63987, one below the limit, so the answer is appended.
    QTest::newRow("one line break one below: appended")
        << QString(63984, u'x') + "\n" + "x" << true << qsizetype(63987 + 14);
}

void TestTerminal::terminalLimitCountsTheBoxText()
{
    QFETCH(QString, before);
    QFETCH(bool, kept);
    QFETCH(qsizetype, lengthAfter);
    Console c;
    // The box is filled directly, so the count is taken from the box text rather than from earlier
    // echoes.
    c.page().Outputwindow->setPlainText(before);
    c.answer("OK :270B0A40");
    QCOMPARE(c.terminalText(), (kept ? before : QString()) + "OK :270B0A40\n");
    QCOMPARE(c.page().terminal().length(), lengthAfter);
}

void TestTerminal::controlCharactersShowAsOneSymbolEach()
{
    Console c;
    // The literal is split so that a hex escape does not take the letter after it; its length is
    // given because it holds a NUL byte.
    c.answer(QByteArray("OK :\x01"
                        "A\0B\x7F\tC\x81"
                        "D\r\nE",
                        16));
    // Control bytes show as one Control Pictures symbol each, the tab stays, 0x81 becomes U+FFFD,
    // and CR LF becomes one line break in the box.
    QCOMPARE(c.terminalText(), QStringLiteral("OK :\u2401A\u2400B\u2421\tC\uFFFDD\nE\n"));
    // One character per byte, and the line break after it.
    QCOMPARE(c.page().terminal().length(), 16 + 2);
}

// Only names of the form usb_boot_*.bin in any case are listed, an empty middle included. They are
// sorted regardless of case, with "usb_boot_.bin" first. Other names, other extensions, a prefix
// before usb_boot and a directory are left out.
void TestTerminal::bootFilesOfTheStartFolder()
{
    QTemporaryDir start;
    for (const char *name :
         {"usb_boot_b.bin", "usb_boot_a.bin", "USB_BOOT_C.BIN", "usb_boot_.bin", "other.bin",
          "usb_boot_a.txt", "my_usb_boot_a.bin", "usb_boot.bin", "usb_bootloader.bin"}) {
        QFile file(start.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(start.path()).mkdir(QStringLiteral("usb_boot_folder.bin")));
    // The list is read from the current directory while the window is built, so the folder is
    // changed only around building the Console. The unique_ptr lets it outlive that span.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(start.path()));
    auto c = std::make_unique<Console>();
    QVERIFY(QDir::setCurrent(before));

    QListWidget *list = c->page().fllstusbboot;
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    QCOMPARE(names,
             QStringList({"usb_boot_.bin", "usb_boot_a.bin", "usb_boot_b.bin", "USB_BOOT_C.BIN"}));

    // "Select File", "FIRMWARE" and "LOADER" do nothing; a click in the list turns the first
    // green.
    CommandButton *select = c->page().cmdSelusbboot;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QCOMPARE(select->palette().color(QPalette::Button), buttonFace);
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(select),
                                    static_cast<QAbstractButton *>(c->page().cmdDnldFirmware),
                                    static_cast<QAbstractButton *>(c->page().cmdDnldBootLoader)})
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(select->palette().color(QPalette::Button), buttonFace);
    // Clicks the third list item; any item selected turns the Select File button green.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QCOMPARE(select->palette().color(QPalette::Button), QColor(0, 255, 0));
    QVERIFY(c->board.commands().isEmpty());
    QVERIFY(c->messages.texts.isEmpty());
}

// Codes 8 and 13 and the ends of the digit range, 48 and 57, pass; their neighbours 47 and 58,
// other keys, negatives and the qint16 limits become 0.
void TestTerminal::digitKeyFilter_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kept");
    for (int code : {8, 13, 48, 57})
        QTest::addRow("%d kept", code) << code << code;
    for (int code : {47, 58, 65, 0, 9, -1, -32768, 32767})
        QTest::addRow("%d becomes 0", code) << code << 0;
}

void TestTerminal::digitKeyFilter()
{
    QFETCH(int, code);
    QFETCH(int, kept);
    qint16 key = qint16(code);
    // DigitKeyFilter returns its result and also writes it back into the argument.
    QCOMPARE(TestPage::DigitKeyFilter(key), qint16(kept));
    QCOMPARE(key, qint16(kept));
}

QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
