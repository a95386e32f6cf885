#pragma once
// A fingerprint of everything a renderer draws from the world: the camera, and every active
// object's transform and size with the drawn fields of its images, raw images, texts and masks
// (sprites by identity and pixel version). Two frames with the same signature look the same, so
// a window can skip drawing and presenting a frame whose signature did not change. It reads the
// fields themselves, so a page that assigns `text.text` or `image.sprite` directly is seen as
// well as one that calls a setter.
//
// A renderer that redraws only what changed keeps one signature per drawn object instead:
// `OfParts` covers what the object itself draws, to which the renderer adds where it lands.

#include <cstdint>

namespace engine {

class GameObject;
class World;

class DrawSignature {
public:
    static std::uint64_t Of(const World& world);
    // The object's size and the drawn fields of its enabled images, raw images, texts and masks;
    // not its place, nor its children.
    static std::uint64_t OfParts(const GameObject& object);
    // Mixes one more value into a signature.
    static std::uint64_t Combine(std::uint64_t hash, std::uint64_t value);

private:
    static void AddObject(std::uint64_t& hash, const GameObject& object);
};

}  // namespace engine
