/*
 * Tests BoardLink::DownLoadCommand, which writes one command block to the board and waits for its
 * answer, through LinkFixture's link, simulated board, terminal and message recorder. A command
 * goes out padded to 128 bytes on endpoint 0x02. Each answer chunk on 0x82 is echoed to the
 * terminal with CRLF, and the last chunk before the wait ends becomes the result. lastCommandEnd
 * tells how the last command ended, lastReadCount gives the size of the last answer, and txBuffer
 * holds the last block. The write pipe's failures and its WriteComplete requeueing are covered
 * too.
 */
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

using End = BoardLink::CommandEnd;

namespace {

// Status given to failing operations; FailureText is the message the recorder should then hold.
const UsbStatus Failure = usbStatus(0xE0001234u);
const QString FailureText = usbStatusText(Failure);
// For commands the board never answers, so those tests end quickly yet still wait for real.
constexpr auto ShortTimeout = 300ms;
// Long enough that an answer the board gives always comes in time, even on a busy machine.
constexpr auto AnswerTimeout = 3s;

QByteArray block(const QByteArray &command)
{
    return command + QByteArray(128 - command.size(), ' ');
}

// A loaded link; tests that wait for a time-out shorten the wait.
struct Transaction : LinkFixture
{
    // Loads first, then sets the long wait so that answered commands never time out.
    Transaction()
    {
        load();
        link.setReplyTimeout(AnswerTimeout);
    }
    // Runs `action` once the wait of the next command has begun.
    template<typename Action> void duringWait(Action action, std::chrono::milliseconds after = 20ms)
    {
        // The timer is tied to the link and fires while DownLoadCommand runs its wait, after 20 ms
        // by default.
        QTimer::singleShot(after, &link, action);
    }
};

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void answersBecomeText_data();
    void answersBecomeText();
    void commandBlockIsPaddedWithBlanks_data();
    void commandBlockIsPaddedWithBlanks();
    void commandsThatDoNotFitAreRefused_data();
    void commandsThatDoNotFitAreRefused();
    void timeOutGivesFailAlone();
    void programWaitTakesAnAnswerAfterOneSecond();
    void lastChunkOfTheDrainCounts();
    void lateAnswerIsOnlyEchoedAndThenDiscarded();
    void commandStartedDuringTheWaitIsRefused();
    void failuresOfTheCommandPipe_data();
    void failuresOfTheCommandPipe();
    void withoutBoardTheCommandFailsAtOnce();
    void goodWriteStatusEndsWriting_data();
    void goodWriteStatusEndsWriting();
    void failedWriteStatusIsShownAndWritingGoesOn();
    void failedRequeueEndsWriting();
    void writeCompleteOutsideATransactionQueuesNothing();
    void simulatedBoardKeepsWhatItReceivedOnlyWhenAsked();
};

// The header must be exactly "OK :"; without it the first four bytes give way to "FAIL", so
// "ABCDEFGH" gives "FAILEFGH" and the two-byte "OK" gives "FAIL". Bytes map through a single-byte
// code page, NULs included. Text that reads FAIL or No USB but was answered stays End::Answered;
// only lastCommandEnd tells it apart from a real failure.
void TestTransaction::answersBecomeText_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<End>("end");
    QTest::newRow("header and text") << QByteArray("OK :270B0A40") << "270B0A40" << End::Answered;
    QTest::newRow("header only") << QByteArray("OK :") << "" << End::Answered;
    QTest::newRow("no header: first four bytes dropped")
        << QByteArray("ABCDEFGH") << "FAILEFGH" << End::NoHeader;
    QTest::newRow("lower-case header") << QByteArray("ok :xyz") << "FAILxyz" << End::NoHeader;
    QTest::newRow("OK and blank without colon")
        << QByteArray("OK xyzw") << "FAILyzw" << End::NoHeader;
    QTest::newRow("shorter than the header") << QByteArray("OK") << "FAIL" << End::NoHeader;
    QTest::newRow("zero bytes are NUL characters")
        << QByteArray("OK :a\0b\0", 8) << QString::fromUtf16(u"a\0b\0", 4) << End::Answered;
    QTest::newRow("upper half through the code page")
        << QByteArray("OK :\x80\xE9\x81") << "€é\u0081" << End::Answered;
    QTest::newRow("answered text that reads like a failure")
        << QByteArray("OK :FAIL") << "FAIL" << End::Answered;
    QTest::newRow("answered text that reads like no USB")
        << QByteArray("OK :No USB") << "No USB" << End::Answered;
}

