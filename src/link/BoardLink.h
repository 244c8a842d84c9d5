#pragma once

#include "LinkSeams.h"

#include <usbio/USBIOCOMObject.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <chrono>

class UsbBackend;

// The USB link to the evaluation board: the six objects of the USB access component, the
// endpoint set-up, the link state shown in the status box, the completion handlers and
// the command transaction on which every board command stands. Everything runs on the
// thread that owns the link, the window thread.
class BoardLink : public QObject
{
    Q_OBJECT

public:
    static const QString BoardInterfaceGuid;
    static constexpr qint32 MaxTransferSize = 64000;
    static constexpr qint32 PipeBufferSize = 63360;
    static constexpr qsizetype CommandBlockSize = 128;
    static constexpr qsizetype PicBufferSize = 65356;
    static constexpr qsizetype TerminalLimit = 64000;
    static constexpr std::chrono::milliseconds ReplyTimeout{3000};
    // The four bytes that open every answer of the board.
    static constexpr QByteArrayView ReplyHeader{"OK :"};

    static constexpr qint16 StateAsk = 0;
    static constexpr qint16 StateOk = 1;
    static constexpr qint16 StateOff = 2;
    static constexpr qint16 StateBusy = 3;

    // The texts DownLoadCommand returns when it cannot send; all that begin with "FAIL"
    // tell the caller that no answer came.
    static const QString NoUsbText;
    static const QString TimeoutText;
    static const QString BusyText;
    static const QString TooLongText;
    static const QString NoSingleByteCodeText;

    BoardLink(UsbBackend *backend, LinkView *view, MessageSink *messages,
              QObject *parent = nullptr);
    ~BoardLink() override;

    // The link's share of loading the window: start values, the six objects, plug-and-play
    // notification, then the board opened if it is there. Returns 0, or a number that
    // identifies why the USB access component cannot be created; nothing is opened then.
    int Load(const QString &programFolder);

    bool USBState(qint16 state);
    void ShowUSBError(UsbStatus status);
    void OpenDevices();
    void OpenEndpoints();
    void StopReadingIN();

    void USBDevice_PnPAddNotification(USBIOCOMObject *Obj);
    void USBDevice_PnPRemoveNotification(USBIOCOMObject *Obj);

    QString DownLoadCommand(const QString &CmdStr);
    // Why a command text cannot go into one command block, in words for a message box that
    // names the offending character; empty when it can.
    static QString whyNotSendable(const QString &command);
    // How the last DownLoadCommand ended. Its text says so too, but an answer's own text may
    // open like a failure, as a picture's bytes can.
    enum class CommandEnd {
        Answered, // with ReplyHeader
        NoHeader,
        TimedOut,
        NoUsb,   // the command pipe could not be prepared, started or written
        Refused, // nothing was sent: the command does not fit, another waits, or the window closes
    };
    CommandEnd lastCommandEnd() const { return m_lastCommandEnd; }
    // Starts continuous writing of FileTxBuffer on the data-out pipe.
    void SendFile();

    void setTerminal(TerminalSink *terminal);
    // The window is closing: a wait in progress ends now and no command waits any more.
    void abandonWaits();
    bool abandoned() const { return m_abandoned; }
    // Tests shorten the wait for an answer; the program keeps ReplyTimeout.
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }
    std::chrono::milliseconds replyTimeout() const { return m_replyTimeout; }

    // Read access for the window and for tests.
    bool usbOk() const { return USBOk; }
    qint16 endpointsOk() const { return EndpointsOK; }
    bool rxReading() const { return RxReading; }
    bool fileRxReading() const { return FileRxReading; }
    bool txWriting() const { return TxWriting; }
    bool fileTxWriting() const { return FileTxWriting; }
    bool replyFlag() const { return ReplyFlag; }
    qint32 lastReadCount() const { return LastReadCount; }
    // How many times the link state has gone off; a change across a wait tells that the board
    // went away meanwhile, even when it has come back since.
    quint64 linkDrops() const { return m_linkDrops; }
    qint32 dwnldUserId() const { return DwnldUserId; }
    const QByteArray &rxBuffer() const { return RxBuffer; }
    const QByteArray &txBuffer() const { return TxBuffer; }
    const QByteArray &picBuffer() const { return PicBuffer; }
    const QByteArray &fileRxBuffer() const { return FileRxBuffer; }
    qint64 picWritePos() const { return PicWritePos; }
    // Answer bytes that did not fit into PicBuffer since the last restartPicture.
    qint64 picBytesDropped() const { return m_picBytesDropped; }
    const QString &readFileName() const { return ReadFileName; }
    USBIOCOMObject *linkObject(const QString &name) const;

    // The picture buffer as window activation and the picture fetches set it up.
    void recreatePicBuffer();
    void restartPicture();
    // The next answer byte goes to the start of PicBuffer again.
    void rewindPicture();
    // Lays a picture into PicBuffer from index 0, as far as the buffer reaches.
    void placePicture(QByteArrayView picture);
    bool picBusy() const { return PicBusy; }
    void setPicBusy(bool busy) { PicBusy = busy; }

