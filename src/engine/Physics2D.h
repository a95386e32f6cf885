#pragma once
// The 2D point query of hit testing: every active collider under a world point, topmost first
// (the one drawn last comes first).

#include "engine/Math.h"

#include <vector>

namespace engine {

class BoxCollider2D;
class World;

class Physics2D {
public:
    static std::vector<BoxCollider2D*> OverlapPointAll(const World& world, Vector2 worldPoint);
    static BoxCollider2D* OverlapPoint(const World& world, Vector2 worldPoint);
};

}  // namespace engine
