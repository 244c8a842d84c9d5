/*
 * Exercises USBIOCOMObject against a SimulatedBoard: each test builds a board, plugs in devices,
 * binds objects to endpoints and checks the UsbStatus that each call writes back. Calls report
 * through that out-parameter at once. ReadComplete, the write events and the plug-and-play
 * notifications arrive only once settleEvents lets the event loop run, so tests count them both
 * before and after it. Faults come from the board: failOperation and failRead inject a status, and
 * clearFaults removes it. An object must go through CountDevices, AttachDevice, BindEndpoint and
 * PreparePipe in that order before it reads or writes, and BoundPipe does this for most tests.
 */
#include "support/TestSupport.h"

#include <usbio/SimulatedBoard.h>
#include <usbio/USBIOCOMObject.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// The class string the board is created with. CountDevices finds the plugged boards only for this
// string; any other string counts none.
const QString BoardClass = QStringLiteral("{board-class}");

// One component object attached to board 0 and bound to `endpoint`.
struct BoundPipe
{
    // Runs the four setup steps in order and skips the later ones once one fails, so status holds
    // the first failure. For example, an endpoint the board lacks leaves StatusNoSuchEndpoint, and
    // PreparePipe is never called.
    BoundPipe(SimulatedBoard &board, quint8 endpoint, const QString &name = QStringLiteral("pipe"))
        : object(&board, name)
    {
        // AttachDevice picks by index among the boards found by the last CountDevices, so the
        // count must come first.
        object.CountDevices(BoardClass);
        object.AttachDevice(0, status);
        if (status == StatusSuccess)
            object.BindEndpoint(endpoint, status);
        if (status == StatusSuccess)
            object.PreparePipe(status);
    }
    USBIOCOMObject object;
    // Written by the constructor's steps; tests also pass it to BeginReading, which overwrites it.
    UsbStatus status = StatusSuccess;
};

} // namespace

class TestUsbioComponent : public QObject
{
    Q_OBJECT

private slots:
    void attachFindsOnlyBoardsOfTheClass();
    void bindRefusesMissingEndpoint();
    void readsArriveThroughTheEventLoopAndDrainInOrder();
    void takeReadBufferNeverShrinksTheArray();
    void writePoolOfOneBufferReportsFullThenFreesIt_data();
    void writePoolOfOneBufferReportsFullThenFreesIt();
    void endWritingDropsResultsOfWritesInFlight();
    void injectedStatusOnceOrAlwaysOnTheNamedObject();
    void plugAndPlayEventsFollowEnableAndDisable();
    void removalFailsReadsInFlight();
    void readErrorsInARowWithinTheToleranceAreRetriedQuietly_data();
    void readErrorsInARowWithinTheToleranceAreRetriedQuietly();
    void beginWritingKeepsResultsNobodyTookYet();
    void everyStatusHasAText();
};

void TestUsbioComponent::attachFindsOnlyBoardsOfTheClass()
{
    SimulatedBoard board(BoardClass);
    USBIOCOMObject object(&board, QStringLiteral("dev"));
    UsbStatus status = StatusSuccess;

    QCOMPARE(object.CountDevices(BoardClass), 0);
    object.AttachDevice(0, status);
    QCOMPARE(status, StatusNoSuchDevice);

    board.plugIn();
    board.plugIn();
    // Counting another class replaces the list of found boards, so index 0 fails although two
    // boards are plugged in.
    QCOMPARE(object.CountDevices(QStringLiteral("{other-class}")), 0);
    object.AttachDevice(0, status);
    QCOMPARE(status, StatusNoSuchDevice);

    QCOMPARE(object.CountDevices(BoardClass), 2);
    object.AttachDevice(1, status);
    QCOMPARE(status, StatusSuccess);
    // Two boards give indexes 0 and 1, so index 2 is out of range. The failed attach also leaves
    // the object unattached, although index 1 had succeeded just before.
    object.AttachDevice(2, status);
    QCOMPARE(status, StatusNoSuchDevice);
    QVERIFY(!object.isAttached());
}

