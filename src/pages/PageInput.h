#pragma once
// What every page does with a tap or a key the same way: the hit test through the main camera
// (topmost object first), matching hit names by substring, the screen bounds check, and the
// confirmation sounds ("Button" and "Move" of group "Etc", "MissA1" of group "MissA").

#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

class PageInput {
public:
    static std::vector<engine::GameObject*> HitObjects(float x, float y);
    static engine::GameObject* FirstHit(float x, float y);
    static bool NameContains(const engine::GameObject* object, std::string_view part);
    // Inside the 1080 x 1920 screen, edges included.
    static bool OnScreen(float x, float y);

    static void PlayButton();
    static void PlayMove();
    static void PlayMiss();
};
