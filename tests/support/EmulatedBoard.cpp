/*
 * Emulates one or more USB boards on a umockdev testbed. EmulatedBus::plugIn describes each board
 * to the testbed as sysfs records with binary descriptors, attaches an ioctl handler to its device
 * node and turns that node into a FIFO. State::handleIoctl runs every usbfs request under the
 * state's mutex. OUT submits finish at once and may pass through the responder, whose reply is
 * queued on the answer endpoint. IN submits wait until serve pairs them with queued chunks or
 * injected faults. Finished URBs stay queued until reaped, and updateReadiness keeps the FIFO's
 * poll state in step with that queue.
 */
#include "EmulatedBoard.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <umockdev.h>
#include <unistd.h>

namespace {

// Writes to either command endpoint are passed to the responder; replies go out on one of the two
// answer endpoints.
constexpr std::uint8_t CommandEndpoint = 0x02;
constexpr std::uint8_t AlternateCommandEndpoint = 0x01;
constexpr std::uint8_t AnswerEndpoint = 0x82;
constexpr std::uint8_t AlternateAnswerEndpoint = 0x81;
// Used in the sysfs name, the node path and the BUSNUM/busnum records; every board shares this
// bus.
constexpr int BusNumber = 1;
constexpr std::uint16_t PacketSize = 64; // a full-speed device

// What the emulated usbfs offers: one URB per transfer, whatever its length.
constexpr std::uint32_t Capabilities
    = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM
      | USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// Two upper-case hex digits per byte, for the "H:" record; {0x12, 0x01} gives "1201". The
// three-char buffer holds two digits and the terminator.
std::string hex(const std::vector<std::uint8_t> &bytes)
{
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

// Little-endian, as USB descriptors store words: 0x0100 appends 0x00 then 0x01.
void put16(std::vector<std::uint8_t> &bytes, std::uint16_t value)
{
    bytes.push_back(value & 0xFF);
    bytes.push_back(value >> 8);
}

// Device descriptor and the one configuration, as sysfs keeps them ("descriptors").
std::vector<std::uint8_t> descriptors(const BoardDescription &board)
{
    // Standard 18-byte device descriptor: bcdUSB 0x0200 stored low byte first, class, subclass and
    // protocol 0, then the maximum packet size for endpoint 0.
    std::vector<std::uint8_t> bytes{18, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, PacketSize};
    put16(bytes, board.vendorId);
    put16(bytes, board.productId);
    // bcdDevice.
    put16(bytes, 0x0100);
    // No string indexes, one configuration.
    bytes.insert(bytes.end(), {0, 0, 0, 1});

    const auto endpointCount = static_cast<std::uint8_t>(board.endpoints.size());
    bytes.insert(bytes.end(), {9, 0x02});
    // wTotalLength covers configuration, interface and endpoint descriptors: with the four default
    // endpoints 9 + 9 + 7 * 4 = 46.
    put16(bytes, static_cast<std::uint16_t>(9 + 9 + 7 * endpointCount));
    // One interface, configuration value 1, no string, bus-powered attributes, 50 units of 2 mA.
    bytes.insert(bytes.end(), {1, 1, 0, 0x80, 50});
    bytes.insert(bytes.end(), {9, 0x04, 0, 0, endpointCount, board.interfaceClass, 0, 0, 0});
    for (std::uint8_t address : board.endpoints) {
        // Each listed address becomes a bulk endpoint (attributes 0x02) with interval 0.
        bytes.insert(bytes.end(), {7, 0x05, address, 0x02});
        put16(bytes, PacketSize);
        bytes.push_back(0);
    }
    return bytes;
}

// Only spaces are stripped: "AB  " becomes "AB", while a trailing newline stays.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Maps a span of the client's memory. On failure the error is logged and the returned pointer is
// passed on; every caller treats null as failure.
UMockdevIoctlData *resolve(UMockdevIoctlData *data, std::size_t offset, std::size_t length)
{
    GError *error = nullptr;
    UMockdevIoctlData *child = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (error) {
        std::fprintf(stderr, "emulated board: cannot read the client's memory: %s\n",
                     error->message);
        g_error_free(error);
    }
    return child;
}

} // namespace

// Shared by the testbed's worker thread, which runs handleIoctl, and by test code calling
// EmulatedBoard; every access takes the mutex.
struct EmulatedBoard::State
{
    struct Urb
    {
        // Released in reap, or in the destructor if the URB is never reaped.
        UMockdevIoctlData *data; // a reference of our own
        std::uint8_t endpoint;
        // The client's buffer_length; serve never gives a read more than this.
        int length;
    };
    struct Finished
    {
        Urb urb;
        // 0 or a negative errno, copied into the client's URB status on reap.
        int status;
        std::string bytes;
    };
    struct ReadFault
    {
        // 0 means no fault, a positive value is a count of failing reads, and a negative value
        // fails every read because it is never decremented.
        int times = 0;
    };

