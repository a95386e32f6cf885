#pragma once
// A text in its object's rectangle: UTF-8, optional rich-text tags (<color=green>,
// <color="#FF0000">, <b>), bold, size, alignment and line wrapping.

#include "engine/Component.h"
#include "engine/Math.h"

#include <string>

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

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

    // Width of the longest line without wrapping, in canvas units.
    float PreferredWidth() const;
    // Height of the text wrapped at the rectangle's width.
    float PreferredHeight() const;

    void Configure(const nlohmann::ordered_json& fields) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
};

}  // namespace engine
