// The libusb back end against a board emulated on a umockdev bus: the program runs under
// umockdev-wrapper, and the board's side is played by tests/support/EmulatedBoard.
#include "support/EmulatedBoard.h"
#include "support/EmulatedCamera.h"
#include "support/TestSupport.h"

#include <link/Ansi.h>
#include <pictures/CameraPicture.h>
#include <sys/resource.h>
#include <usbio/LibusbBackend.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t CommandEndpoint = 0x02;
constexpr std::uint8_t AnswerEndpoint = 0x82;

QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QList<QByteArray> toList(const std::vector<std::string> &buffers)
{
    QList<QByteArray> list;
    for (const std::string &buffer : buffers)
        list.append(bytes(buffer));
    return list;
}

// A list of its own, not assign()ed over the default one: GCC 12 cannot prove that copy
// stays inside the old storage and warns (-Wstringop-overflow) in a Release build.
std::vector<std::uint8_t> endpointList(const QList<quint8> &endpoints)
{
    return std::vector<std::uint8_t>(endpoints.cbegin(), endpoints.cend());
}

// A command as it must reach the board: its characters, then blanks up to 128 bytes.
QByteArray block(const QByteArray &command)
{
    return command + QByteArray(128 - command.size(), ' ');
}

// Answers from a fixed table; commands not in it get no answer.
EmulatedBoard::Responder table(std::map<std::string, std::string> answers)
{
    return [answers](const std::string &command) -> std::optional<std::string> {
        const auto found = answers.find(command);
        if (found == answers.end())
            return std::nullopt;
        return found->second;
    };
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The status box and caption, with every text the link wrote to either of them in order.
struct LoggingView : RecordingView
{
    void showLinkState(const QString &text, quint32 bgr) override
    {
        RecordingView::showLinkState(text, bgr);
        written.append(text);
    }
    void setCaption(const QString &text) override
    {
        RecordingView::setCaption(text);
        written.append(text);
    }

    QStringList written;
};

// The board link on the libusb back end, with the emulated bus under it. The bus is made
// first and goes last; the link lets go of its devices before the back end closes.
struct LibusbLink
{
    explicit LibusbLink(bool plugged = true, const BoardDescription &description = {},
                        std::optional<UsbProductId> product = std::nullopt)
    {
        LangBase = 100;
        if (plugged)
            board = &bus.plugIn(description);
        backend = std::make_unique<LibusbBackend>(BoardLink::BoardInterfaceGuid, product);
        link = std::make_unique<BoardLink>(backend.get(), &view, &messages);
        link->setTerminal(&terminal);
    }

    int load() { return link->Load(folder.path()); }
    USBIOCOMObject *object(const char *name) const
    {
        return link->linkObject(QString::fromLatin1(name));
    }

    EmulatedBus bus;
    EmulatedBoard *board = nullptr;
    QTemporaryDir folder;
    LoggingView view;
    RecordingMessages messages;
    TextTerminal terminal;
    std::unique_ptr<LibusbBackend> backend;
    std::unique_ptr<BoardLink> link;
};

} // namespace

class TestLibusbBackend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void productIdText_data();
    void productIdText();
    void statusTextsAreLibusbsOwnWords();
    void whichDeviceIsTheBoard_data();
    void whichDeviceIsTheBoard();
    void attachAndBind_data();
    void attachAndBind();
    void commandAndAnswerByteForByte();
    void silentBoardTimesOutWithoutSpinningThenTheLinkWorks();
    void readErrors_data();
    void readErrors();
    void removalDuringAWait();
    void arrivalAfterStart();
    void otherDevicesComeAndGo_data();
    void otherDevicesComeAndGo();
    void replugWhileTheOldReadsComeBack();
    void severalReadsFinishedBeforeOneEvent();
    void pictureOverChunkRequests_data();
    void pictureOverChunkRequests();
    void pictureInOneRawAnswer();
    void openFailureCarriesLibusbsWords();
    void closingWithTransfersInFlight();
};

void TestLibusbBackend::initTestCase()
{
    QVERIFY2(EmulatedBus::available(),
             "run under umockdev-wrapper (ctest does), with ASAN_OPTIONS=verify_asan_link_order=0 "
             "in a sanitizer build");
}

