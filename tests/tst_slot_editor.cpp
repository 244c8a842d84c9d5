/*
 * Checks the slot editor: the command entry, the RETURN answer box, and the slot labels that fill
 * the entry from the board's read-out. Each case builds an Editor, a WindowFixture that brings the
 * window up and clears the board's traffic. It then types, clicks labels or presses Enter, and
 * checks the entry's colour and text, the blocks the simulated board received, the answer box and
 * any message boxes. A valid command starts with sixteen hex digits and is sent upper-cased as
 * "C:07" plus the text, in a 128-byte block. Red marks refused text until the next key; a second
 * Enter during a send waits its turn.
 */
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <ui/InformationPage.h>
#include <ui/SlotEditor.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The background the entry takes when Enter refuses its text.
const QColor Red(255, 0, 0);

// The entry's normal background, taken from the application palette's Base colour.
QColor windowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor backColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base);
}

// The command block the board receives for `command`.
QByteArray block(const QByteArray &command)
{
    // Pads with blanks to 128 bytes. "C:07" with sixteen digits is 20 bytes, so it gets 108
    // blanks. Commands must be 128 bytes or fewer.
    return command + QByteArray(128 - command.size(), ' ');
}

struct Editor : WindowFixture
{
    // plugged = false brings the window up without a board, which is the case where the answer box
    // shows "No USB".
    Editor(bool plugged = true)
        : WindowFixture(plugged)
    {
        if (!loadAndShow())
            qFatal("the window did not come up");
        // Traffic from start-up is cleared so that each case sees only what its own steps send.
        board.clearReceived();
    }
    SlotEditor &editor() { return window.slotEditor(); }
    QLineEdit *entry() { return editor().cmdEntry; }
    void enter(const QString &text)
    {
        entry()->setText(text);
        QTest::keyClick(entry(), Qt::Key_Return);
        // Lets the send and its answer finish before the caller looks at the result.
        settleEvents();
    }
    // Labels are found by object name anywhere under page 2's frame; a name not found gives null.
    QLabel *label(const QString &name) { return window.Frame1[2]->findChild<QLabel *>(name); }
    void clickLabel(const QString &name)
    {
        // (5, 5) is a point inside the label, so the press and release both land on it.
        QTest::mouseClick(label(name), Qt::LeftButton, {}, QPoint(5, 5));
    }
};

} // namespace

class TestSlotEditor : public QObject
{
    Q_OBJECT

private slots:
    void controlsAsDesigned();
    void enter_data();
    void enter();
    void labelClickPicksUpItsSlot_data();
    void labelClickPicksUpItsSlot();
    void onlyALeftClickOverTheLabelPicksUp_data();
    void onlyALeftClickOverTheLabelPicksUp();
    void pickedUpFailAndEmptySlotsTurnRed();
    void redStaysUntilTheNextKey_data();
    void redStaysUntilTheNextKey();
    void everyKeyReachesTheBox();
    void controlChords_data();
    void controlChords();
    void boxHoldsAtMost124Characters();
    void returnBoxShowsWhatTheCommandReturned();
    void enterDuringASendIsSentAfterIt();
};

