#pragma once
// A picture drawn in its object's rectangle: a sprite tinted by a colour, optionally filled only
// in part (progress bars, gauges). Without a sprite it draws a flat rectangle of its colour.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Texture.h"

#include <memory>

namespace engine {

class GameObject;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Component {
public:
    std::shared_ptr<Texture> sprite;
    Color color = Color::White();
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0 to 1 of the rectangle, from the left, bottom or top (radial: clockwise)
    bool fillFromEnd = false; // fill from the right / top instead
    bool preserveAspect = false;
    bool raycastTarget = true;

    void Configure(const nlohmann::ordered_json& fields) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
};

// Starts decoding, on the picture decoder's thread, every picture of the images and raw images
// under root (inactive ones included), for a page that shows them later and should not wait.
void PrefetchPictures(const GameObject& root);

// A texture drawn as is, with a colour; used for downloaded pictures.
class RawImage : public Component {
public:
    std::shared_ptr<Texture> texture;
    Color color = Color::White();

    void Configure(const nlohmann::ordered_json& fields) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RawImage>(*this); }
};

}  // namespace engine