void TestLibusbBackend::productIdText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::newRow("lower case") << "f0f0:00a1" << true << 0xF0F0 << 0x00A1;
    QTest::newRow("upper case") << "ABCD:1234" << true << 0xABCD << 0x1234;
    QTest::newRow("short digits") << "f0f:1" << false << 0 << 0;
    QTest::newRow("no colon") << "f0f000a1" << false << 0 << 0;
    QTest::newRow("not hexadecimal") << "f0g0:00a1" << false << 0 << 0;
    QTest::newRow("trailing text") << "f0f0:00a1x" << false << 0 << 0;
    QTest::newRow("trailing line break") << "f0f0:00a1\n" << false << 0 << 0;
    QTest::newRow("leading blank") << " f0f0:00a1" << false << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0;
}

void TestLibusbBackend::productIdText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, vendor);
    QFETCH(int, product);
    const std::optional<UsbProductId> id = parseUsbProductId(text);
    QCOMPARE(id.has_value(), valid);
    if (valid) {
        QCOMPARE(id->vendorId, vendor);
        QCOMPARE(id->productId, product);
    }
}

void TestLibusbBackend::statusTextsAreLibusbsOwnWords()
{
    EmulatedBus bus;
    LibusbBackend backend(BoardLink::BoardInterfaceGuid);
    USBIOCOMObject device(&backend, QStringLiteral("USBDevice"));
    QCOMPARE(device.StatusText(LibusbBackend::libusbStatus(-3)),
             QStringLiteral("Access denied (insufficient permissions)"));
    QCOMPARE(device.StatusText(LibusbBackend::libusbStatus(-4)),
             QStringLiteral("No such device (it may have been disconnected)"));
    QCOMPARE(device.StatusText(LibusbBackend::libusbStatus(-99)), QStringLiteral("Other error"));
    // The component's own statuses keep their texts.
    QCOMPARE(device.StatusText(StatusDeviceRemoved), usbStatusText(StatusDeviceRemoved));
    QVERIFY(!device.StatusText(usbStatus(0xE0001234u)).isEmpty());
}

void TestLibusbBackend::whichDeviceIsTheBoard_data()
{
    QTest::addColumn<quint8>("interfaceClass");
    QTest::addColumn<QList<quint8>>("endpoints");
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("count");
    const QList<quint8> normal{0x02, 0x82, 0x04, 0x84};
    QTest::newRow("vendor interface, normal plan") << quint8(0xFF) << normal << QString() << 1;
    QTest::newRow("0x01 out, 0x81 in")
        << quint8(0xFF) << QList<quint8>{0x01, 0x81} << QString() << 1;
    QTest::newRow("download endpoint alone")
        << quint8(0xFF) << QList<quint8>{0x06} << QString() << 1;
    QTest::newRow("out without in") << quint8(0xFF) << QList<quint8>{0x02, 0x04} << QString() << 0;
    QTest::newRow("mass storage interface") << quint8(0x08) << normal << QString() << 0;
    QTest::newRow("the product asked for") << quint8(0xFF) << normal << "f0f0:0001" << 1;
    QTest::newRow("another product") << quint8(0xFF) << normal << "f0f0:0002" << 0;
    QTest::newRow("another vendor, same product") << quint8(0xFF) << normal << "f0f1:0001" << 0;
}

void TestLibusbBackend::whichDeviceIsTheBoard()
{
    QFETCH(quint8, interfaceClass);
    QFETCH(QList<quint8>, endpoints);
    QFETCH(QString, product);
    QFETCH(int, count);
    BoardDescription description;
    description.interfaceClass = interfaceClass;
    description.endpoints = endpointList(endpoints);
    LibusbLink l(true, description, product.isEmpty() ? std::nullopt : parseUsbProductId(product));
    USBIOCOMObject device(l.backend.get(), QStringLiteral("USBDevice"));
    QCOMPARE(device.CountDevices(QStringLiteral("{another-class}")), 0);
    QCOMPARE(device.CountDevices(BoardLink::BoardInterfaceGuid), count);
    UsbStatus status = StatusSuccess;
    device.AttachDevice(0, status);
    QCOMPARE(status, count ? StatusSuccess : StatusNoSuchDevice);
}

