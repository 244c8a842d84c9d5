// Figures for the command road: how idle a timed-out wait keeps the processor, and how many
// round trips per second DownLoadCommand makes against the simulated board compared with
// the bare component.
#include "support/BenchSupport.h"

#include <link/BoardLink.h>
#include <resources/StringTable.h>
#include <usbio/SimulatedBoard.h>
#include <usbio/USBIOCOMObject.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double linkRoundTrips(BoardLink &link, int count)
{
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < count; ++i) {
        if (link.DownLoadCommand(QStringLiteral("C:20")) != QString())
            std::printf("unexpected answer at round trip %d\n", i);
    }
    return count / (wall.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    LangBase = 100;
    QTemporaryDir folder;
    SimulatedBoard board(BoardLink::BoardInterfaceGuid);
    board.setKeepReceived(false);
    board.plugIn();
    // An answer of the header alone, so that both round trips carry the same bytes.
    board.setAnswer("C:20", {});
    SilentView view;
    CountingMessages messages;
    BoardLink link(&board, &view, &messages);
    link.Load(folder.path());

    board.setSilent("C:99");
    printTimedOutWait(link, "timed-out wait, simulated board");

    constexpr int RoundTrips = 20000;
    const double viaLink = linkRoundTrips(link, RoundTrips);
    // A board of its own: the link's answer pipe would take the answers of this one.
    SimulatedBoard bareBoard(BoardLink::BoardInterfaceGuid);
    bareBoard.setKeepReceived(false);
    bareBoard.plugIn();
    bareBoard.setAnswer("C:20", {});
    const double bare = RoundTrips / bareRoundTrips(bareBoard, "C:20", RoundTrips);
    std::printf("round trips: DownLoadCommand %.0f/s, bare component %.0f/s, ratio %.2f "
                "(goal within 2x)\n",
                viaLink, bare, bare / viaLink);
    std::printf("message boxes: %d\n", messages.count);
    return 0;
}
