#pragma once
// What every page does with a tap or a key the same way: the hit test through the main camera
// (topmost object first), telling which of the controls bound at StartA a hit is, the screen
// bounds check, and the confirmation sounds ("Button" and "Move" of group "Etc", "MissA1" of
// group "MissA"). Hits are compared with the bound objects, not by name, so a renamed control
// is caught once at start-up by the page's binder.

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

class PageInput {
public:
    static std::vector<engine::GameObject*> HitObjects(float x, float y);
    static engine::GameObject* FirstHit(float x, float y);
    // The hit is this bound control (a control that was not found is never hit).
    static bool Is(const engine::GameObject* hit, const engine::GameObject* control)
    {
        return hit != nullptr && hit == control;
    }
    static bool IsAny(const engine::GameObject* hit, std::initializer_list<const engine::GameObject*> controls)
    {
        return std::any_of(controls.begin(), controls.end(), [hit](const auto* c) { return Is(hit, c); });
    }
    // Some hit of the tap is one of these controls.
    template <typename Controls>
    static bool AnyHit(const std::vector<engine::GameObject*>& hits, const Controls& controls)
    {
        return std::any_of(hits.begin(), hits.end(), [&controls](const engine::GameObject* hit) {
            return std::any_of(std::begin(controls), std::end(controls), [hit](const auto* c) { return Is(hit, c); });
        });
    }
    // The value bound to the hit control, such as a tab header's index.
    template <typename Value>
    static std::optional<Value> Lookup(const std::map<const engine::GameObject*, Value>& bound,
                                       const engine::GameObject* hit)
    {
        const auto found = hit ? bound.find(hit) : bound.end();
        return found == bound.end() ? std::nullopt : std::optional<Value>(found->second);
    }
    // Inside the 1080 x 1920 screen, edges included.
    static bool OnScreen(float x, float y);

    static void PlayButton();
    static void PlayMove();
    static void PlayMiss();
};