void TestLibusbBackend::attachAndBind_data()
{
    QTest::addColumn<QList<quint8>>("endpoints");
    QTest::addColumn<QList<quint8>>("bound"); // DWNLD, OUT, IN, FileOUT, FileIN
    QTest::addColumn<int>("endpointsOk");
    QTest::addColumn<QList<quint8>>("readOn");

    QTest::newRow("normal plan") << QList<quint8>{0x02, 0x82, 0x04, 0x84}
                                 << QList<quint8>{0, 0x02, 0x82, 0x04, 0x84} << 1
                                 << QList<quint8>{0x82, 0x84};
    QTest::newRow("0x01 path") << QList<quint8>{0x01, 0x81} << QList<quint8>{0, 0x01, 0x81, 0, 0}
                               << 1 << QList<quint8>{0x81};
    QTest::newRow("download mode") << QList<quint8>{0x02, 0x82, 0x04, 0x84, 0x06}
                                   << QList<quint8>{0x06, 0, 0, 0, 0} << 0 << QList<quint8>{};
}

void TestLibusbBackend::attachAndBind()
{
    QFETCH(QList<quint8>, endpoints);
    QFETCH(QList<quint8>, bound);
    QFETCH(int, endpointsOk);
    QFETCH(QList<quint8>, readOn);
    BoardDescription description;
    description.endpoints = endpointList(endpoints);
    LibusbLink l(true, description);
    QCOMPARE(l.load(), 0);

    QCOMPARE(l.view.stateText, QStringLiteral("USB OK"));
    QCOMPARE(l.view.stateColour, 0x00FF00u);
    QCOMPARE(l.view.caption, QStringLiteral("TorvelEVM Full V1.27"));
    QVERIFY2(l.messages.texts.isEmpty(), qPrintable(l.messages.texts.join('\n')));
    QCOMPARE(l.link->endpointsOk(), endpointsOk);
    QList<quint8> boundNow;
    for (const char *name :
         {"USBPipeDWNLD", "USBPipeOUT", "USBPipeIN", "USBPipeFileOUT", "USBPipeFileIN"})
        boundNow.append(l.object(name)->boundEndpoint());
    QCOMPARE(boundNow, bound);
    QVERIFY(l.board->interfaceClaimed());
    // Five reads wait on each endpoint that is read.
    for (quint8 endpoint : {0x81, 0x82, 0x84})
        QCOMPARE(l.board->pendingReads(endpoint), readOn.contains(endpoint) ? 5 : 0);
    QCOMPARE(l.link->rxReading(), !readOn.isEmpty());
}

void TestLibusbBackend::commandAndAnswerByteForByte()
{
    LibusbLink l;
    const std::string answer = std::string("OK :270B\0\xE9\x80", 11);
    l.board->setResponder(table({{"C:20", answer}}));
    l.load();

    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:20")),
             QStringLiteral("270B") + QChar(0) + QChar(0xE9) + QChar(0x20AC));
    QCOMPARE(toList(l.board->received(CommandEndpoint)), QList<QByteArray>{block("C:20")});
    QCOMPARE(l.link->lastReadCount(), 11);
    QCOMPARE(l.link->rxBuffer().left(11), bytes(answer));
    QCOMPARE(l.terminal.text(), ansiToText(bytes(answer)) + QStringLiteral("\r\n"));
    // The command pipe is made ready, its halt cleared, before every command.
    QCOMPARE(l.board->clearedHalts(CommandEndpoint), 1);
    QVERIFY(l.messages.texts.isEmpty());
}

void TestLibusbBackend::silentBoardTimesOutWithoutSpinningThenTheLinkWorks()
{
    LibusbLink l;
    l.board->setResponder(table({{"C:20", "OK :alive"}}));
    l.load();
    l.link->setReplyTimeout(1s);

    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:99")), QStringLiteral("FAIL"));
    const double cpu = cpuSeconds() - cpuBefore;
    const qint64 waited = wall.elapsed();
    QVERIFY(waited >= 1000);
    // The whole process, event thread and emulated bus included, sleeps while it waits.
    qInfo("CPU while waiting %lld ms for a silent board: %.1f ms (%.2f %%)", waited, cpu * 1e3,
          100.0 * cpu * 1e3 / waited);
    QVERIFY2(cpu * 1e3 < 0.1 * waited, "the wait keeps a core busy");

    QCOMPARE(toList(l.board->received(CommandEndpoint)), QList<QByteArray>{block("C:99")});
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("alive"));
    QVERIFY(l.messages.texts.isEmpty());
}

