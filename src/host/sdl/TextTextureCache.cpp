#include "host/sdl/TextTextureCache.h"

#include "host/sdl/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace host::sdl {

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, std::shared_ptr<const FontLibrary> fonts)
    : m_renderer(renderer), m_fonts(std::move(fonts))
{
}

TextTextureCache::~TextTextureCache()
{
    for (auto& [key, slot] : m_pieces) {
        if (slot.piece.texture) {
            SDL_DestroyTexture(slot.piece.texture);
        }
    }
}

const TextTextureCache::Piece& TextTextureCache::Get(std::string_view text, int fontSize, bool bold)
{
    m_key.assign(std::to_string(fontSize));
    m_key.push_back(bold ? 'b' : 'r');
    m_key.append(text);
    auto it = m_pieces.find(m_key);
    if (it == m_pieces.end()) {
        it = m_pieces.emplace(m_key, Slot{Render(std::string(text), fontSize, bold), m_frame}).first;
    }
    it->second.lastUsed = m_frame;
    return it->second.piece;
}

void TextTextureCache::EndFrame()
{
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        Slot& slot = it->second;
        if (m_frame - slot.lastUsed < kIdleFrames) {
            ++it;
            continue;
        }
        if (slot.piece.texture) {
            SDL_DestroyTexture(slot.piece.texture);
        }
        it = m_pieces.erase(it);
    }
    ++m_frame;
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
        return {};  // a text of blanks has no width to render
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
