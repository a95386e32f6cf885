#include "shell/FadeController.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/JsonFields.h"
#include "engine/World.h"

#include <algorithm>

void FadeController::Configure(const nlohmann::ordered_json& fields)
{
    fadeInTime = engine::fields::Float(fields, "fadeInTime", fadeInTime);
    fadeOutTime = engine::fields::Float(fields, "fadeOutTime", fadeOutTime);
}

void FadeController::OnEnable()
{
    if (!sr) {
        sr = Object().GetComponent<engine::Image>();
    }
    StopFades();
    if (!sr) {
        return;  // nothing to fade
    }
    SetAlpha(0);
    m_coFadeIn = StartRoutine(FadeIn());
}

void FadeController::OnDisable()
{
    SetAlpha(1);
    StopFades();
}

void FadeController::StopFades()
{
    StopRoutine(m_coFadeIn);
    StopRoutine(m_coFadeOut);
    m_coFadeIn = {};
    m_coFadeOut = {};
}

void FadeController::SetAlpha(float alpha)
{
    if (sr) {
        sr->color.a = alpha;
    }
}

// Each fade hands over one frame after it reached its end, so two zero-length fades still
// alternate once per frame instead of starting each other endlessly within one frame.
engine::Routine FadeController::FadeIn()
{
    while (sr->color.a < 1.0f) {
        const float step = fadeInTime > 0 ? static_cast<float>(GetWorld().DeltaTime()) / fadeInTime : 1.0f;
        SetAlpha(std::min(1.0f, sr->color.a + step));
        co_await engine::NextFrame{};
    }
    m_coFadeOut = StartRoutine(FadeOut());
}

engine::Routine FadeController::FadeOut()
{
    while (sr->color.a > 0.0f) {
        const float step = fadeOutTime > 0 ? static_cast<float>(GetWorld().DeltaTime()) / fadeOutTime : 1.0f;
        SetAlpha(std::max(0.0f, sr->color.a - step));
        co_await engine::NextFrame{};
    }
    m_coFadeIn = StartRoutine(FadeIn());
}
