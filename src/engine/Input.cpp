/*
 * Turns raw button and key states into one-frame presses and releases by comparing each new state
 * with the held one. BeginFrame must come before the frame's setters, as it clears those marks but
 * leaves what is held.
 */
#include "engine/Input.h"

namespace engine {

float Input::GetAxis(std::string_view name) const
{
    const auto it = m_axes.find(name);
    return it == m_axes.end() ? 0.0f : it->second;
}

bool Input::GetButton(std::string_view name) const
{
    const auto it = m_buttons.find(name);
    return it != m_buttons.end() && it->second;
}

void Input::BeginFrame()
{
    m_mouseDown.fill(false);
    m_mouseUp.fill(false);
    m_keyDown.fill(false);
}

void Input::SetMouseButton(int button, bool down)
{
    if (!Valid(button)) {
        return;
    }
    if (down && !m_mouseHeld[button]) {
        m_mouseDown[button] = true;
    }
    if (!down && m_mouseHeld[button]) {
        m_mouseUp[button] = true;
    }
    m_mouseHeld[button] = down;
}

void Input::SetKey(Key key, bool down)
{
    // A repeated down while the key is held is not a new press.
    if (down && !m_keyHeld[Index(key)]) {
        m_keyDown[Index(key)] = true;
    }
    m_keyHeld[Index(key)] = down;
}

}  // namespace engine
