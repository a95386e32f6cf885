#pragma once
// The real front end: an SDL window showing the 1080 x 1920 canvas (full screen on the device,
// a resizable window scaled to fit the desktop otherwise), drawn with vsync; mouse, keyboard and
// joystick input; SDL_mixer sound; focus and quit events. The screen never sleeps and the
// system cursor is hidden (the launcher draws its own). Only what changed since the frame on
// screen is drawn and presented: with SDL's software renderer the window's own pixels keep the
// frame and only the changed rectangles are sent to the display; with GL the frame is kept in
// a target texture and copied to the screen. A frame with no change is neither drawn nor
// presented (the window still handles its events, and redraws whole when it is exposed or
// resized), so a launcher idling on a page costs next to nothing. Where the only GL driver is a
// software rasteriser, SDL's own software renderer is used: it costs less.

#include "engine/Frontend.h"
#include "host/sdl/CanvasViewport.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

namespace engine {
class Input;
}

namespace host::sdl {

class FontLibrary;
class JoystickSet;
class MixerAudio;
class OffscreenRenderer;
class SceneRenderer;
class TtfTextMetrics;

struct WindowOptions {
    bool fullscreen = false;
    std::string title = "vlx-launcher";
};

class WindowFrontend final : public engine::Frontend {
public:
    explicit WindowFrontend(WindowOptions options);
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;
    ~WindowFrontend() override;

    // False when no window could be opened (no display); the reason is logged.
    bool IsOpen() const { return m_renderer != nullptr; }

    void PollEvents(engine::Input& input, engine::FrontendEvents& events) override;
    void Render(const engine::World& world) override;
    bool SaveScreenshot(const engine::World& world, const std::filesystem::path& file) override;
    engine::AudioBackend& Audio() override;
    const engine::TextMetrics& Metrics() const override;

    // Where the canvas lies in the window now.
    CanvasViewport Viewport() const;
    SDL_Window* Window() const { return m_window; }
    // Frames drawn and presented, and frames skipped because nothing visible changed.
    std::uint64_t PresentedFrames() const { return m_presentedFrames; }
    std::uint64_t UnchangedFrames() const { return m_unchangedFrames; }
    // The name of the SDL renderer in use ("software", "opengl", ...).
    std::string RendererName() const;

private:
    bool OpenWindow(const WindowOptions& options);
    void CreateRenderer();
    void Handle(const SDL_Event& event, engine::Input& input, engine::FrontendEvents& events);
    void SetPointer(engine::Input& input, int windowX, int windowY) const;
    void PaceFrames();
    // The texture a GL renderer keeps the frame in, made at the output's size; nullptr when
    // none can be made (the frame is then drawn whole every time).
    SDL_Texture* KeptFrame(int width, int height);

    bool m_videoStarted = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::uint64_t m_lastFrame = 0;
    std::uint64_t m_presentedFrames = 0;
    std::uint64_t m_unchangedFrames = 0;
    bool m_redrawNeeded = true;
    bool m_software = false;
    SDL_Texture* m_keptFrame = nullptr;
    int m_keptWidth = 0;
    int m_keptHeight = 0;
    std::shared_ptr<FontLibrary> m_fonts;
    std::unique_ptr<TtfTextMetrics> m_metrics;
    std::unique_ptr<MixerAudio> m_audio;
    std::unique_ptr<SceneRenderer> m_scene;
    std::unique_ptr<OffscreenRenderer> m_offscreen;
    std::unique_ptr<JoystickSet> m_joysticks;
    // One focus change reaches the world per frame; a loss and a regain in the same frame are
    // both delivered, one frame apart, so the launcher sees the content run and return.
    std::deque<bool> m_focusChanges;
    bool m_reportedFocus = true;
};

}  // namespace host::sdl