void TestUsbioComponent::bindRefusesMissingEndpoint()
{
    SimulatedBoard board(BoardClass);
    // The board offers only endpoints 0x02 and 0x82, so binding 0x84 fails.
    board.plugIn({0x02, 0x82});
    BoundPipe missing(board, 0x84);
    QCOMPARE(missing.status, StatusNoSuchEndpoint);
    // A failed bind leaves no endpoint bound, which reads back as 0.
    QCOMPARE(missing.object.boundEndpoint(), quint8(0));

    UsbStatus status = StatusSuccess;
    // With no endpoint bound, PreparePipe refuses before touching the board.
    missing.object.PreparePipe(status);
    QCOMPARE(status, StatusNotBound);

    USBIOCOMObject detached(&board, QStringLiteral("detached"));
    // An object that was never attached is refused with NotAttached even for an endpoint the board
    // has.
    detached.BindEndpoint(0x82, status);
    QCOMPARE(status, StatusNotAttached);
}

void TestUsbioComponent::readsArriveThroughTheEventLoopAndDrainInOrder()
{
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe in(board, 0x82);
    QSignalSpy events(&in.object, &USBIOCOMObject::ReadComplete);
    // The first argument is the size of one read buffer, as the 100-byte chunk below shows. The
    // third is the number of read errors in a row that is tolerated, as the retry test shows.
    in.object.BeginReading(64, 5, 5, in.status);
    QCOMPARE(in.status, StatusSuccess);

    board.send(0x82, {"first", "second"});
    QCOMPARE(events.count(), 0); // never from inside the call
    settleEvents();
    QCOMPARE(events.count(), 2);
    // Each event carries the object that raised it as its first argument.
    QCOMPARE(events.first().first().value<USBIOCOMObject *>(), &in.object);

    QByteArray buffer;
    qint32 count = -1;
    UsbStatus status = StatusSuccess;
    // Buffers come out in the order the board sent them; count gives the valid bytes in the array.
    in.object.TakeReadBuffer(buffer, count, status);
    QCOMPARE(status, StatusSuccess);
    QCOMPARE(buffer.left(count), QByteArray("first"));
    in.object.TakeReadBuffer(buffer, count, status);
    QCOMPARE(buffer.left(count), QByteArray("second"));
    in.object.TakeReadBuffer(buffer, count, status);
    // Once the queue is drained, the status says so and count is 0 rather than left at its last
    // value.
    QCOMPARE(status, StatusReadQueueEmpty);
    QCOMPARE(count, 0);

    // A chunk larger than one read buffer arrives in buffer-sized reads.
    board.send(0x82, {QByteArray(100, 'x')});
    settleEvents();
    // 100 bytes with 64-byte buffers give one full buffer of 64 and then the remaining 36; the
    // events run again before the second take.
    in.object.TakeReadBuffer(buffer, count, status);
    QCOMPARE(count, 64);
    settleEvents();
    in.object.TakeReadBuffer(buffer, count, status);
    QCOMPARE(count, 36);
}

void TestUsbioComponent::takeReadBufferNeverShrinksTheArray()
{
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe in(board, 0x84);
    in.object.BeginReading(63360, 5, 5, in.status);
    board.send(0x84, {"0123456789"});
    settleEvents();

    // The array is larger than the data, so only the first count bytes are overwritten. Byte 10 is
    // still 'z', and the size stays 63360.
    QByteArray buffer(63360, 'z');
    qint32 count = 0;
    UsbStatus status = StatusSuccess;
    in.object.TakeReadBuffer(buffer, count, status);
    QCOMPARE(count, 10);
    QCOMPARE(buffer.size(), 63360);
    QCOMPARE(buffer.left(11), QByteArray("0123456789z"));

    board.send(0x84, {QByteArray(20, 'a')});
    settleEvents();
    QByteArray small(4, '\0');
    // A 4-byte array grows to hold the 20 bytes; the comparison shows it ends exactly 20 bytes
    // long.
    in.object.TakeReadBuffer(small, count, status);
    QCOMPARE(small, QByteArray(20, 'a'));
}

