/*
 * Checks how the 1080 x 1920 canvas is fitted into an output of another shape, and how a pointer
 * position in the window is turned into canvas units. Fit picks the scale and the centred
 * rectangle from the output size, and WindowToCanvas then uses them to undo the scaling and the
 * bars. Window y runs down from the top, canvas y up from the bottom.
 */
#include "host/sdl/CanvasViewport.h"

#include <gtest/gtest.h>

namespace {

using host::sdl::CanvasViewport;

struct PointerCase {
    const char* name;
    int windowWidth;
    int windowHeight;
    int outputWidth;  // differs from the window on a high-density display
    int outputHeight;
    engine::Vector2 window;
    engine::Vector2 canvas;
};

TEST(CanvasViewportTest, WindowPixelsMapToCanvasPixelsFromTheBottomLeft)
{
    // At 800 x 960 the scale is 0.5 and the picture 540 wide, leaving bars of 130. A pointer at x
    // 65 gives (65 - 130) / 0.5 = -130: points on a bar lie outside the canvas and are not
    // clamped.
    const std::vector<PointerCase> cases{
        {"device screen, top-left", 1080, 1920, 1080, 1920, {0, 0}, {0, 1920}},
        {"device screen, bottom-right", 1080, 1920, 1080, 1920, {1080, 1920}, {1080, 0}},
        {"device screen, a point", 1080, 1920, 1080, 1920, {100, 300}, {100, 1620}},
        {"half size, centre", 540, 960, 540, 960, {270, 480}, {540, 960}},
        {"half size, near the bottom", 540, 960, 540, 960, {10, 950}, {20, 20}},
        {"bars left and right, canvas edge", 800, 960, 800, 960, {130, 0}, {0, 1920}},
        {"bars left and right, right edge", 800, 960, 800, 960, {670, 960}, {1080, 0}},
        {"bars left and right, on a bar", 800, 960, 800, 960, {65, 480}, {-130, 960}},
        {"bars above and below", 540, 1200, 540, 1200, {0, 120}, {0, 1920}},
        {"bars above and below, bottom", 540, 1200, 540, 1200, {540, 1080}, {1080, 0}},
        {"high density", 540, 960, 1080, 1920, {270, 480}, {540, 960}},
        {"high density with bars", 400, 480, 800, 960, {65, 0}, {0, 1920}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fitted to the output, not the window: with a 400-wide window and an 800-wide output, x
        // 65 becomes 130, the picture's left edge.
        const CanvasViewport viewport = CanvasViewport::Fit(c.outputWidth, c.outputHeight);
        const engine::Vector2 canvas =
            viewport.WindowToCanvas(c.window, c.windowWidth, c.windowHeight, c.outputWidth, c.outputHeight);
        EXPECT_NEAR(canvas.x, c.canvas.x, 1e-3);
        EXPECT_NEAR(canvas.y, c.canvas.y, 1e-3);
    }
}

TEST(CanvasViewportTest, FitKeepsTheAspectAndCentres)
{
    const CanvasViewport wide = CanvasViewport::Fit(1920, 1080);
    EXPECT_FLOAT_EQ(wide.scale, 0.5625f);
    // The height limits the scale, 1080 / 1920; 1080 x 0.5625 is 607.5, rounded up to 608.
    EXPECT_EQ(wide.width, 608);
    EXPECT_EQ(wide.height, 1080);
    EXPECT_EQ(wide.x, (1920 - 608) / 2);
    EXPECT_EQ(wide.y, 0);
    const CanvasViewport exact = CanvasViewport::Fit(1080, 1920);
    EXPECT_EQ(exact.x, 0);
    EXPECT_EQ(exact.width, 1080);
    EXPECT_FLOAT_EQ(exact.scale, 1.0f);
    // A minimised window has no size; the canvas keeps its own.
    EXPECT_FLOAT_EQ(CanvasViewport::Fit(0, 0).scale, 1.0f);
}

}  // namespace
