#pragma once
// The parts of the canvas a frame must draw again. The renderer keeps the previous frame and
// tells this class, object by object, the signature of what each draws now; an object whose
// signature changed, that is new or that is no longer drawn adds the rectangle it drew into and
// the one it draws into now. The result is a few disjoint rectangles (or none: nothing to draw).
//
// SDL's software renderer clips a stretched copy or a triangle by rounding its source to whole
// texels, so such a picture cut by a rectangle would not look as it does drawn whole. Objects
// drawn that way are marked, and a rectangle that meets one grows to take it in whole.

#include <SDL_rect.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace host::sdl {

class FrameDamage {
public:
    struct Drawn {
        std::uint64_t signature = 0;
        // Where the object may draw on the output, clipped to its mask.
        SDL_Rect bounds{};
        bool clipSensitive = false;
        std::uint64_t frame = 0;
    };

    // Starts the survey of a frame over this canvas; `everything`: the whole canvas is drawn
    // (the first frame, a new size, pixels lost on the way).
    void Begin(const SDL_Rect& canvas, bool everything);
    // The object as it draws now. Returns its record and whether it must be drawn again; a
    // changed record must be given its new bounds with `Changed`.
    bool Visit(const void* object, std::uint64_t signature, Drawn*& record);
    void Changed(Drawn& record, const SDL_Rect& bounds);
    // Ends the survey: objects no longer drawn add their rectangles, and rectangles take in the
    // clip-sensitive objects they meet.
    void End();

    const std::vector<SDL_Rect>& Areas() const { return m_areas; }
    // The record of an object drawn in this frame; nullptr for one that draws nothing.
    Drawn* Find(const void* object);
    // Forgets every record: the next frame is drawn whole.
    void Reset() { m_drawn.clear(); }
    std::size_t Records() const { return m_drawn.size(); }

private:
    void Add(SDL_Rect area);

    // More separate rectangles than this cost more in passes than the pixels they spare.
    static constexpr std::size_t kMaxAreas = 6;

    std::unordered_map<const void*, Drawn> m_drawn;
    std::vector<Drawn*> m_unchangedSensitive;
    std::vector<SDL_Rect> m_areas;
    SDL_Rect m_canvas{};
    std::uint64_t m_frame = 0;
    bool m_everything = false;
};

}  // namespace host::sdl
