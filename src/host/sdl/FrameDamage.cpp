/*
 * Compares each object's signature with the one recorded for it and gathers the rectangles that
 * differ. A frame runs Begin, then Visit for each object drawn, with Changed after a Visit that
 * returns true, then End; Areas is complete only after that. Records outlive the frame, and the
 * frame number stamped on them tells which objects were seen this time.
 */
#include "host/sdl/FrameDamage.h"

#include <algorithm>

namespace host::sdl {
namespace {

bool Empty(const SDL_Rect& rect)
{
    return rect.w <= 0 || rect.h <= 0;
}

bool Within(const SDL_Rect& inner, const SDL_Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

void FrameDamage::Begin(const SDL_Rect& canvas, bool everything)
{
    ++m_frame;
    m_canvas = canvas;
    m_everything = everything;
    m_areas.clear();
    m_unchangedSensitive.clear();
    if (everything) {
        m_drawn.clear();
    }
}

bool FrameDamage::Visit(const void* object, std::uint64_t signature, Drawn*& record)
{
    const auto [entry, added] = m_drawn.try_emplace(object);
    record = &entry->second;
    if (!added && record->signature == signature) {
        record->frame = m_frame;
        if (record->clipSensitive) {
            // The pointer stays good: the map does not move its elements when it grows, and End
            // erases only records not seen this frame.
            m_unchangedSensitive.push_back(record);
        }
        return false;
    }
    if (!added) {
        // The old rectangle goes in now, since Changed overwrites the bounds.
        Add(record->bounds);
    }
    record->signature = signature;
    record->clipSensitive = false;
    record->frame = m_frame;
    return true;
}

void FrameDamage::Changed(Drawn& record, const SDL_Rect& bounds)
{
    record.bounds = bounds;
    Add(bounds);
}

void FrameDamage::End()
{
    for (auto entry = m_drawn.begin(); entry != m_drawn.end();) {
        if (entry->second.frame == m_frame) {
            ++entry;
            continue;
        }
        // Not visited this frame, so the place it last drew into must be drawn again.
        Add(entry->second.bounds);
        entry = m_drawn.erase(entry);
    }
    if (m_everything) {
        m_areas.assign(1, m_canvas);
        return;
    }
    // Taking one in may make a rectangle meet another, so this runs until nothing grows.
    for (bool grown = true; grown;) {
        grown = false;
        // Changed objects need no check here, as Changed has already added their bounds.
        for (const Drawn* record : m_unchangedSensitive) {
            const SDL_Rect& bounds = record->bounds;
            if (Empty(bounds)) {
                continue;
            }
            const bool meets = std::any_of(m_areas.begin(), m_areas.end(),
                                           [&](const SDL_Rect& area) { return SDL_HasIntersection(&area, &bounds); });
            const bool inside = std::any_of(m_areas.begin(), m_areas.end(),
                                            [&](const SDL_Rect& area) { return Within(bounds, area); });
            if (meets && !inside) {
                Add(bounds);
                grown = true;
            }
        }
    }
}

FrameDamage::Drawn* FrameDamage::Find(const void* object)
{
    const auto entry = m_drawn.find(object);
    return entry == m_drawn.end() || entry->second.frame != m_frame ? nullptr : &entry->second;
}

// Rectangles that overlap are joined, so every pixel is drawn once and a picture taken in whole
// lies in one rectangle only.
void FrameDamage::Add(SDL_Rect area)
{
    SDL_Rect clipped{};
    if (Empty(area) || !SDL_IntersectRect(&area, &m_canvas, &clipped)) {
        return;
    }
    area = clipped;
    for (auto other = m_areas.begin(); other != m_areas.end();) {
        if (SDL_HasIntersection(&*other, &area)) {
            SDL_UnionRect(&*other, &area, &area);
            m_areas.erase(other);
            // The union can reach areas already passed. One at x 12-20, y 0-25 misses x 0-10, y
            // 0-10, but joined with x 5-15, y 20-30 it spans x 5-20, y 0-30 and meets it.
            other = m_areas.begin();
        } else {
            ++other;
        }
    }
    m_areas.push_back(area);
    // A seventh separate rectangle folds them all into the one that encloses them, along with the
    // pixels between.
    if (m_areas.size() > kMaxAreas) {
        SDL_Rect all = m_areas.front();
        for (const SDL_Rect& each : m_areas) {
            SDL_UnionRect(&all, &each, &all);
        }
        m_areas.assign(1, all);
    }
}

}  // namespace host::sdl
