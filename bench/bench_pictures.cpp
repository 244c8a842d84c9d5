// Figures for the picture fetches: an SPI fetch of a 63999-byte picture from the simulated
// board, end to end (every command, the file written and the picture shown), beside the same
// number of bare round trips on the USB access component; and the UART fetch of that picture.
#include "support/BenchSupport.h"
#include "support/PictureFixture.h"

#include <ui/UnitPage.h>
#include <usbio/USBIOCOMObject.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int PictureLength = 63999;
// "C:04", "C:02#" and 125 chunk requests.
constexpr int RoundTrips = 127;
constexpr int Runs = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for one fetch through the window, and whether it wrote and showed the picture.
template<typename Fetch>
double timedFetch(PictureWindow &w, const QByteArray &picture, Fetch fetch, bool &good)
{
    QFile::remove(w.picturePath());
    w.window.unitPage().Image1->clear();
    QElapsedTimer wall;
    wall.start();
    fetch();
    const double seconds = wall.nsecsElapsed() / 1e9;
    good = good && fileBytes(w.picturePath()).first(PictureLength) == picture
           && shownImage(w.window.unitPage().Image1) == decoded(picture)
           && w.messages.texts.isEmpty();
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QByteArray picture = jpegOfLength(PictureLength);
    PictureWindow w;
    w.start();
    w.camera().setPicture(picture);
    UnitPage &page = w.window.unitPage();

    SimulatedBoard bareBoard(BoardLink::BoardInterfaceGuid);
    bareBoard.setKeepReceived(false);
    bareBoard.plugIn();
    bareBoard.camera().setPicture(picture);

    std::vector<double> spi, bare, uart;
    bool good = true;
    for (int run = 0; run < Runs; ++run) {
        spi.push_back(timedFetch(
            w, picture, [&] { page.DownLoadPicSPI(); }, good));
        bare.push_back(bareRoundTrips(bareBoard, "C:02 ", RoundTrips));
        uart.push_back(timedFetch(
            w, picture, [&] { page.DownLoadPicUART(); }, good));
    }
    const double spiSeconds = median(spi);
    const double bareSeconds = median(bare);
    std::printf("SPI fetch of %d bytes, end to end: %.2f ms (median of %d)\n", PictureLength,
                spiSeconds * 1e3, Runs);
    std::printf("%d bare component round trips:     %.2f ms\n", RoundTrips, bareSeconds * 1e3);
    std::printf("ratio %.2f (goal within 2x)\n", spiSeconds / bareSeconds);
    std::printf("UART fetch of %d bytes, end to end: %.2f ms\n", PictureLength, median(uart) * 1e3);
    std::printf("every fetch wrote and showed the picture: %s\n", good ? "yes" : "NO");
    return 0;
}
