#pragma once
// Where the 1080 x 1920 canvas lies in a window: scaled to fit, keeping its aspect, centred with
// black bars (letterbox) on the sides that are too long. The renderer draws through it, and
// pointer positions are mapped back through the same numbers, so a click lands where it is seen.

#include "engine/Math.h"

namespace host::sdl {

struct CanvasViewport {
    static constexpr int kCanvasWidth = 1080;
    static constexpr int kCanvasHeight = 1920;

    // In output (drawable) pixels.
    int x = 0;
    int y = 0;
    int width = kCanvasWidth;
    int height = kCanvasHeight;
    float scale = 1.0f;

    // The fit for a drawable of this size.
    static CanvasViewport Fit(int outputWidth, int outputHeight);

    // A pointer position in window coordinates (origin top-left) to canvas pixels with the
    // origin bottom-left, as the launcher's screen coordinates are. The window and output sizes
    // differ on high-density displays. Points on the bars map outside the canvas.
    engine::Vector2 WindowToCanvas(engine::Vector2 window, int windowWidth, int windowHeight, int outputWidth,
                                   int outputHeight) const;
};

}  // namespace host::sdl
