#pragma once
// The connected joysticks, opened as they are plugged in and closed as they go, read once per
// frame into the launcher's joystick inputs: axes "Vertical" (up positive) and "Horizontal"
// (right positive) from the left stick or the hat / d-pad, buttons "Fire2" and "Fire3", and the
// names of the connected joysticks. A device with a game controller mapping is read through it
// (Fire2 = B, Fire3 = X); any other joystick raw (axes 0 and 1, hat 0, Fire2 = button 1,
// Fire3 = button 2), which are the same positions on a common pad.

#include <string>
#include <vector>

#include <SDL_joystick.h>

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {
class Input;
}

namespace host::sdl {

class JoystickSet {
public:
    // Below this deflection an axis reads 0, so a worn stick at rest does not count as pushed.
    static constexpr float kDeadZone = 0.19f;
    static constexpr int kFire2Button = 1;
    static constexpr int kFire3Button = 2;

    JoystickSet() = default;
    JoystickSet(const JoystickSet&) = delete;
    JoystickSet& operator=(const JoystickSet&) = delete;
    ~JoystickSet();

    // SDL_JOYDEVICEADDED (a device index) and SDL_JOYDEVICEREMOVED (an instance id).
    void Added(int deviceIndex);
    void Removed(SDL_JoystickID instance);
    void Update(engine::Input& input) const;

    std::size_t Count() const { return m_devices.size(); }

    // A raw axis value (-32768 to 32767) to -1..1 with the dead zone applied.
    static float AxisValue(int raw);

private:
    struct Device {
        SDL_JoystickID instance = -1;
        SDL_Joystick* joystick = nullptr;
        SDL_GameController* controller = nullptr;  // owns the joystick when set
        std::string name;
    };
    static void Close(Device& device);

    std::vector<Device> m_devices;
};

}  // namespace host::sdl
