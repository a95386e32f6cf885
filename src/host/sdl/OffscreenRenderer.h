#pragma once
// Draws frames without a window or a display: SDL's software renderer over a 1080 x 1920
// surface in memory. Used for screenshots (headless and windowed) and for checking pixels in
// tests; the software renderer gives the same picture on every machine.

#include <cstdint>
#include <filesystem>
#include <memory>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {
class Texture;
class World;
}  // namespace engine

namespace host::sdl {

class FontLibrary;
class SceneRenderer;

class OffscreenRenderer {
public:
    explicit OffscreenRenderer(std::shared_ptr<const FontLibrary> fonts);
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;
    ~OffscreenRenderer();

    bool IsReady() const { return m_renderer != nullptr; }
    // Draws the world over the frame rendered last: only what changed since (the first frame
    // whole, on black).
    bool Render(const engine::World& world);
    // The last rendered frame as opaque RGBA pixels.
    std::shared_ptr<engine::Texture> Capture() const;
    // Renders the world and writes the frame as a PNG file.
    bool SaveScreenshot(const engine::World& world, const std::filesystem::path& file);

    SceneRenderer& Scene() { return *m_scene; }

private:
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<SceneRenderer> m_scene;
};

}  // namespace host::sdl
