/*
 * Tests the link's file pipes: reads on endpoint 0x84 written to the read file, and SendFile's
 * writes on endpoint 0x04 through USBPipeFileOUT, with a failure at each step. FilePipes loads the
 * link at construction. Its receive lets the board send chunks on 0x84 and settles events, so the
 * file is written before the checks. Every fault uses one status, and a failure the link reports
 * shows as that status's text in the recorded message boxes.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const UsbStatus Failure = usbStatus(0xE0001234u);
const QString FailureText = usbStatusText(Failure);

struct FilePipes : LinkFixture
{
    FilePipes() { load(); }

    QByteArray readFile() const
    {
        // A missing or unopenable file reads as empty, so tests use QFile::exists to tell those
        // cases apart.
        QFile file(link.readFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void receive(const QList<QByteArray> &chunks)
    {
        board.send(0x84, chunks);
        settleEvents();
    }
    USBIOCOMObject *pipe(const char *name) const
    {
        return link.linkObject(QString::fromLatin1(name));
    }
};

} // namespace

class TestFilePipes : public QObject
{
    Q_OBJECT

private slots:
    void readFileHoldsTheReadThenTheRestOfTheBuffer();
    void everyReadOfOneEventRewritesTheFile();
    void longerEarlierFileKeepsItsTail();
    void readsNeverTouchThePictureBuffer();
    void readErrorEndsReadingWithoutFileOrMessage();
    void unwritableFileIsShownOnceAndReadingGoesOn();
    void sendFileWithNothingToSendHarmsNothing();
    void sendFileFailures_data();
    void sendFileFailures();
    void writeResults();
    void failedRequeueEndsWriting();
    void writeCompleteWhileNotWritingQueuesNothing();
};

void TestFilePipes::readFileHoldsTheReadThenTheRestOfTheBuffer()
{
    FilePipes f;
    f.receive({"0123456789"});
    const QByteArray file = f.readFile();
    // The file gets the whole 63360-byte read buffer: 10 bytes of data and 63350 zeros.
    QCOMPARE(file.size(), 63360);
    QCOMPARE(file.left(10), QByteArray("0123456789"));
    QCOMPARE(file.count('\0'), 63350);
    QVERIFY(f.messages.texts.isEmpty());
}

void TestFilePipes::everyReadOfOneEventRewritesTheFile()
{
    FilePipes f;
    f.receive({"AAAAAA", "BBB"});
    // The second read lies over the first in the buffer and in the file.
    QCOMPARE(f.readFile().left(7), QByteArray("BBBAAA\0", 7));
}

void TestFilePipes::longerEarlierFileKeepsItsTail()
{
    FilePipes f;
    QFile earlier(f.link.readFileName());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(QByteArray(65356, 'e'));
    earlier.close();

    f.receive({"new"});
    const QByteArray file = f.readFile();
    // The file is written over from its start but not cut. The new buffer covers 63360 bytes, and
    // the last 65356 − 63360 = 1996 bytes of the earlier file remain.
    QCOMPARE(file.size(), 65356);
    QCOMPARE(file.left(4), QByteArray("new\0", 4));
    QCOMPARE(file.right(1996), QByteArray(1996, 'e'));
    // Byte 63359 is the buffer's last zero, and 63360 is the first kept 'e'.
    QCOMPARE(file.mid(63359, 2), QByteArray("\0e", 2));
}

void TestFilePipes::readsNeverTouchThePictureBuffer()
{
    FilePipes f;
    f.link.restartPicture();
    f.board.send(0x82, {"OK :picture"});
    f.receive({"data-in"});
    // The picture buffer and its write position keep only the 11 bytes of the 0x82 answer.
    QCOMPARE(f.link.picBuffer().left(12), QByteArray("OK :picture\0", 12));
    QCOMPARE(f.link.picWritePos(), 11);
}

void TestFilePipes::readErrorEndsReadingWithoutFileOrMessage()
{
    FilePipes f;
    // The next read on 0x84 fails and holds back the chunk sent after it.
    f.board.failRead(0x84, Failure);
    f.board.send(0x84, {"after"});
    settleEvents();
    QVERIFY(!f.link.fileRxReading());
    QVERIFY(!QFile::exists(f.link.readFileName()));
    QVERIFY(f.messages.texts.isEmpty());

    // With FileRxReading false, an event takes nothing even when the pipe has reads waiting.
    f.board.clearFaults();
    USBIOCOMObject *in = f.pipe("USBPipeFileIN");
    UsbStatus status = StatusSuccess;
    in->BeginReading(63360, 5, 5, status);
    QCOMPARE(status, StatusSuccess);
    f.receive({"waiting"});
    QVERIFY(!QFile::exists(f.link.readFileName()));
    QByteArray waiting;
    qint32 count = 0;
    in->TakeReadBuffer(waiting, count, status);
    QCOMPARE(status, StatusSuccess);
    // The chunk the failing endpoint held back is the first read waiting.
    QCOMPARE(waiting.left(count), QByteArray("after"));
}

void TestFilePipes::unwritableFileIsShownOnceAndReadingGoesOn()
{
    FilePipes f;
    // A folder in the file's place cannot be opened as a file, whoever runs the test.
    QDir(f.folder.path()).mkdir(QStringLiteral("readfile.jpg"));
    f.receive({"one"});
    f.receive({"two"});
    // Two failed writes give one message box, naming the file in native form, and reading goes on.
    // After a successful write, a new failure shows again, giving two.
    QCOMPARE(f.messages.texts.size(), 1);
    QVERIFY(f.messages.texts.first().contains(QDir::toNativeSeparators(f.link.readFileName())));
    QVERIFY(f.link.fileRxReading());

    QDir(f.folder.path()).rmdir(QStringLiteral("readfile.jpg"));
    f.receive({"three"});
    QCOMPARE(f.readFile().left(5), QByteArray("three"));

    QFile::remove(f.link.readFileName());
    QDir(f.folder.path()).mkdir(QStringLiteral("readfile.jpg"));
    f.receive({"four"});
    QCOMPARE(f.messages.texts.size(), 2);
}

void TestFilePipes::sendFileWithNothingToSendHarmsNothing()
{
    FilePipes f;
    f.link.SendFile();
    QVERIFY(f.link.fileTxWriting());
    // The pool of ten buffers was filled with the empty buffer.
    QVERIFY(runEventsUntil([&] { return !f.link.fileTxWriting(); }));
    // All ten writes reach 0x04, and the first is empty.
    QCOMPARE(f.board.received(0x04).size(), 10);
    QCOMPARE(f.board.received(0x04).first(), QByteArray());
    QVERIFY(f.messages.texts.isEmpty());
}

void TestFilePipes::sendFileFailures_data()
{
    QTest::addColumn<UsbOp>("op");
    QTest::newRow("prepare") << UsbOp::PreparePipe;
    QTest::newRow("begin writing") << UsbOp::BeginWriting;
    QTest::newRow("queue") << UsbOp::QueueWrite;
}

void TestFilePipes::sendFileFailures()
{
    QFETCH(UsbOp, op);
    FilePipes f;
    f.board.failOperation(op, Failure, QStringLiteral("USBPipeFileOUT"));
    f.link.SendFile();
    // A failure while preparing the pipe, beginning writing or queueing shows its text once and
    // leaves FileTxWriting false. Nothing reaches 0x04, even after events settle.
    QCOMPARE(f.messages.texts, QStringList{FailureText});
    QVERIFY(!f.link.fileTxWriting());
    settleEvents();
    QVERIFY(f.board.received(0x04).isEmpty());
}

void TestFilePipes::writeResults()
{
    FilePipes f;
    f.board.failOperation(UsbOp::TakeWriteResult, Failure, QStringLiteral("USBPipeFileOUT"));
    f.link.SendFile();
    // A bad result is shown and writing goes on until a good one stops it.
    QVERIFY(runEventsUntil([&] { return !f.link.fileTxWriting(); }));
    QCOMPARE(f.messages.texts, QStringList{FailureText});
    // More than the first ten writes arrive, so writing went on after the bad result.
    QVERIFY(f.board.received(0x04).size() > 10);
}

void TestFilePipes::failedRequeueEndsWriting()
{
    FilePipes f;
    f.board.setWriteCompleteFirst(true);
    f.link.SendFile();
    // The fault is set after SendFile has queued its writes, so it hits only a requeue made on
    // WriteComplete. That failure shows once and ends writing.
    f.board.failOperation(UsbOp::QueueWrite, Failure, QStringLiteral("USBPipeFileOUT"));
    settleEvents();
    QCOMPARE(f.messages.texts, QStringList{FailureText});
    QVERIFY(!f.link.fileTxWriting());
}

void TestFilePipes::writeCompleteWhileNotWritingQueuesNothing()
{
    FilePipes f;
    USBIOCOMObject *out = f.pipe("USBPipeFileOUT");
    // With FileTxWriting false, a WriteComplete queues nothing and shows no message.
    emit out->WriteComplete(out);
    settleEvents();
    QVERIFY(f.board.received(0x04).isEmpty());
    QVERIFY(f.messages.texts.isEmpty());
}

// File pipes need only the event loop, so no GUI application is built.
QTEST_GUILESS_MAIN(TestFilePipes)
#include "tst_file_pipes.moc"
