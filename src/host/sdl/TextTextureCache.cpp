/*
 * Keeps rendered text as textures between frames and tracks the memory they take. Get finds or
 * renders a piece and stamps it with the current frame number; EndFrame compares those stamps to
 * decide what to free, then advances the number, so it has to run once after each drawn frame. Get
 * adds a new piece's bytes to m_bytes, and Free takes them off again.
 */
#include "host/sdl/TextTextureCache.h"

#include "engine/Log.h"
#include "host/sdl/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace host::sdl {

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, std::shared_ptr<const FontLibrary> fonts,
                                   std::size_t budgetBytes)
    : m_renderer(renderer), m_fonts(std::move(fonts)), m_budgetBytes(budgetBytes)
{
}

TextTextureCache::~TextTextureCache()
{
    // SDL_DestroyRenderer also destroys the renderer's textures, so the cache must go before the
    // renderer does.
    for (auto& [key, slot] : m_pieces) {
        Free(slot);
    }
}

const TextTextureCache::Piece& TextTextureCache::Get(std::string_view text, int fontSize, bool bold)
{
    // The letter ends the digits: size 24, bold, "Hi" gives 24bHi, and a text starting with a
    // digit cannot run into the size.
    m_key.assign(std::to_string(fontSize));
    m_key.push_back(bold ? 'b' : 'r');
    m_key.append(text);
    auto it = m_pieces.find(m_key);
    if (it == m_pieces.end()) {
        it = m_pieces.emplace(m_key, Slot{Render(std::string(text), fontSize, bold), m_frame}).first;
        m_bytes += BytesOf(it->second.piece);
    }
    it->second.lastUsed = m_frame;
    // The reference survives later insertions but ends when EndFrame erases the piece.
    return it->second.piece;
}

void TextTextureCache::EndFrame()
{
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        // A piece last used in frame 1 stays through frame 120 and goes at the end of frame 121.
        if (m_frame - it->second.lastUsed < kIdleFrames) {
            ++it;
            continue;
        }
        Free(it->second);
        it = m_pieces.erase(it);
    }
    if (m_bytes > m_budgetBytes) {
        std::vector<std::pair<std::uint64_t, std::string>> byAge;
        for (const auto& [key, slot] : m_pieces) {
            // Pieces of this frame are left out, so the total can stay over the budget.
            if (slot.lastUsed != m_frame) {
                byAge.emplace_back(slot.lastUsed, key);
            }
        }
        std::sort(byAge.begin(), byAge.end());
        for (const auto& [lastUsed, key] : byAge) {
            if (m_bytes <= m_budgetBytes) {
                break;
            }
            const auto it = m_pieces.find(key);
            Free(it->second);
            m_pieces.erase(it);
        }
    }
    ++m_frame;
}

std::size_t TextTextureCache::BytesOf(const Piece& piece)
{
    return piece.texture ? static_cast<std::size_t>(piece.width) * static_cast<std::size_t>(piece.height) * 4 : 0;
}

void TextTextureCache::Free(Slot& slot)
{
    // Must come before the pointer is cleared, since BytesOf counts a piece without a texture as
    // 0.
    m_bytes -= BytesOf(slot.piece);
    if (slot.piece.texture) {
        SDL_DestroyTexture(slot.piece.texture);
        slot.piece.texture = nullptr;
    }
}

TextTextureCache::Piece TextTextureCache::Render(const std::string& text, int fontSize, bool bold) const
{
    TTF_Font* font = m_fonts ? m_fonts->Get(fontSize, bold) : nullptr;
    if (!font || text.empty()) {
        return {};
    }
    // Blended: anti-aliased glyphs with an alpha channel, drawn in white and tinted at draw time.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        // Cached as an empty piece, so this is said once per text, not every frame.
        engine::Log::Error("Could not render the text \"{}\": {}", text, TTF_GetError());
        return {};
    }
    Piece piece;
    piece.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
    piece.width = surface->w;
    piece.height = surface->h;
    SDL_FreeSurface(surface);
    if (piece.texture) {
        SDL_SetTextureBlendMode(piece.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(piece.texture, SDL_ScaleModeLinear);
    }
    return piece;
}

}  // namespace host::sdl
