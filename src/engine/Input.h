#pragma once
// The input state of one frame, written by the front end before the frame's work and read by
// the launcher's per-frame polling: pointer, keys, joystick axes and buttons, connected joysticks.

#include "engine/Math.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Key {
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Return,
    LeftShift,
    LeftAlt,
    LeftControl,
    Escape,
    Space,
    Count
};

class Input {
public:
    // Pointer position in screen pixels, origin bottom-left.
    Vector2 MousePosition() const { return m_mousePosition; }
    bool GetMouseButton(int button) const { return Valid(button) && m_mouseHeld[button]; }
    bool GetMouseButtonDown(int button) const { return Valid(button) && m_mouseDown[button]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && m_mouseUp[button]; }

    bool GetKey(Key key) const { return m_keyHeld[Index(key)]; }
    bool GetKeyDown(Key key) const { return m_keyDown[Index(key)]; }

    // "Vertical", "Horizontal": -1 to 1; "Fire2", "Fire3": held.
    float GetAxis(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    const std::vector<std::string>& GetJoystickNames() const { return m_joysticks; }

    // Front-end side. BeginFrame clears this frame's presses and releases.
    void BeginFrame();
    void SetMousePosition(Vector2 position) { m_mousePosition = position; }
    void SetMouseButton(int button, bool down);
    void SetKey(Key key, bool down);
    void SetAxis(const std::string& name, float value) { m_axes[name] = value; }
    void SetButton(const std::string& name, bool held) { m_buttons[name] = held; }
    void SetJoystickNames(std::vector<std::string> names) { m_joysticks = std::move(names); }

private:
    static constexpr int kButtons = 3;
    static bool Valid(int button) { return button >= 0 && button < kButtons; }
    static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

    Vector2 m_mousePosition;
    std::array<bool, kButtons> m_mouseHeld{};
    std::array<bool, kButtons> m_mouseDown{};
    std::array<bool, kButtons> m_mouseUp{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_keyHeld{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_keyDown{};
    std::map<std::string, float, std::less<>> m_axes;
    std::map<std::string, bool, std::less<>> m_buttons;
    std::vector<std::string> m_joysticks;
};

}  // namespace engine
