#pragma once
// A plain growable array list, as the COM-port transport keeps its open ports: room for 32
// entries at first, doubling when full; RemoveAt shifts the later entries down by one.

#include <cstddef>
#include <memory>
#include <utility>

template <typename T>
class BetterList {
public:
    static constexpr std::size_t kInitialCapacity = 32;

    BetterList() : m_buffer(std::make_unique<T[]>(kInitialCapacity)), m_capacity(kInitialCapacity) {}

    std::size_t Count() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_size == 0; }

    T& operator[](std::size_t index) { return m_buffer[index]; }
    const T& operator[](std::size_t index) const { return m_buffer[index]; }

    void Add(T item)
    {
        if (m_size == m_capacity) {
            auto grown = std::make_unique<T[]>(m_capacity * 2);
            for (std::size_t i = 0; i < m_size; ++i) {
                grown[i] = std::move(m_buffer[i]);
            }
            m_buffer = std::move(grown);
            m_capacity *= 2;
        }
        m_buffer[m_size++] = std::move(item);
    }

    void RemoveAt(std::size_t index)
    {
        if (index >= m_size) {
            return;
        }
        for (std::size_t i = index + 1; i < m_size; ++i) {
            m_buffer[i - 1] = std::move(m_buffer[i]);
        }
        --m_size;
        m_buffer[m_size] = T {};
    }

    // The entries are released too, so that an owning list frees what it held.
    void Clear()
    {
        for (std::size_t i = 0; i < m_size; ++i) {
            m_buffer[i] = T {};
        }
        m_size = 0;
    }

private:
    std::unique_ptr<T[]> m_buffer;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};
