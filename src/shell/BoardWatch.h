#pragma once
// Whether the sensor board and the keypad are connected, for the command post's marks and the
// log. The link manager's flags can flicker while a missing board's line retries every 2 s, so
// the watch logs a board once per change of its state, and a sensor board still missing 10 s
// after the start once, with the ports that were tried; the command post takes that notice once.

#include "engine/Routine.h"
#include "engine/Singleton.h"

#include <optional>
#include <string>

class BoardWatch : public engine::Singleton<BoardWatch> {
public:
    static constexpr double kMissingAfterSeconds = 10.0;
    static constexpr const char* strSensorMissing = "THE SENSOR BOARD IS NOT CONNECTED.";

    // Starts watching; the start-up calls it once, after the device link has started.
    void StartA();
    bool SensorConnected() const { return bIsSensor; }
    bool KeypadConnected() const { return bIsKeypad; }
    // The sensor board's notice, once in a run: its text with the ports tried, then nullopt.
    std::optional<std::string> TakeSensorNotice();
    // Where the sensor board was looked for: the plugin lines' device files, or the serial ports.
    static std::string PortsTried();

private:
    engine::Routine CoWatch();
    void Watch(bool sensor, bool keypad, double elapsed);

    bool bIsSensor = false;
    bool bIsKeypad = false;
    bool bIsSensorSeen = false;
    bool bIsKeypadSeen = false;
    bool bIsMissingLogged = false;
    std::optional<std::string> strNotice;
    bool bIsNoticeTaken = false;
    engine::RoutineHandle coWatch;
};
