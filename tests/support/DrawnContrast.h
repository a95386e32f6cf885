#pragma once
// The contrast of a text as a frame draws it, by the WCAG 2 formula, taken from the frame's
// pixels rather than from any colour the code names. The text's colour is the commonest colour
// among the pixels of its kind inside the text's box (the inside of a glyph's strokes is the text
// colour itself; only the edges are blended); what lies behind it is every colour that recurs on
// a ring just outside the box (but for its corners), where no glyph reaches, so a gradient counts
// with its lightest and darkest rows.

#include "engine/GameObject.h"
#include "engine/Texture.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace drawncontrast {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    auto operator<=>(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

inline double RelativeLuminance(Rgb c)
{
    const auto linear = [](std::uint8_t channel) {
        const double s = channel / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double ContrastRatio(Rgb a, Rgb b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    std::optional<Rgb> text;
    std::size_t textPixels = 0;
    std::vector<Rgb> behind;

    // The lowest ratio of the text against anything behind it; 0 when either is missing.
    double WorstRatio() const
    {
        double worst = behind.empty() || !text ? 0 : 1e9;
        for (Rgb colour : behind) {
            worst = std::min(worst, ContrastRatio(*text, colour));
        }
        return text ? worst : 0;
    }
};

// `isKind` picks the pixels of the text being measured (say, the greenish ones) from the others
// in its box (another line's colour, the blended edges).
inline Measured Measure(const engine::Texture& frame, const engine::GameObject& text,
                        const std::function<bool(Rgb)>& isKind)
{
    const std::vector<std::uint8_t>& pixels = frame.Pixels();
    const auto at = [&](int x, int y) {
        // Rows of the picture run from the top; the screen's y runs up from the bottom.
        const std::size_t i = (static_cast<std::size_t>(frame.Height() - 1 - y) * frame.Width() + x) * 4;
        return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const engine::Vector2 centre = text.WorldPosition();
    const engine::Vector2 size = text.Size();
    const int left = static_cast<int>(std::lround(centre.x - size.x / 2 + engine::World::kScreenWidth / 2.0));
    const int bottom = static_cast<int>(std::lround(centre.y - size.y / 2 + engine::World::kScreenHeight / 2.0));
    const int right = left + static_cast<int>(size.x);
    const int top = bottom + static_cast<int>(size.y);
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < frame.Width() && y < frame.Height(); };

    Measured measured;
    std::map<Rgb, std::size_t> kind;
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            if (inside(x, y) && isKind(at(x, y))) {
                ++kind[at(x, y)];
                ++measured.textPixels;
            }
        }
    }
    const auto commonest = std::max_element(kind.begin(), kind.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    if (commonest != kind.end()) {
        measured.text = commonest->first;
    }

    constexpr int kRing = 6;
    std::map<Rgb, std::size_t> ring;
    const auto sample = [&](int x, int y) {
        if (inside(x, y)) {
            ++ring[at(x, y)];
        }
    };
    // The ring's corners are left out: there a panel's rounded corner and its outline come in,
    // which lie behind no line of text.
    constexpr int kCorner = 30;
    for (int x = left + kCorner; x < right - kCorner; ++x) {
        sample(x, bottom - kRing);
        sample(x, top + kRing - 1);
    }
    for (int y = bottom + kCorner; y < top - kCorner; ++y) {
        sample(left - kRing, y);
        sample(right + kRing - 1, y);
    }
    // A colour seen only here and there is an edge or a mark, not the surface behind the text.
    for (const auto& [colour, count] : ring) {
        if (count >= 4) {
            measured.behind.push_back(colour);
        }
    }
    return measured;
}

inline bool Greenish(Rgb c)
{
    return c.g > c.r + 30 && c.g > c.b + 60;
}

inline bool Reddish(Rgb c)
{
    return c.r > c.g + 80 && c.r > c.b + 80;
}

}  // namespace drawncontrast