    // Mutable so the const inspection methods can lock it.
    mutable std::mutex mutex;
    // Path of the FIFO in the testbed's root; refuseOpening replaces it.
    std::string nodePath;
    BoardDescription description;
    Responder responder;
    bool gone = false;
    bool claimed = false;
    int fifo = -1;
    // IN URBs not yet completed, per endpoint, in submission order.
    std::map<std::uint8_t, std::deque<Urb>> reads;
    std::map<std::uint8_t, std::deque<std::string>> outgoing;
    std::map<std::uint8_t, ReadFault> faults;
    // One queue for all endpoints, so reap returns completions in the order they happened.
    std::deque<Finished> finished;
    std::map<std::uint8_t, std::vector<std::string>> received;
    // Keyed by the low byte of the endpoint number from CLEAR_HALT.
    std::map<std::uint8_t, int> clearedHalts;

    // The device node is a FIFO that polls writable only while a finished URB waits to be
    // reaped, as a real usbfs node does; a regular file would always poll ready and keep
    // the program's event thread spinning.
    void updateReadiness()
    {
        // The FIFO is non-blocking, so writes and reads stop with -1 instead of blocking.
        char buffer[4096];
        if (finished.empty()) {
            std::memset(buffer, 0, sizeof buffer);
            // With nothing to reap, the pipe is filled until a write fails. The one-byte loop
            // takes up space smaller than a full block, so the pipe stops polling writable.
            while (write(fifo, buffer, sizeof buffer) > 0) {
            }
            while (write(fifo, buffer, 1) > 0) {
            }
        } else {
            // Draining the pipe makes it poll writable again.
            while (read(fifo, buffer, sizeof buffer) > 0) {
            }
        }
    }

    // Linear search; only configured endpoints accept URBs or replies.
    bool has(std::uint8_t endpoint) const
    {
        for (std::uint8_t address : description.endpoints) {
            if (address == endpoint)
                return true;
        }
        return false;
    }

    // Gives waiting reads their failures or chunks; a chunk longer than the read is split.
    void serve(std::uint8_t endpoint)
    {
        // operator[] creates empty queues for endpoints seen for the first time.
        std::deque<Urb> &waiting = reads[endpoint];
        std::deque<std::string> &chunks = outgoing[endpoint];
        ReadFault &fault = faults[endpoint];
        while (!waiting.empty()) {
            Urb urb = waiting.front();
            // Faults take precedence over queued chunks. With times = 2, the next two reads fail
            // and chunks are delivered again afterwards.
            if (fault.times != 0) {
                if (fault.times > 0)
                    --fault.times;
                finished.push_back({urb, -EPROTO, {}});
            } else if (!chunks.empty()) {
                std::string chunk = chunks.front();
                // Example: a 100-byte chunk and a 64-byte read deliver 64 bytes and leave 36 at
                // the front for the next read.
                if (static_cast<int>(chunk.size()) > urb.length) {
                    chunks.front() = chunk.substr(urb.length);
                    chunk.resize(urb.length);
                } else {
                    chunks.pop_front();
                }
                finished.push_back({urb, 0, chunk});
            } else {
                // A read with nothing to deliver keeps waiting until send or failReads serves the
                // endpoint again.
                break;
            }
            waiting.pop_front();
        }
        updateReadiness();
    }

