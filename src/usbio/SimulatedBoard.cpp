/*
 * Implements the in-process board back end: SimulatedBoard keeps the attached boards, a snapshot
 * of them taken by enumerate, the command table and the injected faults, while each
 * SimulatedDevice models one board's endpoints. Reads wait in per-endpoint queues until chunks
 * queued by send or by a command's reply meet them in deliver(). Writes, replies and deliveries
 * all run later on zero-delay or delayed QTimer single-shots owned by the SimulatedBoard, and each
 * lambda checks a weak pointer to its device first, so a board released meanwhile is skipped.
 * Cancellation bumps a per-endpoint epoch that pending write completions and deliveries compare
 * against.
 */
#include "SimulatedBoard.h"

#include "BoardEndpoints.h"
#include "SimulatedCamera.h"

#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

// Prefix put before the text of answers built by setAnswer and ownReply, so setAnswer("C:20", "X")
// makes the board send "OK :X".
constexpr QByteArrayView ReplyHeader("OK :");

// Strips only trailing blanks: a block holding "C:20" padded with blanks becomes "C:20", and an
// all-blank block becomes empty.
QByteArray commandText(const QByteArray &block)
{
    qsizetype end = block.size();
    while (end > 0 && block.at(end - 1) == ' ')
        --end;
    return block.left(end);
}

} // namespace

// One simulated board on the bus.
class SimulatedDevice : public UsbDevice
{
public:
    SimulatedDevice(SimulatedBoard *owner, const QList<quint8> &endpoints)
        : m_owner(owner)
        , m_endpoints(endpoints)
    {}

    bool isPresent() const override { return m_present; }
    bool hasEndpoint(quint8 address) const override { return m_endpoints.contains(address); }

    // The first two arguments are ignored; any positive transfer size is accepted.
    UsbStatus prepareInterface(int, int, int maxTransferSize) override
    {
        if (!m_present)
            return StatusDeviceRemoved;
        return maxTransferSize > 0 ? StatusSuccess : StatusInvalidParameter;
    }

    UsbStatus selectConfiguration(int configurationIndex) override
    {
        if (!m_present)
            return StatusDeviceRemoved;
        return configurationIndex == 0 ? StatusSuccess : StatusInvalidParameter;
    }

    void clearInterfaces() override {}

    UsbStatus resetPipe(quint8 address) override
    {
        if (!m_present)
            return StatusDeviceRemoved;
        return hasEndpoint(address) ? StatusSuccess : StatusNoSuchEndpoint;
    }

    // Reads queue per endpoint in submission order and never finish inside this call, only in a
    // later delivery.
    void submitRead(quint8 address, int size, ReadDone done) override
    {
        m_reads[address].push_back({size, std::move(done)});
        scheduleDelivery();
    }

    void submitWrite(quint8 address, const QByteArray &data, WriteDone done) override
    {
        // The epoch taken here lets a cancel issued before the timer fires suppress `done`: submit
        // at epoch 0, cancel makes it 1, and the timer still records and answers the data but
        // skips the callback.
        const quint64 epoch = m_cancelEpoch.value(address);
        QTimer::singleShot(0, m_owner, [this, self = weak(), address, data, epoch, done] {
            // The command hook may pull this board out, and the link then lets it go.
            const std::shared_ptr<SimulatedDevice> alive = self.lock();
            if (!alive)
                return;
            // A board pulled out before the timer fires reports the write as removed and neither
            // keeps nor answers it.
            UsbStatus status = StatusDeviceRemoved;
            if (m_present) {
                status = StatusSuccess;
                if (m_owner->m_keepReceived)
                    m_received[address].append(data);
                if (address == BoardEndpoints::Command
                    || address == BoardEndpoints::AlternateCommand) {
                    if (m_owner->m_commandHook)
                        m_owner->m_commandHook(commandText(data));
                    // Checked again because the command hook may have pulled this board out.
                    if (m_present)
                        answer(data);
                }
            }
            if (m_cancelEpoch.value(address) == epoch)
                done(status);
        });
    }

    // Pending reads are dropped without calling their callbacks; queued outgoing chunks stay for
    // later reads.
    void cancelTransfers(quint8 address) override
    {
        m_reads.remove(address);
        ++m_cancelEpoch[address];
    }

