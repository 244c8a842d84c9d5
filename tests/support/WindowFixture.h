#pragma once

#include "TestSupport.h"

#include <ui/MainWindow.h>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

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

    // Loads and shows the window and lets its activation run to its end.
    bool loadAndShow()
    {
        if (!load())
            return false;
        window.show();
        return runEventsUntil([this] { return window.activated() && !window.actions().running(); });
    }

    // A mouse click on tab `tab` (1 to 7) of the tab strip, as the user makes it.
    void clickTab(int tab)
    {
        QTabBar *bar = window.TabStrip1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
    }

    QTemporaryDir folder;
    SimulatedBoard board{BoardInterfaceClass};
    RecordingMessages messages;
    MainWindow window{&board, &messages, folder.path()};
};
