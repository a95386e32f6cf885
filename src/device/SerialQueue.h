#pragma once
// A first-in first-out queue of device records between the thread that parses serial input and
// the main loop's dispatch routines: one producer and one consumer, each operation under a lock
// held only for that one enqueue or dequeue.
//
// It is bounded. The dispatch takes one record a frame, so a burst (a keypad that repeats, a line
// that floods) would otherwise be played back for many seconds after it ended and act on pages
// nobody is looking at. When full, the oldest record is dropped: what acts is the newest input.
// The drops are counted until the consumer takes the count, so it can report a burst once.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class SerialQueue {
public:
    explicit SerialQueue(std::size_t capacity) : m_capacity(capacity) {}

    void Enqueue(T item)
    {
        std::lock_guard lock(m_lock);
        if (m_items.size() >= m_capacity) {
            m_items.pop_front();
            ++m_dropped;
        }
        m_items.push_back(std::move(item));
    }

    std::optional<T> TryDequeue()
    {
        std::lock_guard lock(m_lock);
        if (m_items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        return item;
    }

    std::size_t Count() const
    {
        std::lock_guard lock(m_lock);
        return m_items.size();
    }

    // Records dropped since the last call.
    std::size_t TakeDropped()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_dropped, 0);
    }

private:
    mutable std::mutex m_lock;
    std::deque<T> m_items;
    std::size_t m_capacity;
    std::size_t m_dropped = 0;
};
