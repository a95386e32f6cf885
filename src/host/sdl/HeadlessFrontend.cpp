/*
 * Passes queued window events to the frame loop and draws on demand through one offscreen
 * renderer. Render draws only when m_renderEveryFrame is set, while SaveScreenshot and Capture
 * draw the given world themselves and need no earlier Render.
 */
#include "host/sdl/HeadlessFrontend.h"

#include "engine/Texture.h"
#include "host/sdl/FontLibrary.h"
#include "host/sdl/OffscreenRenderer.h"

namespace host::sdl {

HeadlessFrontend::HeadlessFrontend() : HeadlessFrontend(std::make_shared<FontLibrary>())
{
}

// m_fonts is declared before m_metrics, so it takes its copy before the pointer is moved on.
HeadlessFrontend::HeadlessFrontend(std::shared_ptr<const FontLibrary> fonts)
    : m_fonts(fonts), m_metrics(std::move(fonts))
{
}

HeadlessFrontend::~HeadlessFrontend() = default;

void HeadlessFrontend::PollEvents(engine::Input& /*input*/, engine::FrontendEvents& events)
{
    // After queueing true then false, two polls report them in turn. A queued quit does not wait
    // for them.
    if (!m_focusChanges.empty()) {
        events.focusChanged = true;
        events.focused = m_focusChanges.front();
        m_focusChanges.pop_front();
    }
    if (m_quitQueued) {
        events.quitRequested = true;
        m_quitQueued = false;
    }
}

void HeadlessFrontend::Render(const engine::World& world)
{
    if (m_renderEveryFrame) {
        Offscreen().Render(world);
    }
}

bool HeadlessFrontend::SaveScreenshot(const engine::World& world, const std::filesystem::path& file)
{
    return Offscreen().SaveScreenshot(world, file);
}

std::shared_ptr<engine::Texture> HeadlessFrontend::Capture(const engine::World& world)
{
    OffscreenRenderer& offscreen = Offscreen();
    return offscreen.Render(world) ? offscreen.Capture() : nullptr;
}

OffscreenRenderer& HeadlessFrontend::Offscreen()
{
    // Made at the first draw, so a run that never draws allocates no picture.
    if (!m_offscreen) {
        m_offscreen = std::make_unique<OffscreenRenderer>(m_fonts);
    }
    return *m_offscreen;
}

}  // namespace host::sdl
