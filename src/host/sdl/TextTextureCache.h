#pragma once
// Rendered pieces of text: one white texture per text, size and weight, tinted when drawn, so a
// colour change or a fade costs nothing. Pieces that have not been drawn for a while are freed,
// and the least recently drawn ones go early when texts change every frame (counters, progress)
// and the pieces outgrow the memory budget.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace host::sdl {

class FontLibrary;

class TextTextureCache {
public:
    struct Piece {
        SDL_Texture* texture = nullptr;  // nullptr: nothing to draw (blank text, no font)
        int width = 0;
        int height = 0;
    };

    static constexpr std::uint64_t kIdleFrames = 120;
    static constexpr std::size_t kDefaultBudgetBytes = 32u << 20;

    TextTextureCache(SDL_Renderer* renderer, std::shared_ptr<const FontLibrary> fonts,
                     std::size_t budgetBytes = kDefaultBudgetBytes);
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;
    ~TextTextureCache();

    const Piece& Get(std::string_view text, int fontSize, bool bold);
    // Ends a drawn frame: frees the pieces that went unused for kIdleFrames frames, then the
    // least recently drawn ones while over the budget (never those of this frame).
    void EndFrame();
    std::size_t Size() const { return m_pieces.size(); }
    std::size_t BytesHeld() const { return m_bytes; }

private:
    struct Slot {
        Piece piece;
        std::uint64_t lastUsed = 0;
    };

    Piece Render(const std::string& text, int fontSize, bool bold) const;
    static std::size_t BytesOf(const Piece& piece);
    void Free(Slot& slot);

    SDL_Renderer* m_renderer;
    std::shared_ptr<const FontLibrary> m_fonts;
    std::unordered_map<std::string, Slot> m_pieces;
    std::string m_key;
    std::size_t m_budgetBytes;
    std::size_t m_bytes = 0;
    std::uint64_t m_frame = 1;
};

}  // namespace host::sdl
