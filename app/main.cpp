#include <link/BoardLink.h>
#include <pictures/CameraPicture.h>
#include <ui/ExternFunct.h>
#include <ui/MessageBoxes.h>
#include <usbio/LibusbBackend.h>
#include <usbio/SimulatedBoard.h>
#include <usbio/SimulatedCamera.h>

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>

namespace {

constexpr int UsageError = 2;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TorvelEVM"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption simulated(QStringLiteral("simulated-board"),
                                       QStringLiteral("Work with a simulated board."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("Take only the USB device with this vendor and product id as the board "
                       "(as lsusb shows them, e.g. 1234:abcd)."),
        QStringLiteral("VID:PID"));
    parser.addOption(simulated);
    parser.addOption(device);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "torvelevm: %s\n", qPrintable(parser.errorText()));
        return UsageError;
    }
    // Only help is left to handle once the arguments parse.
    parser.process(app);

    std::optional<UsbProductId> product;
    if (parser.isSet(device)) {
        product = parseUsbProductId(parser.value(device));
        if (!product) {
            std::fprintf(stderr,
                         "torvelevm: --device wants VID:PID, two four-digit hexadecimal numbers "
                         "such as 1234:abcd, not \"%s\"\n",
                         qPrintable(parser.value(device)));
            return UsageError;
        }
    }

    std::unique_ptr<UsbBackend> backend;
    if (parser.isSet(simulated)) {
        auto board = std::make_unique<SimulatedBoard>(BoardLink::BoardInterfaceGuid);
        board->setKeepReceived(false);
        board->plugIn();
        board->camera().setPicture(simulatedCameraPicture());
        backend = std::move(board);
    } else {
        backend = std::make_unique<LibusbBackend>(BoardLink::BoardInterfaceGuid, product);
    }
    MessageBoxes messages;
    return Main(backend.get(), &messages);
}
