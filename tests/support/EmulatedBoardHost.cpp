// Runs a program against a board emulated on a umockdev bus, for trying the tool's real-board
// paths without hardware:
//
//     umockdev-wrapper build/tests/emulated-board [--picture FILE] build/torvelevm
//
// The board answers "C:02#" with the picture's length and each "C:02 " with its next 512
// bytes (after the header and five bytes), every other command with "OK :" and the command.
// SIGUSR1 pulls the board out, and plugs it in again the next time.
#include "EmulatedBoard.h"

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t toggleRequested = 0;

void requestToggle(int)
{
    toggleRequested = 1;
}

EmulatedBoard::Responder boardResponder(const std::string &picture)
{
    return [picture, offset = std::size_t(0)](
               const std::string &command) mutable -> std::optional<std::string> {
        if (command == "C:02#") {
            offset = 0;
            char length[8];
            std::snprintf(length, sizeof length, "%04zX", picture.size());
            return std::string("OK :") + length;
        }
        if (command == "C:02") {
            std::string chunk = picture.substr(std::min(offset, picture.size()), 512);
            chunk.resize(512, '\0');
            offset += 512;
            return "OK :     " + chunk;
        }
        return "OK :" + command;
    };
}

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    std::string picture(4096, '\0');
    if (argc > 2 && std::strcmp(argv[1], "--picture") == 0) {
        std::ifstream file(argv[2], std::ios::binary);
        picture.assign(std::istreambuf_iterator<char>(file), {});
        first = 3;
    }
    if (first >= argc || !EmulatedBus::available()) {
        std::fprintf(stderr, "usage: umockdev-wrapper %s [--picture FILE] PROGRAM [ARGUMENTS]\n",
                     argv[0]);
        return 2;
    }

    EmulatedBus bus;
    EmulatedBoard *board = &bus.plugIn();
    board->setResponder(boardResponder(picture));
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
            board->setResponder(boardResponder(picture));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
