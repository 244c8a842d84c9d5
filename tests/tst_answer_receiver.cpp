/*
 * Tests how the board link takes answers that come on endpoint 0x82. It checks the echo to the
 * terminal, the copy into the picture buffer, the read counts, the terminal's length limit, the
 * picture-fetch case, empty and failed reads, and the conversion between bytes and text through
 * the Windows-1252 code page. Each test builds a Receiver and has the simulated board send chunks,
 * then lets settleEvents drain the event loop so the link's read handling has run before the
 * checks. Tests that go through DownLoadCommand make the board silent, so the reply timeout set
 * for the test bounds the wait.
 */
#include "support/TestSupport.h"

#include <link/Ansi.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The link is loaded in the constructor, so a test can have the board send at once; the
// three-second reply timeout bounds any DownLoadCommand a test runs without setting its own.
struct Receiver : LinkFixture
{
    Receiver()
    {
        load();
        link.setReplyTimeout(3s);
    }
    // Lets the board send `chunks` on the answer endpoint and the receiver take them.
    void receive(const QList<QByteArray> &chunks)
    {
        // settleEvents returns only once the link has handled every chunk, so the caller's checks
        // see the final state.
        board.send(0x82, chunks);
        settleEvents();
    }
    // Fires the IN pipe's ReadComplete signal with no chunk sent by the board, so the link gets an
    // event that brings no read.
    void emitReadComplete()
    {
        USBIOCOMObject *in = link.linkObject(QStringLiteral("USBPipeIN"));
        emit in->ReadComplete(in);
    }
};

} // namespace

class TestAnswerReceiver : public QObject
{
    Q_OBJECT

private slots:
    void chunkIsEchoedCopiedAndCounted();
    void twoChunksInOneEventGiveTwoLines();
    void terminalLimit_data();
    void terminalLimit();
    void pictureFetchKeepsAnswersOutOfTheTerminal();
    void emptyChunk();
    void eventWhileNotReadingTakesNothing();
    void eventWithoutReadEndsTheWaitAt256_data();
    void eventWithoutReadEndsTheWaitAt256();
    void readErrorStopsReadingSilently();
    void bytesBeyondThePictureBufferAreDroppedAndCounted();
    void largeChunkIsTakenWhole();
    void codePageRoundTrip();
    void bytes80To9FFollowWindows1252_data();
    void bytes80To9FFollowWindows1252();
};

void TestAnswerReceiver::chunkIsEchoedCopiedAndCounted()
{
    Receiver r;
    // restartPicture puts the write position back to 0, so the 12-byte answer lands at the start
    // of the picture buffer and the position becomes 12.
    r.link.restartPicture();
    r.receive({"OK :270B0A40"});
    QVERIFY(r.link.replyFlag());
    QCOMPARE(r.link.lastReadCount(), 12);
    QCOMPARE(r.link.picWritePos(), 12);
    // The thirteenth byte is still zero, so nothing is written past the chunk.
    QCOMPARE(r.link.picBuffer().left(13), QByteArray("OK :270B0A40\0", 13));
    QCOMPARE(r.terminal.text(), QStringLiteral("OK :270B0A40\r\n"));

    // The 5-byte chunk is appended at 12, giving 12 + 5 = 17.
    r.receive({"OK :x"});
    QCOMPARE(r.link.picWritePos(), 17);
    QCOMPARE(r.link.picBuffer().mid(12, 5), QByteArray("OK :x"));
}

void TestAnswerReceiver::twoChunksInOneEventGiveTwoLines()
{
    Receiver r;
    // Each chunk reaches the terminal as its own line, with the NUL kept as a character: 7 + 2 + 8
    // + 2 = 19 UTF-16 units. The read count and the rx buffer hold only the last chunk.
    r.receive({"OK :one", QByteArray("OK :\0two", 8)});
    QCOMPARE(r.terminal.text(), QString::fromUtf16(u"OK :one\r\nOK :\0two\r\n", 19));
    QCOMPARE(r.link.lastReadCount(), 8);
    QCOMPARE(r.link.rxBuffer().left(8), QByteArray("OK :\0two", 8));
}

