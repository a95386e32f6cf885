/*
 * Converts between screen pixels and world units with one scale for both axes, taken from the
 * screen height; the two conversions undo each other and pass z through unchanged.
 */
#include "engine/Camera.h"

#include "engine/GameObject.h"
#include "engine/JsonFields.h"
#include "engine/World.h"

namespace engine {

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const
{
    // At orthographicSize 960 the view is 1920 units high, so a screen 1920 pixels high gives 1
    // unit per pixel.
    const float unitsPerPixel = orthographicSize * 2.0f / World::kScreenHeight;
    const Vector2 centre = Object().WorldPosition();
    return {centre.x + (screen.x - World::kScreenWidth / 2.0f) * unitsPerPixel,
            centre.y + (screen.y - World::kScreenHeight / 2.0f) * unitsPerPixel, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const
{
    // orthographicSize is the divisor here, so it must not be 0.
    const float pixelsPerUnit = World::kScreenHeight / (orthographicSize * 2.0f);
    const Vector2 centre = Object().WorldPosition();
    return {(world.x - centre.x) * pixelsPerUnit + World::kScreenWidth / 2.0f,
            (world.y - centre.y) * pixelsPerUnit + World::kScreenHeight / 2.0f, world.z};
}

void Camera::Configure(const nlohmann::ordered_json& j)
{
    orthographicSize = fields::Float(j, "orthographicSize", orthographicSize);
    isMain = fields::Bool(j, "main", isMain);
}

}  // namespace engine
