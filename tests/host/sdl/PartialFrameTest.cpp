// Frames drawn over the previous one, only where something changed, against the same frames
// drawn whole by a second renderer: pixel for pixel, step by step through a scene that has a
// stretched background, a masked list of rows with scaled icons, a ticker under a mask, a turning
// picture, a mirrored one, a radial fill and a popup.

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "host/sdl/CanvasViewport.h"
#include "host/sdl/FontLibrary.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

constexpr long kCanvasPixels = 1080L * 1920L;

// A picture with every texel different and some transparent ones, so that a texel out of place
// shows.
std::shared_ptr<engine::Texture> Gradient(int width, int height, bool opaque, int seed)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(x * 255 / width));
            pixels.push_back(static_cast<std::uint8_t>(y * 255 / height));
            pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + seed) % 256));
            pixels.push_back(opaque ? 255 : static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 200));
        }
    }
    return std::make_shared<engine::Texture>(width, height, std::move(pixels), "gradient");
}

long AreaOf(const std::vector<SDL_Rect>& areas)
{
    long pixels = 0;
    for (const SDL_Rect& area : areas) {
        pixels += static_cast<long>(area.w) * area.h;
    }
    return pixels;
}

class PartialFrameTest : public ::testing::Test {
protected:
    PartialFrameTest()
        : fonts(std::make_shared<host::sdl::FontLibrary>()),
          world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend),
          partial(fonts),
          whole(fonts)
    {
        whole.Scene().SetPartialFrames(false);
        camera = world.CreateObject("Main Camera");
        camera->AddComponent<engine::Camera>();
        canvas = world.CreateObject("Canvas");
        canvas->SetSize({1080, 1920});
    }

    GameObject* Picture(const char* name, GameObject* parent, Vector2 position, Vector2 size,
                        std::shared_ptr<engine::Texture> picture, Color tint = {1, 1, 1, 1})
    {
        GameObject* object = world.CreateObject(name, parent);
        object->SetLocalPosition({position.x, position.y, 0});
        object->SetSize(size);
        auto* image = object->AddComponent<engine::Image>();
        image->sprite = std::move(picture);
        image->color = tint;
        return object;
    }

    engine::Text* Label(GameObject* parent, Vector2 position, Vector2 size, std::string text)
    {
        GameObject* object = world.CreateObject("Label", parent);
        object->SetLocalPosition({position.x, position.y, 0});
        object->SetSize(size);
        auto* label = object->AddComponent<engine::Text>();
        label->text = std::move(text);
        label->fontSize = 44;
        label->color = {1, 1, 0.8f, 1};
        label->alignment = engine::TextAnchor::MiddleLeft;
        return label;
    }

    // Draws the frame both ways and compares them; returns the rectangles drawn partly.
    std::vector<SDL_Rect> DrawBoth(const std::string& step)
    {
        const std::vector<SDL_Rect> areas =
            partial.Scene().DrawFrame(world, host::sdl::CanvasViewport{}, 1080, 1920);
        EXPECT_TRUE(whole.Render(world));
        const auto drawn = partial.Capture();
        const auto expected = whole.Capture();
        const auto& a = drawn->Pixels();
        const auto& b = expected->Pixels();
        long differing = 0;
        long first = -1;
        for (std::size_t i = 0; i < a.size(); i += 4) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
                first = first < 0 ? static_cast<long>(i / 4) : first;
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << step << ": first at x " << first % 1080 << ", y " << first / 1080;
        return areas;
    }

    std::shared_ptr<const host::sdl::FontLibrary> fonts;
    host::sdl::HeadlessFrontend frontend;
    engine::World world;
    host::sdl::OffscreenRenderer partial;
    host::sdl::OffscreenRenderer whole;
    GameObject* camera = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(PartialFrameTest, EveryFrameMatchesTheSameFrameDrawnWhole)
{
    // A background stretched from a small picture covers the canvas.
    Picture("Background", canvas, {0, 0}, {1080, 1920}, Gradient(90, 160, true, 1));
    GameObject* viewport = Picture("Viewport", canvas, {0, 100}, {900, 1200}, nullptr, {0.1f, 0.1f, 0.2f, 0.7f});
    viewport->AddComponent<engine::Mask>();
    GameObject* content = world.CreateObject("Content", viewport);
    std::vector<GameObject*> rows;
    const auto icon = Gradient(40, 40, false, 7);
    for (int i = 0; i < 30; ++i) {
        GameObject* row = Picture("Row", content, {0, 500.0f - 160.0f * static_cast<float>(i)}, {860, 150}, nullptr,
                                  i % 2 == 0 ? Color{0.3f, 0.1f, 0.1f, 1} : Color{0.1f, 0.3f, 0.1f, 0.8f});
        // Icons are scaled, which the software renderer cannot cut at a rectangle exactly.
        Picture("Icon", row, {-350, 0}, {117, 117}, icon);
        Label(row, {80, 0}, {600, 80}, "CONTENT NUMBER " + std::to_string(i));
        rows.push_back(row);
    }
    GameObject* banner = Picture("Banner", canvas, {0, -700}, {1000, 90}, nullptr, {0, 0, 0, 0.6f});
    banner->AddComponent<engine::Mask>();
    engine::Text* ticker = Label(banner, {0, 0}, {2000, 80}, "THE TICKER RUNS ACROSS THE BANNER   티커가 지나갑니다");
    GameObject* gear = Picture("Gear", canvas, {380, 820}, {151, 151}, Gradient(64, 64, false, 3));
    GameObject* mirrored = Picture("Mirrored", canvas, {-380, 820}, {120, 120}, Gradient(30, 30, false, 5));
    mirrored->SetLocalScale({-1, 1, 1});
    GameObject* gauge = Picture("Gauge", canvas, {0, 820}, {160, 160}, Gradient(50, 50, false, 9));
    auto* gaugeImage = gauge->GetComponent<engine::Image>();
    gaugeImage->fillMethod = engine::FillMethod::Radial360;
    gaugeImage->fillAmount = 0.3f;
    GameObject* popup = nullptr;

    struct Step {
        const char* name;
        std::function<void()> change;
        // The most of the canvas the step may draw again, in hundredths.
        long mostPercent;
    };
    const std::vector<Step> steps{
        {"the first frame", [] {}, 100},
        {"nothing changes", [] {}, 0},
        // The background was stretched in the frame the first time; drawn again, it is copied
        // from a picture stretched once, and only from then on can a rectangle cut it.
        {"the ticker moves and the background is drawn from its stretched copy",
         [&] { ticker->Object().SetLocalPosition({-1.3f, 0, 0}); },
         100},
        {"the ticker moves again", [&] { ticker->Object().SetLocalPosition({-2.6f, 0, 0}); }, 6},
        {"the gear turns", [&] { gear->SetLocalRotation(7.0f); }, 3},
        {"the gear turns and the ticker moves",
         [&] {
             gear->SetLocalRotation(14.0f);
             ticker->Object().SetLocalPosition({-3.9f, 0, 0});
         },
         8},
        {"the gauge fills", [&] { gaugeImage->fillAmount = 0.55f; }, 3},
        {"the list scrolls", [&] { content->SetLocalPosition({0, 37, 0}); }, 60},
        {"the list scrolls a part of a pixel", [&] { content->SetLocalPosition({0, 37.4f, 0}); }, 60},
        {"a row's text changes", [&] { rows[2]->Children()[1]->GetComponent<engine::Text>()->text = "RENAMED"; }, 5},
        {"a row goes", [&] { rows[3]->SetActive(false); }, 8},
        {"a row moves before another", [&] { rows[5]->SetSiblingIndex(1); }, 60},
        {"the icon's pixels change", [&] { icon->SetPixels(40, 40, Gradient(40, 40, false, 11)->Pixels()); }, 60},
        {"a popup opens",
         [&] {
             popup = Picture("Popup", nullptr, {0, 0}, {1080, 1920}, nullptr, {0, 0, 0, 0.5f});
             Picture("Box", popup, {0, 0}, {700, 400}, nullptr, {0.9f, 0.9f, 0.9f, 1});
             Label(popup, {-250, 0}, {500, 80}, "ARE YOU SURE?");
         },
         100},
        {"the popup's text changes",
         [&] { popup->Children()[1]->GetComponent<engine::Text>()->text = "REALLY SURE?"; },
         3},
        {"the ticker moves under the popup", [&] { ticker->Object().SetLocalPosition({-5.2f, 0, 0}); }, 6},
        {"the popup closes", [&] { popup->SetActive(false); }, 100},
        {"the camera moves", [&] { camera->SetLocalPosition({3, 0, 0}); }, 100},
    };
    for (const Step& step : steps) {
        step.change();
        const std::vector<SDL_Rect> areas = DrawBoth(step.name);
        EXPECT_LE(AreaOf(areas) * 100, step.mostPercent * kCanvasPixels) << step.name;
        if (step.mostPercent == 0) {
            EXPECT_TRUE(areas.empty()) << step.name;
        }
    }
}

