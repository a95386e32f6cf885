#pragma once
// The part of an image's rectangle that is drawn, as a polygon with texture coordinates: the
// whole rectangle, the picture fitted to keep its aspect, or the filled part of a progress bar or
// gauge (horizontal, vertical, radial). Pure geometry, so the renderer only transforms and draws.

#include "engine/Image.h"
#include "engine/Math.h"

#include <optional>
#include <vector>

namespace host::sdl {

// A fan around points[0], in the object's local units (y up). Texture coordinates run from the
// picture's top-left (0, 0) to its bottom-right (1, 1).
struct TexturedPolygon {
    std::vector<engine::Vector2> points;
    std::vector<engine::Vector2> uvs;
    // The polygon is an axis-aligned rectangle, its corners bottom-left, bottom-right, top-right,
    // top-left; such a piece can be copied as a rectangle.
    bool isRectangle = false;
};

struct FillRequest {
    engine::Rect rect;  // the object's rectangle, local units
    engine::FillMethod method = engine::FillMethod::None;
    float amount = 1.0f;
    bool fromEnd = false;
    bool preserveAspect = false;
    std::optional<engine::Vector2> pictureSize;  // in pixels, for preserveAspect
};

class FillGeometry {
public:
    // An empty polygon when nothing is to be drawn (fill amount 0, empty rectangle).
    static TexturedPolygon Build(const FillRequest& request);

    // The largest rectangle of the picture's aspect inside rect, centred.
    static engine::Rect FitAspect(engine::Rect rect, engine::Vector2 pictureSize);

private:
    static TexturedPolygon Rectangle(engine::Rect drawn, engine::Rect full);
    static TexturedPolygon Radial(engine::Rect full, float amount, bool counterClockwise);
};

}  // namespace host::sdl
