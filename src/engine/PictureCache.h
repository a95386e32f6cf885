#pragma once
// Keeps the pictures read from files within a memory budget: a picture's pixels (and the
// renderers' copies of them) count while they are held; after a frame is drawn, the pictures
// not drawn in it are dropped, least recently drawn first, until the rest fit. A dropped
// picture keeps its size and is read again when it is next drawn. Pictures may be added from any
// thread (the icon loader opens its files on its worker); the rest is the main thread's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class Texture;

class PictureCache {
public:
    static constexpr std::size_t kDefaultBudgetBytes = 48u * 1024u * 1024u;

    explicit PictureCache(std::size_t budgetBytes = kDefaultBudgetBytes) : m_budget(budgetBytes) {}

    // Once at the start of a process: buffers of decoded pictures are large and short-lived, and
    // the C library otherwise raises its limit for mapping blocks of their own to the largest
    // block freed so far (a full-screen picture), after which icons, texts and pictures are
    // carved from the heap and their freed memory stays with the process. Mapped on their own,
    // they go back to the system as soon as they are dropped.
    static void ReturnFreedPicturesToTheSystem();

    void Add(const std::shared_ptr<Texture>& texture);
    std::size_t Budget() const { return m_budget; }
    void SetBudget(std::size_t bytes) { m_budget = bytes; }
    // The frame pictures are drawn in now; a drawn picture takes it as its last use.
    std::uint64_t Frame() const { return m_frame; }
    // After a frame is drawn: drops pictures until the budget holds, then starts the next frame.
    void Trim();
    std::size_t ResidentBytes() const;
    std::size_t Count() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<Texture>> m_pictures;
    std::size_t m_budget;
    std::uint64_t m_frame = 1;
};

}  // namespace engine
