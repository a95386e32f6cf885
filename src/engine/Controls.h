#pragma once
// The interactive elements the settings pages use: toggle, slider and drop-down. They hold their
// value and tell a listener when it changes; pages drive them from taps and keys.

#include "engine/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Text;

class Toggle : public Component {
public:
    std::function<void(bool)> onValueChanged;
    GameObject* graphic = nullptr;  // shown while on

    bool IsOn() const { return m_isOn; }
    void SetIsOn(bool on, bool notify = true);

    void Configure(const nlohmann::ordered_json& fields) override;
    void ResolveReferences(const nlohmann::ordered_json& fields) override;

private:
    bool m_isOn = false;
};

class Slider : public Component {
public:
    std::function<void(float)> onValueChanged;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    GameObject* fill = nullptr;    // an Image whose fill amount follows the value
    GameObject* handle = nullptr;  // moved along the slider's width

    float Value() const { return m_value; }
    float NormalizedValue() const;
    void SetValue(float value, bool notify = true);

    void Configure(const nlohmann::ordered_json& fields) override;
    void ResolveReferences(const nlohmann::ordered_json& fields) override;

private:
    void Refresh();
    float m_value = 0;
};

class Dropdown : public Component {
public:
    std::function<void(int)> onValueChanged;
    std::vector<std::string> options;
    Text* caption = nullptr;  // shows the chosen option

    int Value() const { return m_value; }
    void SetValue(int value, bool notify = true);

    void Configure(const nlohmann::ordered_json& fields) override;
    void ResolveReferences(const nlohmann::ordered_json& fields) override;

private:
    void Refresh();
    int m_value = 0;
};

}  // namespace engine
