/*
 * Tests how BoardLink sets itself up on a simulated board: which endpoint each of the five pipes
 * binds, which reads start, what the status box, caption and message list show, and how failures
 * in single USB steps are reported. Each test builds a LinkFixture, optionally plugs in a board or
 * arms a failing operation on it, then calls load(). After that it inspects the fixture's view,
 * message list and link. Nothing is shared between tests; every case starts from a new fixture.
 */
#include "support/TestSupport.h"

#include <QTest>

using Endpoints = QList<quint8>;
// Registers the alias with the meta-type system so QTest::addColumn and QFETCH can carry endpoint
// lists as a column type.
Q_DECLARE_METATYPE(Endpoints)

namespace {

// The status the simulated board returns for an injected failure; FailureText is the text the link
// is expected to put in its message list for it.
const UsbStatus Failure = usbStatus(0xE0001234u);
const QString FailureText = usbStatusText(Failure);
// The status box colours as BGR values.
constexpr quint32 Green = 0x00FF00;
constexpr quint32 Red = 0x0000FF;
constexpr quint32 LightRed = 0x8080FF;

// Reads back the endpoint address the named link object is bound to; the plan rows use 0 for a
// pipe left unbound.
quint8 bound(const LinkFixture &f, const char *name)
{
    return f.link.linkObject(QString::fromLatin1(name))->boundEndpoint();
}

} // namespace

class TestLinkSetup : public QObject
{
    Q_OBJECT

private slots:
    void endpointPlan_data();
    void endpointPlan();
    void readingStartsWithFreshBuffers();
    void usbStateTable_data();
    void usbStateTable();
    void showUsbErrorShowsOnlyFailures();
    void failuresWhileOpeningAreShownAndOpeningGoesOn_data();
    void failuresWhileOpeningAreShownAndOpeningGoesOn();
    void fileReadingStartsSilently_data();
    void fileReadingStartsSilently();
    void stopReadingIn();
};

void TestLinkSetup::endpointPlan_data()
{
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<Endpoints>("endpoints");
    QTest::addColumn<QString>("state");
    QTest::addColumn<Endpoints>("plan"); // DWNLD, OUT, IN, FileOUT, FileIN
    QTest::addColumn<int>("endpointsOk");
    QTest::addColumn<bool>("rxReading");
    QTest::addColumn<bool>("fileRxReading");
    QTest::addColumn<int>("messages");

    // With no board, all five pipes stay unbound and nothing reads, yet the caption is checked
    // against the same text as with a board.
    QTest::newRow("no board") << false << Endpoints{} << "USB OFF" << Endpoints{0, 0, 0, 0, 0} << 0
                              << false << false << 0;
    QTest::newRow("normal board") << true << SimulatedBoard::NormalEndpoints << "USB OK"
                                  << Endpoints{0, 0x02, 0x82, 0x04, 0x84} << 1 << true << true << 0;
    QTest::newRow("download mode") << true << SimulatedBoard::DownloadModeEndpoints << "USB OK"
                                   << Endpoints{0x06, 0, 0, 0, 0} << 0 << false << false << 0;
    // Both 0x81 and 0x82 are present and IN binds 0x82. On the 0x01 path the file pipes stay
    // unbound even though 0x04 and 0x84 exist, so file reading does not start.
    QTest::newRow("0x01 path, answers on 0x82")
        << true << Endpoints{0x01, 0x82, 0x81, 0x04, 0x84} << "USB OK"
        << Endpoints{0, 0x01, 0x82, 0, 0} << 1 << true << false << 0;
    QTest::newRow("0x01 path, answers on 0x81")
        << true << Endpoints{0x01, 0x81} << "USB OK" << Endpoints{0, 0x01, 0x81, 0, 0} << 1 << true
        << false << 0;
    QTest::newRow("0x01 path, no answer endpoint")
        << true << Endpoints{0x01, 0x04, 0x84} << "USB OK" << Endpoints{0, 0x01, 0, 0, 0} << 1
        << false << false << 0;
    // The only row that yields a message, the no-such-endpoint text checked below. FileOUT still
    // binds 0x04 while FileIN stays unbound.
    QTest::newRow("0x02 without 0x84")
        << true << Endpoints{0x02, 0x82, 0x04} << "USB OK" << Endpoints{0, 0x02, 0x82, 0x04, 0} << 1
        << true << false << 1;
    // No pipe binds and no read starts, yet endpointsOk is still 1 and the state is "USB OK".
    QTest::newRow("no command endpoint") << true << Endpoints{0x82, 0x84} << "USB OK"
                                         << Endpoints{0, 0, 0, 0, 0} << 1 << false << false << 0;
}

