// Figures for the picture fetches: an SPI fetch of a 63999-byte picture from the simulated
// board, end to end (every command, the file written and the picture shown), beside the same
// number of bare round trips on the USB access component; and the UART fetch of that picture.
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

// Seconds for `count` round trips of a chunk request on the bare component.
double bareRoundTrips(SimulatedBoard &board, int count)
{
    USBIOCOMObject out(&board, QStringLiteral("out"));
    USBIOCOMObject in(&board, QStringLiteral("in"));
    UsbStatus status = StatusSuccess;
    out.CountDevices(BoardLink::BoardInterfaceGuid);
    out.AttachDevice(0, status);
    in.AttachDevice(0, status);
    out.BindEndpoint(0x02, status);
    in.BindEndpoint(0x82, status);
    in.PreparePipe(status);
    in.BeginReading(BoardLink::PipeBufferSize, 5, 5, status);

    QEventLoop loop;
    QObject::connect(&in, &USBIOCOMObject::ReadComplete, &loop, &QEventLoop::quit);
    QObject::connect(&out, &USBIOCOMObject::WriteStatusAvailable, &out, [&] {
        qint32 id = 0;
        UsbStatus result = StatusSuccess;
        out.TakeWriteResult(id, result);
        out.EndWriting();
    });
    const QByteArray block = QByteArray("C:02 ").leftJustified(BoardLink::CommandBlockSize, ' ');
    QByteArray answer;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < count; ++i) {
        out.PreparePipe(status);
        out.BeginWriting(BoardLink::CommandBlockSize, 1, 5, -1, status);
        out.QueueWrite(block, 0, status);
        loop.exec();
        qint32 n = 0;
        in.TakeReadBuffer(answer, n, status);
    }
    return wall.nsecsElapsed() / 1e9;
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
    bareBoard.plugIn();
    bareBoard.camera().setPicture(picture);

    std::vector<double> spi, bare, uart;
    bool good = true;
    for (int run = 0; run < Runs; ++run) {
        spi.push_back(timedFetch(
            w, picture, [&] { page.DownLoadPicSPI(); }, good));
        bare.push_back(bareRoundTrips(bareBoard, RoundTrips));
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