void TestAnswerReceiver::terminalLimit_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("picBusy");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("shown");
    // Ten bytes, shown as 12 with CR LF. The terminal is emptied when before + 10 reaches 64000:
    // 63990 + 10 = 64000 leaves 12, while 63989 + 10 = 63999 keeps all and gives 63989 + 12 =
    // 64001. A 63360-byte read after 1000 is emptied to 63360 + 2 = 63362. During a fetch the
    // chunk is never shown, but reaching the limit still empties the terminal to 0.
    const QByteArray ten = "OK :456789";
    QTest::newRow("reaches 64000: emptied, then the chunk shown")
        << 63990 << false << ten << 12 << true;
    QTest::newRow("one less: shown with its line break") << 63989 << false << ten << 64001 << true;
    QTest::newRow("already past the limit: emptied, then the chunk shown")
        << 64001 << false << ten << 12 << true;
    QTest::newRow("largest read: fits the emptied terminal")
        << 1000 << false << QByteArray(63360, 'x') << 63362 << true;
    QTest::newRow("fetch running, below the limit: unchanged")
        << 63989 << true << ten << 63989 << false;
    QTest::newRow("fetch running, at the limit: emptied, nothing shown")
        << 63990 << true << ten << 0 << false;
}

void TestAnswerReceiver::terminalLimit()
{
    QFETCH(int, before);
    QFETCH(bool, picBusy);
    QFETCH(QByteArray, chunk);
    QFETCH(int, after);
    QFETCH(bool, shown);
    Receiver r;
    // Dots can never end with the chunk's text, so endsWith tells whether the chunk was appended.
    r.terminal.append(QString(before, QLatin1Char('.')));
    r.link.setPicBusy(picBusy);
    r.receive({chunk});
    QCOMPARE(r.terminal.length(), after);
    QCOMPARE(r.terminal.text().endsWith(QString::fromLatin1(chunk) + QStringLiteral("\r\n")),
             shown);
    QCOMPARE(r.link.lastReadCount(), chunk.size());
}

void TestAnswerReceiver::pictureFetchKeepsAnswersOutOfTheTerminal()
{
    Receiver r;
    r.link.restartPicture();
    // With PicBusy set, the chunk is still copied, counted and sets ReplyFlag; only the terminal
    // stays empty.
    r.link.setPicBusy(true);
    r.receive({"OK :pic"});
    QVERIFY(r.terminal.text().isEmpty());
    QVERIFY(r.link.replyFlag());
    QCOMPARE(r.link.lastReadCount(), 7);
    QCOMPARE(r.link.picBuffer().left(7), QByteArray("OK :pic"));
}

void TestAnswerReceiver::emptyChunk()
{
    Receiver r;
    r.receive({"OK :abc"});
    r.link.restartPicture();
    // The command clears ReplyFlag; the empty chunk that comes during its wait must set it.
    r.board.setSilent("C:05");
    // The empty chunk is sent 20 ms into the wait for C:05, which the board never answers, so the
    // command returns FAIL. Afterwards, a read count of 0 and a write position still 0 show the
    // chunk was taken as a read that added nothing.
    QTimer::singleShot(20, &r.link, [&] { r.board.send(0x82, {QByteArray()}); });
    QCOMPARE(r.link.DownLoadCommand(QStringLiteral("C:05")), QStringLiteral("FAIL"));
    QVERIFY(r.link.replyFlag());
    QCOMPARE(r.link.lastReadCount(), 0);
    QCOMPARE(r.link.picWritePos(), 0);
    QCOMPARE(r.terminal.text(), QStringLiteral("OK :abc\r\n"));
}

