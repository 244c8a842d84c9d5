#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The board on an emulated USB bus (umockdev), for testing the libusb back end without
// hardware. The program must run under umockdev-wrapper. No Qt here: these files include
// GLib, whose headers and Qt's keywords do not mix.

struct BoardDescription
{
    std::vector<std::uint8_t> endpoints{0x02, 0x82, 0x04, 0x84};
    std::uint16_t vendorId = 0xF0F0;
    std::uint16_t productId = 0x0001;
    std::uint8_t interfaceClass = 0xFF;
};

// One board on the bus. It answers the blocks written to its command endpoint (0x02 or 0x01)
// on its answer endpoint (0x82, else 0x81) through its responder, can stream chunks on any
// IN endpoint, stay silent, fail reads, or leave. Its URBs are served on the testbed's
// worker thread; every method here may be called from any thread.
class EmulatedBoard
{
public:
    // The answer to a command text (the block without its trailing blanks); none for silence.
    using Responder = std::function<std::optional<std::string>(const std::string &command)>;

    ~EmulatedBoard();

    void setResponder(Responder responder);
    // Chunks the board sends on an IN endpoint, each one read.
    void send(std::uint8_t endpoint, const std::vector<std::string> &chunks);
    // The next `times` reads on the endpoint fail with a bus error (-1: every read).
    void failReads(std::uint8_t endpoint, int times);

    // Every buffer written to the endpoint, in order.
    std::vector<std::string> received(std::uint8_t endpoint) const;
    // Reads waiting on the endpoint, and URBs finished but not yet reaped.
    int pendingReads(std::uint8_t endpoint) const;
    int unreaped() const;
    // CLEAR_HALT requests per endpoint, and whether an interface is claimed now.
    int clearedHalts(std::uint8_t endpoint) const;
    bool interfaceClaimed() const;
    // From now on the device node cannot be opened (a directory stands in its place).
    void refuseOpening();

    struct State;

private:
    friend class EmulatedBus;
    EmulatedBoard();
    std::unique_ptr<State> m_state;
};

// The emulated bus: a umockdev testbed that boards are plugged into and pulled out of.
// Create it before the libusb back end, destroy it after.
class EmulatedBus
{
public:
    EmulatedBus();
    ~EmulatedBus();

    // Whether umockdev's preload library is in place (the program runs under umockdev-wrapper).
    static bool available();

    // Adds a board at the next address and raises its arrival.
    EmulatedBoard &plugIn(const BoardDescription &description = {});
    // The board leaves: its pending transfers fail as on a real bus, its removal is raised
    // and it is gone from the bus. The object stays valid until the bus is destroyed.
    void pullOut(EmulatedBoard &board);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
