#pragma once
// The layout check of the pictures the pages show: every drawn text's lines, measured as the
// renderer lays them out, must stay inside the rectangle of the parent it is placed in and must
// lie neither under nor over another text or control. A picture or plate that holds the whole
// text is its background; an image that covers only part of it, or a control (an object with a
// collider) drawn over it, hides it. Masks clip what they hold; what an opaque full-screen page
// or a flat dim or plate wholly covers is out of sight (a page under its popup's dim); the shot
// marks are left out, since they lie where the shots landed. Each fault names both objects.

#include <string>
#include <vector>

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace layoutcheck {

// The faults of what is shown under root (every root of the world when nullptr).
std::vector<std::string> Faults(const engine::World& world, const engine::GameObject* root = nullptr);

// The faults, one a line, or "" when there are none.
std::string Report(const engine::World& world, const engine::GameObject* root = nullptr);

}  // namespace layoutcheck
