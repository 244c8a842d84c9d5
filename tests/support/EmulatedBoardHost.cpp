// Runs a program against a board emulated on a umockdev bus, for trying the tool's real-board
// paths without hardware:
//
//     umockdev-wrapper build/tests/emulated-board [--picture FILE] build/torvelevm
//
// The board's camera serves the simulated board's picture, or the file's bytes, as the
// simulated board's camera does: "C:02#" answers the length, each "C:02 " the next 512 bytes
// (after the header and five bytes), "C:15 " the whole picture. Every other command is answered
// with "OK :" and the command. SIGUSR1 pulls the board out, and plugs it in again the next time.
#include "EmulatedBoard.h"
#include "EmulatedCamera.h"

#include <pictures/CameraPicture.h>
#include <sys/wait.h>

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t toggleRequested = 0;

void requestToggle(int)
{
    toggleRequested = 1;
}

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    QByteArray picture;
    if (argc > 2 && std::strcmp(argv[1], "--picture") == 0) {
        QFile file(QFile::decodeName(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the picture %s: %s\n", argv[2],
                         qPrintable(file.errorString()));
            return 2;
        }
        picture = file.readAll();
        first = 3;
    } else {
        picture = simulatedCameraPicture();
    }
    if (first >= argc || !EmulatedBus::available()) {
        std::fprintf(stderr, "usage: umockdev-wrapper %s [--picture FILE] PROGRAM [ARGUMENTS]\n",
                     argv[0]);
        return 2;
    }

    EmulatedBus bus;
    EmulatedBoard *board = &bus.plugIn();
    board->setResponder(cameraResponder(picture));
    // Without SA_RESTART, so that the signal ends the wait below.
    struct sigaction toggle = {};
    toggle.sa_handler = requestToggle;
    sigaction(SIGUSR1, &toggle, nullptr);

    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror("cannot start the program");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (!toggleRequested)
            continue;
        toggleRequested = 0;
        if (board) {
            bus.pullOut(*board);
            board = nullptr;
        } else {
            board = &bus.plugIn();
            board->setResponder(cameraResponder(picture));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
