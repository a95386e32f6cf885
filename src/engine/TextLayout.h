#pragma once
// Lays a text out in lines of styled runs: rich-text tags resolved, explicit line breaks kept, and
// words wrapped at a width. The renderer draws exactly this layout, and Text's preferred sizes
// come from it, so what is measured is what is drawn.

#include "engine/Math.h"
#include "engine/TextMetrics.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextLayoutOptions {
    int fontSize = 40;
    bool bold = false;
    bool richText = true;
    bool wrap = false;
    float maxWidth = 0;  // used when wrapping
    float lineSpacing = 1.0f;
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
};

TextLayoutResult LayOutText(std::string_view text, Color color, const TextLayoutOptions& options,
                            const TextMetrics& metrics);

}  // namespace engine
