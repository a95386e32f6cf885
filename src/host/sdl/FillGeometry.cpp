/*
 * Turns a fill request into a polygon with a texture coordinate for each point. Build settles the
 * full rectangle first, shrunk to the picture's aspect if asked, and then cuts it down by the fill
 * amount. Texture coordinates are measured against the full rectangle, not the cut one, so a
 * partial fill reveals part of the picture instead of squeezing all of it. An empty polygon means
 * there is nothing to draw.
 */
#include "host/sdl/FillGeometry.h"

#include <algorithm>
#include <cmath>

namespace host::sdl {
namespace {

constexpr float kPi = 3.14159265358979f;

engine::Vector2 UvOf(engine::Vector2 p, engine::Rect full)
{
    // Canvas y grows upwards while v grows downwards, so the bottom edge gets v = 1 and the top
    // edge v = 0. The divisions rely on Build having turned away empty rectangles.
    return {(p.x - full.x) / full.width, 1.0f - (p.y - full.y) / full.height};
}

}  // namespace

TexturedPolygon FillGeometry::Build(const FillRequest& request)
{
    engine::Rect full = request.rect;
    if (request.preserveAspect && request.pictureSize) {
        full = FitAspect(full, *request.pictureSize);
    }
    if (full.width <= 0 || full.height <= 0) {
        return {};
    }
    const float amount = request.method == engine::FillMethod::None ? 1.0f : std::clamp(request.amount, 0.0f, 1.0f);
    if (amount <= 0) {
        return {};
    }
    engine::Rect drawn = full;
    switch (request.method) {
    case engine::FillMethod::None:
        break;
    case engine::FillMethod::Horizontal:
        drawn.width = full.width * amount;
        if (request.fromEnd) {
            // Keeps the far edge in place: x = 100, width = 200 and amount = 0.25 give a strip 50
            // wide starting at 250.
            drawn.x = full.x + full.width - drawn.width;
        }
        break;
    case engine::FillMethod::Vertical:
        drawn.height = full.height * amount;
        if (request.fromEnd) {
            drawn.y = full.y + full.height - drawn.height;
        }
        break;
    case engine::FillMethod::Radial360:
        // A complete sweep needs no fan and falls through to the plain rectangle.
        if (amount < 1.0f) {
            return Radial(full, amount, request.fromEnd);
        }
        break;
    }
    return Rectangle(drawn, full);
}

engine::Rect FillGeometry::FitAspect(engine::Rect rect, engine::Vector2 pictureSize)
{
    if (pictureSize.x <= 0 || pictureSize.y <= 0 || rect.width <= 0 || rect.height <= 0) {
        return rect;
    }
    const float pictureAspect = pictureSize.x / pictureSize.y;
    engine::Rect fitted = rect;
    // A rectangle wider than the picture keeps its height: 400 x 200 with a square picture becomes
    // 200 x 200, moved right by 100.
    if (rect.width / rect.height > pictureAspect) {
        fitted.width = rect.height * pictureAspect;
        fitted.x = rect.x + (rect.width - fitted.width) / 2;
    } else {
        fitted.height = rect.width / pictureAspect;
        fitted.y = rect.y + (rect.height - fitted.height) / 2;
    }
    return fitted;
}

TexturedPolygon FillGeometry::Rectangle(engine::Rect drawn, engine::Rect full)
{
    TexturedPolygon polygon;
    polygon.isRectangle = true;
    polygon.points = {{drawn.x, drawn.y},
                      {drawn.x + drawn.width, drawn.y},
                      {drawn.x + drawn.width, drawn.y + drawn.height},
                      {drawn.x, drawn.y + drawn.height}};
    for (const engine::Vector2 p : polygon.points) {
        polygon.uvs.push_back(UvOf(p, full));
    }
    return polygon;
}

// The radial fill starts at the top (12 o'clock) and sweeps clockwise, or counter-clockwise when
// filling from the end; the swept area is a fan from the centre out to the rectangle's border.
TexturedPolygon FillGeometry::Radial(engine::Rect full, float amount, bool counterClockwise)
{
    const engine::Vector2 centre{full.x + full.width / 2, full.y + full.height / 2};
    const float halfWidth = full.width / 2;
    const float halfHeight = full.height / 2;
    const float sweep = amount * 2 * kPi;

    // Angles clockwise from straight up: the corners split the border into straight pieces.
    const float corner = std::atan2(halfWidth, halfHeight);
    std::vector<float> angles{0.0f};
    for (const float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner}) {
        // Strictly less, because the sweep's own end is added after the loop and an equal corner
        // would appear twice. A square at amount 0.5 gets 0, 45, 135 and 180 degrees.
        if (a < sweep) {
            angles.push_back(a);
        }
    }
    angles.push_back(sweep);

    TexturedPolygon polygon;
    polygon.points.push_back(centre);
    for (const float angle : angles) {
        const float dx = std::sin(angle) * (counterClockwise ? -1.0f : 1.0f);
        const float dy = std::cos(angle);
        // Distance along the ray to the side borders, and below to the top or bottom; the nearer
        // one is where it leaves the rectangle. A ray almost parallel to a border gets infinity,
        // which loses the min; sine and cosine are never both near zero, so one distance stays
        // finite.
        const float tx = std::fabs(dx) > 1e-6f ? halfWidth / std::fabs(dx) : INFINITY;
        const float ty = std::fabs(dy) > 1e-6f ? halfHeight / std::fabs(dy) : INFINITY;
        const float t = std::min(tx, ty);
        polygon.points.push_back({centre.x + dx * t, centre.y + dy * t});
    }
    for (const engine::Vector2 p : polygon.points) {
        polygon.uvs.push_back(UvOf(p, full));
    }
    return polygon;
}

}  // namespace host::sdl