void TestSlotEditor::controlsAsDesigned()
{
    Editor e;
    QLineEdit *entry = e.entry();
    QCOMPARE(entry->objectName(), QStringLiteral("cmdEntry"));
    QCOMPARE(entry->text(), QStringLiteral("CLICK ON COMMAND"));
    // Geometry is given in pixels as laid out at start-up.
    QCOMPARE(entry->geometry(), QRect(504, 368, 193, 33));
    QCOMPARE(entry->font().family(), QStringLiteral("MS Serif"));
    QCOMPARE(entry->font().pointSizeF(), 12.0);
    QVERIFY(entry->font().bold());
    QCOMPARE(entry->alignment(), Qt::AlignCenter);
    QCOMPARE(backColour(entry), windowColour());
    QVERIFY(entry->isEnabled());
    QCOMPARE(entry->accessibleName(), QStringLiteral("cmdEntry"));

    QLabel *label = e.editor().Label18;
    QCOMPARE(label->objectName(), QStringLiteral("Label18"));
    QCOMPARE(label->text(), QStringLiteral("RETURN"));
    QCOMPARE(label->geometry(), QRect(392, 400, 121, 17));
    QCOMPARE(label->font().pointSizeF(), 12.0);

    QLineEdit *answer = e.editor().retString;
    QCOMPARE(answer->objectName(), QStringLiteral("retString"));
    QCOMPARE(answer->accessibleName(), QStringLiteral("RETURN"));
    QCOMPARE(answer->geometry(), QRect(520, 400, 169, 25));
    QVERIFY(answer->text().isEmpty());
    QVERIFY(!answer->isEnabled());
    // The disabled answer box takes its background from the Window colour of the palette Qt keeps
    // for QMenu.
    QCOMPARE(backColour(answer), QApplication::palette("QMenu").color(QPalette::Window));
    QCOMPARE(answer->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(answer->font().pointSizeF(), 9.75);
    QVERIFY(answer->font().bold());
}

void TestSlotEditor::enter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // Rows give the typed text, whether the entry turns red, the command sent (empty for none),
    // the entry's text afterwards, the answer box's text and any message box.
    const QString digits = QStringLiteral("0123456789ABCDEF");
    // 'C' is a hex digit but 'L' is not, so the check fails at the second character and nothing is
    // sent.
    QTest::newRow("start text fails at position 2")
        << "CLICK ON COMMAND" << true << QByteArray() << "CLICK ON COMMAND"
        << "" << QString();
    QTest::newRow("sixteen digits are sent")
        << digits << false << QByteArray("C:070123456789ABCDEF") << digits << digits << QString();
    QTest::newRow("fifteen digits")
        << digits.left(15) << true << QByteArray() << digits.left(15) << "" << QString();
    // Only the first sixteen characters are checked; the rest goes out as typed, blanks and
    // punctuation included.
    QTest::newRow("twenty: the last four go untested")
        << digits + " :!Z" << false << QByteArray("C:070123456789ABCDEF :!Z") << digits + " :!Z"
        << digits + " :!Z" << QString();
    // Lower-case a to f pass, and the whole text, tail included, is upper-cased both in the block
    // and in the entry.
    QTest::newRow("a to f pass and go out in upper case")
        << "0123456789abcdef x" << false << QByteArray("C:070123456789ABCDEF X") << digits + " X"
        << digits + " X" << QString();
    QTest::newRow("blank among the sixteen")
        << "0123456 89ABCDEF" << true << QByteArray() << "0123456 89ABCDEF"
        << "" << QString();
    // The characters next to "0" to "9" and "A" to "F" in the code table.
    QTest::newRow("slash before 0")
        << "/123456789ABCDEF" << true << QByteArray() << "/123456789ABCDEF"
        << "" << QString();
    QTest::newRow("colon after 9")
        << "0123456789ABCDE:" << true << QByteArray() << "0123456789ABCDE:"
        << "" << QString();
    QTest::newRow("at sign before A")
        << "01234567@9ABCDEF" << true << QByteArray() << "01234567@9ABCDEF"
        << "" << QString();
    QTest::newRow("letter beyond F")
        << "0123456789ABCDEG" << true << QByteArray() << "0123456789ABCDEG"
        << "" << QString();
    // Empty text fails as short text does: red, nothing sent.
    QTest::newRow("empty") << "" << true << QByteArray() << ""
                           << "" << QString();
    const QString longest = digits + QString(108, u'7');
    // Sixteen digits and 108 sevens make 124 characters; with "C:07" that fills all 128 bytes, so
    // no blank is added.
    QTest::newRow("124 characters fill the block")
        << longest << false << QByteArray("C:07") + longest.toLatin1() << longest << longest
        << QString();
    // The euro sign goes out as the single byte 0x80.
    QTest::newRow("euro sign after the sixteen has a single-byte code")
        << digits + QStringLiteral("\u20AC") << false << QByteArray("C:070123456789ABCDEF\x80")
        << digits + QStringLiteral("\u20AC") << digits + QStringLiteral("\u20AC") << QString();
    // Refused in a box that names the character, as the command line refuses it.
    const QString cyrillic = digits + QStringLiteral("\u20AC\u0436");
    // This refusal is not shown in red: nothing is sent, both boxes keep their text, and one
    // message names the character.
    QTest::newRow("a character without a single-byte code is refused")
        << cyrillic << false << QByteArray() << cyrillic << QString()
        << QStringLiteral(
               "The command holds \"\u0436\", a character that cannot be sent to the board.");
}