private:
    int createLinkObjects();
    void connectHandlers();
    void StartReadingIN();
    void StartReadingFileIN();

    void USBPipeOUT_WriteComplete(USBIOCOMObject *Obj);
    void USBPipeOUT_WriteStatusAvailable(USBIOCOMObject *Obj);
    void USBPipeDWNLD_WriteComplete(USBIOCOMObject *Obj);
    void StopWritingOUT();
    void USBPipeIN_ReadComplete(USBIOCOMObject *Obj);
    void USBPipeFileIN_ReadComplete(USBIOCOMObject *Obj);
    void USBPipeFileOUT_WriteComplete(USBIOCOMObject *Obj);
    void USBPipeFileOUT_WriteStatusAvailable(USBIOCOMObject *Obj);
    void StopWritingFileOUT();

    // One write pipe: the flag that says it writes, the buffer queued on it, the user id
    // passed with each buffer and the status variable its operations report into.
    struct WritePipe
    {
        USBIOCOMObject *pipe;
        bool &writing;
        const QByteArray &buffer;
        qint32 &userId;
        UsbStatus &status;
    };
    enum class WriteStart { Started, PrepareFailed, BeginFailed, QueueFailed };
    // Prepares the pipe, begins writing with a pool of `bufferCount` buffers and fills it.
    WriteStart startWriting(const WritePipe &w, qint32 bufferSize, qint32 bufferCount,
                            qint32 maxErrors);
    // Queues the buffer again and again until the pool is full; returns the status that
    // ended the queueing (StatusWritePoolFull when all went well).
    static UsbStatus fillWritePool(const WritePipe &w);
    // The write-complete and write-status handlers and the stop of every write pipe.
    void queueOnWriteComplete(const WritePipe &w);
    void takeWriteResult(const WritePipe &w, void (BoardLink::*stop)());
    static void stopWriting(const WritePipe &w);
    WritePipe commandPipe(UsbStatus &status);
    WritePipe dataOutPipe();
    void showStatusText(UsbStatus status);

    // One read pipe: the flag that says it reads, the buffer reads are taken into and the
    // status variable its operations report into.
    struct ReadPipe
    {
        USBIOCOMObject *pipe;
        bool &reading;
        QByteArray &buffer;
        UsbStatus &status;
    };
    // Takes every finished read, calling takeRead(byte count) for each. A read error ends
    // reading on the pipe without a message. True when the drain ended on an empty queue.
    template<typename TakeRead> static bool drainReads(const ReadPipe &r, TakeRead takeRead);
    void echoToTerminal(const QString &chunkText);
    void writeReadFile();
    void copyToPicBuffer(const QByteArray &bytes, qint32 count);

    UsbBackend *m_backend;
    LinkView *m_view;
    MessageSink *m_messages;
    TerminalSink *m_terminal;
    TextTerminal m_ownTerminal;
    std::chrono::milliseconds m_replyTimeout = ReplyTimeout;
    bool m_commandRunning = false;
    bool m_abandoned = false;
    CommandEnd m_lastCommandEnd = CommandEnd::Refused;
    quint64 m_linkDrops = 0;
    qint64 m_picBytesDropped = 0;

    USBIOCOMObject *USBDevice = nullptr;
    USBIOCOMObject *USBPipeDWNLD = nullptr;
    USBIOCOMObject *USBPipeIN = nullptr;
    USBIOCOMObject *USBPipeOUT = nullptr;
    USBIOCOMObject *USBPipeFileIN = nullptr;
    USBIOCOMObject *USBPipeFileOUT = nullptr;

    bool USBOk = false;
    qint16 EndpointsOK = 0;
    UsbStatus StatusDev = StatusSuccess;
    UsbStatus StatusOUT = StatusSuccess;
    UsbStatus StatusIN = StatusSuccess;
    UsbStatus StatusFileIN = StatusSuccess;
    UsbStatus StatusFileOUT = StatusSuccess;

    qint32 RxBufferSize = 0;
    qint32 RxBufferCount = 0;
    qint32 RxMaxErrors = 0;
    qint32 FileRxBufferSize = 0;
    qint32 FileRxBufferCount = 0;
    qint32 FileRxMaxErrors = 0;
    bool RxReading = false;
    bool FileRxReading = false;

    qint32 TxBufferSize = 0;
    qint32 TxBufferCount = 0;
    qint32 TxMaxErrors = 0;
    bool TxWriting = false;
    bool WriteStatusFlag = false;
    qint32 WriteUserId = 0;
    qint32 DwnldUserId = 0;
    bool ReplyFlag = false;
    qint32 LastReadCount = 0;

    QByteArray RxBuffer;
    QByteArray TxBuffer;
    QByteArray PicBuffer;
    // Runs on over every answer until a picture fetch sets it back; wider than 32 bits so
    // that a long session of answers cannot overflow it.
    qint64 PicWritePos = 0;
    bool PicBusy = false;

    QString ReadFileName;
    // Reads on the data-in pipe have a buffer of their own, so that they never land in a
    // picture being assembled in PicBuffer.
    QByteArray FileRxBuffer;
    bool FileTxWriting = false;
    QByteArray FileTxBuffer;
    qint32 FileTxBufferSize = 0;
    // One message for a "readfile.jpg" that cannot be written, then none until a write
    // has succeeded again.
    bool m_readFileFailureShown = false;
};