    // Called with the mutex held, so the responder must not call back into this board.
    void answer(const std::string &block)
    {
        if (!responder)
            return;
        const std::optional<std::string> reply = responder(withoutTrailingBlanks(block));
        // 0x82 if configured, else 0x81; if neither is configured, the reply is dropped.
        const std::uint8_t endpoint
            = has(AnswerEndpoint) ? AnswerEndpoint : AlternateAnswerEndpoint;
        if (!reply || !has(endpoint))
            return;
        outgoing[endpoint].push_back(*reply);
        serve(endpoint);
    }

    void submit(UMockdevIoctlClient *client, UMockdevIoctlData *arg)
    {
        // Reads the client's usbdevfs_urb; EFAULT if its memory cannot be mapped.
        UMockdevIoctlData *data = resolve(arg, 0, sizeof(usbdevfs_urb));
        if (!data) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        auto *urb = reinterpret_cast<usbdevfs_urb *>(data->data);
        // The reference is dropped because this URB is never queued; ENODEV after leave, ENOENT
        // for an unconfigured endpoint.
        if (gone || !has(urb->endpoint)) {
            g_object_unref(data);
            umockdev_ioctl_client_complete(client, -1, gone ? ENODEV : ENOENT);
            return;
        }
        // The entry takes over the reference from resolve.
        const Urb entry{data, urb->endpoint, urb->buffer_length};
        // Bit 0x80 marks an IN endpoint.
        if (urb->endpoint & 0x80) {
            reads[urb->endpoint].push_back(entry);
            serve(urb->endpoint);
        } else {
            std::string bytes;
            // If the payload cannot be mapped, an empty buffer is recorded and the write still
            // succeeds.
            if (urb->buffer_length > 0) {
                UMockdevIoctlData *buffer
                    = resolve(data, offsetof(usbdevfs_urb, buffer), urb->buffer_length);
                if (buffer) {
                    bytes.assign(reinterpret_cast<const char *>(buffer->data), buffer->data_len);
                    g_object_unref(buffer);
                }
            }
            received[urb->endpoint].push_back(bytes);
            // Writes complete at once with their full length.
            finished.push_back({entry, 0, bytes});
            updateReadiness();
            // The write is queued as finished before the responder runs, so the client reaps the
            // write before the reply's read.
            if (urb->endpoint == CommandEndpoint || urb->endpoint == AlternateCommandEndpoint)
                answer(bytes);
        }
        // Submission succeeds even when the read is left waiting.
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    void reap(UMockdevIoctlClient *client, UMockdevIoctlData *arg)
    {
        // REAPURB ends up here too, so neither reap kind ever blocks.
        if (finished.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return;
        }
        Finished done = finished.front();
        finished.pop_front();
        auto *urb = reinterpret_cast<usbdevfs_urb *>(done.urb.data->data);
        const bool in = (done.urb.endpoint & 0x80) != 0;
        // Only successful IN completions carry data; serve has already limited its size to the
        // client's buffer_length.
        if (in && done.status == 0 && !done.bytes.empty()) {
            UMockdevIoctlData *buffer
                = resolve(done.urb.data, offsetof(usbdevfs_urb, buffer), done.bytes.size());
            if (buffer) {
                std::memcpy(buffer->data, done.bytes.data(), done.bytes.size());
                g_object_unref(buffer);
            }
        }
        urb->status = done.status;
        // Failed URBs report zero bytes.
        urb->actual_length = done.status == 0 ? static_cast<int>(done.bytes.size()) : 0;
        // The argument is the client's pointer slot; the URB's client address is written there, as
        // the kernel does.
        UMockdevIoctlData *slot = resolve(arg, 0, sizeof(void *));
        umockdev_ioctl_data_set_ptr(slot, 0, done.urb.data);
        g_object_unref(slot);
        g_object_unref(done.urb.data);
        updateReadiness();
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    // DISCARDURB passes the URB's address itself as the argument, which is compared with each
    // waiting read's client address.
    void discard(UMockdevIoctlClient *client, UMockdevIoctlData *arg)
    {
        const auto address = *reinterpret_cast<const gulong *>(arg->data);
        for (auto &[endpoint, waiting] : reads) {
            for (auto it = waiting.begin(); it != waiting.end(); ++it) {
                if (it->data->client_addr == address) {
                    // A discarded read still has to be reaped, with -ENOENT. Writes are never
                    // waiting, so discarding one gives EINVAL.
                    finished.push_back({*it, -ENOENT, {}});
                    // Returning right after the erase keeps the invalidated iterator from being
                    // used.
                    waiting.erase(it);
                    updateReadiness();
                    umockdev_ioctl_client_complete(client, 0, 0);
                    return;
                }
            }
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
    }

    // Requests that only change the device's state.
    void simple(UMockdevIoctlClient *client, UMockdevIoctlData *arg, gulong request)
    {
        // SETCONFIGURATION and SETINTERFACE only pass this check and succeed.
        if (gone) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        if (request == USBDEVFS_CLEAR_HALT) {
            if (UMockdevIoctlData *endpoint = resolve(arg, 0, sizeof(unsigned int))) {
                ++clearedHalts[static_cast<std::uint8_t>(
                    *reinterpret_cast<unsigned int *>(endpoint->data))];
                g_object_unref(endpoint);
            }
        } else if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_DISCONNECT_CLAIM) {
            claimed = true;
        } else if (request == USBDEVFS_RELEASEINTERFACE) {
            claimed = false;
        }
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    // Returning TRUE tells umockdev the request was handled, including the ones refused with an
    // errno.
    static gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
    {
        auto *state = static_cast<State *>(self);
        std::lock_guard lock(state->mutex);
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
        switch (static_cast<unsigned int>(request)) {
        case USBDEVFS_GET_CAPABILITIES:
            // The client gets the capabilities as a 32-bit mask.
            if (UMockdevIoctlData *caps = resolve(arg, 0, sizeof(std::uint32_t))) {
                *reinterpret_cast<std::uint32_t *>(caps->data) = Capabilities;
                g_object_unref(caps);
            }
            umockdev_ioctl_client_complete(client, 0, 0);
            break;
        case USBDEVFS_SUBMITURB:
            state->submit(client, arg);
            break;
        case USBDEVFS_REAPURBNDELAY:
        case USBDEVFS_REAPURB:
            state->reap(client, arg);
            break;
        case USBDEVFS_DISCARDURB:
            state->discard(client, arg);
            break;
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_CLEAR_HALT:
            state->simple(client, arg, static_cast<unsigned int>(request));
            break;
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            // No kernel driver is bound to the board.
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            break;
        // Requests not listed here fail with ENOTTY.
        default:
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            break;
        }
        return TRUE;
    }

    // Pending reads fail as the kernel fails them when a device goes away.
    void leave()
    {
        // Set before failing the reads so later submits get ENODEV. Chunks left in outgoing are
        // never delivered.
        gone = true;
        for (auto &[endpoint, waiting] : reads) {
            for (const Urb &urb : waiting)
                finished.push_back({urb, -ENODEV, {}});
            waiting.clear();
        }
        updateReadiness();
    }

    // Drops the references of URBs that were never reaped.
    ~State()
    {
        for (auto &[endpoint, waiting] : reads) {
            for (const Urb &urb : waiting)
                g_object_unref(urb.data);
        }
        for (const Finished &done : finished)
            g_object_unref(done.urb.data);
        if (fifo >= 0)
            ::close(fifo);
    }
};

// Private: boards exist only through EmulatedBus::plugIn.
EmulatedBoard::EmulatedBoard()
    : m_state(std::make_unique<State>())
{}

EmulatedBoard::~EmulatedBoard() = default;

void EmulatedBoard::setResponder(Responder responder)
{
    std::lock_guard lock(m_state->mutex);
    m_state->responder = std::move(responder);
}

void EmulatedBoard::send(std::uint8_t endpoint, const std::vector<std::string> &chunks)
{
    std::lock_guard lock(m_state->mutex);
    for (const std::string &chunk : chunks)
        m_state->outgoing[endpoint].push_back(chunk);
    // Waiting reads get the new chunks at once.
    m_state->serve(endpoint);
}

void EmulatedBoard::failReads(std::uint8_t endpoint, int times)
{
    std::lock_guard lock(m_state->mutex);
    // Replaces any earlier count instead of adding to it; waiting reads are served with the new
    // fault at once.
    m_state->faults[endpoint].times = times;
    m_state->serve(endpoint);
}

std::vector<std::string> EmulatedBoard::received(std::uint8_t endpoint) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->received.find(endpoint);
    // Returns a copy, so the caller can read it while the handler keeps recording.
    return found == m_state->received.end() ? std::vector<std::string>() : found->second;
}

int EmulatedBoard::pendingReads(std::uint8_t endpoint) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->reads.find(endpoint);
    return found == m_state->reads.end() ? 0 : static_cast<int>(found->second.size());
}

int EmulatedBoard::unreaped() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->finished.size());
}

