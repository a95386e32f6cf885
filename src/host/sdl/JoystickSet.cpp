/*
 * Keeps a list of open devices and folds their state into one set of inputs. Added and Removed
 * change the list as SDL reports devices, and Update polls every device in it, merges the results
 * into a single Reading and writes that to the input once. SDL has to refresh its joystick state,
 * by pumping events or an explicit update, before Update can see new values.
 */
#include "host/sdl/JoystickSet.h"

#include "engine/Input.h"
#include "engine/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace host::sdl {
namespace {

// One frame's state of all devices together. It starts neutral, so with no device everything reads
// as released.
struct Reading {
    float horizontal = 0;
    float vertical = 0;
    bool fire2 = false;
    bool fire3 = false;
};

// The stronger push wins when several joysticks are held at once.
void Merge(float& into, float value)
{
    // Compares size without sign: -0.8 beats 0.5 and stays -0.8. On a tie the earlier value stays,
    // so 1 followed by -1 gives 1.
    if (std::fabs(value) > std::fabs(into)) {
        into = value;
    }
}

void MergeDirections(Reading& reading, bool up, bool down, bool left, bool right)
{
    // Up wins over down, and right over left, if both are reported. An idle pad gives 0, which
    // never replaces a stick's push.
    Merge(reading.vertical, up ? 1.0f : down ? -1.0f : 0.0f);
    Merge(reading.horizontal, right ? 1.0f : left ? -1.0f : 0.0f);
}

}  // namespace

JoystickSet::~JoystickSet()
{
    for (Device& device : m_devices) {
        Close(device);
    }
}

void JoystickSet::Close(Device& device)
{
    // Closing the controller also releases the joystick it owns, so only one of the two may be
    // closed.
    if (device.controller) {
        SDL_GameControllerClose(device.controller);
    } else if (device.joystick) {
        SDL_JoystickClose(device.joystick);
    }
    device.controller = nullptr;
    device.joystick = nullptr;
}

void JoystickSet::Added(int deviceIndex)
{
    // The device index is only a position in SDL's current list and shifts as devices come and go.
    // The instance id stays with the device until it is unplugged, so that is what Removed
    // searches for.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A repeated event for a device already in the list is ignored, otherwise it would be opened
    // and named twice.
    if (instance < 0 || std::any_of(m_devices.begin(), m_devices.end(),
                                    [instance](const Device& d) { return d.instance == instance; })) {
        return;
    }
    Device device;
    device.instance = instance;
    if (SDL_IsGameController(deviceIndex)) {
        device.controller = SDL_GameControllerOpen(deviceIndex);
        device.joystick = device.controller ? SDL_GameControllerGetJoystick(device.controller) : nullptr;
    }
    // Reached by devices without a mapping and by those whose controller could not be opened; they
    // are read raw.
    if (!device.joystick) {
        device.joystick = SDL_JoystickOpen(deviceIndex);
    }
    if (!device.joystick) {
        engine::Log::Error("Could not open the joystick {}: {}", deviceIndex, SDL_GetError());
        return;
    }
    const char* name =
        device.controller ? SDL_GameControllerName(device.controller) : SDL_JoystickName(device.joystick);
    // SDL may return null for the name, which a std::string cannot be built from.
    device.name = name ? name : "Joystick";
    engine::Log::Info("Joystick connected: {}", device.name);
    m_devices.push_back(std::move(device));
}

void JoystickSet::Removed(SDL_JoystickID instance)
{
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [instance](const Device& d) { return d.instance == instance; });
    // A device that could not be opened was never listed, so its removal ends here.
    if (it == m_devices.end()) {
        return;
    }
    engine::Log::Info("Joystick disconnected: {}", it->name);
    Close(*it);
    m_devices.erase(it);
}

float JoystickSet::AxisValue(int raw)
{
    // The raw range is lopsided: -32768 / 32767 is slightly below -1 and is clamped to -1.
    const float value = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // Values past the dead zone are not rescaled. Raw 6000 is about 0.183 and reads 0, while raw
    // 6500 is about 0.198 and passes unchanged, so the output jumps from 0 to about 0.19.
    return std::fabs(value) < kDeadZone ? 0.0f : value;
}

void JoystickSet::Update(engine::Input& input) const
{
    Reading reading;
    std::vector<std::string> names;
    for (const Device& device : m_devices) {
        names.push_back(device.name);
        if (SDL_GameController* pad = device.controller) {
            Merge(reading.horizontal, AxisValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)));
            // SDL's y axis points down; the launcher's "Vertical" is positive upwards.
            Merge(reading.vertical, -AxisValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)));
            MergeDirections(reading, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0,
                            SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0,
                            SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0,
                            SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0);
            reading.fire2 = reading.fire2 || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) != 0;
            reading.fire3 = reading.fire3 || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_X) != 0;
            // The mapping already covers this device. Reading it raw as well could count its
            // buttons and axes under other meanings.
            continue;
        }
        SDL_Joystick* stick = device.joystick;
        // Devices with fewer than two axes, such as some button boxes, contribute only their hat
        // and buttons.
        if (SDL_JoystickNumAxes(stick) >= 2) {
            Merge(reading.horizontal, AxisValue(SDL_JoystickGetAxis(stick, 0)));
            Merge(reading.vertical, -AxisValue(SDL_JoystickGetAxis(stick, 1)));
        }
        if (SDL_JoystickNumHats(stick) >= 1) {
            const Uint8 hat = SDL_JoystickGetHat(stick, 0);
            MergeDirections(reading, (hat & SDL_HAT_UP) != 0, (hat & SDL_HAT_DOWN) != 0, (hat & SDL_HAT_LEFT) != 0,
                            (hat & SDL_HAT_RIGHT) != 0);
        }
        reading.fire2 = reading.fire2 || SDL_JoystickGetButton(stick, kFire2Button) != 0;
        reading.fire3 = reading.fire3 || SDL_JoystickGetButton(stick, kFire3Button) != 0;
    }
    // Written even when no device is left, so unplugging a stick while it is pushed sets the axes
    // to 0 and the buttons to released.
    input.SetAxis("Horizontal", reading.horizontal);
    input.SetAxis("Vertical", reading.vertical);
    input.SetButton("Fire2", reading.fire2);
    input.SetButton("Fire3", reading.fire3);
    input.SetJoystickNames(std::move(names));
}

}  // namespace host::sdl