void TestLinkSetup::endpointPlan()
{
    QFETCH(bool, plugged);
    QFETCH(Endpoints, endpoints);
    QFETCH(QString, state);
    QFETCH(Endpoints, plan);
    QFETCH(int, endpointsOk);
    QFETCH(bool, rxReading);
    QFETCH(bool, fileRxReading);
    QFETCH(int, messages);

    LinkFixture f(endpoints, plugged);
    QCOMPARE(f.load(), 0);

    QCOMPARE(f.view.stateText, state);
    // Green only with a board plugged in; the no-board row expects Red with "USB OFF".
    QCOMPARE(f.view.stateColour, plugged ? Green : Red);
    QCOMPARE(f.link.usbOk(), plugged);
    QCOMPARE(f.view.caption, QStringLiteral("TorvelEVM Full V1.27"));
    const Endpoints actual{bound(f, "USBPipeDWNLD"), bound(f, "USBPipeOUT"), bound(f, "USBPipeIN"),
                           bound(f, "USBPipeFileOUT"), bound(f, "USBPipeFileIN")};
    QCOMPARE(actual, plan);
    QCOMPARE(f.link.endpointsOk(), endpointsOk);
    QCOMPARE(f.link.rxReading(), rxReading);
    QCOMPARE(f.link.fileRxReading(), fileRxReading);
    QCOMPARE(f.messages.texts.size(), messages);
    if (messages == 1)
        QCOMPARE(f.messages.texts.first(), usbStatusText(StatusNoSuchEndpoint));
    // The reply flag is set after load in every row, whatever was bound.
    QVERIFY(f.link.replyFlag());
}

void TestLinkSetup::readingStartsWithFreshBuffers()
{
    LinkFixture f;
    f.load();
    // The answer buffer is one byte longer than the file buffer: 63361 against 63360. The file
    // buffer holds only zero bytes after load.
    QCOMPARE(f.link.rxBuffer().size(), 63361);
    QCOMPARE(f.link.fileRxBuffer().size(), 63360);
    QCOMPARE(f.link.fileRxBuffer().count('\0'), 63360);
    QCOMPARE(f.link.readFileName(), f.folder.path() + QStringLiteral("/readfile.jpg"));
}

void TestLinkSetup::usbStateTable_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<bool>("ok");
    QTest::newRow("1 ok") << 1 << "USB OK" << Green << true;
    QTest::newRow("2 off") << 2 << "USB OFF" << Red << false;
    QTest::newRow("3 busy") << 3 << "USB BUSY" << LightRed << false;
}

void TestLinkSetup::usbStateTable()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(quint32, colour);
    QFETCH(bool, ok);
    // Each state is set once from "USB OK" (1) and once from "USB OFF" (2), so the expected text
    // and colour must not depend on the state before.
    for (bool before : {false, true}) {
        LinkFixture f;
        f.load();
        f.link.USBState(before ? 1 : 2);
        // The return value says whether USB counts as OK afterwards: true only for 1, false for 2
        // (off) and 3 (busy).
        QCOMPARE(f.link.USBState(qint16(state)), ok);
        QCOMPARE(f.view.stateText, text);
        QCOMPARE(f.view.stateColour, colour);

        // 0 and every value outside 1 to 3 only ask.
        const int changes = f.view.stateChanges;
        for (qint16 ask : {qint16(0), qint16(7), qint16(-1)})
            QCOMPARE(f.link.USBState(ask), ok);
        // stateChanges staying put shows that the asking values did not write to the status box
        // again.
        QCOMPARE(f.view.stateChanges, changes);
        QCOMPARE(f.view.stateText, text);
    }
}

