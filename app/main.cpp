#include <link/BoardLink.h>
#include <pictures/CameraPicture.h>
#include <ui/ExternFunct.h>
#include <ui/MessageBoxes.h>
#include <usbio/SimulatedBoard.h>
#include <usbio/SimulatedCamera.h>

#include <QApplication>
#include <QCommandLineParser>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TorvelEVM"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption simulated(QStringLiteral("simulated-board"),
                                       QStringLiteral("Work with a simulated board."));
    parser.addOption(simulated);
    parser.process(app);

    std::unique_ptr<UsbBackend> backend;
    if (parser.isSet(simulated)) {
        auto board = std::make_unique<SimulatedBoard>(BoardLink::BoardInterfaceGuid);
        board->plugIn();
        board->camera().setPicture(simulatedCameraPicture());
        backend = std::move(board);
    }
    MessageBoxes messages;
    return Main(backend.get(), &messages);
}