void TestSlotEditor::enter()
{
    QFETCH(QString, text);
    QFETCH(bool, red);
    QFETCH(QByteArray, sent);
    QFETCH(QString, boxAfter);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    Editor e;
    // A known earlier answer shows whether the answer box was touched when nothing was sent.
    const QString earlier = QStringLiteral("earlier answer");
    e.editor().retString->setText(earlier);
    e.enter(text);
    QCOMPARE(backColour(e.entry()), red ? Red : windowColour());
    // Commands are compared as whole padded blocks.
    QCOMPARE(e.board.received(0x02),
             sent.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{block(sent)});
    QCOMPARE(e.entry()->text(), boxAfter);
    // Nothing sent leaves the return box as it was.
    QCOMPARE(e.editor().retString->text(), sent.isEmpty() ? earlier : answer);
    // messages.texts gathers the text of every message box shown during the case.
    QCOMPARE(e.messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
}

void TestSlotEditor::labelClickPicksUpItsSlot_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<quint8>("slot");
    for (const char *number :
         {"01", "04", "05", "06", "08", "09", "0C", "0D", "0E", "10", "18", "23"}) {
        // Label names use the lower-cased number, so "0C" gives "cmd0c" and slot 12, and "23"
        // gives "cmd23" and slot 35.
        const QString label = QStringLiteral("cmd") + QString::fromLatin1(number).toLower();
        QTest::newRow(qPrintable(label)) << label << quint8(QByteArray(number).toUInt(nullptr, 16));
    }
}

void TestSlotEditor::labelClickPicksUpItsSlot()
{
    QFETCH(QString, label);
    QFETCH(quint8, slot);
    Editor e;
    for (quint8 other : {0x01, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0C, 0x0D, 0x0E, 0x10, 0x18, 0x23})
        e.board.setSlotValue(other, QByteArray::number(other, 16).repeated(4));
    e.board.setSlotValue(slot, "FEEDC0DE12345678");
    // Opening tab 3 makes the read-out; clearing afterwards means the label click itself must send
    // nothing.
    e.clickTab(3);
    e.editor().retString->setText(QStringLiteral("kept"));
    e.board.clearReceived();

    e.clickLabel(label);
    QCOMPARE(e.entry()->text(), QStringLiteral("FEEDC0DE12345678"));
    // Picking up a slot leaves the answer box alone.
    QCOMPARE(e.editor().retString->text(), QStringLiteral("kept"));
    QVERIFY(e.board.commands().isEmpty());
}

void TestSlotEditor::onlyALeftClickOverTheLabelPicksUp_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("releasedOutside");
    QTest::addColumn<bool>("picksUp");
    QTest::newRow("left, let go over the label") << int(Qt::LeftButton) << false << true;
    QTest::newRow("right") << int(Qt::RightButton) << false << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false << false;
    QTest::newRow("left, let go outside the label") << int(Qt::LeftButton) << true << false;
}

