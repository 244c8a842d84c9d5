#include <link/BoardLink.h>
#include <pictures/CameraPicture.h>
#include <ui/ExternFunct.h>
#include <ui/MessageBoxes.h>
#include <usbio/LibusbBackend.h>
#include <usbio/SimulatedBoard.h>
#include <usbio/SimulatedCamera.h>

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int UsageError = 2;

// The options that QGuiApplication and QApplication take out of the command line themselves,
// with one dash or two, some also as name=value.
constexpr const char *ToolkitOptions[] = {"platform",      "platformpluginpath",
                                          "platformtheme", "plugin",
                                          "qmljsdebugger", "qwindowgeometry",
                                          "qwindowicon",   "qwindowtitle",
                                          "reverse",       "session",
                                          "style",         "stylesheet",
                                          "widgetcount",   "display",
                                          "geometry",      "title",
                                          "icon",          "name",
                                          "testability"};

bool isToolkitOption(const QString &argument)
{
    if (!argument.startsWith(u'-'))
        return false;
    QStringView name = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
    name = name.left(name.indexOf(u'='));
    return std::any_of(std::cbegin(ToolkitOptions), std::cend(ToolkitOptions),
                       [name](const char *option) { return name == QLatin1String(option); });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("TorvelEVM"));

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

    // Help and usage errors need no display, so the options are read before the window
    // toolkit starts; unless some are the toolkit's own, which only the toolkit can take out.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::unique_ptr<QApplication> app;
    if (std::any_of(arguments.cbegin() + 1, arguments.cend(), isToolkitOption)) {
        app = std::make_unique<QApplication>(argc, argv);
        arguments = QCoreApplication::arguments();
    }
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "torvelevm: %s\n", qPrintable(parser.errorText()));
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // The full help lists the toolkit's options as well: it takes the toolkit, started on
        // the platform that needs no display.
        if (!app) {
            qputenv("QT_QPA_PLATFORM", "minimal");
            app = std::make_unique<QApplication>(argc, argv);
        }
        parser.process(*app); // shows the help and ends the program
    }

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

    if (!app)
        app = std::make_unique<QApplication>(argc, argv);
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