// A ticker moving on a page that otherwise stands still draws a strip of the canvas, not the
// canvas.
TEST_F(PartialFrameTest, AMovingTickerDrawsOnlyItsStrip)
{
    Picture("Background", canvas, {0, 0}, {1080, 1920}, Gradient(108, 192, true, 2));
    GameObject* banner = Picture("Banner", canvas, {0, -800}, {1080, 60}, nullptr, {0, 0, 0, 0.6f});
    banner->AddComponent<engine::Mask>();
    engine::Text* ticker = Label(banner, {0, 0}, {1800, 50}, "INTERNET CONNECTION IS REQUIRED.");
    DrawBoth("the first frame");
    // The first frame stretches the background in the frame, the second copies it from a
    // picture stretched once, which a rectangle can cut.
    ticker->Object().SetLocalPosition({-0.5f, 0, 0});
    DrawBoth("the background's stretched copy");
    for (int step = 1; step <= 5; ++step) {
        ticker->Object().SetLocalPosition({-1.0f * static_cast<float>(step), 0, 0});
        const std::vector<SDL_Rect> areas = DrawBoth("step " + std::to_string(step));
        ASSERT_EQ(areas.size(), 1u);
        // The banner's 1080 x 60 strip (and a rounding pixel or two round it), about 3 %.
        EXPECT_LE(areas[0].h, 64);
        EXPECT_GE(areas[0].h, 50);
        EXPECT_LE(areas[0].w, 1080);
    }
}

}  // namespace
