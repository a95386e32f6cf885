#include "host/sdl/WindowFrontend.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "host/sdl/FontLibrary.h"
#include "host/sdl/JoystickSet.h"
#include "host/sdl/MixerAudio.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"
#include "host/sdl/TtfTextMetrics.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace host::sdl {
namespace {

constexpr std::array<std::pair<SDL_Scancode, engine::Key>, 10> kKeys{{
    {SDL_SCANCODE_UP, engine::Key::UpArrow},
    {SDL_SCANCODE_DOWN, engine::Key::DownArrow},
    {SDL_SCANCODE_LEFT, engine::Key::LeftArrow},
    {SDL_SCANCODE_RIGHT, engine::Key::RightArrow},
    {SDL_SCANCODE_RETURN, engine::Key::Return},
    {SDL_SCANCODE_LSHIFT, engine::Key::LeftShift},
    {SDL_SCANCODE_LALT, engine::Key::LeftAlt},
    {SDL_SCANCODE_LCTRL, engine::Key::LeftControl},
    {SDL_SCANCODE_ESCAPE, engine::Key::Escape},
    {SDL_SCANCODE_SPACE, engine::Key::Space},
}};

std::optional<engine::Key> KeyOf(SDL_Scancode scancode)
{
    for (const auto& [code, key] : kKeys) {
        if (code == scancode) {
            return key;
        }
    }
    return std::nullopt;
}

// The engine numbers mouse buttons 0 left, 1 right, 2 middle.
int ButtonOf(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// A desktop window as large as the usable screen allows, at the canvas's 9:16, never larger
// than the canvas itself.
std::pair<int, int> DesktopWindowSize()
{
    SDL_Rect usable{0, 0, CanvasViewport::kCanvasWidth, CanvasViewport::kCanvasHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        usable = {0, 0, CanvasViewport::kCanvasWidth / 2, CanvasViewport::kCanvasHeight / 2};
    }
    // Leave room for the window's title bar and borders.
    const int height = std::min(CanvasViewport::kCanvasHeight, usable.h * 9 / 10);
    const CanvasViewport fit = CanvasViewport::Fit(std::min(usable.w, height), height);
    return {fit.width, fit.height};
}

// Frames closer together than this are held back (about 66 a second at most).
constexpr std::uint64_t kMinFrameMilliseconds = 15;

}  // namespace

WindowFrontend::WindowFrontend(WindowOptions options)
    : m_fonts(std::make_shared<FontLibrary>()),
      m_metrics(std::make_unique<TtfTextMetrics>(m_fonts)),
      m_audio(std::make_unique<MixerAudio>()),
      m_joysticks(std::make_unique<JoystickSet>())
{
    // The device shows the launcher all day: the screen must not blank.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Joysticks keep working while a content app has the focus and hands it back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        engine::Log::Error("Could not start the display: {}", SDL_GetError());
        return;
    }
    m_videoStarted = true;
    if (!OpenWindow(options)) {
        return;
    }
    SDL_DisableScreenSaver();
    SDL_ShowCursor(SDL_DISABLE);
    m_scene = std::make_unique<SceneRenderer>(m_renderer, m_fonts);
}

WindowFrontend::~WindowFrontend()
{
    m_offscreen.reset();
    m_scene.reset();
    m_joysticks.reset();
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
    if (m_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }
}