void TestUsbioComponent::writePoolOfOneBufferReportsFullThenFreesIt_data()
{
    // completeFirst tells the board which of the two write events to raise first; order is the
    // sequence expected for that choice.
    QTest::addColumn<bool>("completeFirst");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("status first") << false << QStringList{"WriteStatusAvailable", "WriteComplete"};
    QTest::newRow("complete first") << true << QStringList{"WriteComplete", "WriteStatusAvailable"};
}

void TestUsbioComponent::writePoolOfOneBufferReportsFullThenFreesIt()
{
    QFETCH(bool, completeFirst);
    QFETCH(QStringList, order);
    SimulatedBoard board(BoardClass);
    board.setWriteCompleteFirst(completeFirst);
    board.plugIn();
    BoundPipe out(board, 0x04);

    QStringList events;
    connect(&out.object, &USBIOCOMObject::WriteComplete, this, [&] { events << "WriteComplete"; });
    connect(&out.object, &USBIOCOMObject::WriteStatusAvailable, this,
            [&] { events << "WriteStatusAvailable"; });

    UsbStatus status = StatusSuccess;
    // Writes are refused until BeginWriting has run.
    out.object.QueueWrite("early", 1, status);
    QCOMPARE(status, StatusNotWriting);

    // With 8-byte buffers, "too long!" has 9 bytes and is refused, while "block" has 5 and fits.
    // After one accepted write, the next is refused because the pool is full.
    out.object.BeginWriting(8, 1, 5, -1, status);
    QCOMPARE(status, StatusSuccess);
    out.object.QueueWrite("too long!", 1, status);
    QCOMPARE(status, StatusBufferTooLarge);
    // The user id 42 travels with the write and comes back from TakeWriteResult.
    out.object.QueueWrite("block", 42, status);
    QCOMPARE(status, StatusSuccess);
    out.object.QueueWrite("block", 43, status);
    QCOMPARE(status, StatusWritePoolFull);
    // Nothing is raised inside QueueWrite; both events wait for the event loop.
    QVERIFY(events.isEmpty());

    settleEvents();
    // Only the accepted block reaches the board; the refused ones are never sent.
    QCOMPARE(board.received(0x04), QList<QByteArray>{"block"});
    QCOMPARE(events, order);

    qint32 userId = 0;
    out.object.TakeWriteResult(userId, status);
    QCOMPARE(userId, 42);
    QCOMPARE(status, StatusSuccess);
    // Each result can be taken once; a second take finds none.
    out.object.TakeWriteResult(userId, status);
    QCOMPARE(status, StatusNoWriteResult);

    // Once the write has completed and its result has been taken, the one-buffer pool accepts a
    // write again.
    out.object.QueueWrite("again", 44, status);
    QCOMPARE(status, StatusSuccess);
}

void TestUsbioComponent::endWritingDropsResultsOfWritesInFlight()
{
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe out(board, 0x02);
    QSignalSpy results(&out.object, &USBIOCOMObject::WriteStatusAvailable);
    UsbStatus status = StatusSuccess;
    out.object.BeginWriting(128, 1, 5, -1, status);
    out.object.QueueWrite("C:20", 0, status);
    // EndWriting comes before the event loop has run, while the write is still in flight.
    out.object.EndWriting();
    settleEvents();
    // The block already handed over still reaches the board; no event follows it.
    QCOMPARE(board.received(0x02).size(), 1);
    QCOMPARE(results.count(), 0);
}

