#pragma once
// A text in its object's rectangle: UTF-8, optional rich-text tags (<color=green>,
// <color="#FF0000">, <b>), bold, size, alignment and line wrapping.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TextLayout.h"

#include <string>

namespace engine {

class Text : public Component {
public:
    std::string text;
    int fontSize = 40;
    Color color = Color::White();
    bool bold = false;
    bool richText = true;
    bool wrap = true;           // wrap at the rectangle's width; otherwise lines overflow
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Texts that can be long (content names, versions) shrink down to minFontSize and are then
    // cut with an ellipsis, so that they stay inside their rectangle.
    int minFontSize = 0;
    bool ellipsis = false;

    // Width of the longest line without wrapping, in canvas units.
    float PreferredWidth() const;
    // Height of the text wrapped at the rectangle's width.
    float PreferredHeight() const;
    // The layout as drawn, at the rectangle's width.
    TextLayoutResult Layout() const;
    // Where the drawn lines lie in the object's local units (its rectangle centred on 0).
    Rect DrawnRect() const;

    void Configure(const nlohmann::ordered_json& fields) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
};

}  // namespace engine
