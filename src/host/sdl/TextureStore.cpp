#include "host/sdl/TextureStore.h"

#include "engine/Log.h"
#include "engine/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace host::sdl {

// The textures one store created and has not destroyed yet. A copy whose store is gone is
// not touched again: its renderer has freed it or will.
struct TextureStore::Registry {
    std::unordered_set<SDL_Texture*> live;
};

namespace {

// The renderers' native order (and the software renderer's fast blending path); the engine's
// RGBA pixels are converted once at upload.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

struct Copy {
    std::weak_ptr<TextureStore::Registry> registry;
    SDL_Texture* texture = nullptr;  // nullptr: the upload failed for this version
    std::uint64_t version = 0;
    // The picture stretched once to the size it is drawn at, and the size last asked for.
    SDL_Texture* stretched = nullptr;
    int stretchedWidth = 0;
    int stretchedHeight = 0;
    int askedWidth = 0;
    int askedHeight = 0;
    // The picture turned as last asked.
    SDL_Texture* turned = nullptr;
    TextureStore::Turn turn;
};

// What an engine::Texture keeps in backendData.
struct Copies {
    std::vector<Copy> copies;

    Copies() = default;
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;
    ~Copies()
    {
        for (Copy& copy : copies) {
            Release(copy);
        }
    }

    static void Release(Copy& copy)
    {
        if (auto registry = copy.registry.lock()) {
            for (SDL_Texture* texture : {copy.texture, copy.stretched, copy.turned}) {
                if (texture) {
                    registry->live.erase(texture);
                    SDL_DestroyTexture(texture);
                }
            }
        }
        copy.texture = nullptr;
        copy.stretched = nullptr;
        copy.turned = nullptr;
        copy.turn = {};
        copy.stretchedWidth = 0;
        copy.stretchedHeight = 0;
    }
};

}  // namespace

