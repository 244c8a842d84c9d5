#pragma once

#include <deque>
#include <functional>

// The one road for the window's actions that send board commands. A command waits for its
// answer with the event loop running, so the user can trigger another action meanwhile; such
// an action must not start a command inside that wait. It is kept instead and runs when the
// running action has ended, in the order the actions were triggered.
class ActionQueue
{
public:
    using Action = std::function<void()>;

    // Runs the action now, or after every action triggered before it when one is running.
    // The action should capture at trigger time what the user had chosen or typed.
    void run(Action action);
    // Drops the actions still waiting; the running one goes on to its end.
    void dropPending();

    bool running() const { return m_running; }
    std::size_t pending() const { return m_pending.size(); }

private:
    bool m_running = false;
    std::deque<Action> m_pending;
};
