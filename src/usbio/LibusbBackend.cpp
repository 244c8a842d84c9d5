/*
 * Gives the program USB access through libusb, with one context and a helper thread that runs
 * libusb's event handling. libusb's callbacks run on that thread and only queue events under the
 * mutex. They post a single queued drain, which handles transfer completions, arrivals and
 * removals on this object's thread. enumerate collects the boards, and openDevice lets all objects
 * for one device share one Handle. A Handle is closed only when its objects are gone and libusb
 * has handed back every transfer on it. The destructor cancels, waits briefly, stops the thread
 * and frees what is left.
 */
#include "LibusbBackend.h"

#include "BoardEndpoints.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <libusb.h>

namespace {

// libusb's error codes run from -1 to -99; status = base + |code|.
constexpr quint32 LibusbStatusBase = 0xE000A200u;
// Codes below -99 fold into the last slot. For example, -4 becomes base + 4, and -120 becomes base
// + 99.
constexpr int LibusbErrorLast = 99;

// Interface class 0xFF is the vendor-specific class in the USB standard.
constexpr quint8 VendorSpecificClass = 0xFF;

// The helper thread sleeps in libusb until there is work; this only bounds one call.
constexpr int EventWaitSeconds = 60;
// How long closing down waits for libusb to hand back cancelled transfers.
constexpr std::chrono::seconds CancelGrace{2};

// Any transfer status not listed, such as a general error, becomes StatusTransferFailed.
UsbStatus transferStatus(int status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return StatusSuccess;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return StatusTransferTimedOut;
    case LIBUSB_TRANSFER_CANCELLED:
        return StatusTransferCancelled;
    case LIBUSB_TRANSFER_STALL:
        return StatusTransferStalled;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return StatusDeviceRemoved;
    case LIBUSB_TRANSFER_OVERFLOW:
        return StatusTransferOverflow;
    default:
        return StatusTransferFailed;
    }
}

// A setting qualifies with a bulk command endpoint (0x02 or 0x01) together with a bulk answer
// endpoint (0x82 or 0x81), or with a bulk 0x06 alone. For example, 0x01 with 0x82 qualifies, but
// an interrupt endpoint at 0x02 does not count.
bool fitsEndpointPlan(const libusb_interface_descriptor &setting)
{
    const auto has = [&setting](quint8 address) {
        for (int i = 0; i < setting.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor &endpoint = setting.endpoint[i];
            if (endpoint.bEndpointAddress == address
                && (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK)
                return true;
        }
        return false;
    };
    return ((has(BoardEndpoints::Command) || has(BoardEndpoints::AlternateCommand))
            && (has(BoardEndpoints::Answer) || has(BoardEndpoints::AlternateAnswer)))
           || has(BoardEndpoints::Download);
}

// Calls `visit` for every setting of every interface of the configuration until it says true.
template<typename Visit> bool anySetting(const libusb_config_descriptor *config, Visit visit)
{
    // Stops at the first setting the visitor accepts, so later interfaces are not looked at.
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface &interface = config->interface[i];
        for (int s = 0; s < interface.num_altsetting; ++s) {
            if (visit(interface.altsetting[s]))
                return true;
        }
    }
    return false;
}

} // namespace

// The whole text must be two groups of four hex digits joined by a colon. For example, "1234:abcd"
// gives {0x1234, 0xABCD}, while a space or a trailing line break fails. The numeric conversion
// cannot fail after such a match.
std::optional<UsbProductId> parseUsbProductId(const QString &text)
{
    // Anchored at the very end: a plain '$' would also accept a trailing line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return UsbProductId{match.captured(1).toUShort(nullptr, 16),
                        match.captured(2).toUShort(nullptr, 16)};
}

// One device held open, shared by every component object attached to it.
struct LibusbBackend::Handle
{
    // Set to false on removal or on a transfer reporting NO_DEVICE. The lists hold each claimed
    // interface number once and each unhandled record once.
    libusb_device *device = nullptr; // a reference of our own
    libusb_device_handle *handle = nullptr;
    bool present = true;
    bool released = false; // no object holds the device any more
    std::vector<int> claimed;
    // Transfers whose completion has not been handled yet.
    std::vector<Transfer *> transfers;
};

