#pragma once
// The front end of tests, CI and --headless runs: no window and no display, no sound card.
// Input comes only from the world's frame hooks and scripted calls; sound calls are recorded
// and play by frame time; nothing is drawn unless asked, and a screenshot renders the current
// frame offscreen. Text metrics are the real fonts', so layout is the same as in the window.

#include "engine/Frontend.h"
#include "host/sdl/RecordingAudio.h"
#include "host/sdl/TtfTextMetrics.h"

#include <deque>
#include <filesystem>
#include <memory>

namespace engine {
class Texture;
}

namespace host::sdl {

class FontLibrary;
class OffscreenRenderer;

class HeadlessFrontend final : public engine::Frontend {
public:
    HeadlessFrontend();
    explicit HeadlessFrontend(std::shared_ptr<const FontLibrary> fonts);
    HeadlessFrontend(const HeadlessFrontend&) = delete;
    HeadlessFrontend& operator=(const HeadlessFrontend&) = delete;
    ~HeadlessFrontend() override;

    void PollEvents(engine::Input& input, engine::FrontendEvents& events) override;
    void Render(const engine::World& world) override;
    bool SaveScreenshot(const engine::World& world, const std::filesystem::path& file) override;
    engine::AudioBackend& Audio() override { return m_audio; }
    const engine::TextMetrics& Metrics() const override { return m_metrics; }

    RecordingAudio& Recorder() { return m_audio; }
    // Draws every frame offscreen (off by default: a headless run costs nothing to draw).
    void SetRenderEveryFrame(bool enabled) { m_renderEveryFrame = enabled; }
    // The current frame, drawn now, as opaque RGBA pixels; nullptr when it cannot be drawn.
    std::shared_ptr<engine::Texture> Capture(const engine::World& world);
    // The offscreen target frames are drawn to (made when first asked for).
    OffscreenRenderer& Offscreen();

    // Window events for the next frames, as the window reports them: one focus change per
    // frame, and a quit request.
    void QueueFocusChange(bool focused) { m_focusChanges.push_back(focused); }
    void QueueQuit() { m_quitQueued = true; }

private:

    std::shared_ptr<const FontLibrary> m_fonts;
    TtfTextMetrics m_metrics;
    RecordingAudio m_audio;
    std::unique_ptr<OffscreenRenderer> m_offscreen;
    std::deque<bool> m_focusChanges;
    bool m_quitQueued = false;
    bool m_renderEveryFrame = false;
};

}  // namespace host::sdl
