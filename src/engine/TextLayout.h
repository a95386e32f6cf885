#pragma once
// Lays a text out in lines of styled runs: rich-text tags resolved, explicit line breaks kept,
// words wrapped at a width, and a line too wide for its box shrunk and cut with an ellipsis when
// the text asks for it. The renderer draws exactly this layout at the place LineTopLeft gives, and
// Text's preferred sizes and drawn rectangle come from it, so what is measured is what is drawn.

#include "engine/Math.h"
#include "engine/TextMetrics.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextLayoutOptions {
    int fontSize = 40;
    bool bold = false;
    bool richText = true;
    bool wrap = false;
    float maxWidth = 0;  // the box's width: where lines wrap, shrink and are cut
    float lineSpacing = 1.0f;
    // A line wider than maxWidth is drawn smaller, down to this size (0: never smaller).
    int minFontSize = 0;
    // A line still wider than maxWidth is cut and ends in "…".
    bool ellipsis = false;
};

struct LaidOutRun {
    std::string text;
    Color color;
    bool bold = false;
    float x = 0;  // from the line's left edge
    float width = 0;
};

struct LaidOutLine {
    std::vector<LaidOutRun> runs;
    float width = 0;
};

struct TextLayoutResult {
    std::vector<LaidOutLine> lines;
    float width = 0;       // the widest line
    float height = 0;      // all lines with their spacing
    float lineHeight = 0;  // distance between baselines
    int fontSize = 0;      // the size drawn: the asked one, or smaller to fit
};

TextLayoutResult LayOutText(std::string_view text, Color color, const TextLayoutOptions& options,
                            const TextMetrics& metrics);

// The left edge and the top of line `line` of a layout placed in box by its anchor.
Vector2 LineTopLeft(const TextLayoutResult& layout, const Rect& box, TextAnchor anchor, std::size_t line);
// What the lines of a layout placed in box cover: the union of their rectangles, empty lines
// left out (an empty rectangle at the box's centre when no line has a width).
Rect DrawnBounds(const TextLayoutResult& layout, const Rect& box, TextAnchor anchor);

}  // namespace engine
