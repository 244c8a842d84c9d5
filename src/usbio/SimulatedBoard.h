#pragma once

#include "UsbBackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SimulatedCamera;
class SimulatedDevice;

// An in-process model of the evaluation board's USB side, for tests and for trying the
// tool without hardware. Boards can be plugged in and pulled out; each one answers the
// 128-byte command blocks written to its command endpoint from a command table, and can
// be made to send any chunk on any IN endpoint. Every operation of the component can be
// told to report a chosen status.
class SimulatedBoard : public UsbBackend
{
    Q_OBJECT

public:
    // Endpoint sets a board can offer.
    static const QList<quint8> NormalEndpoints;       // 0x02, 0x82, 0x04, 0x84
    static const QList<quint8> DownloadModeEndpoints; // the normal set and 0x06

    // What the board sends back for a command, after `delayMs`.
    struct Reply
    {
        Reply(const QByteArray &bytes = {}, int delayMs = 0)
            : bytes(bytes)
            , delayMs(delayMs)
        {}
        QByteArray bytes;
        int delayMs = 0;
        // Further reads that finish together with `bytes`, or `furtherDelayMs` after it.
        QList<QByteArray> further;
        int furtherDelayMs = 0;
    };

    enum class Repeat { Once, Always };

    explicit SimulatedBoard(const QString &interfaceClass, QObject *parent = nullptr);
    ~SimulatedBoard() override;

    // Plugs a board in (raising the arrival) and returns its number among the attached.
    int plugIn(const QList<quint8> &endpoints = NormalEndpoints);
    void pullOut(int board = 0);
    int boardCount() const;

    // What the board reports about itself: its chip id ("C:20"), its software version
    // ("C:21") and the values of its numbered command slots ("C:06" and the slot in two
    // hexadecimal digits). "C:07" and a text is answered with that text.
    void setChipId(const QByteArray &id) { m_chipId = id; }
    void setSoftwareVersion(const QByteArray &version) { m_softwareVersion = version; }
    void setSlotValue(quint8 slot, const QByteArray &value) { m_slots.insert(slot, value); }
    QByteArray slotValue(quint8 slot) const;

    // The command table, which takes precedence over the board's own answers. `command` is
    // the block's text without the trailing blanks.
    void setReply(const QByteArray &command, const Reply &reply);
    void setAnswer(const QByteArray &command, const QByteArray &text, int delayMs = 0);
    void setSilent(const QByteArray &command);

    // Chunks the board sends on an IN endpoint; all of them finish together, before the
    // event loop runs again.
    void send(quint8 endpoint, const QList<QByteArray> &chunks, int board = 0);
    // Reads on the endpoint finish with this error: the next `times` reads, or every read
    // until clearFaults (Persistently). Chunks sent there wait until the failures are over.
    static constexpr int Persistently = -1;
    void failRead(quint8 endpoint, UsbStatus status, int board = 0, int times = Persistently);

    // Called with each command a board receives, as commands() gives it, before the board
    // answers it. The hook may pull that board out, which then does not answer, or plug one in.
    void setCommandHook(std::function<void(const QByteArray &command)> hook)
    {
        m_commandHook = std::move(hook);
    }

    // Every buffer written to the endpoint, in order.
    QList<QByteArray> received(quint8 endpoint, int board = 0) const;
    // The command blocks received, as texts without the trailing blanks.
    QList<QByteArray> commands(int board = 0) const;
    void clearReceived();
    // Whether buffers written to the board are kept for received() and commands(): tests read
    // them, while a long session of the tool would only pile them up.
    void setKeepReceived(bool keep);

    // Makes `op` report `status`, on the named object or (empty name) on any.
    void failOperation(UsbOp op, UsbStatus status, const QString &objectName = {},
                       Repeat repeat = Repeat::Once);
    void clearFaults();

    // The camera, which serves pictures and takes the capture settings.
    SimulatedCamera &camera() { return *m_camera; }

    void setWriteCompleteFirst(bool first) { m_writeCompleteFirst = first; }
    void setStartFailure(int number) { m_startFailure = number; }

    int startFailure() const override { return m_startFailure; }
    int enumerate(const QString &interfaceClass) override;
    std::shared_ptr<UsbDevice> openDevice(int number, UsbStatus &status) override;
    bool raisesWriteCompleteFirst() const override { return m_writeCompleteFirst; }
    UsbStatus injectedStatus(UsbOp op, const QString &objectName) override;

private:
    friend class SimulatedDevice;

    struct Fault
    {
        UsbOp op;
        UsbStatus status;
        QString objectName;
        Repeat repeat;
    };

    std::optional<Reply> replyTo(const QByteArray &command) const;
    std::optional<Reply> ownReply(const QByteArray &command) const;
    SimulatedDevice *board(int number) const;

    QString m_interfaceClass;
    std::vector<std::shared_ptr<SimulatedDevice>> m_boards;
    std::vector<std::shared_ptr<SimulatedDevice>> m_enumerated;
    QHash<QByteArray, std::optional<Reply>> m_commands;
    std::vector<Fault> m_faults;
    QByteArray m_chipId = QByteArrayLiteral("270B0A40");
    QByteArray m_softwareVersion = QByteArrayLiteral("2.05");
    QHash<quint8, QByteArray> m_slots;
    std::unique_ptr<SimulatedCamera> m_camera;
    bool m_keepReceived = true;
    std::function<void(const QByteArray &)> m_commandHook;
    bool m_writeCompleteFirst = false;
    int m_startFailure = 0;
};