int EmulatedBoard::clearedHalts(std::uint8_t endpoint) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->clearedHalts.find(endpoint);
    return found == m_state->clearedHalts.end() ? 0 : found->second;
}

bool EmulatedBoard::interfaceClaimed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->claimed;
}

void EmulatedBoard::refuseOpening()
{
    std::lock_guard lock(m_state->mutex);
    // Once a directory stands at the node's path, opening it fails. If unlink succeeds and mkdir
    // fails, the node is simply gone before the throw.
    if (::unlink(m_state->nodePath.c_str()) != 0 || ::mkdir(m_state->nodePath.c_str(), 0755) != 0)
        throw std::runtime_error("cannot replace " + m_state->nodePath + ": "
                                 + std::strerror(errno));
}

struct EmulatedBus::Private
{
    struct Plugged
    {
        std::unique_ptr<EmulatedBoard> board;
        UMockdevIoctlBase *handler = nullptr;
        std::string syspath;
        std::string devnode;
        // Cleared by pullOut, so a second pullOut of the same board does nothing.
        bool present = true;
    };

    UMockdevTestbed *testbed = nullptr;
    std::vector<Plugged> boards;
    // Address 1 is skipped, and addresses are never reused: the first board is "1-2" at
    // /dev/bus/usb/001/002, the next "1-3".
    int nextAddress = 2;
};

