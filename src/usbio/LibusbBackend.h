#pragma once

#include "UsbBackend.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct libusb_context;
struct libusb_device;

// A USB product: vendor and product id.
struct UsbProductId
{
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// "VID:PID" with four hexadecimal digits each, as lsusb shows them; nothing for other text.
std::optional<UsbProductId> parseUsbProductId(const QString &text);

class LibusbDevice;

// The device side of the component on libusb-1.0, for real boards.
//
// The board is a device with a vendor-specific interface whose bulk endpoints fit the
// board's endpoint plan: 0x02 or 0x01 out with 0x82 or 0x81 in, or the download endpoint
// 0x06; a product id narrows that to one product. Devices are numbered by bus and address.
//
// libusb's events are handled on one helper thread; every transfer completion and every
// arrival or removal is handed to the thread that owns the back end as a queued call, and
// all device work happens there. Devices must not outlive the back end.
class LibusbBackend : public UsbBackend
{
    Q_OBJECT

public:
    // `interfaceClass` is the class text the program knows the board by; enumerate finds
    // boards only under it, and arrivals and removals are raised with it.
    explicit LibusbBackend(const QString &interfaceClass,
                           std::optional<UsbProductId> product = std::nullopt,
                           QObject *parent = nullptr);
    ~LibusbBackend() override;

    // libusb's error code when it could not start.
    int startFailure() const override { return m_startFailure; }
    int enumerate(const QString &interfaceClass) override;
    std::shared_ptr<UsbDevice> openDevice(int number, UsbStatus &status) override;
    QString statusText(UsbStatus status) const override;

    // libusb's errors keep their codes in a range of the component's statuses.
    static UsbStatus libusbStatus(int libusbError);

    // Transfers handed to libusb whose completion has not been handled yet, and devices
    // held open; both go back to 0 once every object has let go of its device.
    int transfersInFlight() const;
    int openHandles() const;

private:
    friend class LibusbDevice;
    friend struct LibusbCallbacks;
    struct Transfer;
    struct Handle;
    struct Event
    {
        enum Kind { TransferDone, Arrived, Left } kind;
        Transfer *transfer = nullptr;
        libusb_device *device = nullptr;
    };

    bool isBoard(libusb_device *device) const;
    void runEvents();
    // Called on any thread: queues an event and makes sure a drain is on its way.
    // `fromLibusb`: a submitted transfer came back, which closing down waits for.
    void push(const Event &event, bool fromLibusb);
    void drain();
    void handleTransfer(Transfer *transfer);
    void handleRemoval(libusb_device *device);

    Transfer *newTransfer(const std::shared_ptr<Handle> &handle, quint8 endpoint, int size);
    void submit(Transfer *transfer);
    // Cancels the transfers on the endpoint (all without one); dropped results are never
    // handed to their owners.
    void cancel(Handle &handle, std::optional<quint8> endpoint, bool dropResults);
    void release(const std::shared_ptr<Handle> &handle);
    void close(Handle &handle);
    static void freeTransfer(Transfer *transfer);
    void clearEnumerated();

    QString m_interfaceClass;
    std::optional<UsbProductId> m_product;
    int m_startFailure = 0;
    libusb_context *m_context = nullptr;
    int m_hotplugHandle = 0;
    bool m_hotplugRegistered = false;
    std::vector<libusb_device *> m_enumerated;
    std::vector<std::shared_ptr<Handle>> m_handles;
    std::map<libusb_device *, std::weak_ptr<LibusbDevice>> m_openDevices;

    std::thread m_eventThread;
    std::atomic<bool> m_stopEvents = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<Event> m_events; // guarded by m_mutex
    bool m_drainPosted = false; // guarded by m_mutex
    bool m_closingDown = false; // guarded by m_mutex
    int m_submitted = 0;        // guarded by m_mutex: handed to libusb, callback not yet run
};