void TestAnswerReceiver::eventWhileNotReadingTakesNothing()
{
    Receiver r;
    r.receive({"OK :abc"});
    r.link.StopReadingIN();
    // The pipe reads all the same, so the event comes with a read waiting.
    USBIOCOMObject *in = r.link.linkObject(QStringLiteral("USBPipeIN"));
    UsbStatus status = StatusSuccess;
    // The read is queued on the pipe directly, not by the link, so the next chunk completes it
    // while the link is not reading.
    in->BeginReading(63360, 5, 5, status);
    QCOMPARE(status, StatusSuccess);
    r.receive({"OK :more"});
    // Still 7, the length of "OK :abc": the link took nothing, and the chunk stays in the pipe for
    // TakeReadBuffer.
    QCOMPARE(r.link.lastReadCount(), 7);
    QCOMPARE(r.terminal.text(), QStringLiteral("OK :abc\r\n"));
    QByteArray waiting;
    qint32 count = 0;
    in->TakeReadBuffer(waiting, count, status);
    QCOMPARE(waiting.left(count), QByteArray("OK :more"));
}

void TestAnswerReceiver::eventWithoutReadEndsTheWaitAt256_data()
{
    QTest::addColumn<int>("picturePos");
    QTest::addColumn<bool>("endsWait");
    // The rows on either side show that only a write position of exactly 256 ends the wait.
    QTest::newRow("256: ends the wait") << 256 << true;
    QTest::newRow("255: waits on") << 255 << false;
    QTest::newRow("257: waits on") << 257 << false;
}

void TestAnswerReceiver::eventWithoutReadEndsTheWaitAt256()
{
    QFETCH(int, picturePos);
    QFETCH(bool, endsWait);
    Receiver r;
    r.link.restartPicture();
    r.receive({QByteArray(picturePos, 'p')});
    r.board.setSilent("C:05");
    // An empty ReadComplete arrives 20 ms into the wait for C:05, which the board never answers.
    // At 256 the wait ends there, so it must take under a second against a 2 s timeout; otherwise
    // it runs to its 300 ms timeout.
    QTimer::singleShot(20, &r.link, [&] { r.emitReadComplete(); });
    QElapsedTimer clock;
    clock.start();
    r.link.setReplyTimeout(endsWait ? 2s : 300ms);
    const QString text = r.link.DownLoadCommand(QStringLiteral("C:05"));
    QVERIFY(text.startsWith(QLatin1String("FAIL")));
    if (endsWait)
        QVERIFY2(clock.elapsed() < 1000, "the wait should end at the empty event");
    else
        QVERIFY(clock.elapsed() >= 300);
}

void TestAnswerReceiver::readErrorStopsReadingSilently()
{
    Receiver r;
    // The next read on 0x82 fails. The link stops reading and shows no message box, so C:20 gets
    // no answer and nothing reaches the terminal; the short timeout keeps that wait brief.
    r.board.failRead(0x82, usbStatus(0xE0001234u));
    settleEvents();
    r.link.setReplyTimeout(300ms);
    QVERIFY(!r.link.rxReading());
    QVERIFY(r.messages.texts.isEmpty());
    QCOMPARE(r.link.DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("FAIL"));
    QVERIFY(r.terminal.text().isEmpty());
}

void TestAnswerReceiver::bytesBeyondThePictureBufferAreDroppedAndCounted()
{
    Receiver r;
    r.link.restartPicture();
    const QByteArray chunk(30000, 'a');
    // Three 30000-byte chunks move the write position to 90000, but the buffer holds only 65356
    // bytes. The 90000 − 65356 = 24644 bytes beyond it are counted as dropped, and the next 5-byte
    // chunk, wholly beyond, adds 5.
    r.receive({chunk, chunk, chunk});
    QCOMPARE(r.link.picWritePos(), 90000);
    QCOMPARE(r.link.picBuffer().size(), 65356);
    QCOMPARE(r.link.picBuffer().count('a'), 65356);
    QCOMPARE(r.link.picBytesDropped(), 90000 - 65356);
    r.receive({"OK :x"});
    QCOMPARE(r.link.picBytesDropped(), 90005 - 65356);
}