    void queueChunk(quint8 address, const QByteArray &data)
    {
        m_outgoing[address].push_back(data);
        scheduleDelivery();
    }

    void queueChunks(quint8 address, const QList<QByteArray> &chunks)
    {
        for (const QByteArray &chunk : chunks)
            queueChunk(address, chunk);
    }

    // Replaces any earlier fault on the endpoint; a negative count, as Persistently, is never
    // counted down in deliver, so it lasts until clearFaults.
    void failReads(quint8 address, UsbStatus status, int times)
    {
        m_failingReads.insert(address, {status, times});
        scheduleDelivery();
    }

    void clearFaults() { m_failingReads.clear(); }

    void pullOut()
    {
        m_present = false;
        // Reads in flight fail as the device goes away.
        auto reads = std::move(m_reads);
        m_reads.clear();
        for (auto &pending : reads) {
            for (PendingRead &read : pending)
                read.done(StatusDeviceRemoved, {});
        }
    }

    QList<QByteArray> received(quint8 address) const { return m_received.value(address); }
    void clearReceived() { m_received.clear(); }

    // Must be called right after construction: until then weak() is empty, and every timer lambda
    // returns without completing a write or delivering a read.
    void setSelf(const std::shared_ptr<SimulatedDevice> &self) { m_self = self; }

private:
    struct PendingRead
    {
        int size;
        ReadDone done;
    };

    std::weak_ptr<SimulatedDevice> weak() const { return m_self; }

    void answer(const QByteArray &block)
    {
        const std::optional<SimulatedBoard::Reply> reply = m_owner->replyTo(commandText(block));
        if (!reply)
            return;
        // The answer goes to Answer when the board offers it, otherwise to AlternateAnswer; a
        // board with neither stays silent.
        const quint8 endpoint = hasEndpoint(BoardEndpoints::Answer)
                                    ? BoardEndpoints::Answer
                                    : BoardEndpoints::AlternateAnswer;
        if (!hasEndpoint(endpoint))
            return;
        QTimer::singleShot(reply->delayMs, m_owner, [this, self = weak(), endpoint, reply] {
            if (self.expired() || !m_present)
                return;
            queueChunk(endpoint, reply->bytes);
            // With no further delay, `bytes` and `further` are queued before the one scheduled
            // delivery runs, so they finish in the same delivery.
            if (reply->furtherDelayMs == 0)
                queueChunks(endpoint, reply->further);
            else
                QTimer::singleShot(reply->furtherDelayMs, m_owner, [this, self, endpoint, reply] {
                    if (!self.expired() && m_present)
                        queueChunks(endpoint, reply->further);
                });
        });
    }

    void scheduleDelivery()
    {
        // Coalesces any number of queue changes before the event loop runs into a single
        // deliver().
        if (m_deliveryScheduled)
            return;
        m_deliveryScheduled = true;
        QTimer::singleShot(0, m_owner, [this, self = weak()] {
            if (self.expired())
                return;
            m_deliveryScheduled = false;
            deliver();
        });
    }

    // Fails the reads of failing endpoints, then matches waiting chunks with pending reads;
    // a chunk larger than the read is split.
    void deliver()
    {
        if (!m_present)
            return;
        // With two failures left and three reads waiting, the first two fail with the fault's
        // status and the third is put back at the front, ahead of reads submitted from those
        // callbacks.
        for (auto it = m_failingReads.begin(); it != m_failingReads.end(); ++it) {
            // Reads submitted again from a callback wait for the next delivery.
            std::deque<PendingRead> pending = std::exchange(m_reads[it.key()], {});
            const quint64 epoch = m_cancelEpoch.value(it.key());
            while (!pending.empty() && it->times != 0) {
                PendingRead read = std::move(pending.front());
                pending.pop_front();
                if (it->times > 0)
                    --it->times;
                read.done(it->status, {});
                // A callback that cancels the endpoint's reads cancels those still held here.
                if (m_cancelEpoch.value(it.key()) != epoch)
                    pending.clear();
            }
            std::deque<PendingRead> &reads = m_reads[it.key()];
            reads.insert(reads.begin(), std::make_move_iterator(pending.begin()),
                         std::make_move_iterator(pending.end()));
        }
        for (auto it = m_outgoing.begin(); it != m_outgoing.end(); ++it) {
            const quint8 address = it.key();
            // Endpoints without a fault read a default count of 0; chunks for an endpoint still
            // failing wait until the count reaches 0 or clearFaults runs.
            if (m_failingReads.value(address).times != 0)
                continue;
            std::deque<QByteArray> &chunks = it.value();
            while (!chunks.empty() && m_reads.contains(address) && !m_reads[address].empty()) {
                PendingRead read = std::move(m_reads[address].front());
                m_reads[address].pop_front();
                QByteArray data = chunks.front();
                // A 100-byte chunk meeting a 64-byte read gives that read 64 bytes and leaves 36
                // at the front for the next read.
                if (data.size() > read.size) {
                    chunks.front() = data.mid(read.size);
                    data.truncate(read.size);
                } else {
                    chunks.pop_front();
                }
                read.done(StatusSuccess, data);
            }
        }
    }

