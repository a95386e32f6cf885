#pragma once
// The camera of the canvas and its screen-to-world conversion, for hit testing.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Maps screen pixels (origin bottom-left) to world units: an orthographic view centred on its
// object, showing orthographicSize world units above and below the centre.
class Camera : public Component {
public:
    float orthographicSize = 960;
    bool isMain = true;

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;

    void Configure(const nlohmann::ordered_json& fields) override;
};

}  // namespace engine