void TestTransaction::answersBecomeText()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    QFETCH(End, end);
    Transaction t;
    t.board.setReply("C:07", {answer, 0});
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:07")), text);
    QCOMPARE(t.link.lastCommandEnd(), end);
    QCOMPARE(t.link.lastReadCount(), answer.size());
    QVERIFY(t.messages.texts.isEmpty());
}

// An empty command gives 128 blanks, and exactly 128 characters need none; € and é become 0x80 and
// 0xE9.
void TestTransaction::commandBlockIsPaddedWithBlanks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("C:20") << "C:20" << block("C:20");
    QTest::newRow("empty command: 128 blanks") << "" << QByteArray(128, ' ');
    QTest::newRow("128 characters: no blank")
        << QString(128, QLatin1Char('x')) << QByteArray(128, 'x');
    QTest::newRow("single-byte code page") << "C:€é" << block("C:\x80\xE9");
}

void TestTransaction::commandBlockIsPaddedWithBlanks()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, bytes);
    Transaction t;
    t.link.setReplyTimeout(ShortTimeout); // the board does not know these commands
    t.link.DownLoadCommand(command);
    QCOMPARE(t.board.received(0x02), QList<QByteArray>{bytes});
    QCOMPARE(t.link.txBuffer(), bytes);
}

void TestTransaction::commandsThatDoNotFitAreRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("result");
    QTest::newRow("129 characters")
        << QString(129, QLatin1Char('x')) << "FAIL: a command has at most 128 characters";
    QTest::newRow("no single-byte code")
        << QStringLiteral("C:\u0105")
        << "FAIL: the command has a character that cannot be sent to the board";
}

// Sending C:20 first gives txBuffer a block, which a refusal must leave as it was. A refusal
// returns text starting with FAIL, ends as Refused and sends nothing.
void TestTransaction::commandsThatDoNotFitAreRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, result);
    Transaction t;
    t.link.DownLoadCommand(QStringLiteral("C:20"));
    const QByteArray before = t.link.txBuffer();

    QCOMPARE(t.link.DownLoadCommand(command), result);
    QVERIFY(result.startsWith(QLatin1String("FAIL")));
    QCOMPARE(t.link.lastCommandEnd(), End::Refused);
    settleEvents();
    QCOMPARE(t.board.commands(), QList<QByteArray>{"C:20"});
    QCOMPARE(t.link.txBuffer(), before);
}

// The earlier answer leaves lastReadCount at 12, yet the timed-out result is "FAIL" alone, after
// at least the wait and with one second of slack.
void TestTransaction::timeOutGivesFailAlone()
{
    Transaction t;
    t.board.setAnswer("C:07", "12345678");
    t.link.DownLoadCommand(QStringLiteral("C:07")); // LastReadCount is 12 from here on
    t.board.setSilent("C:08");
    t.link.setReplyTimeout(ShortTimeout);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:08")), QStringLiteral("FAIL"));
    QCOMPARE(t.link.lastCommandEnd(), End::TimedOut);
    QVERIFY(clock.elapsed() >= ShortTimeout.count());
    QVERIFY(clock.elapsed() < ShortTimeout.count() + 1000);
    QCOMPARE(t.board.commands(), (QList<QByteArray>{"C:07", "C:08"}));
}

void TestTransaction::programWaitTakesAnAnswerAfterOneSecond()
{
    // The link keeps its own wait of 3 seconds here.
    LinkFixture f;
    f.load();
    // 1500 ms is past one second but inside the default wait, so the answer is the result.
    f.board.setAnswer("C:21", "slow", 1500);
    QCOMPARE(f.link.DownLoadCommand(QStringLiteral("C:21")), QStringLiteral("slow"));
}