EmulatedBus::EmulatedBus()
    : d(std::make_unique<Private>())
{
    d->testbed = umockdev_testbed_new();
}

EmulatedBus::~EmulatedBus()
{
    for (Private::Plugged &plugged : d->boards) {
        GError *error = nullptr;
        // Detach errors are discarded during teardown.
        umockdev_testbed_detach_ioctl(d->testbed, plugged.devnode.c_str(), &error);
        if (error)
            g_error_free(error);
        g_object_unref(plugged.handler);
    }
    g_object_unref(d->testbed);
    d->boards.clear();
}

bool EmulatedBus::available()
{
    // Not umockdev_in_mock_environment(): before a testbed exists it says no, and it keeps
    // that answer for good.
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

EmulatedBoard &EmulatedBus::plugIn(const BoardDescription &description)
{
    const int address = d->nextAddress++;
    char name[64];
    // E.g. "1-2": bus, a dash and address.
    std::snprintf(name, sizeof name, "%d-%d", BusNumber, address);
    char node[64];
    std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", BusNumber, address);

    Private::Plugged plugged;
    plugged.board.reset(new EmulatedBoard);
    EmulatedBoard::State *state = plugged.board->m_state.get();
    state->description = description;
    // E.g. /sys/devices/usb1/1-2; substr(4) below drops "/sys" for the record's P: line.
    plugged.syspath = std::string("/sys/devices/usb") + std::to_string(BusNumber) + "/" + name;
    plugged.devnode = std::string("/dev/") + node;

    // The handler is in place before the arrival can make anyone open the node.
    plugged.handler = umockdev_ioctl_base_new();
    // The State is owned through a unique_ptr, so this pointer stays valid when boards
    // reallocates.
    g_signal_connect(plugged.handler, "handle-ioctl",
                     G_CALLBACK(&EmulatedBoard::State::handleIoctl), state);
    GError *error = nullptr;
    umockdev_testbed_attach_ioctl(d->testbed, plugged.devnode.c_str(), plugged.handler, &error);
    if (error) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot attach the emulated board: " + message);
    }

    // umockdev's record format: P path, N node, E uevent properties, A attributes and H a binary
    // attribute in hex; speed=12 is full speed.
    const std::string device
        = "P: " + plugged.syspath.substr(4) + "\n" + "N: " + node + "\n"
          + "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" + "E: DEVNAME=/dev/" + node + "\n"
          + "E: BUSNUM=" + std::to_string(BusNumber) + "\nE: DEVNUM=" + std::to_string(address)
          + "\n" + "A: busnum=" + std::to_string(BusNumber)
          + "\nA: devnum=" + std::to_string(address) + "\nA: speed=12\nA: bConfigurationValue=1\n"
          + "H: descriptors=" + hex(descriptors(description)) + "\n";
    if (!umockdev_testbed_add_from_string(d->testbed, device.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot add the emulated board: " + message);
    }
    // The arrival is out, but nobody opens the node before the caller's event loop runs:
    // it becomes a FIFO here (see updateReadiness).
    gchar *root = umockdev_testbed_get_root_dir(d->testbed);
    const std::string fifoPath = std::string(root) + "/dev/" + node;
    g_free(root);
    // The testbed created a regular file; it is replaced so poll behaves as updateReadiness needs.
    if (::unlink(fifoPath.c_str()) != 0 || ::mkfifo(fifoPath.c_str(), 0666) != 0)
        throw std::runtime_error("cannot make " + fifoPath + " a FIFO: " + std::strerror(errno));
    state->nodePath = fifoPath;
    // O_RDWR lets open succeed without a separate reader, and the one descriptor both fills and
    // drains the pipe.
    state->fifo = ::open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (state->fifo < 0)
        throw std::runtime_error("cannot open " + fifoPath + ": " + std::strerror(errno));
    {
        std::lock_guard lock(state->mutex);
        // No URB is finished yet, so this fills the pipe and the node starts out not writable.
        state->updateReadiness();
    }
    d->boards.push_back(std::move(plugged));
    return *d->boards.back().board;
}

void EmulatedBus::pullOut(EmulatedBoard &board)
{
    // Boards not on this bus, or already pulled out, are skipped.
    for (Private::Plugged &plugged : d->boards) {
        if (plugged.board.get() != &board || !plugged.present)
            continue;
        plugged.present = false;
        {
            // The lock is released before the uevent and removal are raised.
            std::lock_guard lock(board.m_state->mutex);
            board.m_state->leave();
        }
        umockdev_testbed_uevent(d->testbed, plugged.syspath.c_str(), "remove");
        umockdev_testbed_remove_device(d->testbed, plugged.syspath.c_str());
    }
}