void TestLibusbBackend::readErrors_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("readingGoesOn");
    QTest::newRow("one glitch is read again quietly") << 1 << true;
    QTest::newRow("five in a row are tolerated") << 5 << true;
    QTest::newRow("past the tolerated errors reading stops") << -1 << false;
}

void TestLibusbBackend::readErrors()
{
    QFETCH(int, failures);
    QFETCH(bool, readingGoesOn);
    LibusbLink l;
    l.board->setResponder(table({{"C:20", "OK :after"}}));
    l.load();
    l.link->setReplyTimeout(readingGoesOn ? 5s : 500ms);

    l.board->failReads(AnswerEndpoint, failures);
    if (readingGoesOn) {
        // The failed reads are back on the bus, five waiting again.
        QVERIFY(runEventsUntil([&] {
            return l.board->pendingReads(AnswerEndpoint) == 5 && l.board->unreaped() == 0;
        }));
        settleEvents();
    } else {
        QVERIFY(runEventsUntil([&] { return !l.link->rxReading(); }));
    }
    QCOMPARE(l.link->rxReading(), readingGoesOn);
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:20")),
             readingGoesOn ? QStringLiteral("after") : QStringLiteral("FAIL"));
    QVERIFY(l.messages.texts.isEmpty());
}

void TestLibusbBackend::removalDuringAWait()
{
    LibusbLink l;
    l.load();
    QSignalSpy removed(l.object("USBDevice"), &USBIOCOMObject::PnPRemoveNotification);
    l.link->setReplyTimeout(1500ms);
    QTimer::singleShot(300ms, l.link.get(), [&] { l.bus.pullOut(*l.board); });

    QElapsedTimer wall;
    wall.start();
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:99")), QStringLiteral("FAIL"));
    QVERIFY(wall.elapsed() >= 1500);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(l.view.stateText, QStringLiteral("USB OFF"));
    QCOMPARE(l.view.stateColour, 0x0000FFu);
    QCOMPARE(l.view.caption, QStringLiteral("Morlin No Unit Full V1.27"));
    QVERIFY(l.messages.texts.isEmpty());
    // Every transfer came back and the device was closed.
    QVERIFY(runEventsUntil(
        [&] { return l.backend->transfersInFlight() == 0 && l.backend->openHandles() == 0; }));
    // The next command fails at once: the pipe is detached.
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("No USB"));
}

void TestLibusbBackend::arrivalAfterStart()
{
    LibusbLink l(false);
    l.load();
    QCOMPARE(l.view.stateText, QStringLiteral("USB OFF"));
    QVERIFY(l.messages.texts.isEmpty());
    QSignalSpy added(l.object("USBDevice"), &USBIOCOMObject::PnPAddNotification);

    // A device that is no board raises nothing.
    BoardDescription storage;
    storage.interfaceClass = 0x08;
    l.bus.plugIn(storage);
    QVERIFY(!added.wait(500));

    EmulatedBoard &board = l.bus.plugIn();
    board.setResponder(table({{"C:20", "OK :here"}}));
    QVERIFY(added.wait(5000));
    QCOMPARE(added.count(), 1);
    QCOMPARE(l.view.stateText, QStringLiteral("USB OK"));
    QCOMPARE(l.link->endpointsOk(), 1);
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("here"));
    QVERIFY(l.messages.texts.isEmpty());
}

void TestLibusbBackend::otherDevicesComeAndGo_data()
{
    QTest::addColumn<quint8>("interfaceClass");
    QTest::addColumn<QString>("ids");     // the other device's VID:PID
    QTest::addColumn<QString>("product"); // --device
    QTest::newRow("mass storage interface") << quint8(0x08) << "f0f0:0001" << QString();
    QTest::newRow("another product than --device names") << quint8(0xFF) << "f0f0:0002"
                                                         << "f0f0:0001";
    QTest::newRow("another vendor than --device names") << quint8(0xFF) << "f0f1:0001"
                                                        << "f0f0:0001";
}

