#include "host/sdl/OffscreenRenderer.h"

#include "engine/Log.h"
#include "engine/Texture.h"
#include "host/sdl/CanvasViewport.h"
#include "host/sdl/SceneRenderer.h"

#include <SDL.h>

#include <vector>

namespace host::sdl {

OffscreenRenderer::OffscreenRenderer(std::shared_ptr<const FontLibrary> fonts)
{
    // A surface renderer needs neither the video subsystem nor a display. ARGB8888 is the
    // format SDL's fast blending blitters and the rendered glyphs use.
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, CanvasViewport::kCanvasWidth, CanvasViewport::kCanvasHeight, 32,
                                               SDL_PIXELFORMAT_ARGB8888);
    if (!m_surface) {
        engine::Log::Error("Could not create the offscreen picture: {}", SDL_GetError());
        return;
    }
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer) {
        engine::Log::Error("Could not create the offscreen renderer: {}", SDL_GetError());
        return;
    }
    m_scene = std::make_unique<SceneRenderer>(m_renderer, std::move(fonts));
}

OffscreenRenderer::~OffscreenRenderer()
{
    // The scene's textures belong to the renderer, so they go first.
    m_scene.reset();
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface) {
        SDL_FreeSurface(m_surface);
    }
}

bool OffscreenRenderer::Render(const engine::World& world)
{
    if (!m_renderer) {
        return false;
    }
    m_scene->DrawFrame(world, CanvasViewport{}, CanvasViewport::kCanvasWidth, CanvasViewport::kCanvasHeight);
    SDL_RenderFlush(m_renderer);
    return true;
}

std::shared_ptr<engine::Texture> OffscreenRenderer::Capture() const
{
    if (!m_renderer) {
        return nullptr;
    }
    const int width = CanvasViewport::kCanvasWidth;
    const int height = CanvasViewport::kCanvasHeight;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0) {
        engine::Log::Error("Could not read the offscreen picture: {}", SDL_GetError());
        return nullptr;
    }
    // Blending leaves the canvas opaque already; a screenshot must not depend on it.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    return std::make_shared<engine::Texture>(width, height, std::move(pixels), "screenshot");
}

bool OffscreenRenderer::SaveScreenshot(const engine::World& world, const std::filesystem::path& file)
{
    if (!Render(world)) {
        engine::Log::Error("Could not write the screenshot {}: no renderer", file.string());
        return false;
    }
    const std::shared_ptr<engine::Texture> frame = Capture();
    return frame && frame->SavePng(file);
}

}  // namespace host::sdl
