/*
 * Runs window actions one at a time: an action triggered while another runs is queued, and the
 * outer call runs it afterwards, in trigger order.
 */
#include "ActionQueue.h"

#include <utility>

void ActionQueue::run(Action action)
{
    m_pending.push_back(std::move(action));
    if (m_running)
        return;
    m_running = true;
    while (!m_pending.empty()) {
        Action next = std::move(m_pending.front());
        m_pending.pop_front();
        next();
    }
    m_running = false;
}

void ActionQueue::dropPending()
{
    m_pending.clear();
}
