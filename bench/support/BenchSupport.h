#pragma once

#include <link/LinkSeams.h>

#include <QByteArray>

class SimulatedBoard;

// A status box and caption nobody looks at.
struct SilentView : LinkView
{
    void showLinkState(const QString &, quint32) override {}
    void setCaption(const QString &) override {}
};

// Message boxes that are only counted.
struct CountingMessages : MessageSink
{
    void showMessage(const QString &) override { ++count; }
    int count = 0;
};

// Processor time of the whole process so far, user and system.
double cpuSeconds();

class BoardLink;

// Sends a command the board leaves unanswered and prints how much processor time the
// whole process took while the link waited for the answer, under `label`.
void printTimedOutWait(BoardLink &link, const char *label);

// Seconds for `count` round trips of the command on the bare USB access component of a
// board of its own: one block out on 0x02, one answer in on 0x82.
double bareRoundTrips(SimulatedBoard &board, const QByteArray &command, int count);
