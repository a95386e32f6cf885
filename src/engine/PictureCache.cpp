/*
 * Tracks pictures through weak pointers, so being listed here does not keep one alive, and unloads
 * the least recently used when their pixels exceed the budget. Trim also drops dead entries and
 * advances the frame number, so it belongs once at each frame's end.
 */
#include "engine/PictureCache.h"

#include "engine/Texture.h"

#include <algorithm>

#include <malloc.h>

namespace engine {

void PictureCache::ReturnFreedPicturesToTheSystem()
{
    // Blocks from 128 KiB (an icon is 200 KB) are mapped on their own; a fixed limit also stops
    // the library from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void PictureCache::Add(const std::shared_ptr<Texture>& texture)
{
    std::lock_guard lock(m_mutex);
    m_pictures.push_back(texture);
}

// Counts unloaded pictures too, and dead ones until the next Trim.
std::size_t PictureCache::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_pictures.size();
}

std::size_t PictureCache::ResidentBytes() const
{
    std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const auto& weak : m_pictures) {
        if (auto texture = weak.lock(); texture && texture->IsResident()) {
            total += texture->ByteSize();
        }
    }
    return total;
}

void PictureCache::Trim()
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_pictures, [](const auto& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<Texture>> resident;
    std::size_t total = 0;
    for (const auto& weak : m_pictures) {
        if (auto texture = weak.lock(); texture && texture->IsResident()) {
            total += texture->ByteSize();
            resident.push_back(std::move(texture));
        }
    }
    if (total > m_budget) {
        std::sort(resident.begin(), resident.end(),
                  [](const auto& a, const auto& b) { return a->LastUsed() < b->LastUsed(); });
        // Oldest first: with a budget of 100 and sizes 60, 50 and 30, the total of 140 falls to 80
        // after one unload and the loop stops. A picture used in the current frame also ends it,
        // since those after it are as recent, so the total may stay over budget.
        for (const auto& texture : resident) {
            if (total <= m_budget || texture->LastUsed() >= m_frame) {
                break;
            }
            total -= texture->ByteSize();
            texture->Unload();
        }
    }
    ++m_frame;
}

}  // namespace engine