void TestSlotEditor::onlyALeftClickOverTheLabelPicksUp()
{
    QFETCH(int, button);
    QFETCH(bool, releasedOutside);
    QFETCH(bool, picksUp);
    Editor e;
    e.board.setSlotValue(0x09, "0123456789ABCDEF");
    e.clickTab(3);
    e.board.clearReceived();
    QLabel *label = e.label(QStringLiteral("cmd09"));

    // The release goes to the label the press was made on, wherever the mouse is let go.
    const auto pressed = Qt::MouseButton(button);
    QTest::mousePress(label, pressed, {}, QPoint(5, 5));
    // The release point lies past the label's right edge when releasedOutside is set.
    QTest::mouseRelease(label, pressed, {},
                        releasedOutside ? QPoint(label->width() + 5, 5) : QPoint(5, 5));

    QCOMPARE(e.entry()->text(),
             picksUp ? QStringLiteral("0123456789ABCDEF") : QStringLiteral("CLICK ON COMMAND"));
    QVERIFY(e.board.commands().isEmpty());
}

void TestSlotEditor::pickedUpFailAndEmptySlotsTurnRed()
{
    Editor e;
    // An answer without its header fails the read-out at once; a time-out would have to be so
    // short that the other answers of the read-out could miss it on a busy machine.
    e.board.setReply("C:0601", SimulatedBoard::Reply("BAD!"));
    e.board.setSlotValue(0x04, QByteArray());
    e.clickTab(3);
    e.board.clearReceived();

    for (const char *label : {"cmd01", "cmd04"}) {
        e.clickLabel(QString::fromLatin1(label));
        QCOMPARE(e.entry()->text(),
                 QString::fromLatin1(label == QByteArray("cmd01") ? "FAIL" : ""));
        // Both "FAIL" and "" fail the hex check, so Enter turns the entry red and sends nothing.
        QTest::keyClick(e.entry(), Qt::Key_Return);
        QCOMPARE(backColour(e.entry()), Red);
        QVERIFY(e.board.commands().isEmpty());
    }
}

void TestSlotEditor::redStaysUntilTheNextKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QList<QByteArray>();
    QTest::newRow("Enter sends the slot's value")
        << int(Qt::Key_Return) << QList<QByteArray>{"C:070000000000000005"};
}

void TestSlotEditor::redStaysUntilTheNextKey()
{
    QFETCH(int, key);
    QFETCH(QList<QByteArray>, sent);
    Editor e;
    e.clickTab(3);
    // "nope" is refused, so the entry is red before the label is clicked.
    e.enter(QStringLiteral("nope"));
    QCOMPARE(backColour(e.entry()), Red);
    e.board.clearReceived();

    // A label click brings the slot's text on red; the next key, whatever it is, ends it.
    e.clickLabel(QStringLiteral("cmd05"));
    QCOMPARE(e.entry()->text(), QStringLiteral("0000000000000005"));
    QCOMPARE(backColour(e.entry()), Red);
    // Escape only ends the red; Return also sends "C:07" with the slot's value.
    QTest::keyClick(e.entry(), Qt::Key(key));
    settleEvents();
    QCOMPARE(backColour(e.entry()), windowColour());
    QCOMPARE(e.board.commands(), sent);
}

void TestSlotEditor::everyKeyReachesTheBox()
{
    Editor e;
    e.entry()->clear();
    // "12ab", then Backspace gives "12a", Left puts the cursor before "a", and Delete removes it,
    // leaving "12".
    QTest::keyClicks(e.entry(), QStringLiteral("12ab"));
    QTest::keyClick(e.entry(), Qt::Key_Backspace);
    QTest::keyClick(e.entry(), Qt::Key_Left);
    QTest::keyClick(e.entry(), Qt::Key_Delete);
    // Typed text keeps its case until Enter.
    QCOMPARE(e.entry()->text(), QStringLiteral("12"));
    QTest::keyClicks(e.entry(), QStringLiteral("c"));
    QCOMPARE(e.entry()->text(), QStringLiteral("12c"));
    QVERIFY(e.board.commands().isEmpty());
}

