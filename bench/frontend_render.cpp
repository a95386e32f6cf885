// One frame of a command-post-like scene (~300 objects: panels, icons, labels, a scrolling list
// under a mask) drawn to the offscreen 1080 x 1920 target with the software renderer; and the
// command post's 500-row list under its masked viewport. Frames are drawn whole unless a
// benchmark says otherwise (the renderer draws only what changed); the unchanged and partial
// frames show what a window pays when little or nothing moves.

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/DrawSignature.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "host/sdl/FontLibrary.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using engine::GameObject;

std::shared_ptr<engine::Texture> Icon(int size)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / size);
            p[1] = static_cast<std::uint8_t>(y * 255 / size);
            p[2] = 160;
            p[3] = (x + y) % 7 == 0 ? 128 : 255;
        }
    }
    return std::make_shared<engine::Texture>(size, size, std::move(pixels), "icon");
}

struct Scene {
    host::sdl::HeadlessFrontend frontend;
    engine::World world{std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend};
    std::vector<engine::Text*> counters;
    int objects = 0;

    GameObject* Add(const std::string& name, GameObject* parent, engine::Vector2 position, engine::Vector2 size)
    {
        GameObject* object = world.CreateObject(name, parent);
        object->SetLocalPosition({position.x, position.y, 0});
        object->SetSize(size);
        ++objects;
        return object;
    }

    Scene()
    {
        world.CreateObject("Main Camera")->AddComponent<engine::Camera>();
        GameObject* canvas = Add("Canvas", nullptr, {0, 0}, {1080, 1920});
        canvas->AddComponent<engine::Image>()->color = {0.1f, 0.1f, 0.15f, 1};
        const auto icon = Icon(128);
        // Header: title, clock, status lights.
        auto* title = Add("Title", canvas, {0, 880}, {1000, 80})->AddComponent<engine::Text>();
        title->text = "<b>COMMAND POST</b> 커맨드 포스트";
        for (int i = 0; i < 8; ++i) {
            auto* light = Add("Light", canvas, {-450.0f + i * 40, 800}, {30, 30})->AddComponent<engine::Image>();
            light->color = {0.2f, 1, 0.2f, 1};
        }
        // A list of 56 items under a mask: each a background, an icon, a name and a version.
        GameObject* list = Add("List", canvas, {0, 0}, {1000, 1400});
        list->AddComponent<engine::Image>()->color = {0, 0, 0, 0.5f};
        list->AddComponent<engine::Mask>();
        GameObject* content = Add("Content", list, {0, 600}, {1000, 4000});
        for (int i = 0; i < 56; ++i) {
            GameObject* item = Add("Item", content, {i % 2 == 0 ? -250.0f : 250.0f, -150.0f * (i / 2)}, {480, 140});
            item->AddComponent<engine::Image>()->color = {0.3f, 0.3f, 0.4f, 1};
            Add("Icon", item, {-170, 0}, {120, 120})->AddComponent<engine::Image>()->sprite = icon;
            auto* name = Add("Name", item, {60, 20}, {320, 50})->AddComponent<engine::Text>();
            name->text = "콘텐츠 " + std::to_string(i) + " Training";
            name->fontSize = 32;
            auto* version = Add("Version", item, {60, -30}, {320, 40})->AddComponent<engine::Text>();
            version->text = "VER 1.0." + std::to_string(i);
            version->fontSize = 24;
            version->color = {0.8f, 0.8f, 0.8f, 1};
            auto* gauge = Add("Gauge", item, {200, -50}, {40, 40})->AddComponent<engine::Image>();
            gauge->fillMethod = engine::FillMethod::Radial360;
            gauge->fillAmount = static_cast<float>(i % 10) / 10.0f;
            counters.push_back(version);
        }
        // Footer buttons with turned arrows.
        for (int i = 0; i < 6; ++i) {
            GameObject* button = Add("Button", canvas, {-400.0f + i * 160, -850}, {140, 100});
            button->AddComponent<engine::Image>()->sprite = icon;
            button->SetLocalRotation(i * 15.0f);
            auto* label = Add("Label", button, {0, 0}, {140, 100})->AddComponent<engine::Text>();
            label->alignment = engine::TextAnchor::MiddleCenter;
            label->text = "BTN" + std::to_string(i);
        }
    }
};