struct LibusbBackend::Transfer
{
    LibusbBackend *backend = nullptr;
    // Holding the Handle keeps it alive until this completion has been handled, even after every
    // device object is gone.
    std::shared_ptr<Handle> handle;
    libusb_transfer *transfer = nullptr;
    quint8 endpoint = 0;
    // dropped stops the callbacks from being called; cancelled stops a second
    // libusb_cancel_transfer on the same transfer.
    bool dropped = false; // nobody wants the result any more
    bool cancelled = false;
    // Set when the transfer never reached libusb.
    UsbStatus submitFailure = StatusSuccess;
    UsbDevice::ReadDone readDone;
    UsbDevice::WriteDone writeDone;
};

// libusb calls these on the helper thread.
struct LibusbCallbacks
{
    // user_data is the record set in newTransfer. Pushing with fromLibusb true also lowers the
    // count the destructor waits on.
    static void LIBUSB_CALL transferDone(libusb_transfer *transfer)
    {
        auto *record = static_cast<LibusbBackend::Transfer *>(transfer->user_data);
        record->backend->push({LibusbBackend::Event::TransferDone, record, nullptr}, true);
    }

    static int LIBUSB_CALL hotplug(libusb_context *, libusb_device *device,
                                   libusb_hotplug_event event, void *self)
    {
        const auto kind = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                              ? LibusbBackend::Event::Arrived
                              : LibusbBackend::Event::Left;
        // The device gets a reference of its own because the event outlives this callback. drain,
        // or the destructor, gives it back.
        static_cast<LibusbBackend *>(self)->push({kind, nullptr, libusb_ref_device(device)}, false);
        return 0; // stay registered
    }
};

class LibusbDevice : public UsbDevice
{
public:
    LibusbDevice(LibusbBackend *backend, std::shared_ptr<LibusbBackend::Handle> handle)
        : m_backend(backend)
        , m_handle(std::move(handle))
    {}
    // Releasing cancels this handle's transfers and drops their results. It may close the handle
    // at once or leave that to the last completion.
    ~LibusbDevice() override { m_backend->release(m_handle); }

    bool isPresent() const override { return m_handle->present; }

    // Any setting of the active configuration counts, whatever the endpoint's direction or type.
    bool hasEndpoint(quint8 address) const override
    {
        libusb_config_descriptor *config = nullptr;
        if (libusb_get_active_config_descriptor(m_handle->device, &config) < 0)
            return false;
        const bool found = anySetting(config, [address](const libusb_interface_descriptor &s) {
            for (int i = 0; i < s.bNumEndpoints; ++i) {
                if (s.endpoint[i].bEndpointAddress == address)
                    return true;
            }
            return false;
        });
        libusb_free_config_descriptor(config);
        return found;
    }

    // Interface and setting numbers must fit in a byte, and the transfer size must be positive.
    // Setting 0 is left as the claim leaves it; only another setting is selected. maxTransferSize
    // is only checked here.
    UsbStatus prepareInterface(int interfaceNumber, int alternate, int maxTransferSize) override
    {
        if (!isPresent())
            return StatusDeviceRemoved;
        if (interfaceNumber < 0 || interfaceNumber > 255 || alternate < 0 || alternate > 255
            || maxTransferSize <= 0)
            return StatusInvalidParameter;
        // A status that tests true is returned unchanged, so the claim's own error reaches the
        // caller.
        if (const UsbStatus status = claim(interfaceNumber))
            return status;
        if (alternate != 0)
            return LibusbBackend::libusbStatus(
                libusb_set_interface_alt_setting(m_handle->handle, interfaceNumber, alternate));
        return StatusSuccess;
    }