TextureStore::TextureStore(SDL_Renderer* renderer) : m_renderer(renderer), m_registry(std::make_shared<Registry>())
{
    SDL_RendererInfo info{};
    m_software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    m_white = SDL_CreateTexture(renderer, kFormat, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (m_white) {
        const std::uint32_t white = 0xFFFFFFFFu;
        SDL_UpdateTexture(m_white, nullptr, &white, 4);
        SDL_SetTextureBlendMode(m_white, SDL_BLENDMODE_BLEND);
    } else {
        engine::Log::Error("Could not create a texture: {}", SDL_GetError());
    }
}

TextureStore::~TextureStore()
{
    for (SDL_Texture* texture : m_registry->live) {
        SDL_DestroyTexture(texture);
    }
    m_registry->live.clear();
    if (m_white) {
        SDL_DestroyTexture(m_white);
    }
}

std::size_t TextureStore::LiveCount() const
{
    return m_registry->live.size();
}

SDL_Texture* TextureStore::Get(const engine::Texture& texture)
{
    if (!texture.backendData) {
        texture.backendData = std::make_shared<Copies>();
    }
    auto& copies = static_cast<Copies*>(texture.backendData.get())->copies;
    // Copies of stores that are gone are dropped on the way.
    std::erase_if(copies, [](const Copy& copy) { return copy.registry.expired(); });
    auto mine = std::find_if(copies.begin(), copies.end(),
                             [&](const Copy& copy) { return copy.registry.lock() == m_registry; });
    if (mine == copies.end()) {
        copies.push_back({m_registry, nullptr, 0});
        mine = copies.end() - 1;
    } else if (mine->version == texture.Version()) {
        return mine->texture;
    }
    Copies::Release(*mine);
    mine->texture = Upload(texture);
    mine->version = texture.Version();
    if (mine->texture) {
        m_registry->live.insert(mine->texture);
    }
    return mine->texture;
}

SDL_Texture* TextureStore::Stretched(const engine::Texture& texture, int width, int height)
{
    SDL_Texture* source = Get(texture);
    if (!source || width <= 0 || height <= 0) {
        return nullptr;
    }
    auto& copies = static_cast<Copies*>(texture.backendData.get())->copies;
    auto mine = std::find_if(copies.begin(), copies.end(),
                             [&](const Copy& copy) { return copy.registry.lock() == m_registry; });
    if (mine->stretched && mine->stretchedWidth == width && mine->stretchedHeight == height) {
        return mine->stretched;
    }
    // A size asked for once (an animation that scales the picture) is drawn directly.
    const bool settled = mine->askedWidth == width && mine->askedHeight == height;
    mine->askedWidth = width;
    mine->askedHeight = height;
    if (!settled) {
        return nullptr;
    }
    if (mine->stretched) {
        m_registry->live.erase(mine->stretched);
        SDL_DestroyTexture(mine->stretched);
        mine->stretched = nullptr;
    }
    SDL_Texture* stretched = SDL_CreateTexture(m_renderer, kFormat, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!stretched) {
        return nullptr;
    }
    // Drawn by the same renderer that would otherwise stretch it every frame, so the pixels are
    // the same.
    SDL_Texture* previousTarget = SDL_GetRenderTarget(m_renderer);
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    const bool drawn = SDL_SetRenderTarget(m_renderer, stretched) == 0 &&
                       SDL_RenderCopy(m_renderer, source, nullptr, nullptr) == 0;
    SDL_SetRenderTarget(m_renderer, previousTarget);
    SDL_SetTextureBlendMode(source, blend);
    if (!drawn) {
        SDL_DestroyTexture(stretched);
        return nullptr;
    }
    SDL_SetTextureBlendMode(stretched, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(stretched, SDL_ScaleModeNearest);
    m_registry->live.insert(stretched);
    mine->stretched = stretched;
    mine->stretchedWidth = width;
    mine->stretchedHeight = height;
    return stretched;
}

SDL_Texture* TextureStore::Turned(const engine::Texture& texture, const Turn& turn)
{
    SDL_Texture* source = Get(texture);
    if (!source || !m_software || turn.width <= 0 || turn.height <= 0) {
        return nullptr;
    }
    auto& copies = static_cast<Copies*>(texture.backendData.get())->copies;
    auto mine = std::find_if(copies.begin(), copies.end(),
                             [&](const Copy& copy) { return copy.registry.lock() == m_registry; });
    if (mine->turned && mine->turn == turn) {
        return mine->turned;
    }
    if (mine->turned && (mine->turn.width != turn.width || mine->turn.height != turn.height)) {
        m_registry->live.erase(mine->turned);
        SDL_DestroyTexture(mine->turned);
        mine->turned = nullptr;
    }
    if (!mine->turned) {
        mine->turned = SDL_CreateTexture(m_renderer, kFormat, SDL_TEXTUREACCESS_STREAMING, turn.width, turn.height);
        if (!mine->turned) {
            return nullptr;
        }
        m_registry->live.insert(mine->turned);
        SDL_SetTextureBlendMode(mine->turned, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(mine->turned, SDL_ScaleModeNearest);
    }
    // The software renderer's streaming picture is a surface that a lock hands out as it is, so
    // the uploaded texels are read from it.
    void* from = nullptr;
    int fromPitch = 0;
    void* to = nullptr;
    int toPitch = 0;
    if (SDL_LockTexture(source, nullptr, &from, &fromPitch) != 0) {
        return nullptr;
    }
    if (SDL_LockTexture(mine->turned, nullptr, &to, &toPitch) != 0) {
        SDL_UnlockTexture(source);
        return nullptr;
    }
    const float width = static_cast<float>(texture.Width());
    const float height = static_cast<float>(texture.Height());
    for (int j = 0; j < turn.height; ++j) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(to) + static_cast<std::ptrdiff_t>(j) * toPitch);
        float x = turn.originX + static_cast<float>(j) * turn.stepYx;
        float y = turn.originY + static_cast<float>(j) * turn.stepYy;
        for (int i = 0; i < turn.width; ++i, x += turn.stepXx, y += turn.stepXy) {
            if (x >= 0 && y >= 0 && x < width && y < height) {
                const auto* texels = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(from) + static_cast<std::ptrdiff_t>(y) * fromPitch);
                row[i] = texels[static_cast<int>(x)];
            } else {
                row[i] = 0;
            }
        }
    }
    SDL_UnlockTexture(mine->turned);
    SDL_UnlockTexture(source);
    mine->turn = turn;
    return mine->turned;
}

SDL_Texture* TextureStore::Upload(const engine::Texture& texture) const
{
    const int width = texture.Width();
    const int height = texture.Height();
    if (width <= 0 || height <= 0 ||
        texture.Pixels().size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        engine::Log::Error("The picture {} has no pixels ({} x {})", texture.Name(), width, height);
        return nullptr;
    }
    // The software renderer's texture is a surface that a lock hands out as it is, so the pixels
    // are converted straight into it; a scratch copy of a large picture costs more in fresh
    // memory than the conversion itself. Other renderers keep a second copy of a streaming
    // texture, so they are sent a converted copy.
    const SDL_TextureAccess access = m_software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
    SDL_Texture* copy = SDL_CreateTexture(m_renderer, kFormat, access, width, height);
    if (!copy) {
        engine::Log::Error("Could not upload the picture {} ({} x {}): {}", texture.Name(), width, height,
                           SDL_GetError());
        return nullptr;
    }
    void* target = nullptr;
    int pitch = 0;
    if (m_software && SDL_LockTexture(copy, nullptr, &target, &pitch) == 0) {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, texture.Pixels().data(), width * 4, kFormat, target,
                          pitch);
        SDL_UnlockTexture(copy);
    } else {
        std::vector<std::uint8_t> converted(texture.Pixels().size());
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, texture.Pixels().data(), width * 4, kFormat,
                          converted.data(), width * 4);
        SDL_UpdateTexture(copy, nullptr, converted.data(), width * 4);
    }
    SDL_SetTextureBlendMode(copy, texture.IsOpaque() ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
    // A picture read from a file is read again if it is needed once more (another renderer, or
    // after the cache dropped this copy); until then the renderer's copy is the only one held.
    texture.DropPixels();
    return copy;
}

}  // namespace host::sdl
