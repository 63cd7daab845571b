#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The pause a scheduler pass takes after each Buffer draft, and the request
// to stop it. It sleeps on the pass's worker; `stop` ends the current pause
// at once and asks the pass to stop after the item it is on: what that item
// sent is recorded, and the items after it wait for the next pass (a
// quitting program must not rush them out).
class PassPace
{
public:
    explicit PassPace(std::chrono::milliseconds interval = std::chrono::milliseconds(1200)) : m_interval(interval) {}

    void pause()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, m_interval, [this] { return m_stopped; });
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
    }
    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    const std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};