void TestAnswerReceiver::largeChunkIsTakenWhole()
{
    Receiver r;
    r.link.restartPicture();
    const QByteArray answer = "OK :" + QByteArray(40000, 'z');
    // A 40004-byte answer comes as one read. DownLoadCommand returns the text after "OK :", and
    // the terminal gets all 40004 bytes plus CR LF, 40006.
    r.board.setReply("C:30", {answer, 0});
    QCOMPARE(r.link.DownLoadCommand(QStringLiteral("C:30")), QString(40000, QLatin1Char('z')));
    QCOMPARE(r.link.lastReadCount(), 40004);
    QCOMPARE(r.terminal.length(), 40006);
}

void TestAnswerReceiver::codePageRoundTrip()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = ansiToText(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(text.at(0), QChar(0));
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x9F), QChar(0x0178));
    QCOMPARE(text.at(0xE9), QChar(0xE9));
    QCOMPARE(textToAnsi(text), std::optional<QByteArray>(all));
    // U+0080 has no byte, since byte 0x80 maps to the euro sign, so the conversion gives nullopt.
    QCOMPARE(textToAnsi(u"\u0080"), std::nullopt);
    QCOMPARE(textToAnsi(u"\u20AC"), std::optional<QByteArray>("\x80"));
}

void TestAnswerReceiver::bytes80To9FFollowWindows1252_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");
    // The five bytes the code page leaves undefined keep their own value.
    const std::pair<int, const char *> rows[] = {
        {0x20AC, "euro sign"},
        {0x0081, "undefined"},
        {0x201A, "single low-9 quotation mark"},
        {0x0192, "latin small f with hook"},
        {0x201E, "double low-9 quotation mark"},
        {0x2026, "horizontal ellipsis"},
        {0x2020, "dagger"},
        {0x2021, "double dagger"},
        {0x02C6, "modifier letter circumflex accent"},
        {0x2030, "per mille sign"},
        {0x0160, "latin capital s with caron"},
        {0x2039, "single left-pointing angle quotation mark"},
        {0x0152, "latin capital ligature oe"},
        {0x008D, "undefined"},
        {0x017D, "latin capital z with caron"},
        {0x008F, "undefined"},
        {0x0090, "undefined"},
        {0x2018, "left single quotation mark"},
        {0x2019, "right single quotation mark"},
        {0x201C, "left double quotation mark"},
        {0x201D, "right double quotation mark"},
        {0x2022, "bullet"},
        {0x2013, "en dash"},
        {0x2014, "em dash"},
        {0x02DC, "small tilde"},
        {0x2122, "trade mark sign"},
        {0x0161, "latin small s with caron"},
        {0x203A, "single right-pointing angle quotation mark"},
        {0x0153, "latin small ligature oe"},
        {0x009D, "undefined"},
        {0x017E, "latin small z with caron"},
        {0x0178, "latin capital y with diaeresis"},
    };
    // Rows are in byte order from 0x80, so each row's place gives its byte, up to 0x9F.
    int byte = 0x80;
    for (const auto &[character, name] : rows) {
        QTest::addRow("0x%X %s", byte, name) << byte << character;
        ++byte;
    }
}

void TestAnswerReceiver::bytes80To9FFollowWindows1252()
{
    QFETCH(int, byte);
    QFETCH(int, character);
    // Each byte must map to its character, and that character back to the same single byte.
    const QByteArray bytes(1, char(byte));
    QCOMPARE(ansiToText(bytes), QString(QChar(character)));
    QCOMPARE(textToAnsi(QString(QChar(character))), std::optional<QByteArray>(bytes));
}

// The receiver needs only the event loop, so no GUI application is built.
QTEST_GUILESS_MAIN(TestAnswerReceiver)
#include "tst_answer_receiver.moc"
