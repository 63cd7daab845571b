#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A stop request shared by the threads of one capture, with waits that a
// stop cuts short.
class StopSignal
{
public:
    void request()
    {
        {
            std::lock_guard lock(m_mutex);
            m_requested = true;
        }
        m_changed.notify_all();
    }

    bool requested() const
    {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }

    // Waits until `deadline` or a stop; true when a stop was requested.
    template <typename Clock, typename Duration>
    bool waitUntil(const std::chrono::time_point<Clock, Duration> &deadline) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_until(lock, deadline, [this] { return m_requested; });
    }

    template <typename Rep, typename Period> bool waitFor(const std::chrono::duration<Rep, Period> &duration) const
    {
        return waitUntil(std::chrono::steady_clock::now() + duration);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_requested = false;
};
