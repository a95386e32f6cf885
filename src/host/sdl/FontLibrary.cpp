/*
 * Finds a Hangul font on disk, starts SDL_ttf and hands out font handles by pixel size and weight.
 * The constructor settles whether there are fonts at all: m_files stays set only when files were
 * found and SDL_ttf started, and without it Get returns nullptr. Otherwise Get answers from the
 * m_fonts cache and calls Open on a miss. The handles stay owned by the library, so a caller must
 * not close one or keep it longer than the library lives.
 */
#include "host/sdl/FontLibrary.h"

#include "engine/Log.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <system_error>

namespace host::sdl {
namespace {

constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 512;

bool Exists(const std::filesystem::path& file)
{
    // With the error_code overload a missing or unreadable folder counts as "not there" instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

}  // namespace

FontLibrary::FontLibrary() : FontLibrary(FindSystemFonts())
{
}

FontLibrary::FontLibrary(std::optional<FontFiles> files) : m_files(std::move(files))
{
    if (!m_files) {
        engine::Log::Error("No font with Hangul found (install fonts-nanum); texts are not drawn");
        return;
    }
    if (TTF_Init() != 0) {
        engine::Log::Error("Could not start the font renderer: {}", TTF_GetError());
        // Dropping the files makes Available() false and keeps Get from calling into a library
        // that did not start.
        m_files.reset();
        return;
    }
    m_ttfStarted = true;
}

FontLibrary::~FontLibrary()
{
    // Fonts have to be closed before TTF_Quit. Sizes that failed to open are in the map as
    // nullptr.
    for (auto& [key, font] : m_fonts) {
        if (font) {
            TTF_CloseFont(font);
        }
    }
    if (m_ttfStarted) {
        TTF_Quit();
    }
}

std::optional<FontFiles> FontLibrary::FindSystemFonts()
{
    const std::filesystem::path nanum = "/usr/share/fonts/truetype/nanum";
    if (Exists(nanum / "NanumGothic.ttf")) {
        FontFiles files{{nanum / "NanumGothic.ttf", 0}, std::nullopt};
        if (Exists(nanum / "NanumGothicBold.ttf")) {
            files.bold = FontFace{nanum / "NanumGothicBold.ttf", 0};
        }
        return files;
    }
    // In the CJK collections the Korean face is the second one.
    const std::filesystem::path noto = "/usr/share/fonts/opentype/noto";
    if (Exists(noto / "NotoSansCJK-Regular.ttc")) {
        FontFiles files{{noto / "NotoSansCJK-Regular.ttc", 1}, std::nullopt};
        if (Exists(noto / "NotoSansCJK-Bold.ttc")) {
            files.bold = FontFace{noto / "NotoSansCJK-Bold.ttc", 1};
        }
        return files;
    }
    return std::nullopt;
}

TTF_Font* FontLibrary::Get(int pixelSize, bool bold) const
{
    if (!m_files) {
        return nullptr;
    }
    // Clamped before the key is made, so 600 and 512 share one cached font, and 0 or a negative
    // size opens at 1.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const auto key = std::make_pair(pixelSize, bold);
    if (const auto it = m_fonts.find(key); it != m_fonts.end()) {
        return it->second;
    }
    TTF_Font* font = Open(pixelSize, bold);
    // A failure is stored too, so the same size and weight is not tried again on each call.
    m_fonts.emplace(key, font);
    return font;
}

TTF_Font* FontLibrary::Open(int pixelSize, bool bold) const
{
    const FontFace& face = bold && m_files->bold ? *m_files->bold : m_files->regular;
    // At 72 dpi a point is a pixel, so the size of a text is its size in canvas units.
    TTF_Font* font = TTF_OpenFontIndexDPI(face.file.c_str(), pixelSize, face.index, 72, 72);
    if (!font) {
        if (!m_openFailureLogged) {
            m_openFailureLogged = true;
            engine::Log::Error("Could not open the font {}: {}", face.file.string(), TTF_GetError());
        }
        return nullptr;
    }
    // The style is set on this handle alone. It is cached under the bold key, so regular text of
    // the same size is unaffected.
    if (bold && !m_files->bold) {
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    return font;
}

}  // namespace host::sdl