void TestLibusbBackend::otherDevicesComeAndGo()
{
    QFETCH(quint8, interfaceClass);
    QFETCH(QString, ids);
    QFETCH(QString, product);
    LibusbLink l(true, {}, product.isEmpty() ? std::nullopt : parseUsbProductId(product));
    l.load();
    QSignalSpy added(l.object("USBDevice"), &USBIOCOMObject::PnPAddNotification);
    QSignalSpy removed(l.object("USBDevice"), &USBIOCOMObject::PnPRemoveNotification);
    // Hot-plug events reach the window thread in the order they happened: once a board's
    // arrival or removal has been handled, so has everything before it.
    const auto handled = [](const QSignalSpy &spy, int count) {
        const bool reached = runEventsUntil([&] { return spy.count() >= count; });
        settleEvents();
        return reached;
    };

    const UsbProductId id = *parseUsbProductId(ids);
    BoardDescription other;
    other.interfaceClass = interfaceClass;
    other.vendorId = id.vendorId;
    other.productId = id.productId;
    EmulatedBoard &stranger = l.bus.plugIn(other);
    // libusb reads a device's descriptors when it hears of its arrival; the other device stays
    // until a second board's arrival shows that happened, or its removal would be no event.
    l.bus.plugIn();
    QVERIFY(handled(added, 1));
    QCOMPARE(l.view.stateText, QStringLiteral("USB OK"));
    l.view.written.clear();

    l.bus.pullOut(stranger);
    EmulatedBoard &third = l.bus.plugIn();
    QVERIFY(handled(added, 2));
    QCOMPARE(removed.count(), 0);
    // Only the third board's arrival wrote to the status box and the caption.
    QCOMPARE(l.view.written.join(QStringLiteral("; ")),
             QStringLiteral("USB OK; TorvelEVM Full V1.27"));

    l.bus.pullOut(third);
    QVERIFY(handled(removed, 1));
    // The second and the third board; the other device's arrival raised nothing.
    QCOMPARE(added.count(), 2);
    QVERIFY2(l.messages.texts.isEmpty(), qPrintable(l.messages.texts.join('\n')));
}

void TestLibusbBackend::replugWhileTheOldReadsComeBack()
{
    LibusbLink l;
    l.board->setResponder(table({{"C:20", "OK :old"}}));
    l.load();
    QSignalSpy added(l.object("USBDevice"), &USBIOCOMObject::PnPAddNotification);
    QSignalSpy removed(l.object("USBDevice"), &USBIOCOMObject::PnPRemoveNotification);

    for (int round = 1; round <= 2; ++round) {
        // Out and in again before the window thread has heard of either: the removal, the
        // failed reads of the old board and the arrival are handled in one go.
        l.bus.pullOut(*l.board);
        l.board = &l.bus.plugIn();
        l.board->setResponder(table({{"C:20", "OK :new"}}));
        QVERIFY(runEventsUntil([&] { return added.count() == round && removed.count() == round; }));
        settleEvents();

        QCOMPARE(l.view.stateText, QStringLiteral("USB OK"));
        QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:20")), QStringLiteral("new"));
        QVERIFY2(l.messages.texts.isEmpty(), qPrintable(l.messages.texts.join('\n')));
        // The old board's handle is closed; five reads wait on each IN endpoint of the new one.
        QVERIFY(runEventsUntil([&] { return l.backend->openHandles() == 1; }));
        QCOMPARE(l.backend->transfersInFlight(), 10);
    }
}

void TestLibusbBackend::severalReadsFinishedBeforeOneEvent()
{
    LibusbLink l;
    l.load();
    QString terminalAtFirstEvent;
    int events = 0;
    connect(l.object("USBPipeIN"), &USBIOCOMObject::ReadComplete, this, [&] {
        if (events++ == 0)
            terminalAtFirstEvent = l.terminal.text();
    });

    // Both reads finish, and libusb hands them over, while the window thread is busy.
    l.board->send(AnswerEndpoint, {"OK :one", "OK :two!"});
    QElapsedTimer busy;
    busy.start();
    while (l.board->unreaped() > 0 && busy.elapsed() < 5000)
        QThread::msleep(5);
    QThread::msleep(100);

    QVERIFY(runEventsUntil([&] { return events > 0; }));
    QCOMPARE(terminalAtFirstEvent, QStringLiteral("OK :one\r\nOK :two!\r\n"));
    QCOMPARE(l.link->lastReadCount(), 8);
    QCOMPARE(l.link->rxBuffer().left(8), QByteArray("OK :two!"));
    QVERIFY(l.link->replyFlag());
}

void TestLibusbBackend::pictureOverChunkRequests_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<int>("requests");
    // What the emulated board serves when the tool is tried on it.
    const QByteArray served = simulatedCameraPicture();
    QTest::newRow("the emulated board's picture") << served << int(served.size() / 512 + 1);
    QByteArray large(63999, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char((i * 7 + i / 256) & 0xFF);
    QTest::newRow("nearly the largest picture") << large << 125;
}