void TestTransaction::lastChunkOfTheDrainCounts()
{
    Transaction t;
    t.board.setSilent("C:09");
    // Two chunks arrive during one wait; both are echoed, and the later one becomes the result.
    t.duringWait([&] { t.board.send(0x82, {"OK :first", "OK :second"}); });
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:09")), QStringLiteral("second"));
    QCOMPARE(t.terminal.text(), QStringLiteral("OK :first\r\nOK :second\r\n"));
}

// C:10 answers after 500 ms, past the 300 ms wait, so it gives FAIL; its late answer is still
// echoed but is not taken as the result of C:11.
void TestTransaction::lateAnswerIsOnlyEchoedAndThenDiscarded()
{
    Transaction t;
    t.board.setAnswer("C:10", "late", 500);
    t.board.setAnswer("C:11", "on time");
    t.link.setReplyTimeout(ShortTimeout);
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:10")), QStringLiteral("FAIL"));
    QVERIFY(runEventsUntil([&] { return t.terminal.text().contains(QLatin1String("late")); }));
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:11")), QStringLiteral("on time"));
    QCOMPARE(t.terminal.text(), QStringLiteral("OK :late\r\nOK :on time\r\n"));
}

void TestTransaction::commandStartedDuringTheWaitIsRefused()
{
    Transaction t;
    t.board.setAnswer("C:12", "outer", 100);
    QString nested;
    End nestedEnd = End::Answered;
    // DownLoadCommand called from inside the outer wait is refused without sending, and txBuffer
    // keeps the outer block.
    t.duringWait([&] {
        nested = t.link.DownLoadCommand(QStringLiteral("C:13"));
        nestedEnd = t.link.lastCommandEnd();
    });
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:12")), QStringLiteral("outer"));
    QCOMPARE(nested, QStringLiteral("FAIL: another command is still waiting for its answer"));
    QCOMPARE(nestedEnd, End::Refused);
    // The refusal inside the wait does not stand for the command that waited.
    QCOMPARE(t.link.lastCommandEnd(), End::Answered);
    QCOMPARE(t.link.txBuffer(), block("C:12"));
    QCOMPARE(t.board.commands(), QList<QByteArray>{"C:12"});
}

void TestTransaction::failuresOfTheCommandPipe_data()
{
    QTest::addColumn<UsbOp>("op");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("prepare: silent") << UsbOp::PreparePipe << QStringList();
    QTest::newRow("begin writing") << UsbOp::BeginWriting << QStringList{FailureText};
    QTest::newRow("queue") << UsbOp::QueueWrite << QStringList{FailureText};
}

// In all three rows the command ends as NoUsb within a second despite the 5-second wait, with
// writing off and nothing sent. Only a failed prepare stays without a message.
void TestTransaction::failuresOfTheCommandPipe()
{
    QFETCH(UsbOp, op);
    QFETCH(QStringList, messages);
    Transaction t;
    t.link.setReplyTimeout(5s); // a failure must not wait at all
    t.board.failOperation(op, Failure, QStringLiteral("USBPipeOUT"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("No USB"));
    QCOMPARE(t.link.lastCommandEnd(), End::NoUsb);
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(t.messages.texts, messages);
    QVERIFY(!t.link.txWriting());
    settleEvents();
    QVERIFY(t.board.commands().isEmpty());
}

void TestTransaction::withoutBoardTheCommandFailsAtOnce()
{
    // Without a board the link answers "No USB" and shows no message.
    LinkFixture f({}, false);
    f.load();
    QCOMPARE(f.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("No USB"));
    QVERIFY(f.messages.texts.isEmpty());

    // After a removal the detached pipe fails the same way.
    Transaction t;
    t.board.pullOut(0);
    settleEvents();
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("No USB"));
}

