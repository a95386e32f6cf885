#pragma once
// A first-in first-out queue of device records between the thread that parses serial input and
// the main loop's dispatch routines: one producer and one consumer, each operation under a lock
// held only for that one enqueue or dequeue. Unbounded, as the dispatch takes one a frame.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class SerialQueue {
public:
    void Enqueue(T item)
    {
        std::lock_guard lock(m_lock);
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

private:
    mutable std::mutex m_lock;
    std::deque<T> m_items;
};
