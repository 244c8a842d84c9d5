#pragma once

#include "UsbBackend.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

// One object of the USB access component. Each object attaches to a device, may be bound
// to one endpoint of it, and runs continuous reading or writing there with a pool of
// buffers. Its events are always posted to the owning thread's event loop, never raised
// from inside the operation that caused them, so a wait that runs the loop sees them.
class USBIOCOMObject : public QObject
{
    Q_OBJECT

public:
    USBIOCOMObject(UsbBackend *backend, const QString &name, QObject *parent = nullptr);
    ~USBIOCOMObject() override;

    int CountDevices(const QString &interfaceClass);
    void AttachDevice(qint32 deviceNumber, UsbStatus &status);
    void DetachDevice();
    void PrepareInterface(qint32 interfaceNumber, qint32 alternateSetting, qint32 maxTransferSize,
                          UsbStatus &status);
    void SelectConfiguration(qint32 configurationIndex, UsbStatus &status);
    void ClearInterfaces();
    QString StatusText(UsbStatus status) const;

    void BindEndpoint(quint8 address, UsbStatus &status);
    void PreparePipe(UsbStatus &status);

    void BeginReading(qint32 bufferSize, qint32 bufferCount, qint32 maxErrors, UsbStatus &status);
    // The oldest finished read, copied into `buffer` from index 0; the buffer grows when
    // it is too small for the read and never shrinks.
    void TakeReadBuffer(QByteArray &buffer, qint32 &byteCount, UsbStatus &status);
    void EndReading();

    void BeginWriting(qint32 bufferSize, qint32 bufferCount, qint32 maxErrors,
                      qint32 writeStatusFlag, UsbStatus &status);
    void QueueWrite(const QByteArray &buffer, qint32 userId, UsbStatus &status);
    void TakeWriteResult(qint32 &userId, UsbStatus &status);
    void EndWriting();

    void DisablePnPEvents(const QString &interfaceClass, UsbStatus &status);
    void EnablePnPEvents(const QString &interfaceClass, UsbStatus &status);

    bool isAttached() const { return m_device != nullptr; }
    quint8 boundEndpoint() const { return m_endpoint; }

signals:
    void ReadComplete(USBIOCOMObject *obj);
    void WriteComplete(USBIOCOMObject *obj);
    void WriteStatusAvailable(USBIOCOMObject *obj);
    void PnPAddNotification(USBIOCOMObject *obj);
    void PnPRemoveNotification(USBIOCOMObject *obj);

private:
    struct FinishedRead
    {
        UsbStatus status;
        QByteArray data;
    };
    struct WriteResult
    {
        qint32 userId;
        UsbStatus status;
    };
    // Completions of transfers from an earlier run of reading or writing are dropped: each
    // run has a generation of its own.
    struct ReadPool
    {
        quint64 generation = 0;
        bool active = false;
        // The pipe gave up after too many errors in a row; nothing is read any more.
        bool stopped = false;
        int bufferSize = 0;
        int maxErrors = 0;
        int errors = 0; // failed reads in a row
        std::deque<FinishedRead> finished;
    };
    struct WritePool
    {
        quint64 generation = 0;
        bool active = false;
        int bufferSize = 0;
        int freeBuffers = 0;
        bool reportStatus = false;
        std::deque<WriteResult> results;
    };

    bool injected(UsbOp op, UsbStatus &status) const;
    UsbStatus deviceState() const;
    UsbStatus pipeState() const;
    void submitRead();
    void readFinished(UsbStatus status, const QByteArray &data);
    void writeFinished(qint32 userId, UsbStatus status);
    void stopTransfers();
    void post(void (USBIOCOMObject::*event)(USBIOCOMObject *));

    UsbBackend *m_backend;
    std::shared_ptr<UsbDevice> m_device;
    quint8 m_endpoint = 0;
    ReadPool m_read;
    WritePool m_write;
    QString m_pnpClass;
    QMetaObject::Connection m_arrival;
    QMetaObject::Connection m_removal;
};
