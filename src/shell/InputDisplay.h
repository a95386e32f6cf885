#pragma once
// The hit marks: every accepted tap or shot leaves a copy of "Prefab/Bullet" on the layer
// "InputDisplay" at the point where it landed; pages hide the newest one after a delay or clear
// them all when they close.

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SingletonA.h"

#include <memory>
#include <optional>

namespace engine {
class GameObject;
struct Prefab;
}  // namespace engine

class InputDisplay : public engine::SingletonA<InputDisplay> {
public:
    static constexpr double kDefaultWait = 0.2;

    // A mark for the screen pixel (origin bottom-left).
    void Display(float fPointX, float fPointY);
    // Hides the newest mark after the delay (0.2 s when none is given); start it as a routine.
    engine::Routine HideObjcet(std::optional<double> wait = std::nullopt);
    void Clear();

    // Screen pixels to layer units: the canvas width over the screen width.
    float Scale() const { return m_fScale; }
    // Where the last mark was placed, in layer units.
    engine::Vector2 LastPosition() const { return m_vec; }
    engine::GameObject* Layer() const { return m_goInputDisplay; }

private:
    friend class engine::SingletonA<InputDisplay>;
    InputDisplay();

    engine::GameObject* m_goInputDisplay = nullptr;
    std::shared_ptr<const engine::Prefab> m_goBulletPrefab;
    float m_fScale = 1.0f;
    engine::Vector2 m_vec;
    double wait = kDefaultWait;
};
