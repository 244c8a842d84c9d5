#pragma once

#include <link/BoardLink.h>
#include <link/LinkSeams.h>
#include <resources/StringTable.h>
#include <usbio/SimulatedBoard.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

// The board's device-interface class, as the board announces itself.
inline const QString BoardInterfaceClass = QStringLiteral("{325ddf96-938c-11d3-9e34-0080c82727f4}");

// Message boxes that are only recorded, so tests see them without blocking.
class RecordingMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override { texts.append(text); }
    QStringList texts;
};

// The status box and caption as the link last set them.
class RecordingView : public LinkView
{
public:
    void showLinkState(const QString &text, quint32 bgr) override
    {
        stateText = text;
        stateColour = bgr;
        ++stateChanges;
    }
    void setCaption(const QString &text) override { caption = text; }

    QString stateText;
    quint32 stateColour = 0;
    int stateChanges = 0;
    QString caption;
};

// Runs the event loop until `done` holds or the time is up; true when it held.
template<typename Predicate>
bool runEventsUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// Lets every event that is already due run, and those it posts in turn.
void settleEvents();

// A board link on a simulated board, with recorded message boxes, status box and caption.
struct LinkFixture
{
    explicit LinkFixture(const QList<quint8> &endpoints = SimulatedBoard::NormalEndpoints,
                         bool plugged = true);

    // Loads the link as the window does; returns what Load returned.
    int load();

    QTemporaryDir folder;
    SimulatedBoard board{BoardInterfaceClass};
    RecordingView view;
    RecordingMessages messages;
    TextTerminal terminal;
    BoardLink link{&board, &view, &messages};
};
