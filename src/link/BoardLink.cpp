/*
 * Drives the board's USB link. On Load, six USB access objects are created from the back end: the
 * device, and the download, command, answer, data-out and data-in pipes. Their signals feed the
 * handlers here. DownLoadCommand pads a command to one block, writes it and runs the event loop
 * until the answer receiver sets ReplyFlag, the reply time-out passes or waits are abandoned. It
 * then cuts the text from RxBuffer. The receiver also copies each chunk into PicBuffer at
 * PicWritePos and echoes it, so picture fetches and the terminal share one stream.
 */
#include "BoardLink.h"

#include "Ansi.h"

#include <resources/StringTable.h>
#include <usbio/BoardEndpoints.h>
#include <usbio/UsbBackend.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {

// These are indexes of the link-state texts in the string table; USBState adds LangBase to pick
// the language.
constexpr int StringOff = 81;
constexpr int StringBusy = 82;
constexpr int StringOk = 83;

// The first caption is set once the endpoints have been tried; the second is set when the board is
// removed.
const QString Caption = QStringLiteral("TorvelEVM Full V1.27");
const QString NoUnitCaption = QStringLiteral("Morlin No Unit Full V1.27");
// Read pipes run five buffers and allow five errors. A command is written from one buffer, a file
// from ten.
constexpr qint32 ReadBufferCount = 5;
constexpr qint32 ReadMaxErrors = 5;
constexpr qint32 CommandWriteBufferCount = 1;
constexpr qint32 FileWriteBufferCount = 10;
constexpr qint32 WriteMaxErrors = 5;
// The number shown when the program was given no USB back end at all.
constexpr int NoBackendFailure = -1;

} // namespace

// Passed to device counting and to the plug-and-play calls to pick out the board's interface.
const QString BoardLink::BoardInterfaceGuid
    = QStringLiteral("{325ddf96-938c-11d3-9e34-0080c82727f4}");
const QString BoardLink::NoUsbText = QStringLiteral("No USB");
const QString BoardLink::TimeoutText = QStringLiteral("FAIL");
// Every refusal text, like TimeoutText and an answer without a header, begins with FAIL; NoUsbText
// does not.
const QString BoardLink::BusyText
    = QStringLiteral("FAIL: another command is still waiting for its answer");
const QString BoardLink::TooLongText = QStringLiteral("FAIL: a command has at most 128 characters");
const QString BoardLink::NoSingleByteCodeText
    = QStringLiteral("FAIL: the command has a character that cannot be sent to the board");

