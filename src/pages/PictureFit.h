#pragma once
// Downloaded pictures are shown at their own size, but never larger than the box the layout
// leaves for them (shrunk keeping their proportions).

#include "engine/GameObject.h"
#include "engine/Image.h"

#include <algorithm>

inline void FitNativeSize(engine::Image* image, const engine::Vector2& box)
{
    if (!image || !image->sprite || image->sprite->Width() <= 0 || image->sprite->Height() <= 0) {
        return;
    }
    const float width = static_cast<float>(image->sprite->Width());
    const float height = static_cast<float>(image->sprite->Height());
    const float fit = std::min({1.0f, box.x / width, box.y / height});
    image->Object().SetSize({width * fit, height * fit});
}
