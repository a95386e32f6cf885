#pragma once
// A short-lived hit mark: it starts large (the mark creation then sizes it for the screen) and
// hides itself 0.15 seconds after its first frame.

#include "engine/Component.h"

class PrefabBulletAnim : public engine::Component {
public:
    static constexpr double kHideDelay = 0.15;

    void Awake() override;
    void Start() override;
    void Hide();
};
