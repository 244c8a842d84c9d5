// Command round trips per second through the libusb back end against the board emulated on a
// umockdev bus, beside the same through the simulated board, and how idle a timed-out wait
// keeps the processor on the libusb road. Runs itself under umockdev-wrapper when needed.
#include "support/BenchSupport.h"
#include "support/EmulatedBoard.h"

#include <link/BoardLink.h>
#include <resources/StringTable.h>
#include <usbio/LibusbBackend.h>
#include <usbio/SimulatedBoard.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RoundTrips = 5000;

// Round trips per second of DownLoadCommand("C:20") on a loaded link.
double roundTrips(BoardLink &link, const char *road)
{
    int failures = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < RoundTrips; ++i) {
        if (link.DownLoadCommand(QStringLiteral("C:20")) != QStringLiteral("ready"))
            ++failures;
    }
    const double perSecond = RoundTrips / (wall.nsecsElapsed() / 1e9);
    if (failures)
        std::printf("%s: %d of %d commands got no answer\n", road, failures, RoundTrips);
    return perSecond;
}

// The emulated bus works only with umockdev's preload library in place.
void runUnderUmockdev(char *argv[])
{
    std::string asan = "verify_asan_link_order=0";
    if (const char *options = std::getenv("ASAN_OPTIONS"))
        asan = std::string(options) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) {
        std::perror("bench_libusb: cannot find itself");
        std::exit(1);
    }
    std::vector<char *> arguments{const_cast<char *>("umockdev-wrapper"), self};
    for (int i = 1; argv[i]; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    std::perror("bench_libusb: cannot run umockdev-wrapper");
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!EmulatedBus::available())
        runUnderUmockdev(argv);
    QCoreApplication app(argc, argv);
    LangBase = 100;
    QTemporaryDir folder;
    SilentView view;
    CountingMessages messages;

    double viaLibusb = 0;
    {
        EmulatedBus bus;
        EmulatedBoard &board = bus.plugIn();
        board.setResponder([](const std::string &command) -> std::optional<std::string> {
            if (command == "C:20")
                return std::string("OK :ready");
            return std::nullopt;
        });
        LibusbBackend backend(BoardLink::BoardInterfaceGuid);
        BoardLink link(&backend, &view, &messages);
        link.Load(folder.path());
        if (!link.usbOk()) {
            std::printf("the emulated board did not attach\n");
            return 1;
        }
        link.setReplyTimeout(std::chrono::seconds(2));
        printTimedOutWait(link, "timed-out wait, libusb and the emulated board");
        link.setReplyTimeout(BoardLink::ReplyTimeout);
        viaLibusb = roundTrips(link, "libusb");
    }

    SimulatedBoard simulated(BoardLink::BoardInterfaceGuid);
    simulated.setAnswer("C:20", "ready");
    simulated.setKeepReceived(false);
    simulated.plugIn();
    BoardLink link(&simulated, &view, &messages);
    link.Load(folder.path());
    const double viaSimulated = roundTrips(link, "simulated");

    std::printf("round trips of \"C:20\" (%d each): libusb + emulated board %.0f/s, simulated "
                "board %.0f/s\n",
                RoundTrips, viaLibusb, viaSimulated);
    std::printf("message boxes: %d\n", messages.count);
    return 0;
}