    // The index selects a descriptor, whose value is compared with the active configuration. For
    // example, index 0 with value 1 while 1 is active returns success with no call to the device.
    UsbStatus selectConfiguration(int configurationIndex) override
    {
        if (!isPresent())
            return StatusDeviceRemoved;
        if (configurationIndex < 0 || configurationIndex > 255)
            return StatusInvalidParameter;
        libusb_config_descriptor *config = nullptr;
        int result = libusb_get_config_descriptor(
            m_handle->device, static_cast<uint8_t>(configurationIndex), &config);
        if (result < 0)
            return LibusbBackend::libusbStatus(result);
        const int value = config->bConfigurationValue;
        libusb_free_config_descriptor(config);

        int active = 0;
        result = libusb_get_configuration(m_handle->handle, &active);
        if (result < 0)
            return LibusbBackend::libusbStatus(result);
        // Setting the active configuration again would reset the device's endpoints.
        if (active == value)
            return StatusSuccess;
        // The configuration can change only while no interface is claimed.
        const std::vector<int> claimed = m_handle->claimed;
        // The copy taken above survives this clearing. Every interface that was claimed is claimed
        // again below, even if setting the configuration fails. The first error among all these
        // steps is the one returned.
        clearInterfaces();
        result = libusb_set_configuration(m_handle->handle, value);
        UsbStatus status = LibusbBackend::libusbStatus(result);
        for (int number : claimed) {
            const UsbStatus claimStatus = claim(number);
            if (status == StatusSuccess)
                status = claimStatus;
        }
        return status;
    }

    // Release failures are ignored; the list is emptied regardless.
    void clearInterfaces() override
    {
        for (int number : m_handle->claimed)
            libusb_release_interface(m_handle->handle, number);
        m_handle->claimed.clear();
    }

    UsbStatus resetPipe(quint8 address) override
    {
        if (!isPresent())
            return StatusDeviceRemoved;
        // Clears a halt on the endpoint, and libusb resets its data toggle with it.
        return LibusbBackend::libusbStatus(libusb_clear_halt(m_handle->handle, address));
    }

    // The outcome always arrives through done from drain. This holds even when the record could
    // not be allocated or the device is gone.
    void submitRead(quint8 address, int size, ReadDone done) override
    {
        LibusbBackend::Transfer *transfer = m_backend->newTransfer(m_handle, address, size);
        transfer->readDone = std::move(done);
        m_backend->submit(transfer);
    }

    void submitWrite(quint8 address, const QByteArray &data, WriteDone done) override
    {
        LibusbBackend::Transfer *transfer
            = m_backend->newTransfer(m_handle, address, static_cast<int>(data.size()));
        // Copies the bytes into libusb's own buffer, so the caller's array may change after this
        // call. Empty data goes out as a zero-length transfer.
        if (transfer->transfer && !data.isEmpty())
            std::memcpy(transfer->transfer->buffer, data.constData(), data.size());
        transfer->writeDone = std::move(done);
        m_backend->submit(transfer);
    }

    // The results are dropped, so no callback of these transfers runs.
    void cancelTransfers(quint8 address) override { m_backend->cancel(*m_handle, address, true); }

private:
    UsbStatus claim(int number)
    {
        const int result = libusb_claim_interface(m_handle->handle, number);
        if (result < 0)
            return LibusbBackend::libusbStatus(result);
        // Claiming again succeeds without adding a second entry to the list.
        if (std::find(m_handle->claimed.cbegin(), m_handle->claimed.cend(), number)
            == m_handle->claimed.cend())
            m_handle->claimed.push_back(number);
        return StatusSuccess;
    }

    LibusbBackend *m_backend;
    std::shared_ptr<LibusbBackend::Handle> m_handle;
};