void TestLinkSetup::showUsbErrorShowsOnlyFailures()
{
    LinkFixture f;
    f.load();
    f.link.ShowUSBError(StatusSuccess);
    QVERIFY(f.messages.texts.isEmpty());
    f.link.ShowUSBError(StatusNoSuchEndpoint);
    QCOMPARE(f.messages.texts, QStringList{usbStatusText(StatusNoSuchEndpoint)});
}

void TestLinkSetup::failuresWhileOpeningAreShownAndOpeningGoesOn_data()
{
    QTest::addColumn<UsbOp>("op");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("rxReading");
    // Only failures on USBPipeIN leave answer reading stopped; a failing step on any other object
    // still lets it start.
    QTest::newRow("attach of a pipe") << UsbOp::AttachDevice << "USBPipeDWNLD" << true;
    QTest::newRow("attach of the answer pipe") << UsbOp::AttachDevice << "USBPipeIN" << false;
    QTest::newRow("prepare interface") << UsbOp::PrepareInterface << "USBDevice" << true;
    QTest::newRow("select configuration") << UsbOp::SelectConfiguration << "USBDevice" << true;
    QTest::newRow("bind 0x82") << UsbOp::BindEndpoint << "USBPipeIN" << false;
    QTest::newRow("bind 0x04") << UsbOp::BindEndpoint << "USBPipeFileOUT" << true;
    QTest::newRow("prepare answer pipe") << UsbOp::PreparePipe << "USBPipeIN" << false;
    QTest::newRow("begin reading answers") << UsbOp::BeginReading << "USBPipeIN" << false;
}

void TestLinkSetup::failuresWhileOpeningAreShownAndOpeningGoesOn()
{
    QFETCH(UsbOp, op);
    QFETCH(QString, object);
    QFETCH(bool, rxReading);
    LinkFixture f;
    // The armed failure hits only the named object's step. load still runs to the end: the failure
    // text comes first in the messages, the state is "USB OK", file reading starts and the caption
    // is set.
    f.board.failOperation(op, Failure, object);
    f.load();
    QVERIFY(!f.messages.texts.isEmpty());
    QCOMPARE(f.messages.texts.first(), FailureText);
    QCOMPARE(f.view.stateText, QStringLiteral("USB OK"));
    QCOMPARE(f.link.rxReading(), rxReading);
    QVERIFY(f.link.fileRxReading());
    QCOMPARE(f.view.caption, QStringLiteral("TorvelEVM Full V1.27"));
}

void TestLinkSetup::fileReadingStartsSilently_data()
{
    QTest::addColumn<UsbOp>("op");
    QTest::newRow("prepare") << UsbOp::PreparePipe;
    QTest::newRow("begin reading") << UsbOp::BeginReading;
}

void TestLinkSetup::fileReadingStartsSilently()
{
    QFETCH(UsbOp, op);
    LinkFixture f;
    // A failure on the file pipe adds no message, stops only file reading, and the file buffer is
    // still allocated at 63360 bytes.
    f.board.failOperation(op, Failure, QStringLiteral("USBPipeFileIN"));
    f.load();
    QVERIFY(f.messages.texts.isEmpty());
    QVERIFY(!f.link.fileRxReading());
    QVERIFY(f.link.rxReading());
    QCOMPARE(f.link.fileRxBuffer().size(), 63360);
}

void TestLinkSetup::stopReadingIn()
{
    LinkFixture f;
    f.load();
    f.link.StopReadingIN();
    QVERIFY(!f.link.rxReading());
    QByteArray buffer;
    qint32 count = 0;
    UsbStatus status = StatusSuccess;
    // Once reading is stopped, taking the answer pipe's read buffer reports StatusNotReading
    // instead of handing data over.
    f.link.linkObject(QStringLiteral("USBPipeIN"))->TakeReadBuffer(buffer, count, status);
    QCOMPARE(status, StatusNotReading);
}

QTEST_GUILESS_MAIN(TestLinkSetup)
#include "tst_link_setup.moc"