void TestUsbioComponent::injectedStatusOnceOrAlwaysOnTheNamedObject()
{
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe target(board, 0x02, QStringLiteral("target"));
    BoundPipe other(board, 0x82, QStringLiteral("other"));
    // A status with no name of its own; everyStatusHasAText shows that its text falls back to the
    // Unknown form.
    const UsbStatus failure = usbStatus(0xE0001234u);
    UsbStatus status = StatusSuccess;

    // Without a Repeat argument the fault hits once, and only the object with the given name:
    // "other" passes, and "target" fails on its first call only.
    board.failOperation(UsbOp::PreparePipe, failure, QStringLiteral("target"));
    other.object.PreparePipe(status);
    QCOMPARE(status, StatusSuccess);
    target.object.PreparePipe(status);
    QCOMPARE(status, failure);
    target.object.PreparePipe(status);
    QCOMPARE(status, StatusSuccess);

    // An empty name applies the fault to every object, and Repeat::Always keeps it until
    // clearFaults.
    board.failOperation(UsbOp::PreparePipe, failure, {}, SimulatedBoard::Repeat::Always);
    for (int i = 0; i < 3; ++i) {
        target.object.PreparePipe(status);
        QCOMPARE(status, failure);
        other.object.PreparePipe(status);
        QCOMPARE(status, failure);
    }
    board.clearFaults();
    target.object.PreparePipe(status);
    QCOMPARE(status, StatusSuccess);
}

void TestUsbioComponent::plugAndPlayEventsFollowEnableAndDisable()
{
    SimulatedBoard board(BoardClass);
    USBIOCOMObject device(&board, QStringLiteral("dev"));
    QSignalSpy added(&device, &USBIOCOMObject::PnPAddNotification);
    QSignalSpy removed(&device, &USBIOCOMObject::PnPRemoveNotification);
    UsbStatus status = StatusSuccess;

    // The plug-in happens before EnablePnPEvents, so no notification follows it even after the
    // events have run.
    board.plugIn();
    settleEvents();
    QCOMPARE(added.count(), 0);

    device.EnablePnPEvents(BoardClass, status);
    QCOMPARE(status, StatusSuccess);
    board.plugIn();
    QCOMPARE(added.count(), 0); // posted, not raised inside plugIn
    settleEvents();
    QCOMPARE(added.count(), 1);
    board.pullOut(0);
    settleEvents();
    QCOMPARE(removed.count(), 1);

    // After DisablePnPEvents, neither the removal nor the new plug-in raises anything, so both
    // counts stay at 1.
    device.DisablePnPEvents(BoardClass, status);
    board.pullOut(0);
    board.plugIn();
    settleEvents();
    QCOMPARE(added.count(), 1);
    QCOMPARE(removed.count(), 1);
}

void TestUsbioComponent::removalFailsReadsInFlight()
{
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe in(board, 0x82);
    // Reads are in flight when the board is pulled out. They end with DeviceRemoved rather than
    // leaving an empty queue, and later calls on the pipe report the same status.
    in.object.BeginReading(64, 2, 5, in.status);
    board.pullOut(0);
    settleEvents();

    QByteArray buffer;
    qint32 count = 0;
    UsbStatus status = StatusSuccess;
    in.object.TakeReadBuffer(buffer, count, status);
    QCOMPARE(status, StatusDeviceRemoved);
    in.object.PreparePipe(status);
    QCOMPARE(status, StatusDeviceRemoved);
}

