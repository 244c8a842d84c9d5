// Figures for the terminal of the "Test" page: what echoing one answer costs when the
// terminal is empty and when it already holds 60 000 characters, each with the terminal shown
// and laid out as the user sees it. The two should differ by little: an answer is added at
// the end, the text before it is not built again.
#include "support/BenchSupport.h"

#include <link/BoardLink.h>
#include <link/LinkSeams.h>
#include <resources/StringTable.h>
#include <ui/MainWindow.h>
#include <ui/TestPage.h>
#include <usbio/SimulatedBoard.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Samples = 200;
const QString Answer = QStringLiteral("OK :270B0A40\r\n");

// Microseconds for one answer echoed and the window brought up to date, as the median of
// `Samples` echoes each made on a terminal that holds `fill` characters.
double echoMicroseconds(TerminalSink &terminal, qsizetype fill)
{
    terminal.clear();
    const QString line = QStringLiteral("OK :0000000000000001\r\n");
    while (terminal.length() + line.size() <= fill)
        terminal.append(line);
    terminal.append(QString(fill - terminal.length(), u'x'));
    QCoreApplication::processEvents();

    std::vector<double> micros;
    QElapsedTimer timer;
    for (int i = 0; i < Samples; ++i) {
        if (fill == 0) {
            terminal.clear();
            QCoreApplication::processEvents();
        }
        timer.start();
        terminal.append(Answer);
        QCoreApplication::processEvents();
        micros.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::nth_element(micros.begin(), micros.begin() + Samples / 2, micros.end());
    return micros[Samples / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LangBase = 100;

    QTemporaryDir folder;
    SimulatedBoard board(BoardLink::BoardInterfaceGuid);
    board.setKeepReceived(false);
    board.plugIn();
    CountingMessages messages;
    MainWindow window(&board, &messages, folder.path());
    if (!window.Form_Load())
        return 1;
    window.show();
    window.TabStrip1->setCurrentIndex(6);
    QCoreApplication::processEvents();

    TerminalSink &terminal = window.testPage().terminal();
    const double empty = echoMicroseconds(terminal, 0);
    const double full = echoMicroseconds(terminal, 60000);
    std::printf("echo of one answer into Outputwindow (median of %d, window shown):\n", Samples);
    std::printf("  terminal empty:                   %8.1f us\n", empty);
    std::printf("  terminal with 60 000 characters:  %8.1f us\n", full);
    std::printf("  ratio 60 000 / empty:             %8.2f (goal: within 2)\n", full / empty);
    return 0;
}