void TestTransaction::goodWriteStatusEndsWriting_data()
{
    QTest::addColumn<bool>("completeFirst");
    QTest::addColumn<int>("copies");
    QTest::newRow("status first: one copy") << false << 1;
    QTest::newRow("complete first: queued again before the status") << true << 2;
}

// When WriteComplete comes before the write status, the link queues the block again, so the board
// gets two copies; a good status then ends writing.
void TestTransaction::goodWriteStatusEndsWriting()
{
    QFETCH(bool, completeFirst);
    QFETCH(int, copies);
    Transaction t;
    t.board.setWriteCompleteFirst(completeFirst);
    t.board.setAnswer("C:20", "ok", 100);
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("ok"));
    settleEvents();
    QCOMPARE(t.board.received(0x02), QList<QByteArray>(copies, block("C:20")));
    QVERIFY(!t.link.txWriting());
    QVERIFY(t.messages.texts.isEmpty());
}

// A failed write status is shown, and the block is written again; the second, good write ends
// writing.
void TestTransaction::failedWriteStatusIsShownAndWritingGoesOn()
{
    Transaction t;
    t.board.failOperation(UsbOp::TakeWriteResult, Failure, QStringLiteral("USBPipeOUT"));
    t.board.setAnswer("C:20", "ok", 100);
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("ok"));
    settleEvents();
    QCOMPARE(t.messages.texts, QStringList{FailureText});
    // The block went out again until a write was reported good.
    QCOMPARE(t.board.received(0x02), QList<QByteArray>(2, block("C:20")));
    QVERIFY(!t.link.txWriting());
}

// The block is queued again from WriteComplete and that queueing fails: the failure is shown,
// writing ends and only the first block arrived. The silent board makes the result FAIL after the
// short wait.
void TestTransaction::failedRequeueEndsWriting()
{
    Transaction t;
    t.board.setWriteCompleteFirst(true);
    t.board.setSilent("C:20");
    t.link.setReplyTimeout(ShortTimeout);
    // Armed before the first write finishes, so it hits the queueing in WriteComplete.
    QTimer::singleShot(0, &t.link, [&] {
        t.board.failOperation(UsbOp::QueueWrite, Failure, QStringLiteral("USBPipeOUT"));
    });
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("FAIL"));
    QCOMPARE(t.messages.texts, QStringList{FailureText});
    QVERIFY(!t.link.txWriting());
    QCOMPARE(t.board.received(0x02).size(), 1);
}

// WriteComplete emitted by hand after the command has ended must queue nothing on either pipe and
// show no message.
void TestTransaction::writeCompleteOutsideATransactionQueuesNothing()
{
    Transaction t;
    t.link.DownLoadCommand(QStringLiteral("C:20"));
    settleEvents();
    t.board.clearReceived();
    USBIOCOMObject *out = t.link.linkObject(QStringLiteral("USBPipeOUT"));
    USBIOCOMObject *download = t.link.linkObject(QStringLiteral("USBPipeDWNLD"));
    emit out->WriteComplete(out);
    emit download->WriteComplete(download);
    settleEvents();
    QVERIFY(t.board.received(0x02).isEmpty());
    QVERIFY(t.messages.texts.isEmpty());
    // The download pipe's user id is set only for a block it queues.
    QCOMPARE(t.link.dwnldUserId(), 0);
}

void TestTransaction::simulatedBoardKeepsWhatItReceivedOnlyWhenAsked()
{
    // The tool's own simulated board keeps nothing, so a long session does not pile up blocks;
    // it answers all the same.
    Transaction t;
    t.board.setKeepReceived(false);
    QVERIFY(t.board.received(0x02).isEmpty());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("270B0A40"));
    settleEvents();
    QVERIFY(t.board.received(0x02).isEmpty());

    // Recording starts again only from this point, so just the C:21 block is kept.
    t.board.setKeepReceived(true);
    QCOMPARE(t.link.DownLoadCommand(QStringLiteral("C:21")), QStringLiteral("2.05"));
    settleEvents();
    QCOMPARE(t.board.received(0x02), QList<QByteArray>{block("C:21")});
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
