#pragma once

#include "TestSupport.h"

#include <ui/MainWindow.h>

// The window on a simulated board, loaded as the program loads it.
struct WindowFixture
{
    explicit WindowFixture(bool plugged = true)
    {
        LangBase = 100;
        if (plugged)
            board.plugIn();
    }
    bool load() { return window.Form_Load(); }

    QTemporaryDir folder;
    SimulatedBoard board{BoardInterfaceClass};
    RecordingMessages messages;
    MainWindow window{&board, &messages, folder.path()};
};