void TestLibusbBackend::pictureOverChunkRequests()
{
    QFETCH(QByteArray, picture);
    QFETCH(int, requests);
    LibusbLink l;
    l.board->setResponder(cameraResponder(picture));
    l.load();

    // The chunked fetch as the capture page runs it.
    l.link->restartPicture();
    l.link->setPicBusy(true);
    l.link->DownLoadCommand(QStringLiteral("C:04"));
    const QString size = l.link->DownLoadCommand(QStringLiteral("C:02#"));
    QCOMPARE(size, QString::number(picture.size(), 16).toUpper().rightJustified(4, u'0'));
    const int length = size.left(4).toInt(nullptr, 16);
    QByteArray assembled(BoardLink::PicBufferSize, '\0');
    int sent = 0;
    // Header, five bytes the fetch skips, then the next 512 picture bytes.
    for (int at = 0, remaining = length; at <= length; at += 512, remaining -= 512) {
        l.link->DownLoadCommand(QStringLiteral("C:02 "));
        ++sent;
        const int count = std::min(remaining, 512);
        for (int j = 0; j < count; ++j)
            assembled[at + j] = l.link->rxBuffer().at(9 + j);
    }
    l.link->setPicBusy(false);

    QCOMPARE(sent, requests);
    QCOMPARE(assembled.left(length), picture);
    QList<QByteArray> expected{block("C:04"), block("C:02#")};
    for (int i = 0; i < requests; ++i)
        expected.append(block("C:02 "));
    QCOMPARE(toList(l.board->received(CommandEndpoint)), expected);
    // Every raw answer fitted into the picture buffer; the terminal stayed quiet.
    QCOMPARE(l.link->picWritePos(), 4 + 8 + requests * 521);
    QCOMPARE(l.link->picBytesDropped(), 0);
    QVERIFY(l.terminal.text().isEmpty());
    QVERIFY(l.messages.texts.isEmpty());
}

void TestLibusbBackend::pictureInOneRawAnswer()
{
    const QByteArray picture = simulatedCameraPicture();
    LibusbLink l;
    l.board->setResponder(cameraResponder(picture));
    l.load();

    // The UART fetch: the length, then the picture alone, copied into the picture buffer from
    // its start.
    l.link->restartPicture();
    l.link->setPicBusy(true);
    QCOMPARE(l.link->DownLoadCommand(QStringLiteral("C:15#")),
             QString::number(picture.size(), 16).toUpper().rightJustified(4, u'0'));
    l.link->rewindPicture();
    l.link->DownLoadCommand(QStringLiteral("C:15 "));
    l.link->setPicBusy(false);

    QCOMPARE(l.link->picWritePos(), picture.size());
    QCOMPARE(l.link->picBuffer().left(picture.size()), picture);
    QCOMPARE(l.link->picBytesDropped(), 0);
}

void TestLibusbBackend::openFailureCarriesLibusbsWords()
{
    LibusbLink l;
    l.board->refuseOpening();
    USBIOCOMObject device(l.backend.get(), QStringLiteral("USBDevice"));
    QCOMPARE(device.CountDevices(BoardLink::BoardInterfaceGuid), 1);
    UsbStatus status = StatusSuccess;
    device.AttachDevice(0, status);
    QCOMPARE(device.StatusText(status), QStringLiteral("Input/Output Error"));

    // The link treats it as no board: "USB OFF" and no message.
    QCOMPARE(l.load(), 0);
    QCOMPARE(l.view.stateText, QStringLiteral("USB OFF"));
    QVERIFY(l.messages.texts.isEmpty());
}

void TestLibusbBackend::closingWithTransfersInFlight()
{
    auto l = std::make_unique<LibusbLink>();
    l->load();
    QCOMPARE(l->board->pendingReads(AnswerEndpoint), 5);
    QVERIFY(l->backend->transfersInFlight() >= 10);
    // As the program ends: the window goes with its link objects, then the back end; the
    // reads in flight are cancelled and freed (the sanitizer build checks for leaks).
    l->link.reset();
    l->backend.reset();
    QCOMPARE(l->board->pendingReads(AnswerEndpoint), 0);
}

QTEST_GUILESS_MAIN(TestLibusbBackend)
#include "tst_libusb_backend.moc"
