/*
 * Reduces what a world shows to one 64-bit number, so that two states can be compared without
 * keeping either. Of mixes in the main camera and walks the roots; AddObject adds each active
 * object's transform, the hash of its parts from OfParts, and then its children. Everything passes
 * through Mix in a fixed order, and nothing is kept between calls. A drawn property that is not
 * mixed in here can change without changing the result.
 */
#include "engine/DrawSignature.h"

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"

#include <bit>
#include <functional>
#include <string_view>

namespace engine {
namespace {

// Mixes one value into the running hash (the 64-bit finaliser of MurmurHash3 after a
// multiply-add, so neighbouring values and swapped values give different results).
void Mix(std::uint64_t& hash, std::uint64_t value)
{
    // Each step starts from the hash left by the one before, so the order of the Mix calls is part
    // of the result. Unsigned overflow simply wraps.
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
}

void Mix(std::uint64_t& hash, float value)
{
    // Uses the exact bits without a tolerance, so the smallest change counts, and 0.0 and -0.0
    // differ.
    Mix(hash, static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value)));
}

void Mix(std::uint64_t& hash, bool value)
{
    Mix(hash, static_cast<std::uint64_t>(value ? 0xB00Du : 0xF00Du));
}

void Mix(std::uint64_t& hash, int value)
{
    // Going through 32 bits avoids sign extension: -1 enters as 0xFFFFFFFF.
    Mix(hash, static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
}

void Mix(std::uint64_t& hash, Color color)
{
    Mix(hash, color.r);
    Mix(hash, color.g);
    Mix(hash, color.b);
    Mix(hash, color.a);
}

void Mix(std::uint64_t& hash, const std::shared_ptr<Texture>& texture)
{
    // The version goes in beside the id, so a texture that keeps its id but gets a new version
    // still changes the hash. No texture counts as 0 and 0.
    Mix(hash, texture ? texture->Id() : 0);
    Mix(hash, texture ? texture->Version() : 0);
}

void MixImage(std::uint64_t& hash, const Image& image)
{
    // The leading number marks the kind of component, so an image and a raw image with equal
    // fields do not mix the same values.
    Mix(hash, static_cast<std::uint64_t>(1));
    Mix(hash, image.sprite);
    Mix(hash, image.color);
    Mix(hash, static_cast<int>(image.fillMethod));
    Mix(hash, image.fillAmount);
    Mix(hash, image.fillFromEnd);
    Mix(hash, image.preserveAspect);
}

void MixText(std::uint64_t& hash, const Text& text)
{
    Mix(hash, static_cast<std::uint64_t>(2));
    // std::hash promises equal results only within one run of the program, so signatures must not
    // be stored and compared across runs.
    Mix(hash, static_cast<std::uint64_t>(std::hash<std::string_view>{}(text.text)));
    Mix(hash, text.fontSize);
    Mix(hash, text.color);
    Mix(hash, text.bold);
    Mix(hash, text.richText);
    Mix(hash, text.wrap);
    Mix(hash, text.lineSpacing);
    Mix(hash, static_cast<int>(text.alignment));
}

}  // namespace

std::uint64_t DrawSignature::Of(const World& world)
{
    std::uint64_t hash = 0x5EEDull;
    if (const Camera* camera = world.MainCamera()) {
        const Vector2 centre = camera->Object().WorldPosition();
        Mix(hash, centre.x);
        Mix(hash, centre.y);
        Mix(hash, camera->orthographicSize);
    }
    for (const auto& root : world.Roots()) {
        AddObject(hash, *root);
    }
    return hash;
}

// The renderer draws an object when its own flag is set (a root's parent is the world), and
// its children only then; so an inactive subtree adds only its absence.
void DrawSignature::AddObject(std::uint64_t& hash, const GameObject& object)
{
    if (!object.ActiveSelf()) {
        Mix(hash, static_cast<std::uint64_t>(0xDEAD));
        return;
    }
    // Local values are enough, because the parents are mixed in first: moving a parent changes the
    // result for its whole subtree.
    const Vector3 position = object.LocalPosition();
    const Vector3 scale = object.LocalScale();
    Mix(hash, position.x);
    Mix(hash, position.y);
    Mix(hash, object.LocalRotation());
    Mix(hash, scale.x);
    Mix(hash, scale.y);
    Mix(hash, OfParts(object));
    // The count records the tree's shape; without it, a child and a following sibling could give
    // the same sequence.
    Mix(hash, static_cast<std::uint64_t>(object.ChildCount()));
    for (const auto& child : object.Children()) {
        AddObject(hash, *child);
    }
}

std::uint64_t DrawSignature::OfParts(const GameObject& object)
{
    std::uint64_t hash = 0x9A27ull;
    Mix(hash, object.Size().x);
    Mix(hash, object.Size().y);
    for (const auto& component : object.Components()) {
        if (!component->Enabled()) {
            continue;
        }
        // Other components, such as BoxCollider2D, add nothing, so changing them leaves the
        // signature alone.
        if (const auto* image = dynamic_cast<const Image*>(component.get())) {
            MixImage(hash, *image);
        } else if (const auto* raw = dynamic_cast<const RawImage*>(component.get())) {
            Mix(hash, static_cast<std::uint64_t>(3));
            Mix(hash, raw->texture);
            Mix(hash, raw->color);
        } else if (const auto* text = dynamic_cast<const Text*>(component.get())) {
            MixText(hash, *text);
        } else if (const auto* mask = dynamic_cast<const Mask*>(component.get())) {
            Mix(hash, static_cast<std::uint64_t>(4));
            Mix(hash, mask->showMaskGraphic);
        }
    }
    return hash;
}

std::uint64_t DrawSignature::Combine(std::uint64_t hash, std::uint64_t value)
{
    // Works on its own copy of hash, so the caller must take the returned value.
    Mix(hash, value);
    return hash;
}

}  // namespace engine