// Each failure is kept in m_startFailure, and the object stays without a helper thread. Only a
// failed init leaves m_context null.
LibusbBackend::LibusbBackend(const QString &interfaceClass, std::optional<UsbProductId> product,
                             QObject *parent)
    : UsbBackend(parent)
    , m_interfaceClass(interfaceClass)
    , m_product(product)
{
    int result = libusb_init(&m_context);
    if (result < 0) {
        m_context = nullptr;
        m_startFailure = result;
        return;
    }
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        m_startFailure = LIBUSB_ERROR_NOT_SUPPORTED;
        return;
    }
    // The match is any vendor, product and class; isBoard does the filtering in drain. Without
    // LIBUSB_HOTPLUG_ENUMERATE, boards already plugged in raise no arrival, and enumerate finds
    // those.
    result = libusb_hotplug_register_callback(
        m_context,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                                          | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY, &LibusbCallbacks::hotplug, this, &m_hotplugHandle);
    if (result < 0) {
        m_startFailure = result;
        return;
    }
    m_hotplugRegistered = true;
    // Started last, only when everything before has succeeded, so the destructor joins only a
    // running thread.
    m_eventThread = std::thread([this] { runEvents(); });
}

LibusbBackend::~LibusbBackend()
{
    {
        std::lock_guard lock(m_mutex);
        // From here, push posts no new drain, so no queued call can reach this object while it is
        // taken apart.
        m_closingDown = true;
    }
    // libusb may still be inside the hot-plug callback when deregistering returns; what it
    // queues then is freed below, after the helper thread has stopped.
    if (m_hotplugRegistered)
        libusb_hotplug_deregister_callback(m_context, m_hotplugHandle);
    // Every transfer is cancelled and its results dropped, so no owner callback runs during
    // teardown.
    for (const std::shared_ptr<Handle> &handle : m_handles)
        cancel(*handle, std::nullopt, true);
    bool allBack = true;
    {
        std::unique_lock lock(m_mutex);
        // Waits until libusb has handed back every submitted transfer, for at most CancelGrace.
        // The result tells whether that happened in time.
        allBack = m_idle.wait_for(lock, CancelGrace, [this] { return m_submitted == 0; });
    }
    if (m_eventThread.joinable()) {
        m_stopEvents = true;
        // Wakes libusb's event handling at once, so the loop sees the flag without waiting out its
        // timeout.
        libusb_interrupt_event_handler(m_context);
        m_eventThread.join();
    }

    // Events pushed after the last drain, including the completions of the cancels, are taken over
    // here.
    std::deque<Event> events;
    {
        std::lock_guard lock(m_mutex);
        events.swap(m_events);
    }
    // Transfers libusb has handed back are freed; one it still holds (only when cancelling
    // took longer than the grace) is left to it rather than freed under its feet.
    for (const Event &event : events) {
        if (event.kind == Event::TransferDone) {
            std::vector<Transfer *> &transfers = event.transfer->handle->transfers;
            transfers.erase(std::remove(transfers.begin(), transfers.end(), event.transfer),
                            transfers.end());
            freeTransfer(event.transfer);
        } else {
            libusb_unref_device(event.device);
        }
    }
    // The loop walks a copy, because close removes entries from m_handles.
    for (const std::shared_ptr<Handle> &handle : std::vector(m_handles)) {
        if (handle->transfers.empty())
            close(*handle);
    }
    clearEnumerated();
    // libusb_exit is skipped while a transfer may still be inside libusb.
    if (m_context && allBack)
        libusb_exit(m_context);
}