bool WindowFrontend::OpenWindow(const WindowOptions& options)
{
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    int width = CanvasViewport::kCanvasWidth;
    int height = CanvasViewport::kCanvasHeight;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
        std::tie(width, height) = DesktopWindowSize();
    }
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                flags);
    if (!m_window) {
        engine::Log::Error("Could not open the window: {}", SDL_GetError());
        return false;
    }
    if (!options.fullscreen) {
        SDL_SetWindowMinimumSize(m_window, CanvasViewport::kCanvasWidth / 8, CanvasViewport::kCanvasHeight / 8);
    }
    // Accelerated when there is a GPU driver, SDL's software renderer otherwise (a dummy or
    // remote display).
    constexpr std::array<Uint32, 3> kRendererChoices{SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC,
                                                     SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC,
                                                     SDL_RENDERER_SOFTWARE};
    for (const Uint32 rendererFlags : kRendererChoices) {
        m_renderer = SDL_CreateRenderer(m_window, -1, rendererFlags);
        if (m_renderer) {
            break;
        }
    }
    if (!m_renderer) {
        engine::Log::Error("Could not create a renderer for the window: {}", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    engine::Log::Info("Window {} x {} ({} renderer{})", width, height, info.name ? info.name : "?",
                      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? ", vsync" : "");
    return true;
}

engine::AudioBackend& WindowFrontend::Audio()
{
    return *m_audio;
}

const engine::TextMetrics& WindowFrontend::Metrics() const
{
    return *m_metrics;
}

CanvasViewport WindowFrontend::Viewport() const
{
    int width = CanvasViewport::kCanvasWidth;
    int height = CanvasViewport::kCanvasHeight;
    if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &width, &height);
    }
    return CanvasViewport::Fit(width, height);
}

void WindowFrontend::PollEvents(engine::Input& input, engine::FrontendEvents& events)
{
    if (!m_videoStarted) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Handle(event, input, events);
    }
    if (!m_focusChanges.empty()) {
        events.focusChanged = true;
        events.focused = m_focusChanges.front();
        m_reportedFocus = events.focused;
        m_focusChanges.pop_front();
    }
    m_joysticks->Update(input);
}

void WindowFrontend::Handle(const SDL_Event& event, engine::Input& input, engine::FrontendEvents& events)
{
    switch (event.type) {
    case SDL_QUIT:
        events.quitRequested = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            const bool focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // Only changes count: a window manager may say "gained" when the window is mapped.
            const bool current = m_focusChanges.empty() ? m_reportedFocus : m_focusChanges.back();
            if (focused != current) {
                m_focusChanges.push_back(focused);
            }
        }
        break;
    case SDL_MOUSEMOTION:
        SetPointer(input, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        SetPointer(input, event.button.x, event.button.y);
        input.SetMouseButton(ButtonOf(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const auto key = KeyOf(event.key.keysym.scancode)) {
            input.SetKey(*key, event.type == SDL_KEYDOWN);
        }
        break;
    case SDL_JOYDEVICEADDED:
        m_joysticks->Added(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        m_joysticks->Removed(event.jdevice.which);
        break;
    default:
        break;
    }
}

void WindowFrontend::SetPointer(engine::Input& input, int windowX, int windowY) const
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    int outputWidth = windowWidth;
    int outputHeight = windowHeight;
    if (m_renderer) {
        SDL_GetRendererOutputSize(m_renderer, &outputWidth, &outputHeight);
    }
    const CanvasViewport viewport = CanvasViewport::Fit(outputWidth, outputHeight);
    input.SetMousePosition(viewport.WindowToCanvas({static_cast<float>(windowX), static_cast<float>(windowY)},
                                                   windowWidth, windowHeight, outputWidth, outputHeight));
}

void WindowFrontend::Render(const engine::World& world)
{
    if (!m_renderer) {
        return;
    }
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    m_scene->Draw(world, Viewport());
    SDL_RenderPresent(m_renderer);
    PaceFrames();
}

// Vsync paces the loop where the display has it, but the software renderer reports vsync and
// presents at once; without a limit the loop would spin as fast as it can draw.
void WindowFrontend::PaceFrames()
{
    const std::uint64_t now = SDL_GetTicks64();
    if (m_lastPresent != 0 && now - m_lastPresent < kMinFrameMilliseconds) {
        SDL_Delay(static_cast<Uint32>(kMinFrameMilliseconds - (now - m_lastPresent)));
    }
    m_lastPresent = SDL_GetTicks64();
}

bool WindowFrontend::SaveScreenshot(const engine::World& world, const std::filesystem::path& file)
{
    // At the canvas's full size, whatever the window's size.
    if (!m_offscreen) {
        m_offscreen = std::make_unique<OffscreenRenderer>(m_fonts);
    }
    return m_offscreen->SaveScreenshot(world, file);
}

}  // namespace host::sdl
