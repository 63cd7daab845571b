#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The pause a scheduler pass takes after each Buffer draft. It sleeps on
// the pass's worker; `interrupt` ends the current and every later pause at
// once, so a quitting program need not wait for a pass to finish pacing.
class PassPace
{
public:
    explicit PassPace(std::chrono::milliseconds interval = std::chrono::milliseconds(1200)) : m_interval(interval) {}

    void pause()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, m_interval, [this] { return m_interrupted; });
    }
    void interrupt()
    {
        {
            std::lock_guard lock(m_mutex);
            m_interrupted = true;
        }
        m_wake.notify_all();
    }

private:
    const std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};