void BM_RenderFrame(benchmark::State& state)
{
    Scene scene;
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Scene().SetPartialFrames(false);
    offscreen.Render(scene.world);  // text pieces and pictures uploaded once
    for (auto _ : state) {
        offscreen.Render(scene.world);
    }
    state.counters["objects"] = scene.objects;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

// The same scene when nothing changed: the walk that finds so, and no drawing.
void BM_RenderUnchangedFrame(benchmark::State& state)
{
    Scene scene;
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Render(scene.world);
    for (auto _ : state) {
        offscreen.Render(scene.world);
    }
}
BENCHMARK(BM_RenderUnchangedFrame)->Unit(benchmark::kMicrosecond);

// A picture the size of the progress page's largest circle (460 x 460, transparent round it)
// turning 5 degrees a frame, as it does at 300 degrees a second, over a plain page; drawn over
// the previous frame (arg 1) or whole (arg 0).
void BM_TurningPicture(benchmark::State& state)
{
    host::sdl::HeadlessFrontend frontend;
    engine::World world{std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend};
    world.CreateObject("Main Camera")->AddComponent<engine::Camera>();
    GameObject* page = world.CreateObject("Page");
    page->SetSize({1080, 1920});
    page->AddComponent<engine::Image>()->color = {0.1f, 0.1f, 0.15f, 1};
    GameObject* circle = world.CreateObject("Circle", page);
    circle->SetSize({460, 460});
    circle->AddComponent<engine::Image>()->sprite = Icon(460);
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Scene().SetPartialFrames(state.range(0) == 1);
    offscreen.Render(world);
    float angle = 0;
    for (auto _ : state) {
        angle -= 5.0f;
        circle->SetLocalRotation(angle);
        offscreen.Render(world);
    }
}
BENCHMARK(BM_TurningPicture)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// Every version label of the list changes each frame (a counter or a progress text): layout and text
// rendering on every frame.
void BM_RenderFrameChangingTexts(benchmark::State& state)
{
    Scene scene;
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Scene().SetPartialFrames(false);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (engine::Text* counter : scene.counters) {
            counter->text = "VER 1.0." + std::to_string(frame);
        }
        offscreen.Render(scene.world);
    }
}
BENCHMARK(BM_RenderFrameChangingTexts)->Unit(benchmark::kMillisecond);

void BM_RenderAndCaptureFrame(benchmark::State& state)
{
    Scene scene;
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Scene().SetPartialFrames(false);
    for (auto _ : state) {
        offscreen.Render(scene.world);
        benchmark::DoNotOptimize(offscreen.Capture());
    }
}
BENCHMARK(BM_RenderAndCaptureFrame)->Unit(benchmark::kMillisecond);

// The command post's list: a masked viewport (a root object with a Mask) over 500 rows (or as
// many as asked) 165 units apart, each with an image and a text; about nine rows are in view.
struct MaskedList {
    host::sdl::HeadlessFrontend frontend;
    engine::World world{std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend};

    explicit MaskedList(int rows = 500)
    {
        world.CreateObject("Main Camera")->AddComponent<engine::Camera>();
        GameObject* viewport = world.CreateObject("List");
        viewport->SetSize({1000, 1500});
        viewport->AddComponent<engine::Image>()->color = {0.1f, 0.1f, 0.15f, 1};
        viewport->AddComponent<engine::Mask>();
        const auto icon = Icon(128);
        for (int i = 0; i < rows; ++i) {
            GameObject* row = world.CreateObject("Row", viewport);
            row->SetLocalPosition({0, 670.0f - 165.0f * static_cast<float>(i), 0});
            row->SetSize({960, 150});
            row->AddComponent<engine::Image>()->sprite = icon;
            auto* name = row->AddComponent<engine::Text>();
            name->text = "콘텐츠 " + std::to_string(i) + " Training";
            name->fontSize = 32;
            name->alignment = engine::TextAnchor::MiddleCenter;
        }
    }
};

void RenderMaskedList(benchmark::State& state, bool culling)
{
    MaskedList list;
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Scene().SetMaskCulling(culling);
    offscreen.Scene().SetPartialFrames(false);
    offscreen.Render(list.world);
    for (auto _ : state) {
        offscreen.Render(list.world);
    }
    state.counters["culled"] = static_cast<double>(offscreen.Scene().CulledObjects());
}

void BM_RenderMaskedList500(benchmark::State& state)
{
    RenderMaskedList(state, true);
}
BENCHMARK(BM_RenderMaskedList500)->Unit(benchmark::kMillisecond);

// The same list with every row drawn (and clipped by SDL), for comparison.
void BM_RenderMaskedList500WithoutCulling(benchmark::State& state)
{
    RenderMaskedList(state, false);
}
BENCHMARK(BM_RenderMaskedList500WithoutCulling)->Unit(benchmark::kMillisecond);

// What a window pays per frame to find out whether the list changed.
void BM_DrawSignatureMaskedList500(benchmark::State& state)
{
    MaskedList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::DrawSignature::Of(list.world));
    }
}
BENCHMARK(BM_DrawSignatureMaskedList500)->Unit(benchmark::kMicrosecond);

// An idle frame over a list of 50, 500 or 5,000 rows: the renderer's walk over what is shown
// (the rows out of view are not walked) finds nothing changed and draws nothing.
void BM_UnchangedMaskedList(benchmark::State& state)
{
    MaskedList list(static_cast<int>(state.range(0)));
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    offscreen.Render(list.world);
    for (auto _ : state) {
        offscreen.Render(list.world);
    }
    state.counters["tracked"] = static_cast<double>(offscreen.Scene().TrackedObjects());
}
BENCHMARK(BM_UnchangedMaskedList)->Unit(benchmark::kMicrosecond)->Arg(50)->Arg(500)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
