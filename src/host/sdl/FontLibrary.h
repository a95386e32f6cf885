#pragma once
// The fonts that the screen's texts are measured and drawn with: a Hangul-capable regular and
// bold face, opened once per pixel size. The text metrics and the renderer share one library, so
// what is measured is what is drawn.

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace host::sdl {

struct FontFace {
    std::filesystem::path file;
    int index = 0;  // the face inside a font collection (.ttc)
};

struct FontFiles {
    FontFace regular;
    std::optional<FontFace> bold;  // without one, the regular face is emboldened
};

class FontLibrary {
public:
    // The system's NanumGothic (fonts-nanum), or Noto Sans CJK KR (fonts-noto-cjk) when it is missing.
    FontLibrary();
    explicit FontLibrary(std::optional<FontFiles> files);
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    ~FontLibrary();

    static std::optional<FontFiles> FindSystemFonts();

    bool Available() const { return m_files.has_value(); }
    // The face at a pixel size, opened on first use; nullptr when no font could be opened.
    TTF_Font* Get(int pixelSize, bool bold) const;

private:
    TTF_Font* Open(int pixelSize, bool bold) const;

    std::optional<FontFiles> m_files;
    bool m_ttfStarted = false;
    mutable std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    mutable bool m_openFailureLogged = false;
};

}  // namespace host::sdl
