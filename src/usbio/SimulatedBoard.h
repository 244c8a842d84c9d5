#pragma once

#include "UsbBackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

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
        QByteArray bytes;
        int delayMs = 0;
    };

    enum class Repeat { Once, Always };

    explicit SimulatedBoard(const QString &interfaceClass, QObject *parent = nullptr);
    ~SimulatedBoard() override;

    // Plugs a board in (raising the arrival) and returns its number among the attached.
    int plugIn(const QList<quint8> &endpoints = NormalEndpoints);
    void pullOut(int board = 0);
    int boardCount() const;

    // The command table. `command` is the block's text without the trailing blanks.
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

    // Every buffer written to the endpoint, in order.
    QList<QByteArray> received(quint8 endpoint, int board = 0) const;
    // The command blocks received, as texts without the trailing blanks.
    QList<QByteArray> commands(int board = 0) const;
    void clearReceived();

    // Makes `op` report `status`, on the named object or (empty name) on any.
    void failOperation(UsbOp op, UsbStatus status, const QString &objectName = {},
                       Repeat repeat = Repeat::Once);
    void clearFaults();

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
    SimulatedDevice *board(int number) const;

    QString m_interfaceClass;
    std::vector<std::shared_ptr<SimulatedDevice>> m_boards;
    std::vector<std::shared_ptr<SimulatedDevice>> m_enumerated;
    QHash<QByteArray, std::optional<Reply>> m_commands;
    std::vector<Fault> m_faults;
    bool m_writeCompleteFirst = false;
    int m_startFailure = 0;
};