void TestUsbioComponent::readErrorsInARowWithinTheToleranceAreRetriedQuietly_data()
{
    QTest::addColumn<int>("maxErrors");
    QTest::addColumn<QList<int>>("failuresBeforeEachChunk");
    QTest::addColumn<QList<QByteArray>>("taken");
    QTest::addColumn<UsbStatus>("endOfLastDrain");

    // Worked rows: a tolerance of 5 survives 5 failures in a row but stops at 6. With a tolerance
    // of 2, two runs of 2 failures each are survived because the good read between them starts the
    // count again. A tolerance of 0 stops at the first failure.
    QTest::newRow("as many as tolerated, then data")
        << 5 << QList<int>{5} << QList<QByteArray>{"chunk 0"} << StatusReadQueueEmpty;
    QTest::newRow("a good read starts the count again")
        << 2 << QList<int>{2, 2} << QList<QByteArray>{"chunk 0", "chunk 1"} << StatusReadQueueEmpty;
    QTest::newRow("one more than tolerated stops the pipe")
        << 5 << QList<int>{6} << QList<QByteArray>{} << StatusTooManyErrors;
    QTest::newRow("none tolerated")
        << 0 << QList<int>{1} << QList<QByteArray>{} << StatusTooManyErrors;
}

void TestUsbioComponent::readErrorsInARowWithinTheToleranceAreRetriedQuietly()
{
    QFETCH(int, maxErrors);
    QFETCH(QList<int>, failuresBeforeEachChunk);
    QFETCH(QList<QByteArray>, taken);
    QFETCH(UsbStatus, endOfLastDrain);
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe in(board, 0x82);
    in.object.BeginReading(64, 1, maxErrors, in.status);

    QList<QByteArray> got;
    UsbStatus status = StatusSuccess;
    for (int i = 0; i < failuresBeforeEachChunk.size(); ++i) {
        // Injects the given number of read failures on the endpoint before the chunk that follows
        // is delivered.
        board.failRead(0x82, usbStatus(0xE0001234u), 0, failuresBeforeEachChunk[i]);
        board.send(0x82, {"chunk " + QByteArray::number(i)});
        settleEvents();
        QByteArray buffer;
        qint32 count = 0;
        // Drains until the status is no longer success. The last status left from the last chunk
        // is what the row expects: ReadQueueEmpty while the pipe still reads, and TooManyErrors
        // once it has stopped.
        do {
            in.object.TakeReadBuffer(buffer, count, status);
            if (status == StatusSuccess)
                got.append(buffer.left(count));
        } while (status == StatusSuccess);
    }
    QCOMPARE(got, taken);
    QCOMPARE(status, endOfLastDrain);
}

void TestUsbioComponent::beginWritingKeepsResultsNobodyTookYet()
{
    SimulatedBoard board(BoardClass);
    board.plugIn();
    BoundPipe out(board, 0x02);
    UsbStatus status = StatusSuccess;
    // One write with user id 7 completes and its event is raised, but nobody calls TakeWriteResult
    // before PreparePipe and a second BeginWriting.
    out.object.BeginWriting(128, 1, 5, -1, status);
    out.object.QueueWrite("C:20", 7, status);
    settleEvents();
    // The result is there, its event already raised, when the next command starts writing.
    out.object.PreparePipe(status);
    out.object.BeginWriting(128, 1, 5, -1, status);
    qint32 userId = 0;
    out.object.TakeWriteResult(userId, status);
    QCOMPARE(status, StatusSuccess);
    QCOMPARE(userId, 7);
}

void TestUsbioComponent::everyStatusHasAText()
{
    // Each named status must have its own text; none may fall back to the Unknown form.
    for (UsbStatus status : {StatusSuccess, StatusReadQueueEmpty, StatusWritePoolFull,
                             StatusNoSuchDevice, StatusNoSuchEndpoint, StatusInternalError}) {
        QVERIFY(!usbStatusText(status).isEmpty());
        QVERIFY(!usbStatusText(status).startsWith(QLatin1String("Unknown")));
    }
    // A value without a name gets a text built from its number in upper-case hexadecimal with a 0x
    // prefix.
    QCOMPARE(usbStatusText(usbStatus(0xE0001234u)),
             QStringLiteral("Unknown USB status 0xE0001234."));
}

QTEST_GUILESS_MAIN(TestUsbioComponent)
#include "tst_usbio_component.moc"
