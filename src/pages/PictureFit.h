#pragma once
// Downloaded pictures are shown at their own size, but never larger than the box the layout
// leaves for them (shrunk keeping their proportions).

#include "engine/GameObject.h"
#include "engine/Image.h"

#include <algorithm>

// The image sized as picture would be, whatever it shows now (a stand-in while the picture is
// decoded takes the place the picture will fill).
inline void FitSizeOf(engine::Image* image, const engine::Texture* picture, const engine::Vector2& box)
{
    if (!image || !picture || picture->Width() <= 0 || picture->Height() <= 0) {
        return;
    }
    const float width = static_cast<float>(picture->Width());
    const float height = static_cast<float>(picture->Height());
    const float fit = std::min({1.0f, box.x / width, box.y / height});
    image->Object().SetSize({width * fit, height * fit});
}

inline void FitNativeSize(engine::Image* image, const engine::Vector2& box)
{
    if (image) {
        FitSizeOf(image, image->sprite.get(), box);
    }
}
