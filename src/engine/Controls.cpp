/*
 * Keeps each control's value, updates the objects that show it and then calls the listener, so the
 * listener already finds the new state in place. Loading takes two steps: Configure only stores
 * the fields, since objects they refer to may not be built yet, and ResolveReferences finds those
 * objects and applies the stored value without notifying.
 */
#include "engine/Controls.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/JsonFields.h"
#include "engine/Log.h"
#include "engine/Text.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

GameObject* Reference(Component& component, const nlohmann::ordered_json& j, const char* key)
{
    const std::string path = fields::String(j, key);
    if (path.empty()) {
        return nullptr;
    }
    GameObject* found = component.Object().Find(path);
    if (!found) {
        Log::Error("{}: no object {} for {}", component.Object().Path(), path, key);
    }
    return found;
}

}  // namespace

void Toggle::SetIsOn(bool on, bool notify)
{
    const bool changed = on != m_isOn;
    m_isOn = on;
    // Set even when the value is unchanged, because ResolveReferences relies on this to show the
    // loaded state.
    if (graphic) {
        graphic->SetActive(on);
    }
    if (changed && notify && onValueChanged) {
        onValueChanged(on);
    }
}

void Toggle::Configure(const nlohmann::ordered_json& j)
{
    m_isOn = fields::Bool(j, "isOn", m_isOn);
}

void Toggle::ResolveReferences(const nlohmann::ordered_json& j)
{
    graphic = Reference(*this, j, "graphic");
    SetIsOn(m_isOn, false);
}

float Slider::NormalizedValue() const
{
    // A range that is empty or reversed gives 0 instead of dividing by zero; 15 in the range 10 to
    // 20 gives 0.5.
    return maxValue > minValue ? (m_value - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::SetValue(float value, bool notify)
{
    // std::clamp needs its bounds in order, hence the min and max for a reversed range.
    value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) {
        value = std::round(value);
    }
    // Compared after clamping and rounding: with whole numbers at 1, a request for 1.2 ends at 1
    // again and does not notify.
    const bool changed = value != m_value;
    m_value = value;
    Refresh();
    if (changed && notify && onValueChanged) {
        onValueChanged(value);
    }
}

void Slider::Refresh()
{
    if (fill) {
        if (auto* image = fill->GetComponent<Image>()) {
            if (image->fillMethod == FillMethod::None) {
                image->fillMethod = FillMethod::Horizontal;
            }
            image->fillAmount = NormalizedValue();
        }
    }
    if (handle && HasObject()) {
        const float width = Object().Size().x;
        Vector3 position = handle->LocalPosition();
        // Measured from the middle of the slider: at width 200 a normalised value of 0.25 puts the
        // handle at x = -50.
        position.x = -width / 2 + width * NormalizedValue();
        handle->SetLocalPosition(position);
    }
}

void Slider::Configure(const nlohmann::ordered_json& j)
{
    minValue = fields::Float(j, "min", minValue);
    maxValue = fields::Float(j, "max", maxValue);
    wholeNumbers = fields::Bool(j, "wholeNumbers", wholeNumbers);
    m_value = fields::Float(j, "value", m_value);
}

void Slider::ResolveReferences(const nlohmann::ordered_json& j)
{
    fill = Reference(*this, j, "fill");
    handle = Reference(*this, j, "handle");
    SetValue(m_value, false);
}

void Dropdown::SetValue(int value, bool notify)
{
    // Without options there is no range to clamp to, so the value stays as given and Refresh
    // leaves the caption alone.
    if (!options.empty()) {
        value = std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    }
    const bool changed = value != m_value;
    m_value = value;
    Refresh();
    if (changed && notify && onValueChanged) {
        onValueChanged(value);
    }
}

void Dropdown::Refresh()
{
    if (caption && m_value >= 0 && static_cast<std::size_t>(m_value) < options.size()) {
        caption->text = options[static_cast<std::size_t>(m_value)];
    }
}

void Dropdown::Configure(const nlohmann::ordered_json& j)
{
    if (const auto it = j.find("options"); it != j.end() && it->is_array()) {
        // A list in the file replaces the old options; entries that are not strings are skipped,
        // which moves later ones to a lower index.
        options.clear();
        for (const auto& option : *it) {
            if (option.is_string()) {
                options.push_back(option.get<std::string>());
            }
        }
    }
    m_value = fields::Int(j, "value", m_value);
}

void Dropdown::ResolveReferences(const nlohmann::ordered_json& j)
{
    if (GameObject* object = Reference(*this, j, "caption")) {
        caption = object->GetComponent<Text>();
    }
    SetValue(m_value, false);
}

}  // namespace engine