void LibusbBackend::runEvents()
{
    while (!m_stopEvents) {
        timeval timeout{EventWaitSeconds, 0};
        // The return value is only checked for errors; completions arrive through the callbacks.
        const int result = libusb_handle_events_timeout_completed(m_context, &timeout, nullptr);
        // A failure that would repeat at once must not turn this loop into a spin.
        if (result < 0 && result != LIBUSB_ERROR_INTERRUPTED && result != LIBUSB_ERROR_TIMEOUT)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Called on the helper thread and from submit. At most one drain is posted at a time; drain clears
// the flag before its work, so events pushed meanwhile post another.
void LibusbBackend::push(const Event &event, bool fromLibusb)
{
    std::lock_guard lock(m_mutex);
    if (fromLibusb) {
        --m_submitted;
        m_idle.notify_all();
    }
    m_events.push_back(event);
    if (!m_drainPosted && !m_closingDown) {
        m_drainPosted = true;
        // A queued call runs drain on this object's thread, where the owners' callbacks expect to
        // run.
        QMetaObject::invokeMethod(this, &LibusbBackend::drain, Qt::QueuedConnection);
    }
}

// The queue is swapped out under the lock, so the handlers run without holding it.
void LibusbBackend::drain()
{
    std::deque<Event> events;
    {
        std::lock_guard lock(m_mutex);
        events.swap(m_events);
        m_drainPosted = false;
    }
    for (const Event &event : events) {
        switch (event.kind) {
        case Event::TransferDone:
            handleTransfer(event.transfer);
            break;
        case Event::Arrived:
            if (isBoard(event.device))
                emit deviceArrived(m_interfaceClass);
            libusb_unref_device(event.device);
            break;
        case Event::Left:
            // Removal is handled for any device; only a board raises deviceRemoved.
            handleRemoval(event.device);
            libusb_unref_device(event.device);
            break;
        }
    }
}

// The record leaves its Handle's list first. Its status comes from the submit failure or from
// libusb. Any failure on a Handle whose device is gone reads as DeviceRemoved: a transfer
// cancelled by a removal reports that, not Cancelled. Only a successful read carries data, of
// actual_length bytes.
void LibusbBackend::handleTransfer(Transfer *transfer)
{
    const std::shared_ptr<Handle> handle = transfer->handle;
    handle->transfers.erase(
        std::remove(handle->transfers.begin(), handle->transfers.end(), transfer),
        handle->transfers.end());

    UsbStatus status = transfer->submitFailure;
    if (status == StatusSuccess) {
        status = transferStatus(transfer->transfer->status);
        if (transfer->transfer->status == LIBUSB_TRANSFER_NO_DEVICE)
            handle->present = false;
    }
    if (status != StatusSuccess && !handle->present)
        status = StatusDeviceRemoved;
    QByteArray data;
    if (status == StatusSuccess && transfer->readDone)
        data = QByteArray(reinterpret_cast<const char *>(transfer->transfer->buffer),
                          transfer->transfer->actual_length);
    const bool dropped = transfer->dropped;
    // The callbacks are moved out before the record is freed, so they stay valid to call
    // afterwards.
    const UsbDevice::ReadDone readDone = std::move(transfer->readDone);
    const UsbDevice::WriteDone writeDone = std::move(transfer->writeDone);
    freeTransfer(transfer);

    // The handle is closed before the callback runs, so an owner's reaction does not find it open.
    if (handle->released && handle->transfers.empty())
        close(*handle);
    if (dropped)
        return;
    if (readDone)
        readDone(status, data);
    else if (writeDone)
        writeDone(status);
}

void LibusbBackend::handleRemoval(libusb_device *device)
{
    for (const std::shared_ptr<Handle> &handle : m_handles) {
        if (handle->device == device) {
            handle->present = false;
            // Whatever is still in flight comes back failed; its owners hear of it.
            cancel(*handle, std::nullopt, false);
        }
    }
    if (isBoard(device))
        emit deviceRemoved(m_interfaceClass);
}

// A record is made and listed even when allocation fails or the size is negative. submit then
// reports the failure through drain like any other completion.
LibusbBackend::Transfer *LibusbBackend::newTransfer(const std::shared_ptr<Handle> &handle,
                                                    quint8 endpoint, int size)
{
    auto *record = new Transfer;
    record->backend = this;
    record->handle = handle;
    record->endpoint = endpoint;
    if (size < 0) {
        record->submitFailure = StatusInvalidParameter;
    } else {
        libusb_transfer *transfer = libusb_alloc_transfer(0);
        // At least one byte is asked for, so a zero-length write still gets a buffer. The zero
        // timeout makes libusb wait without limit.
        auto *buffer = static_cast<unsigned char *>(std::malloc(std::max(size, 1)));
        if (transfer && buffer) {
            libusb_fill_bulk_transfer(transfer, handle->handle, endpoint, buffer, size,
                                      &LibusbCallbacks::transferDone, record, 0);
            // With this flag, freeing the transfer also frees the buffer.
            transfer->flags = LIBUSB_TRANSFER_FREE_BUFFER;
            record->transfer = transfer;
        } else {
            libusb_free_transfer(transfer);
            std::free(buffer);
            record->submitFailure = StatusOutOfMemory;
        }
    }
    handle->transfers.push_back(record);
    return record;
}

void LibusbBackend::submit(Transfer *transfer)
{
    // A gone device fails the transfer before libusb sees it.
    if (transfer->submitFailure == StatusSuccess && !transfer->handle->present)
        transfer->submitFailure = StatusDeviceRemoved;
    if (transfer->submitFailure == StatusSuccess) {
        {
            // Counted first: libusb may finish the transfer before submitting returns.
            std::lock_guard lock(m_mutex);
            ++m_submitted;
        }
        const int result = libusb_submit_transfer(transfer->transfer);
        if (result == 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            --m_submitted;
        }
        if (result == LIBUSB_ERROR_NO_DEVICE)
            transfer->handle->present = false;
        // The record is not cancelled and stays listed; its completion is pushed below.
        transfer->submitFailure = libusbStatus(result);
    }
    // Reported through the event loop like any completion, never from inside the call.
    push({Event::TransferDone, transfer, nullptr}, false);
}

// With no endpoint given, every record of the Handle is affected. A record whose submit failed
// never reached libusb, so it is only marked.
void LibusbBackend::cancel(Handle &handle, std::optional<quint8> endpoint, bool dropResults)
{
    for (Transfer *transfer : handle.transfers) {
        if (endpoint && transfer->endpoint != *endpoint)
            continue;
        if (dropResults)
            transfer->dropped = true;
        // One that libusb has already finished is merely not found; its record lives on
        // until its completion has been handled here.
        if (transfer->submitFailure == StatusSuccess && !transfer->cancelled) {
            transfer->cancelled = true;
            libusb_cancel_transfer(transfer->transfer);
        }
    }
}

void LibusbBackend::release(const std::shared_ptr<Handle> &handle)
{
    handle->released = true;
    // The entry is erased only when its weak pointer has expired, so an entry pointing to a newer
    // live object stays.
    const auto open = m_openDevices.find(handle->device);
    if (open != m_openDevices.end() && open->second.expired())
        m_openDevices.erase(open);
    cancel(*handle, std::nullopt, true);
    // The handle is closed once libusb has handed back every transfer on it.
    if (handle->transfers.empty())
        close(*handle);
}

void LibusbBackend::close(Handle &handle)
{
    // A null handle means already closed, so a second call does nothing.
    if (!handle.handle)
        return;
    for (int number : handle.claimed)
        libusb_release_interface(handle.handle, number);
    handle.claimed.clear();
    libusb_close(handle.handle);
    handle.handle = nullptr;
    libusb_unref_device(handle.device);
    // The Handle may die here unless the caller still holds a shared_ptr to it.
    m_handles.erase(std::remove_if(m_handles.begin(), m_handles.end(),
                                   [&handle](const std::shared_ptr<Handle> &held) {
                                       return held.get() == &handle;
                                   }),
                    m_handles.end());
}

void LibusbBackend::freeTransfer(Transfer *transfer)
{
    // For a record whose allocation failed, transfer is null.
    libusb_free_transfer(transfer->transfer);
    delete transfer;
}

// With a product given, vendor and product must match. Any configuration with a vendor-specific
// interface that fits the endpoint plan makes the device a board.
bool LibusbBackend::isBoard(libusb_device *device) const
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) < 0)
        return false;
    if (m_product
        && (descriptor.idVendor != m_product->vendorId
            || descriptor.idProduct != m_product->productId))
        return false;
    // Every configuration is looked at: the descriptors are those libusb keeps, so this
    // works for a device that has just left as well.
    for (uint8_t index = 0; index < descriptor.bNumConfigurations; ++index) {
        libusb_config_descriptor *config = nullptr;
        if (libusb_get_config_descriptor(device, index, &config) < 0)
            continue;
        const bool found = anySetting(config, [](const libusb_interface_descriptor &setting) {
            return setting.bInterfaceClass == VendorSpecificClass && fitsEndpointPlan(setting);
        });
        libusb_free_config_descriptor(config);
        if (found)
            return true;
    }
    return false;
}

