#pragma once

#include "UsbStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The operations of USBIOCOMObject that report a status; a back end may be told to
// make any of them report a chosen status instead of running.
enum class UsbOp {
    AttachDevice,
    PrepareInterface,
    SelectConfiguration,
    BindEndpoint,
    PreparePipe,
    BeginReading,
    TakeReadBuffer,
    BeginWriting,
    QueueWrite,
    TakeWriteResult,
    DisablePnPEvents,
    EnablePnPEvents,
};

// One device as a back end offers it. Transfers finish through their callbacks on the
// thread that owns the back end; a back end never calls them from inside submitRead or
// submitWrite, and never after cancelTransfers for that endpoint has returned.
class UsbDevice
{
public:
    using ReadDone = std::function<void(UsbStatus status, const QByteArray &data)>;
    using WriteDone = std::function<void(UsbStatus status)>;

    virtual ~UsbDevice() = default;

    virtual bool isPresent() const = 0;
    virtual bool hasEndpoint(quint8 address) const = 0;

    virtual UsbStatus prepareInterface(int interfaceNumber, int alternate, int maxTransferSize) = 0;
    virtual UsbStatus selectConfiguration(int configurationIndex) = 0;
    virtual void clearInterfaces() = 0;

    // Makes the endpoint ready for a new run of transfers (clears a halt, drops leftovers).
    virtual UsbStatus resetPipe(quint8 address) = 0;
    virtual void submitRead(quint8 address, int size, ReadDone done) = 0;
    virtual void submitWrite(quint8 address, const QByteArray &data, WriteDone done) = 0;
    virtual void cancelTransfers(quint8 address) = 0;
};

// The device side of the component: enumeration, plug and play, transfers.
class UsbBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Non-zero when the back end could not start: a number that identifies the failure.
    virtual int startFailure() const { return 0; }

    // Makes the devices of the interface class the numbered list that openDevice uses.
    virtual int enumerate(const QString &interfaceClass) = 0;
    // Device `number` of the last enumerated list, or null with the reason in `status`.
    virtual std::shared_ptr<UsbDevice> openDevice(int number, UsbStatus &status) = 0;

    // The text for a status; a back end gives its own statuses their words.
    virtual QString statusText(UsbStatus status) const { return usbStatusText(status); }

    // Whether WriteComplete is raised before WriteStatusAvailable for one finished write.
    virtual bool raisesWriteCompleteFirst() const { return false; }

    // A status that `op` on the named object is to report instead of running; 0 for none.
    virtual UsbStatus injectedStatus(UsbOp op, const QString &objectName)
    {
        Q_UNUSED(op);
        Q_UNUSED(objectName);
        return StatusSuccess;
    }

signals:
    void deviceArrived(const QString &interfaceClass);
    void deviceRemoved(const QString &interfaceClass);
};
