/*
 * Finds the box colliders under a world point by walking each root's object tree depth first, then
 * reversing the list so that the last one reached comes first. The single-result query takes the
 * front of that same list.
 */
#include "engine/Physics2D.h"

#include "engine/BoxCollider2D.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {
namespace {

void Collect(const GameObject& object, Vector2 point, std::vector<BoxCollider2D*>& out)
{
    // Returning here skips the children as well, so an inactive parent takes its whole subtree out
    // of the result.
    if (!object.ActiveSelf()) {
        return;
    }
    for (const auto& component : object.Components()) {
        if (auto* collider = dynamic_cast<BoxCollider2D*>(component.get());
            collider && collider->Enabled() && collider->OverlapPoint(point)) {
            out.push_back(collider);
        }
    }
    // Children are collected after their parent's own colliders, so after the reversal a child's
    // hit comes before its parent's.
    for (const auto& child : object.Children()) {
        Collect(*child, point, out);
    }
}

}  // namespace

std::vector<BoxCollider2D*> Physics2D::OverlapPointAll(const World& world, Vector2 worldPoint)
{
    std::vector<BoxCollider2D*> hits;
    for (const auto& root : world.Roots()) {
        Collect(*root, worldPoint, hits);
    }
    // Collected in drawing order; the last drawn lies on top.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

BoxCollider2D* Physics2D::OverlapPoint(const World& world, Vector2 worldPoint)
{
    const std::vector<BoxCollider2D*> hits = OverlapPointAll(world, worldPoint);
    return hits.empty() ? nullptr : hits.front();
}

}  // namespace engine