void LibusbBackend::clearEnumerated()
{
    for (libusb_device *device : m_enumerated)
        libusb_unref_device(device);
    m_enumerated.clear();
}

int LibusbBackend::enumerate(const QString &interfaceClass)
{
    // The previous list is given back first; a mismatched class leaves it empty and returns 0.
    clearEnumerated();
    if (!m_context || interfaceClass.compare(m_interfaceClass, Qt::CaseInsensitive) != 0)
        return 0;
    libusb_device **list = nullptr;
    // On error the count is negative, the loop does not run and there is no list to free.
    const ssize_t count = libusb_get_device_list(m_context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        if (isBoard(list[i]))
            m_enumerated.push_back(libusb_ref_device(list[i]));
    }
    // The 1 drops the list's own references; the boards keep the ones taken above.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    // Device number 0 is always the same board while the bus stays as it is.
    std::sort(m_enumerated.begin(), m_enumerated.end(), [](libusb_device *a, libusb_device *b) {
        // Ordered by bus number, then address.
        return std::pair(libusb_get_bus_number(a), libusb_get_device_address(a))
               < std::pair(libusb_get_bus_number(b), libusb_get_device_address(b));
    });
    return static_cast<int>(m_enumerated.size());
}

// number indexes the last enumerate. A live object for the device is returned again while the
// device is present; otherwise a new handle is opened.
std::shared_ptr<UsbDevice> LibusbBackend::openDevice(int number, UsbStatus &status)
{
    if (number < 0 || number >= static_cast<int>(m_enumerated.size())) {
        status = StatusNoSuchDevice;
        return nullptr;
    }
    libusb_device *device = m_enumerated[number];
    // Every object attached to the board shares one open handle: interfaces are claimed
    // per handle.
    const auto held = m_openDevices.find(device);
    if (held != m_openDevices.end()) {
        if (std::shared_ptr<LibusbDevice> open = held->second.lock(); open && open->isPresent()) {
            status = StatusSuccess;
            return open;
        }
    }
    libusb_device_handle *raw = nullptr;
    const int result = libusb_open(device, &raw);
    if (result < 0) {
        status = libusbStatus(result);
        return nullptr;
    }
    // A kernel driver on the board's interface is set aside while the tool holds it.
    libusb_set_auto_detach_kernel_driver(raw, 1);
    auto handle = std::make_shared<Handle>();
    handle->device = libusb_ref_device(device);
    handle->handle = raw;
    m_handles.push_back(handle);
    auto open = std::make_shared<LibusbDevice>(this, handle);
    // Held weakly, so the map never keeps a device object alive.
    m_openDevices[device] = open;
    status = StatusSuccess;
    return open;
}

UsbStatus LibusbBackend::libusbStatus(int libusbError)
{
    if (libusbError >= 0)
        return StatusSuccess;
    // For example, -4 gives base + 4, and anything at or beyond -99 gives base + 99.
    const int code = std::min(-libusbError, LibusbErrorLast);
    return usbStatus(LibusbStatusBase + static_cast<quint32>(code));
}

QString LibusbBackend::statusText(UsbStatus status) const
{
    const auto code = static_cast<quint32>(status);
    // Only statuses from libusbStatus fall in base + 1 to base + 99; they map back to the libusb
    // code and its text.
    if (code > LibusbStatusBase && code <= LibusbStatusBase + LibusbErrorLast)
        return QString::fromUtf8(libusb_strerror(-static_cast<int>(code - LibusbStatusBase)));
    return UsbBackend::statusText(status);
}

int LibusbBackend::transfersInFlight() const
{
    int count = 0;
    // Counts records not yet handled, including failed submits still waiting for drain.
    for (const std::shared_ptr<Handle> &handle : m_handles)
        count += static_cast<int>(handle->transfers.size());
    return count;
}

int LibusbBackend::openHandles() const
{
    return static_cast<int>(m_handles.size());
}