    SimulatedBoard *m_owner;
    QList<quint8> m_endpoints;
    bool m_present = true;
    bool m_deliveryScheduled = false;
    std::weak_ptr<SimulatedDevice> m_self;
    QHash<quint8, std::deque<PendingRead>> m_reads;
    QHash<quint8, std::deque<QByteArray>> m_outgoing;
    struct ReadFault
    {
        UsbStatus status = StatusSuccess;
        int times = 0;
    };
    QHash<quint8, ReadFault> m_failingReads;
    QHash<quint8, quint64> m_cancelEpoch;
    QHash<quint8, QList<QByteArray>> m_received;
};

const QList<quint8> SimulatedBoard::NormalEndpoints = {0x02, 0x82, 0x04, 0x84};
const QList<quint8> SimulatedBoard::DownloadModeEndpoints = {0x02, 0x82, 0x04, 0x84, 0x06};

SimulatedBoard::SimulatedBoard(const QString &interfaceClass, QObject *parent)
    : UsbBackend(parent)
    , m_interfaceClass(interfaceClass)
    , m_camera(std::make_unique<SimulatedCamera>())
{}

SimulatedBoard::~SimulatedBoard() = default;

// The number is an index into the attached boards, so pulling out an earlier board shifts it:
// after pullOut(1) of boards 0, 1 and 2, the former board 2 becomes number 1.
int SimulatedBoard::plugIn(const QList<quint8> &endpoints)
{
    auto device = std::make_shared<SimulatedDevice>(this, endpoints);
    device->setSelf(device);
    m_boards.push_back(device);
    emit deviceArrived(m_interfaceClass);
    return static_cast<int>(m_boards.size()) - 1;
}

void SimulatedBoard::pullOut(int number)
{
    if (number < 0 || number >= boardCount())
        return;
    // Held here so the device outlives its removal from the list while its pending reads are
    // failed.
    const std::shared_ptr<SimulatedDevice> device = m_boards[number];
    m_boards.erase(m_boards.begin() + number);
    device->pullOut();
    emit deviceRemoved(m_interfaceClass);
}

int SimulatedBoard::boardCount() const
{
    return static_cast<int>(m_boards.size());
}

SimulatedDevice *SimulatedBoard::board(int number) const
{
    if (number < 0 || number >= boardCount())
        return nullptr;
    return m_boards[number].get();
}

void SimulatedBoard::setReply(const QByteArray &command, const Reply &reply)
{
    m_commands.insert(command, reply);
}

void SimulatedBoard::setAnswer(const QByteArray &command, const QByteArray &text, int delayMs)
{
    setReply(command, {ReplyHeader.toByteArray() + text, delayMs});
}

// Slot 0x1A, for example, reads "000000000000001A" until setSlotValue gives it a value.
QByteArray SimulatedBoard::slotValue(quint8 slot) const
{
    // Slots nobody has set hold their own number, so that each answer can be told apart.
    return m_slots.value(slot, QByteArray::number(slot, 16).toUpper().rightJustified(16, '0'));
}

void SimulatedBoard::setSilent(const QByteArray &command)
{
    m_commands.insert(command, std::nullopt);
}

std::optional<SimulatedBoard::Reply> SimulatedBoard::replyTo(const QByteArray &command) const
{
    // A table entry wins even when it holds no reply, which is how setSilent keeps a command
    // unanswered.
    if (const auto row = m_commands.constFind(command); row != m_commands.cend())
        return *row;
    return ownReply(command);
}

