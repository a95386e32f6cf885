#pragma once
// The renderer's copies of the scene's pictures: each engine::Texture is uploaded once per
// SDL renderer and again only when its pixels change. The copies live in the texture's
// backendData, so they go with the picture; several renderers (the window and a screenshot
// target) can hold copies of the same picture side by side.

#include <cstdint>
#include <memory>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Texture;
}

namespace host::sdl {

class TextureStore {
public:
    explicit TextureStore(SDL_Renderer* renderer);
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;
    ~TextureStore();

    // The renderer's copy, or nullptr when the picture cannot be uploaded (logged once).
    SDL_Texture* Get(const engine::Texture& texture);
    // The picture stretched once to this size (with linear filtering, alpha kept) and kept, for a
    // renderer that would otherwise stretch it on the processor every frame; made the second
    // time in a row the same size is asked for. nullptr when there is none (yet).
    SDL_Texture* Stretched(const engine::Texture& texture, int width, int height);
    // Where the texels of a turned picture land: a width x height picture of output pixels
    // whose pixel (i, j) shows the texel at origin + i * stepX + j * stepY (texel units; outside
    // the picture is transparent).
    struct Turn {
        int width = 0;
        int height = 0;
        float originX = 0;
        float originY = 0;
        float stepXx = 0;
        float stepXy = 0;
        float stepYx = 0;
        float stepYy = 0;
        friend bool operator==(const Turn&, const Turn&) = default;
    };
    // The software renderer's picture turned so, nearest texel, kept until another turn is
    // asked for; nullptr when there is none. The same turn frame after frame costs a copy.
    SDL_Texture* Turned(const engine::Texture& texture, const Turn& turn);
    // A 1 x 1 white picture, for flat colour rectangles.
    SDL_Texture* White() const { return m_white; }
    std::size_t LiveCount() const;

    struct Registry;

private:
    SDL_Texture* Upload(const engine::Texture& texture) const;

    SDL_Renderer* m_renderer;
    std::shared_ptr<Registry> m_registry;
    SDL_Texture* m_white = nullptr;
    bool m_software = false;
};

}  // namespace host::sdl