// The terminal starts as the link's own, so echoing always has a sink; setTerminal(nullptr)
// returns to it.
BoardLink::BoardLink(UsbBackend *backend, LinkView *view, MessageSink *messages, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_view(view)
    , m_messages(messages)
    , m_terminal(&m_ownTerminal)
{}

BoardLink::~BoardLink() = default;

void BoardLink::setTerminal(TerminalSink *terminal)
{
    // A null terminal falls back to the built-in one.
    m_terminal = terminal ? terminal : &m_ownTerminal;
}

// Returns 0 once the link is opened. On a failure it returns createLinkObjects' number before any
// pipe object exists, and nothing is opened.
int BoardLink::Load(const QString &programFolder)
{
    // The folder is joined as the platform gives it, without looking at its last character.
    ReadFileName = programFolder + QStringLiteral("/readfile.jpg");
    WriteStatusFlag = true;
    WriteUserId = 0;
    DwnldUserId = 0;
    RxBufferSize = PipeBufferSize;
    FileRxBufferSize = PipeBufferSize;

    if (const int failure = createLinkObjects())
        return failure;
    USBDevice->DisablePnPEvents(BoardInterfaceGuid, StatusDev);
    ShowUSBError(StatusDev);
    USBDevice->EnablePnPEvents(BoardInterfaceGuid, StatusDev);
    ShowUSBError(StatusDev);
    TxWriting = false;
    RxReading = false;
    // Shows the red state before the first open; like every switch to StateOff, it counts in
    // m_linkDrops.
    USBState(StateOff);

    OpenDevices();
    OpenEndpoints();
    ReplyFlag = true;
    return 0;
}

// The objects are parented to the link, so Qt deletes them with it. A nonzero startFailure from
// the back end is passed through unchanged.
int BoardLink::createLinkObjects()
{
    if (!m_backend)
        return NoBackendFailure;
    if (const int failure = m_backend->startFailure())
        return failure;
    const auto create = [this](const char *name) {
        return new USBIOCOMObject(m_backend, QString::fromLatin1(name), this);
    };
    USBDevice = create("USBDevice");
    USBPipeDWNLD = create("USBPipeDWNLD");
    USBPipeIN = create("USBPipeIN");
    USBPipeOUT = create("USBPipeOUT");
    USBPipeFileIN = create("USBPipeFileIN");
    USBPipeFileOUT = create("USBPipeFileOUT");
    connectHandlers();
    return 0;
}

void BoardLink::connectHandlers()
{
    connect(USBDevice, &USBIOCOMObject::PnPAddNotification, this,
            &BoardLink::USBDevice_PnPAddNotification);
    connect(USBDevice, &USBIOCOMObject::PnPRemoveNotification, this,
            &BoardLink::USBDevice_PnPRemoveNotification);
    connect(USBPipeOUT, &USBIOCOMObject::WriteComplete, this, &BoardLink::USBPipeOUT_WriteComplete);
    connect(USBPipeOUT, &USBIOCOMObject::WriteStatusAvailable, this,
            &BoardLink::USBPipeOUT_WriteStatusAvailable);
    connect(USBPipeDWNLD, &USBIOCOMObject::WriteComplete, this,
            &BoardLink::USBPipeDWNLD_WriteComplete);
    connect(USBPipeIN, &USBIOCOMObject::ReadComplete, this, &BoardLink::USBPipeIN_ReadComplete);
    connect(USBPipeFileIN, &USBIOCOMObject::ReadComplete, this,
            &BoardLink::USBPipeFileIN_ReadComplete);
    connect(USBPipeFileOUT, &USBIOCOMObject::WriteComplete, this,
            &BoardLink::USBPipeFileOUT_WriteComplete);
    connect(USBPipeFileOUT, &USBIOCOMObject::WriteStatusAvailable, this,
            &BoardLink::USBPipeFileOUT_WriteStatusAvailable);
}

// Returns nullptr for an unknown name and for every name before createLinkObjects has run.
USBIOCOMObject *BoardLink::linkObject(const QString &name) const
{
    for (USBIOCOMObject *object :
         {USBDevice, USBPipeDWNLD, USBPipeIN, USBPipeOUT, USBPipeFileIN, USBPipeFileOUT}) {
        if (object && object->objectName() == name)
            return object;
    }
    return nullptr;
}

// StateOk, StateOff and StateBusy set both the view and USBOk. Any other value, such as StateAsk,
// changes nothing and only reports USBOk, which is how OpenEndpoints queries the link.
bool BoardLink::USBState(qint16 state)
{
    switch (state) {
    case StateOk:
        m_view->showLinkState(LoadResString(LangBase + StringOk), Bgr::Green);
        USBOk = true;
        break;
    case StateOff:
        m_view->showLinkState(LoadResString(LangBase + StringOff), Bgr::Red);
        USBOk = false;
        ++m_linkDrops;
        break;
    case StateBusy:
        m_view->showLinkState(LoadResString(LangBase + StringBusy), Bgr::LightRed);
        USBOk = false;
        break;
    default:
        break;
    }
    return USBOk;
}

void BoardLink::ShowUSBError(UsbStatus status)
{
    if (status != StatusSuccess)
        showStatusText(status);
}

void BoardLink::showStatusText(UsbStatus status)
{
    m_messages->showMessage(USBDevice->StatusText(status));
}

// Only attaching the device object decides the outcome. Failures on the pipe objects are shown,
// yet the state still turns to Ok, and the interface and configuration are set up after that.
void BoardLink::OpenDevices()
{
    USBDevice->CountDevices(BoardInterfaceGuid);
    USBDevice->AttachDevice(0, StatusDev);
    if (StatusDev != StatusSuccess) {
        USBState(StateOff);
        return;
    }
    USBPipeDWNLD->AttachDevice(0, StatusOUT);
    ShowUSBError(StatusOUT);
    USBPipeIN->AttachDevice(0, StatusIN);
    ShowUSBError(StatusIN);
    USBPipeOUT->AttachDevice(0, StatusOUT);
    ShowUSBError(StatusOUT);
    USBPipeFileIN->AttachDevice(0, StatusFileIN);
    ShowUSBError(StatusFileIN);
    USBPipeFileOUT->AttachDevice(0, StatusFileOUT);
    ShowUSBError(StatusFileOUT);
    USBState(StateOk);
    USBDevice->PrepareInterface(0, 0, MaxTransferSize, StatusDev);
    ShowUSBError(StatusDev);
    USBDevice->SelectConfiguration(0, StatusDev);
    ShowUSBError(StatusDev);
}

// EndpointsOK stays 0 when the link is down or the download endpoint binds, and becomes 1
// otherwise. The main layout binds command, answer and both data pipes and starts both reads. The
// alternate layout binds only a command pipe and an answer pipe.
void BoardLink::OpenEndpoints()
{
    EndpointsOK = 0;
    if (USBState(StateAsk)) {
        USBPipeDWNLD->BindEndpoint(BoardEndpoints::Download, StatusOUT);
        // A board in download mode offers nothing else to bind.
        if (StatusOUT != StatusSuccess) {
            EndpointsOK = 1;
            USBPipeOUT->BindEndpoint(BoardEndpoints::Command, StatusOUT);
            if (StatusOUT == StatusSuccess) {
                USBPipeIN->BindEndpoint(BoardEndpoints::Answer, StatusIN);
                ShowUSBError(StatusIN);
                USBPipeFileOUT->BindEndpoint(BoardEndpoints::DataOut, StatusFileOUT);
                ShowUSBError(StatusFileOUT);
                USBPipeFileIN->BindEndpoint(BoardEndpoints::DataIn, StatusFileIN);
                ShowUSBError(StatusFileIN);
                StartReadingIN();
                StartReadingFileIN();
            } else {
                USBPipeOUT->BindEndpoint(BoardEndpoints::AlternateCommand, StatusOUT);
                if (StatusOUT == StatusSuccess) {
                    USBPipeIN->BindEndpoint(BoardEndpoints::Answer, StatusIN);
                    if (StatusIN != StatusSuccess)
                        USBPipeIN->BindEndpoint(BoardEndpoints::AlternateAnswer, StatusIN);
                    if (StatusIN == StatusSuccess)
                        StartReadingIN();
                }
            }
        }
    }
    m_view->setCaption(Caption);
}

void BoardLink::StartReadingIN()
{
    RxBufferCount = ReadBufferCount;
    RxMaxErrors = ReadMaxErrors;
    RxReading = false;
    // Each start gives a fresh zeroed buffer one byte longer than the read size. RxReading turns
    // true only when both prepare and begin succeed.
    RxBuffer = QByteArray(RxBufferSize + 1, '\0');
    USBPipeIN->PreparePipe(StatusIN);
    if (StatusIN == StatusSuccess) {
        USBPipeIN->BeginReading(RxBufferSize, RxBufferCount, RxMaxErrors, StatusIN);
        if (StatusIN == StatusSuccess)
            RxReading = true;
    }
    ShowUSBError(StatusIN);
}

// Unlike StartReadingIN, failures here are not shown, and FileRxReading is only ever set to true.
void BoardLink::StartReadingFileIN()
{
    FileRxBufferCount = ReadBufferCount;
    FileRxMaxErrors = ReadMaxErrors;
    FileRxBuffer = QByteArray(FileRxBufferSize, '\0');
    USBPipeFileIN->PreparePipe(StatusFileIN);
    if (StatusFileIN != StatusSuccess)
        return;
    USBPipeFileIN->BeginReading(FileRxBufferSize, FileRxBufferCount, FileRxMaxErrors, StatusFileIN);
    if (StatusFileIN == StatusSuccess)
        FileRxReading = true;
}

void BoardLink::StopReadingIN()
{
    RxReading = false;
    USBPipeIN->EndReading();
}

// ---------------------------------------------------------------------------------------
// Plug and play

void BoardLink::USBDevice_PnPAddNotification(USBIOCOMObject *)
{
    m_view->clearBoardInfo();
    OpenDevices();
    OpenEndpoints();
}

// Both IN pipes stop reading before the objects are detached, and RxReading drops at once so that
// no pending read is drained.
void BoardLink::USBDevice_PnPRemoveNotification(USBIOCOMObject *)
{
    m_view->clearBoardInfo();
    USBState(StateOff);
    RxReading = false;
    USBPipeIN->EndReading();
    USBPipeFileIN->EndReading();
    USBDevice->DetachDevice();
    USBPipeDWNLD->DetachDevice();
    USBPipeIN->DetachDevice();
    USBPipeOUT->DetachDevice();
    USBDevice->ClearInterfaces();
    USBPipeFileIN->DetachDevice();
    USBPipeFileOUT->DetachDevice();
    m_view->setCaption(NoUnitCaption);
}

void BoardLink::recreatePicBuffer()
{
    // Gives a zero-filled buffer of PicBufferSize bytes.
    PicBuffer = QByteArray(PicBufferSize, '\0');
}

void BoardLink::restartPicture()
{
    recreatePicBuffer();
    rewindPicture();
}

void BoardLink::rewindPicture()
{
    // Together with the dropped count this starts a new picture, and it also restarts the 256-byte
    // count the answer receiver checks.
    PicWritePos = 0;
    m_picBytesDropped = 0;
}

void BoardLink::placePicture(QByteArrayView picture)
{
    // A picture longer than PicBuffer is cut to its size; a shorter one leaves the rest of the
    // buffer as it was.
    std::copy_n(picture.cbegin(), std::min(picture.size(), PicBuffer.size()), PicBuffer.begin());
}

// ---------------------------------------------------------------------------------------
// The command transaction

QString BoardLink::DownLoadCommand(const QString &CmdStr)
{
    // Set as this command returns, so that one started in its wait cannot overwrite it.
    CommandEnd end = CommandEnd::Refused;
    // The guard records how the command ended on every return path, refusals included.
    const auto ended = qScopeGuard([this, &end] { m_lastCommandEnd = end; });

    // Refused commands send nothing and leave the running transaction's state alone.
    if (m_abandoned)
        return TimeoutText;
    // A command started from inside another command's wait gets BusyText and touches none of the
    // buffers the running one uses.
    if (m_commandRunning)
        return BusyText;
    // The size is counted in UTF-16 units. Since textToAnsi maps each unit to one byte, this
    // equals the block length the command will take.
    if (CmdStr.size() > CommandBlockSize)
        return TooLongText;
    const std::optional<QByteArray> command = textToAnsi(CmdStr);
    if (!command)
        return NoSingleByteCodeText;
    // Message boxes and the wait below run the event loop; no second command may start there.
    m_commandRunning = true;
    const auto running = qScopeGuard([this] { m_commandRunning = false; });

    // Both buffers are zeroed so that the header test below cannot see bytes left over from an
    // earlier answer.
    TxBuffer = QByteArray(CommandBlockSize, '\0');
    RxBuffer = QByteArray(RxBufferSize + 1, '\0');
    TxBufferSize = CommandBlockSize;
    TxBufferCount = CommandWriteBufferCount;
    TxMaxErrors = WriteMaxErrors;
    TxWriting = false;
    ReplyFlag = false;

    std::copy(command->cbegin(), command->cend(), TxBuffer.begin());
    // For example, C:20 fills the first four bytes and the remaining CommandBlockSize - 4 bytes
    // become spaces.
    std::fill(TxBuffer.begin() + command->size(), TxBuffer.end(), ' ');

    // With StatusOUT here, the start's errors land in StatusOUT, while the pipe's later handlers
    // report into StatusDev.
    const WriteStart start
        = startWriting(commandPipe(StatusOUT), TxBufferSize, TxBufferCount, TxMaxErrors);
    if (start != WriteStart::Started) {
        // Only a pipe that could not even be prepared fails quietly.
        if (start != WriteStart::PrepareFailed)
            showStatusText(StatusOUT);
        TxWriting = false;
        end = CommandEnd::NoUsb;
        return NoUsbText;
    }

    // Wait on a monotonic clock, blocking in the event loop until an event or the deadline;
    // the answer receiver and every other handler run inside this wait.
    const QDeadlineTimer deadline(m_replyTimeout, Qt::PreciseTimer);
    // A single-shot timer set to the time left makes the blocking processEvents return no later
    // than the deadline.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    do {
        // Should the timer wake the loop a little early, it is armed again for the rest.
        if (!wakeUp.isActive())
            wakeUp.start(
                std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (!ReplyFlag && !deadline.hasExpired() && !m_abandoned);

    // The header test comes first because ReplyFlag can be set without an answer, for example by
    // the 256-byte rule in the receiver.
    const bool answered = QByteArrayView(RxBuffer).startsWith(ReplyHeader);
    // After a time-out RxBuffer holds only zeros, which say nothing about this command.
    if (!answered && !ReplyFlag) {
        end = CommandEnd::TimedOut;
        return TimeoutText;
    }
    // The characters of bytes 4 to LastReadCount - 1: the header is never part of the text.
    const QByteArrayView chunk
        = QByteArrayView(RxBuffer).first(std::clamp<qsizetype>(LastReadCount, 0, RxBuffer.size()));
    // For example, "OK :ready" with LastReadCount 9 gives "ready". A chunk no longer than the
    // header gives an empty text.
    const QString text = chunk.size() > ReplyHeader.size()
                             ? ansiToText(chunk.sliced(ReplyHeader.size()))
                             : QString();
    end = answered ? CommandEnd::Answered : CommandEnd::NoHeader;
    // Bytes that arrived without the header come back with FAIL in front: a chunk XYZWabc gives
    // "FAILabc".
    return answered ? text : QStringLiteral("FAIL") + text;
}

// Returns an empty string when the command can be sent; otherwise it returns the reason
// DownLoadCommand would refuse it.
QString BoardLink::whyNotSendable(const QString &command)
{
    if (command.size() > CommandBlockSize)
        return QStringLiteral("The command has %1 characters; a command has at most %2.")
            .arg(command.size())
            .arg(CommandBlockSize);
    for (qsizetype i = 0; i < command.size(); ++i) {
        // Each UTF-16 unit is tested alone. A lone surrogate has no single-byte code, so the first
        // unit of a pair fails and the whole pair is quoted.
        if (!textToAnsi(QStringView(command).sliced(i, 1))) {
            const qsizetype length = command.at(i).isHighSurrogate() ? 2 : 1;
            return QStringLiteral("The command holds \"%1\", a character that cannot be sent to "
                                  "the board.")
                .arg(command.mid(i, length));
        }
    }
    return {};
}

void BoardLink::abandonWaits()
{
    // While this flag is set, every DownLoadCommand returns TimeoutText at once, and a running
    // wait ends at its next pass.
    m_abandoned = true;
    // Wakes a wait that blocks in the event loop.
    QMetaObject::invokeMethod(
        this, [] {}, Qt::QueuedConnection);
}

BoardLink::WritePipe BoardLink::commandPipe(UsbStatus &status)
{
    // WritePipe holds references, so writing, buffer, user id and status changes go straight to
    // these members. The status member is the caller's choice.
    return {USBPipeOUT, TxWriting, TxBuffer, WriteUserId, status};
}

BoardLink::WritePipe BoardLink::dataOutPipe()
{
    return {USBPipeFileOUT, FileTxWriting, FileTxBuffer, WriteUserId, StatusFileOUT};
}

// The pipe is prepared and begun with WriteStatusFlag choosing -1 or 0. The block is then queued
// until the pool reports full. Only a full pool counts as Started; any other queue status is
// QueueFailed, which leaves writing set for the caller to clear.
BoardLink::WriteStart BoardLink::startWriting(const WritePipe &w, qint32 bufferSize,
                                              qint32 bufferCount, qint32 maxErrors)
{
    w.pipe->PreparePipe(w.status);
    if (w.status != StatusSuccess)
        return WriteStart::PrepareFailed;
    w.pipe->BeginWriting(bufferSize, bufferCount, maxErrors, WriteStatusFlag ? -1 : 0, w.status);
    if (w.status != StatusSuccess)
        return WriteStart::BeginFailed;
    w.writing = true;
    return fillWritePool(w) == StatusWritePoolFull ? WriteStart::Started : WriteStart::QueueFailed;
}

// Queues the same block again and again, so the loop ends only on a non-success status, normally
// StatusWritePoolFull.
UsbStatus BoardLink::fillWritePool(const WritePipe &w)
{
    do {
        w.pipe->QueueWrite(w.buffer, w.userId, w.status);
    } while (w.status == StatusSuccess);
    return w.status;
}

// When a write completes, the pool is topped up again. A status other than a full pool stops the
// writing and is shown.
void BoardLink::queueOnWriteComplete(const WritePipe &w)
{
    if (!w.writing)
        return;
    if (fillWritePool(w) == StatusWritePoolFull)
        return;
    stopWriting(w);
    showStatusText(w.status);
}

void BoardLink::takeWriteResult(const WritePipe &w, void (BoardLink::*stop)())
{
    w.pipe->TakeWriteResult(w.userId, w.status);
    // A good write ends the writing; a failed one is shown and the block goes out again.
    if (w.status == StatusSuccess)
        (this->*stop)();
    ShowUSBError(w.status);
}

// Because writing is a reference, this clears TxWriting or FileTxWriting, and then ends the pipe's
// writing.
void BoardLink::stopWriting(const WritePipe &w)
{
    w.writing = false;
    w.pipe->EndWriting();
}

// The command pipe's two handlers report into StatusDev.
void BoardLink::USBPipeOUT_WriteComplete(USBIOCOMObject *)
{
    queueOnWriteComplete(commandPipe(StatusDev));
}

void BoardLink::USBPipeOUT_WriteStatusAvailable(USBIOCOMObject *)
{
    takeWriteResult(commandPipe(StatusDev), &BoardLink::StopWritingOUT);
}

void BoardLink::StopWritingOUT()
{
    stopWriting(commandPipe(StatusOUT));
}

void BoardLink::USBPipeDWNLD_WriteComplete(USBIOCOMObject *)
{
    // Blocks on the download pipe go out with user id 1; nothing is queued while not writing.
    if (TxWriting)
        DwnldUserId = 1;
    // The download pipe shares TxWriting, TxBuffer and StatusOUT with the command pipe, but it
    // uses its own user id.
    queueOnWriteComplete({USBPipeDWNLD, TxWriting, TxBuffer, DwnldUserId, StatusOUT});
}

// ---------------------------------------------------------------------------------------
// The data pipes

void BoardLink::SendFile()
{
    // The file is written from FileTxBuffer with FileTxBufferSize bytes per block. On any failed
    // start, writing ends cleared and the status is shown.
    FileTxWriting = false;
    switch (startWriting(dataOutPipe(), FileTxBufferSize, FileWriteBufferCount, WriteMaxErrors)) {
    case WriteStart::Started:
        return;
    case WriteStart::PrepareFailed:
        // ShowUSBError fits here because a failed prepare always leaves a non-success status.
        ShowUSBError(StatusFileOUT);
        break;
    case WriteStart::BeginFailed:
    case WriteStart::QueueFailed:
        showStatusText(StatusFileOUT);
        break;
    }
    FileTxWriting = false;
}

void BoardLink::USBPipeFileOUT_WriteComplete(USBIOCOMObject *)
{
    queueOnWriteComplete(dataOutPipe());
}

void BoardLink::USBPipeFileOUT_WriteStatusAvailable(USBIOCOMObject *)
{
    takeWriteResult(dataOutPipe(), &BoardLink::StopWritingFileOUT);
}

void BoardLink::StopWritingFileOUT()
{
    stopWriting(dataOutPipe());
}

void BoardLink::USBPipeFileIN_ReadComplete(USBIOCOMObject *)
{
    drainReads({USBPipeFileIN, FileRxReading, FileRxBuffer, StatusFileIN},
               [this](qint32) { writeReadFile(); });
}

void BoardLink::writeReadFile()
{
    // The whole buffer from the file's first byte; a longer earlier file keeps its tail.
    QFile file(ReadFileName);
    // ReadWrite does not truncate the file. Each data read overwrites it from the start with the
    // whole buffer.
    const bool written = file.open(QIODevice::ReadWrite)
                         && file.write(FileRxBuffer) == FileRxBuffer.size() && file.flush();
    if (written) {
        m_readFileFailureShown = false;
        return;
    }
    // A failure is shown only once until a write succeeds again, so a run of failing reads brings
    // up a single box.
    if (!m_readFileFailureShown) {
        m_readFileFailureShown = true;
        m_messages->showMessage(
            QStringLiteral("Cannot write \"%1\": %2")
                .arg(QDir::toNativeSeparators(ReadFileName), file.errorString()));
    }
}

// ---------------------------------------------------------------------------------------
// The answer receiver

template<typename TakeRead> bool BoardLink::drainReads(const ReadPipe &r, TakeRead takeRead)
{
    // Returns true when the queue was emptied normally. It returns false when the pipe was not
    // reading, or when a read error ended the reading; in that case the reading is stopped for
    // good until it is started again.
    if (!r.reading)
        return false;
    r.status = StatusSuccess;
    while (r.status == StatusSuccess) {
        qint32 count = 0;
        r.pipe->TakeReadBuffer(r.buffer, count, r.status);
        if (r.status == StatusSuccess)
            takeRead(count);
    }
    if (r.status == StatusReadQueueEmpty)
        return true;
    r.reading = false;
    r.pipe->EndReading();
    return false;
}

void BoardLink::USBPipeIN_ReadComplete(USBIOCOMObject *)
{
    const bool drained
        = drainReads({USBPipeIN, RxReading, RxBuffer, StatusIN}, [this](qint32 count) {
              // Every buffer taken, even one of zero bytes, ends the command wait and becomes the
              // count DownLoadCommand cuts its answer to.
              ReplyFlag = true;
              LastReadCount = count;
              if (count > 0) {
                  copyToPicBuffer(RxBuffer, count);
                  echoToTerminal(ansiToText(QByteArrayView(RxBuffer).first(count)));
              }
              // PicWritePos grows by each count even when the bytes no longer fit in PicBuffer, so
              // it keeps counting every answer byte since the last rewind.
              PicWritePos += count;
          });
    // Whenever the answer bytes taken since the last picture start come to exactly 256, an
    // event that leaves the queue empty ends the wait, also one that took no chunk.
    if (drained && PicWritePos == 256)
        ReplyFlag = true;
}

void BoardLink::copyToPicBuffer(const QByteArray &bytes, qint32 count)
{
    // Bytes past the end of PicBuffer are not copied; the fetches learn how many were lost.
    const qint64 room = std::clamp<qint64>(PicBuffer.size() - PicWritePos, 0, count);
    if (room > 0)
        std::copy_n(bytes.cbegin(), room, PicBuffer.begin() + PicWritePos);
    m_picBytesDropped += count - room;
}

void BoardLink::echoToTerminal(const QString &chunkText)
{
    // At the limit the terminal starts over with this chunk: the command line shows answers
    // only here, so dropping the chunk would lose it. A read always fits an empty terminal.
    if (m_terminal->length() + chunkText.size() >= TerminalLimit)
        m_terminal->clear();
    // While PicBusy is set, picture chunks are not echoed, yet the length check above can still
    // clear the terminal.
    if (!PicBusy)
        m_terminal->append(chunkText + QStringLiteral("\r\n"));
}