std::optional<SimulatedBoard::Reply> SimulatedBoard::ownReply(const QByteArray &command) const
{
    const auto answer = [](const QByteArray &text) {
        return Reply{ReplyHeader.toByteArray() + text, 0};
    };
    if (command == "C:20")
        return answer(m_chipId);
    if (command == "C:21")
        return answer(m_softwareVersion);
    // "C:061A" asks for slot 0x1A; a non-hexadecimal slot such as "C:06ZZ" falls through to the
    // checks after it.
    if (command.startsWith("C:06") && command.size() == 6) {
        bool ok = false;
        const uint slot = command.mid(4).toUInt(&ok, 16);
        if (ok)
            return answer(slotValue(static_cast<quint8>(slot)));
    }
    // "C:07hello" is answered with "OK :hello".
    if (command.startsWith("C:07"))
        return answer(command.mid(4));
    if (std::optional<Reply> reply = m_camera->reply(command))
        return reply;
    return std::nullopt;
}

void SimulatedBoard::send(quint8 endpoint, const QList<QByteArray> &chunks, int number)
{
    if (SimulatedDevice *device = board(number)) {
        for (const QByteArray &chunk : chunks)
            device->queueChunk(endpoint, chunk);
    }
}

void SimulatedBoard::failRead(quint8 endpoint, UsbStatus status, int number, int times)
{
    if (SimulatedDevice *device = board(number))
        device->failReads(endpoint, status, times);
}

QList<QByteArray> SimulatedBoard::received(quint8 endpoint, int number) const
{
    const SimulatedDevice *device = board(number);
    return device ? device->received(endpoint) : QList<QByteArray>();
}

QList<QByteArray> SimulatedBoard::commands(int number) const
{
    QList<QByteArray> texts;
    // Gives all blocks from Command first, then those from AlternateCommand, not their interleaved
    // arrival order.
    for (const QByteArray &block : received(BoardEndpoints::Command, number)
                                       + received(BoardEndpoints::AlternateCommand, number))
        texts.append(commandText(block));
    return texts;
}

void SimulatedBoard::clearReceived()
{
    for (const auto &device : m_boards)
        device->clearReceived();
}

void SimulatedBoard::setKeepReceived(bool keep)
{
    m_keepReceived = keep;
    // Turning keeping off also discards what is already held.
    if (!keep)
        clearReceived();
}

void SimulatedBoard::failOperation(UsbOp op, UsbStatus status, const QString &objectName,
                                   Repeat repeat)
{
    m_faults.push_back({op, status, objectName, repeat});
}

void SimulatedBoard::clearFaults()
{
    m_faults.clear();
    for (const auto &device : m_boards)
        device->clearFaults();
}

// Replaces the earlier snapshot; a class that does not match, ignoring case, leaves it empty, and
// boards plugged in later stay invisible to openDevice until the next enumerate.
int SimulatedBoard::enumerate(const QString &interfaceClass)
{
    m_enumerated.clear();
    if (interfaceClass.compare(m_interfaceClass, Qt::CaseInsensitive) == 0)
        m_enumerated = m_boards;
    return static_cast<int>(m_enumerated.size());
}

std::shared_ptr<UsbDevice> SimulatedBoard::openDevice(int number, UsbStatus &status)
{
    // The snapshot can still hold a board that was pulled out, so presence is checked as well as
    // range.
    if (number < 0 || number >= static_cast<int>(m_enumerated.size())
        || !m_enumerated[number]->isPresent()) {
        status = StatusNoSuchDevice;
        return nullptr;
    }
    status = StatusSuccess;
    // Each open of the same number hands out the same shared device.
    return m_enumerated[number];
}

UsbStatus SimulatedBoard::injectedStatus(UsbOp op, const QString &objectName)
{
    // The first fault in insertion order that matches wins; an empty object name matches any
    // object, and a Once fault is erased on use, returning at once so the loop never touches the
    // erased iterator.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->op != op || (!it->objectName.isEmpty() && it->objectName != objectName))
            continue;
        const UsbStatus status = it->status;
        if (it->repeat == Repeat::Once)
            m_faults.erase(it);
        return status;
    }
    return StatusSuccess;
}