void TestSlotEditor::controlChords_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<QByteArray>>("sent");
    // Ctrl+M gives the carriage-return control code, so it is taken as Enter; Ctrl+N is not.
    QTest::newRow("Ctrl+M is Enter") << int(Qt::Key_M) << QList<QByteArray>{"C:070123456789ABCDEF"};
    QTest::newRow("Ctrl+N is no Enter") << int(Qt::Key_N) << QList<QByteArray>();
}

void TestSlotEditor::controlChords()
{
    QFETCH(int, key);
    QFETCH(QList<QByteArray>, sent);
    Editor e;
    // Turns the entry red first, so the chord's effect on the colour can be seen.
    e.enter(QStringLiteral("nope"));
    QCOMPARE(backColour(e.entry()), Red);
    e.entry()->setText(QStringLiteral("0123456789ABCDEF"));

    QTest::keyClick(e.entry(), Qt::Key(key), Qt::ControlModifier);
    settleEvents();

    // A chord gives its control code: the box turns back as for any key, and the text stays.
    QCOMPARE(backColour(e.entry()), windowColour());
    QCOMPARE(e.entry()->text(), QStringLiteral("0123456789ABCDEF"));
    QCOMPARE(e.board.commands(), sent);
}

void TestSlotEditor::boxHoldsAtMost124Characters()
{
    Editor e;
    e.entry()->clear();
    // Of the 130 characters typed, the entry keeps 124.
    QTest::keyClicks(e.entry(), QString(130, u'A'));
    QCOMPARE(e.entry()->text(), QString(124, u'A'));
    QTest::keyClick(e.entry(), Qt::Key_Return);
    settleEvents();
    // "C:07" and 124 characters fill the block without a blank.
    QCOMPARE(e.board.received(0x02), QList<QByteArray>{"C:07" + QByteArray(124, 'A')});
}

void TestSlotEditor::returnBoxShowsWhatTheCommandReturned()
{
    {
        // Like the slot boxes, the box keeps an answer up to its first NUL.
        Editor e;
        // The answer box keeps the text up to the first NUL, "done", and drops the rest.
        e.board.setAnswer("C:070123456789ABCDEF", QByteArray("done\0\0junk", 10));
        e.enter(QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(e.editor().retString->text(), QStringLiteral("done"));
    }
    {
        Editor e;
        // The board never answers this command; with a 30 ms reply timeout the answer box shows
        // "FAIL".
        e.board.setSilent("C:070123456789ABCDEF");
        e.window.link().setReplyTimeout(30ms);
        e.enter(QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(e.editor().retString->text(), QStringLiteral("FAIL"));
    }
    {
        Editor e(false);
        // With no board plugged in, the answer box shows "No USB".
        e.enter(QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(e.editor().retString->text(), QStringLiteral("No USB"));
    }
}

void TestSlotEditor::enterDuringASendIsSentAfterIt()
{
    Editor e;
    // The first command's answer is held back by the delay given to setAnswer, so the timer below
    // fires while the first send is still waiting.
    e.board.setAnswer("C:071111111111111111", "first", 200);
    QString whileWaiting;
    QTimer::singleShot(50, [&] {
        e.enter(QStringLiteral("2222222222222222"));
        // Read just after the second Enter, while the first send is still waiting; the answer box
        // is expected to be empty then.
        whileWaiting = e.editor().retString->text();
        // Edited after Enter: the send that waits keeps the text of its Enter.
        e.entry()->setText(QStringLiteral("3333333333333333"));
    });
    e.enter(QStringLiteral("1111111111111111"));
    // Waits until the window's action queue has nothing left running.
    QVERIFY(runEventsUntil([&] { return !e.window.actions().running(); }));

    QCOMPARE(whileWaiting, QString());
    QCOMPARE(e.board.commands(),
             QList<QByteArray>({"C:071111111111111111", "C:072222222222222222"}));
    // Both commands are sent in the order their Enter keys came; the edited third text is never
    // sent, and the answer box ends with the second command's answer.
    QCOMPARE(e.editor().retString->text(), QStringLiteral("2222222222222222"));
}

QTEST_MAIN(TestSlotEditor)
#include "tst_slot_editor.moc"
