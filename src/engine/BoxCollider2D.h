#pragma once
// The clickable area of a control: a box in its object's local space (by default the object's
// rectangle), answered by the 2D point query.

#include "engine/Component.h"
#include "engine/Math.h"

#include <optional>

namespace engine {

class BoxCollider2D : public Component {
public:
    std::optional<Vector2> size;  // the object's rectangle when not set
    Vector2 offset;

    Vector2 EffectiveSize() const;
    bool OverlapPoint(Vector2 worldPoint) const;

    void Configure(const nlohmann::ordered_json& fields) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<BoxCollider2D>(*this); }
};

// Children are drawn only inside this object's rectangle.
class Mask : public Component {
public:
    bool showMaskGraphic = true;

    void Configure(const nlohmann::ordered_json& fields) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Mask>(*this); }
};

}  // namespace engine
