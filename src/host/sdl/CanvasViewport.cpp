/*
 * Sizes and centres the canvas from one scale factor, then undoes those steps for a pointer:
 * window units to output pixels, bar offset off, divided by the scale, y flipped.
 */
#include "host/sdl/CanvasViewport.h"

#include <algorithm>
#include <cmath>

namespace host::sdl {

CanvasViewport CanvasViewport::Fit(int outputWidth, int outputHeight)
{
    CanvasViewport viewport;
    // An empty output keeps the defaults, whose scale of 1 gives WindowToCanvas a divisor that is
    // not zero.
    if (outputWidth <= 0 || outputHeight <= 0) {
        return viewport;
    }
    // The smaller ratio wins so both sides fit: 1920 x 1080 gives min(1.78, 0.5625), so 608 x 1080
    // at x = 656.
    viewport.scale = std::min(static_cast<float>(outputWidth) / kCanvasWidth,
                              static_cast<float>(outputHeight) / kCanvasHeight);
    viewport.width = std::max(1, static_cast<int>(std::lround(kCanvasWidth * viewport.scale)));
    viewport.height = std::max(1, static_cast<int>(std::lround(kCanvasHeight * viewport.scale)));
    viewport.x = (outputWidth - viewport.width) / 2;
    viewport.y = (outputHeight - viewport.height) / 2;
    return viewport;
}

engine::Vector2 CanvasViewport::WindowToCanvas(engine::Vector2 window, int windowWidth, int windowHeight,
                                               int outputWidth, int outputHeight) const
{
    const float densityX = windowWidth > 0 ? static_cast<float>(outputWidth) / windowWidth : 1.0f;
    const float densityY = windowHeight > 0 ? static_cast<float>(outputHeight) / windowHeight : 1.0f;
    const float canvasX = (window.x * densityX - static_cast<float>(x)) / scale;
    const float fromTop = (window.y * densityY - static_cast<float>(y)) / scale;
    return {canvasX, kCanvasHeight - fromTop};
}

}  // namespace host::sdl
