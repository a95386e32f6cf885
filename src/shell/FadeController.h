#pragma once
// Makes a picture pulse while it is enabled: its alpha rises from 0 to 1 over fadeInTime, falls
// back to 0 over fadeOutTime, and so on. Disabled, the picture is fully opaque.

#include "engine/Component.h"

namespace engine {
class Image;
}

class FadeController : public engine::Component {
public:
    float fadeInTime = 1;
    float fadeOutTime = 1;
    engine::Image* sr = nullptr;  // its own image when none is set

    void OnEnable() override;
    void OnDisable() override;
    void Configure(const nlohmann::ordered_json& fields) override;

private:
    engine::Routine FadeIn();
    engine::Routine FadeOut();
    void StopFades();
    void SetAlpha(float alpha);

    engine::RoutineHandle m_coFadeIn;
    engine::RoutineHandle m_coFadeOut;
};
