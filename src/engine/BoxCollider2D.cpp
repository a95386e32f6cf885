/*
 * Tests a point against a box by moving the point into the object's local space, so that rotation
 * and scale need no handling of their own, and loads the collider's and the mask's fields.
 */
#include "engine/BoxCollider2D.h"

#include "engine/GameObject.h"
#include "engine/JsonFields.h"

#include <cmath>

namespace engine {

Vector2 BoxCollider2D::EffectiveSize() const
{
    return size ? *size : Object().Size();
}

bool BoxCollider2D::OverlapPoint(Vector2 worldPoint) const
{
    Affine2D inverse;
    if (!Object().WorldMatrix().Invert(inverse)) {
        return false;
    }
    const Vector2 local = inverse.Apply(worldPoint) - offset;
    const Vector2 half = EffectiveSize() * 0.5f;
    // Edges count as inside: a 100 by 40 box without offset contains local (50, -20).
    return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y;
}

void BoxCollider2D::Configure(const nlohmann::ordered_json& j)
{
    if (j.contains("size")) {
        size = fields::Vec2(j, "size", {0, 0});
    }
    offset = fields::Vec2(j, "offset", offset);
}

void Mask::Configure(const nlohmann::ordered_json& j)
{
    showMaskGraphic = fields::Bool(j, "showMaskGraphic", showMaskGraphic);
}

}  // namespace engine
