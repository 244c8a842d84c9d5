/*
 * Wraps one device from a UsbBackend behind calls that report through a status out-parameter. Each
 * status call first asks the back end for an injected status and returns it without running. The
 * usual order is attach, prepare or select, bind an endpoint, prepare the pipe, then begin reading
 * or writing. Finished reads and write results queue in pools and are announced by posted signals;
 * the caller drains them with the Take calls. Each run of reading or writing has a generation
 * number, and callbacks from an older run or a deleted object are ignored.
 */
#include "USBIOCOMObject.h"

#include <QPointer>

#include <algorithm>

namespace {

bool isInEndpoint(quint8 address)
{
    // By the USB standard, bit 7 of an endpoint address marks the IN (device-to-host) direction.
    return (address & 0x80) != 0;
}

} // namespace

USBIOCOMObject::USBIOCOMObject(UsbBackend *backend, const QString &name, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
{
    setObjectName(name);
}

USBIOCOMObject::~USBIOCOMObject()
{
    // Ending both runs bumps their generations, so completions that arrive during teardown are
    // dropped.
    stopTransfers();
}

bool USBIOCOMObject::injected(UsbOp op, UsbStatus &status) const
{
    // Leaves StatusSuccess in `status` when nothing is injected; callers then overwrite it with
    // their own result.
    status = m_backend->injectedStatus(op, objectName());
    return status != StatusSuccess;
}

UsbStatus USBIOCOMObject::deviceState() const
{
    // An unattached object reports not attached before any presence check.
    if (!m_device)
        return StatusNotAttached;
    if (!m_device->isPresent())
        return StatusDeviceRemoved;
    return StatusSuccess;
}

UsbStatus USBIOCOMObject::pipeState() const
{
    if (const UsbStatus status = deviceState())
        return status;
    return m_endpoint == 0 ? StatusNotBound : StatusSuccess;
}

void USBIOCOMObject::post(void (USBIOCOMObject::*event)(USBIOCOMObject *))
{
    QMetaObject::invokeMethod(
        this, [this, event] { emit(this->*event)(this); }, Qt::QueuedConnection);
}

int USBIOCOMObject::CountDevices(const QString &interfaceClass)
{
    return m_backend->enumerate(interfaceClass);
}

void USBIOCOMObject::AttachDevice(qint32 deviceNumber, UsbStatus &status)
{
    if (injected(UsbOp::AttachDevice, status))
        return;
    // The old device is dropped first, so after a failed open the object is unattached and
    // unbound.
    DetachDevice();
    m_device = m_backend->openDevice(deviceNumber, status);
    // A back end that returns no device without a reason still yields an error.
    if (!m_device && status == StatusSuccess)
        status = StatusNoSuchDevice;
}

void USBIOCOMObject::DetachDevice()
{
    stopTransfers();
    m_endpoint = 0;
    m_device.reset();
}

void USBIOCOMObject::PrepareInterface(qint32 interfaceNumber, qint32 alternateSetting,
                                      qint32 maxTransferSize, UsbStatus &status)
{
    if (injected(UsbOp::PrepareInterface, status))
        return;
    status = deviceState();
    if (status == StatusSuccess)
        status = m_device->prepareInterface(interfaceNumber, alternateSetting, maxTransferSize);
}

void USBIOCOMObject::SelectConfiguration(qint32 configurationIndex, UsbStatus &status)
{
    if (injected(UsbOp::SelectConfiguration, status))
        return;
    status = deviceState();
    if (status == StatusSuccess)
        status = m_device->selectConfiguration(configurationIndex);
}

void USBIOCOMObject::ClearInterfaces()
{
    // Does nothing when the object is not attached to a present device.
    if (deviceState() == StatusSuccess)
        m_device->clearInterfaces();
}

QString USBIOCOMObject::StatusText(UsbStatus status) const
{
    return m_backend->statusText(status);
}

void USBIOCOMObject::BindEndpoint(quint8 address, UsbStatus &status)
{
    if (injected(UsbOp::BindEndpoint, status))
        return;
    status = deviceState();
    if (status != StatusSuccess)
        return;
    if (!m_device->hasEndpoint(address)) {
        status = StatusNoSuchEndpoint;
        return;
    }
    // Rebinding ends the running reads and writes on the old endpoint; a failed check keeps the
    // old binding.
    stopTransfers();
    m_endpoint = address;
}

void USBIOCOMObject::PreparePipe(UsbStatus &status)
{
    if (injected(UsbOp::PreparePipe, status))
        return;
    status = pipeState();
    if (status == StatusSuccess)
        status = m_device->resetPipe(m_endpoint);
}

void USBIOCOMObject::BeginReading(qint32 bufferSize, qint32 bufferCount, qint32 maxErrors,
                                  UsbStatus &status)
{
    if (injected(UsbOp::BeginReading, status))
        return;
    status = pipeState();
    if (status != StatusSuccess)
        return;
    if (!isInEndpoint(m_endpoint)) {
        status = StatusWrongDirection;
        return;
    }
    // Reads need a positive buffer size, while writing accepts 0.
    if (bufferSize <= 0 || bufferCount <= 0 || maxErrors < 0) {
        status = StatusInvalidParameter;
        return;
    }
    // Any earlier run is discarded, including finished reads not yet taken.
    EndReading();
    m_read.active = true;
    m_read.bufferSize = bufferSize;
    m_read.maxErrors = maxErrors;
    // `bufferCount` reads are outstanding on the device at once.
    for (int i = 0; i < bufferCount; ++i)
        submitRead();
}

void USBIOCOMObject::submitRead()
{
    QPointer<USBIOCOMObject> self(this);
    // If EndReading moves the generation from 3 to 4, a callback captured with 3 is ignored.
    const quint64 generation = m_read.generation;
    m_device->submitRead(m_endpoint, m_read.bufferSize,
                         [self, generation](UsbStatus status, const QByteArray &data) {
                             if (self && self->m_read.generation == generation)
                                 self->readFinished(status, data);
                         });
}

void USBIOCOMObject::readFinished(UsbStatus status, const QByteArray &data)
{
    if (!m_read.active)
        return;
    if (status == StatusSuccess) {
        // A success clears the run of errors. With maxErrors 2, the first and second failures in a
        // row are resubmitted and the third becomes StatusTooManyErrors. A failure on a removed
        // device is queued as it is and not resubmitted.
        m_read.errors = 0;
    } else if (deviceState() == StatusSuccess) {
        // A glitch on the bus: the buffer goes straight back to the device, and only errors
        // in a row past the tolerated count stop the pipe.
        if (++m_read.errors <= m_read.maxErrors) {
            submitRead();
            return;
        }
        status = StatusTooManyErrors;
        // The pipe stays active so queued results can still be taken; the generation bump drops
        // the completions of the other reads that are still outstanding.
        m_device->cancelTransfers(m_endpoint);
        m_read.stopped = true;
        ++m_read.generation;
    }
    // One ReadComplete is posted per queued entry.
    m_read.finished.push_back({status, data});
    post(&USBIOCOMObject::ReadComplete);
}

void USBIOCOMObject::TakeReadBuffer(QByteArray &buffer, qint32 &byteCount, UsbStatus &status)
{
    // Cleared first so every failure path reports zero bytes.
    byteCount = 0;
    if (injected(UsbOp::TakeReadBuffer, status))
        return;
    if (m_read.finished.empty()) {
        // An empty queue on a running pipe differs from no pipe at all.
        status = m_read.active ? StatusReadQueueEmpty : StatusNotReading;
        return;
    }
    FinishedRead read = std::move(m_read.finished.front());
    m_read.finished.pop_front();
    status = read.status;
    if (status == StatusSuccess) {
        // Bytes past `byteCount` keep their old contents, and data of failed reads is not copied.
        if (buffer.size() < read.data.size())
            buffer.resize(read.data.size());
        std::copy(read.data.cbegin(), read.data.cend(), buffer.begin());
        byteCount = static_cast<qint32>(read.data.size());
    }
    // A taken buffer goes back to the device while the pipe reads on.
    if (m_read.active && !m_read.stopped && status == StatusSuccess
        && deviceState() == StatusSuccess)
        submitRead();
}

void USBIOCOMObject::EndReading()
{
    // A stopped pipe was already cancelled when it stopped.
    if (m_read.active && !m_read.stopped && m_device && m_endpoint)
        m_device->cancelTransfers(m_endpoint);
    const quint64 next = m_read.generation + 1;
    // The generation is carried over and moved on, so callbacks from the run just ended fail their
    // check.
    m_read = ReadPool();
    m_read.generation = next;
}

void USBIOCOMObject::BeginWriting(qint32 bufferSize, qint32 bufferCount, qint32 maxErrors,
                                  qint32 writeStatusFlag, UsbStatus &status)
{
    if (injected(UsbOp::BeginWriting, status))
        return;
    status = pipeState();
    if (status != StatusSuccess)
        return;
    if (isInEndpoint(m_endpoint)) {
        status = StatusWrongDirection;
        return;
    }
    // A buffer size of 0 lets only empty buffers be queued.
    if (bufferSize < 0 || bufferCount <= 0 || maxErrors < 0) {
        status = StatusInvalidParameter;
        return;
    }
    // Results of earlier writes stay to be taken: their events are still on the way.
    EndWriting();
    m_write.active = true;
    m_write.bufferSize = bufferSize;
    // Counts writes that may be outstanding at once; it drops on each queued write and rises on
    // each completion.
    m_write.freeBuffers = bufferCount;
    m_write.reportStatus = writeStatusFlag != 0;
}

void USBIOCOMObject::QueueWrite(const QByteArray &buffer, qint32 userId, UsbStatus &status)
{
    if (injected(UsbOp::QueueWrite, status))
        return;
    status = pipeState();
    if (status != StatusSuccess)
        return;
    if (!m_write.active) {
        status = StatusNotWriting;
        return;
    }
    // The size check runs before a free buffer is looked for, so an oversized write reports too
    // large even when the pool is full.
    if (buffer.size() > m_write.bufferSize) {
        status = StatusBufferTooLarge;
        return;
    }
    if (m_write.freeBuffers == 0) {
        status = StatusWritePoolFull;
        return;
    }
    --m_write.freeBuffers;
    QPointer<USBIOCOMObject> self(this);
    const quint64 generation = m_write.generation;
    // The caller's id travels with the callback into the result queue.
    m_device->submitWrite(m_endpoint, buffer, [self, generation, userId](UsbStatus result) {
        if (self && self->m_write.generation == generation)
            self->writeFinished(userId, result);
    });
}

void USBIOCOMObject::writeFinished(qint32 userId, UsbStatus status)
{
    if (!m_write.active)
        return;
    // The buffer is freed whether the write succeeded or not.
    ++m_write.freeBuffers;
    // Without status reporting, results are not kept and only WriteComplete is posted.
    if (!m_write.reportStatus) {
        post(&USBIOCOMObject::WriteComplete);
        return;
    }
    m_write.results.push_back({userId, status});
    // The back end decides the order of the two signals.
    if (m_backend->raisesWriteCompleteFirst()) {
        post(&USBIOCOMObject::WriteComplete);
        post(&USBIOCOMObject::WriteStatusAvailable);
    } else {
        post(&USBIOCOMObject::WriteStatusAvailable);
        post(&USBIOCOMObject::WriteComplete);
    }
}

void USBIOCOMObject::TakeWriteResult(qint32 &userId, UsbStatus &status)
{
    UsbStatus forced = StatusSuccess;
    // An injected status does not return early: a waiting result is still consumed and its id
    // returned, but with the injected status in place of its own.
    injected(UsbOp::TakeWriteResult, forced);
    if (m_write.results.empty()) {
        status = forced ? forced : StatusNoWriteResult;
        return;
    }
    const WriteResult result = m_write.results.front();
    m_write.results.pop_front();
    userId = result.userId;
    status = forced ? forced : result.status;
}

void USBIOCOMObject::EndWriting()
{
    // Writes already handed to the device may still go out; their results are dropped.
    // Results of writes that finished before stay to be taken: their events are on the way.
    const quint64 next = m_write.generation + 1;
    // Results already queued survive the reset, since their posted signals will still ask for
    // them.
    std::deque<WriteResult> finished = std::move(m_write.results);
    m_write = WritePool();
    m_write.generation = next;
    m_write.results = std::move(finished);
}

void USBIOCOMObject::stopTransfers()
{
    EndReading();
    EndWriting();
}

void USBIOCOMObject::DisablePnPEvents(const QString &interfaceClass, UsbStatus &status)
{
    if (injected(UsbOp::DisablePnPEvents, status))
        return;
    // The class argument is ignored, and both notifications are disconnected whatever class was
    // enabled.
    Q_UNUSED(interfaceClass);
    disconnect(m_arrival);
    disconnect(m_removal);
    m_pnpClass.clear();
}

void USBIOCOMObject::EnablePnPEvents(const QString &interfaceClass, UsbStatus &status)
{
    if (injected(UsbOp::EnablePnPEvents, status))
        return;
    // The old connections are cut first so notifications are not delivered twice.
    disconnect(m_arrival);
    disconnect(m_removal);
    m_pnpClass = interfaceClass;
    m_arrival = connect(m_backend, &UsbBackend::deviceArrived, this, [this](const QString &cls) {
        // Class names match without regard to case.
        if (cls.compare(m_pnpClass, Qt::CaseInsensitive) == 0)
            post(&USBIOCOMObject::PnPAddNotification);
    });
    m_removal = connect(m_backend, &UsbBackend::deviceRemoved, this, [this](const QString &cls) {
        if (cls.compare(m_pnpClass, Qt::CaseInsensitive) == 0)
            post(&USBIOCOMObject::PnPRemoveNotification);
    });
}
