/*
 * Feeds a text component's fields to LayOutText and fills those fields from JSON. Each measuring
 * method builds its options from the current fields, so nothing is cached and every call lays the
 * whole text out again. The wrapping width comes from the component's object and the font metrics
 * from that object's world.
 */
#include "engine/Text.h"

#include "engine/GameObject.h"
#include "engine/JsonFields.h"
#include "engine/RichText.h"
#include "engine/TextLayout.h"
#include "engine/World.h"

#include <array>
#include <utility>

namespace engine {
namespace {

constexpr std::array<std::pair<std::string_view, TextAnchor>, 9> kAnchors{{
    {"UpperLeft", TextAnchor::UpperLeft},
    {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},
    {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter},
    {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},
    {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight},
}};

const TextMetrics& MetricsOf(const Text& text)
{
    // A text without an object or a world can still be measured, by the estimate. It is static
    // because a reference to it is returned.
    static const EstimatedTextMetrics estimate;
    return text.HasObject() && text.Object().GetWorld() ? text.GetWorld().Metrics() : estimate;
}

}  // namespace

float Text::PreferredWidth() const
{
    // With no wrapping and no width limit, only explicit line breaks split the text.
    TextLayoutOptions options{fontSize, bold, richText, false, 0, lineSpacing};
    return LayOutText(text, color, options, MetricsOf(*this)).width;
}

float Text::PreferredHeight() const
{
    // The shrinking options keep their defaults, so this is the height at the full fontSize even
    // where Layout() would choose a smaller one.
    TextLayoutOptions options{fontSize, bold, richText, wrap, HasObject() ? Object().Size().x : 0, lineSpacing};
    return LayOutText(text, color, options, MetricsOf(*this)).height;
}

TextLayoutResult Text::Layout() const
{
    TextLayoutOptions options{fontSize, bold, richText, wrap, HasObject() ? Object().Size().x : 0, lineSpacing,
                              minFontSize, ellipsis};
    return LayOutText(text, color, options, MetricsOf(*this));
}

Rect Text::DrawnRect() const
{
    const Vector2 size = HasObject() ? Object().Size() : Vector2{};
    // A 200 x 50 object gives the box -100, -25, 200, 50.
    return DrawnBounds(Layout(), {-size.x / 2, -size.y / 2, size.x, size.y}, alignment);
}

void Text::Configure(const nlohmann::ordered_json& j)
{
    text = fields::String(j, "text", text);
    fontSize = fields::Int(j, "fontSize", fontSize);
    color = fields::ColorField(j, "color", color);
    bold = fields::Bool(j, "bold", bold);
    richText = fields::Bool(j, "richText", richText);
    wrap = fields::Bool(j, "wrap", wrap);
    lineSpacing = fields::Float(j, "lineSpacing", lineSpacing);
    minFontSize = fields::Int(j, "minFontSize", minFontSize);
    ellipsis = fields::Bool(j, "ellipsis", ellipsis);
    const std::string anchor = fields::String(j, "alignment");
    // A name that matches no entry leaves the alignment as it was.
    for (const auto& [name, value] : kAnchors) {
        if (name == anchor) {
            alignment = value;
        }
    }
}

}  // namespace engine
