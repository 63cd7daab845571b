#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// A bounded hand-over between two capture threads. `push` never waits: a
// full queue refuses the item (a live source cannot be paused); `pushWaiting`
// waits for room. The consumer waits until an item arrives or the queue is
// closed and empty.
template <typename T> class WorkQueue
{
public:
    explicit WorkQueue(size_t capacity) : m_capacity(capacity) {}

    // False when the queue is full or closed; the item is then dropped.
    bool push(T item)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || m_items.size() >= m_capacity)
                return false;
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
        return true;
    }

    // Waits while the queue is full; false (item dropped) once it is closed.
    bool pushWaiting(T item)
    {
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] { return m_closed || m_items.size() < m_capacity; });
            if (m_closed)
                return false;
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
        return true;
    }

    // The next item; none once the queue is closed and drained.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_items.empty())
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_room.notify_one();
        return item;
    }

    // No more items; what is queued is still delivered.
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
        m_room.notify_all();
    }

private:
    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<T> m_items;
    bool m_closed = false;
};
