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
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// GL drivers that rasterise on the processor (Mesa's llvmpipe, softpipe and swrast, on a virtual
// machine or a display without a GPU such as Xvfb): their worker threads cost more than SDL's own
// software renderer for this kind of picture.
bool IsSoftwareRasteriser(std::string_view glRenderer)
{
    constexpr std::array<std::string_view, 4> kNames{"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
    return std::any_of(kNames.begin(), kNames.end(),
                       [&](std::string_view name) { return glRenderer.find(name) != std::string_view::npos; });
}

// A GPU that Mesa or a vendor driver can use shows up as a DRM render node; without one, GL can
// only be a software rasteriser, and the cost of starting it (a good part of a second) is not
// worth paying to find out.
bool HasRenderNode()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) {
            return true;
        }
    }
    return false;
}

// The GL_RENDERER string of the context an SDL GL renderer has just made current.
std::string GlRendererName()
{
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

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
    SDL_RendererInfo info{};
    m_software = SDL_GetRendererInfo(m_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

WindowFrontend::~WindowFrontend()
{
    m_offscreen.reset();
    m_scene.reset();
    m_joysticks.reset();
    if (m_keptFrame) {
        SDL_DestroyTexture(m_keptFrame);
    }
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
    CreateRenderer();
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

// Accelerated when there is a GPU driver, SDL's software renderer otherwise: on a machine
// without a DRM render node (a virtual machine, a container), on a dummy display, and where the
// GL driver turns out to rasterise in software (Xvfb, or a remote display, on a machine that has
// a GPU). A renderer named in SDL_RENDER_DRIVER is taken as it is.
void WindowFrontend::CreateRenderer()
{
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool forced = chosen && *chosen;
    if (!forced && !HasRenderNode()) {
        // Otherwise SDL opens a hidden GL window to find out whether GL could present the
        // software renderer's frames faster, which costs as much as the GL renderer would.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (m_renderer) {
            engine::Log::Info("No GPU render node in /dev/dri; drawing with SDL's software renderer");
            return;
        }
    }
    constexpr std::array<Uint32, 3> kRendererChoices{SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC,
                                                     SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC,
                                                     SDL_RENDERER_SOFTWARE};
    for (const Uint32 rendererFlags : kRendererChoices) {
        m_renderer = SDL_CreateRenderer(m_window, -1, rendererFlags);
        if (m_renderer) {
            break;
        }
    }
    if (!m_renderer || forced) {
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || !info.name || std::string_view(info.name).find("opengl") != 0) {
        return;
    }
    const std::string gl = GlRendererName();
    if (!IsSoftwareRasteriser(gl)) {
        return;
    }
    SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* software = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (software) {
        engine::Log::Info("The GL driver rasterises in software ({}); drawing with SDL's software renderer", gl);
        m_renderer = software;
    } else {
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
}

std::string WindowFrontend::RendererName() const
{
    SDL_RendererInfo info{};
    if (!m_renderer || SDL_GetRendererInfo(m_renderer, &info) != 0 || !info.name) {
        return {};
    }
    return info.name;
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
    case SDL_RENDER_DEVICE_RESET:
        // The kept frame went with the device; a new one is made for the next frame.
        m_keptFrame = nullptr;
        m_keptWidth = 0;
        m_keptHeight = 0;
        m_redrawNeeded = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
        m_redrawNeeded = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // What is on screen is gone or the wrong size: the next frame is drawn whatever.
            m_redrawNeeded = true;
            break;
        default:
            break;
        }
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
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    SDL_Texture* kept = m_software ? nullptr : KeptFrame(width, height);
    // Without a kept frame (a GL renderer that cannot make one) the screen holds nothing to
    // draw over.
    const bool whole = m_redrawNeeded || (!m_software && !kept);
    if (whole) {
        m_scene->Invalidate();
    }
    if (kept) {
        SDL_SetRenderTarget(m_renderer, kept);
    }
    const std::vector<SDL_Rect>& areas = m_scene->DrawFrame(world, CanvasViewport::Fit(width, height), width, height);
    if (kept) {
        SDL_SetRenderTarget(m_renderer, nullptr);
    }
    m_redrawNeeded = false;
    if (areas.empty()) {
        ++m_unchangedFrames;
        PaceFrames();
        return;
    }
    if (kept) {
        SDL_RenderCopy(m_renderer, kept, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    } else if (whole) {
        SDL_RenderPresent(m_renderer);
    } else {
        // The software renderer draws into the window's pixels; only the changed rectangles go
        // to the display.
        SDL_RenderFlush(m_renderer);
        SDL_UpdateWindowSurfaceRects(m_window, areas.data(), static_cast<int>(areas.size()));
    }
    ++m_presentedFrames;
    PaceFrames();
}

SDL_Texture* WindowFrontend::KeptFrame(int width, int height)
{
    // Sizes that failed once are not tried again every frame.
    if (m_keptWidth == width && m_keptHeight == height) {
        return m_keptFrame;
    }
    if (m_keptFrame) {
        SDL_DestroyTexture(m_keptFrame);
    }
    m_keptFrame = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    m_keptWidth = width;
    m_keptHeight = height;
    m_redrawNeeded = true;
    if (!m_keptFrame) {
        engine::Log::Error("Could not keep the frame in a texture ({} x {}): {}; every frame is drawn whole", width,
                           height, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(m_keptFrame, SDL_BLENDMODE_NONE);
    return m_keptFrame;
}

// Vsync paces the loop where the display has it, but the software renderer reports vsync and
// presents at once, and a frame that is not presented does not wait at all; without a limit the
// loop would spin as fast as it can.
void WindowFrontend::PaceFrames()
{
    const std::uint64_t now = SDL_GetTicks64();
    if (m_lastFrame != 0 && now - m_lastFrame < kMinFrameMilliseconds) {
        SDL_Delay(static_cast<Uint32>(kMinFrameMilliseconds - (now - m_lastFrame)));
    }
    m_lastFrame = SDL_GetTicks64();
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
