/*
 * Polls the device link's two connection flags every frame and turns their changes into log lines
 * and failure counts. StartA runs CoWatch, which hands the flags and the elapsed time to Watch.
 * Watch keeps each board's last state and, once the waiting time is over, writes the notice that
 * TakeSensorNotice hands out a single time.
 */
#include "shell/BoardWatch.h"

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "storage/FailureCount.h"

#include <fmt/format.h>

void BoardWatch::StartA()
{
    // Ends an earlier watch first, so that two never run side by side and share the same flags.
    StopRoutine(coWatch);
    coWatch = StartRoutine(CoWatch());
}

std::optional<std::string> BoardWatch::TakeSensorNotice()
{
    if (!strNotice || bIsNoticeTaken) {
        return std::nullopt;
    }
    bIsNoticeTaken = true;
    return strNotice;
}

std::string BoardWatch::PortsTried()
{
    std::vector<std::string> ports;
    if (DeviceLinkSetup::Plugin()) {
        for (const std::string* file : {Nativeuart::Instance() ? &Nativeuart::Instance()->strDeviceFile : nullptr,
                                        NativeInternaluart::Instance() ? &NativeInternaluart::Instance()->strDeviceFile
                                                                       : nullptr}) {
            if (file && !file->empty()) {
                ports.push_back(*file);
            }
        }
    } else {
        ports = DeviceLinkSetup::Ports().List();
    }
    return ports.empty() ? std::string("no serial port") : fmt::format("{}", fmt::join(ports, ", "));
}

engine::Routine BoardWatch::CoWatch()
{
    const double started = GetWorld().Time();
    for (;;) {
        // Looked up again each frame; without a link both boards count as disconnected.
        const ZRSerialInterface* link = ZRSerialInterface::Instance();
        Watch(link && link->bIsConnectSensor, link && link->bIsConnectKeypad, GetWorld().Time() - started);
        co_await engine::NextFrame{};
    }
}

void BoardWatch::Watch(bool sensor, bool keypad, double elapsed)
{
    // The kept state starts as false, so a board absent from the start causes no change here and
    // is reported only by the check after the wait.
    if (sensor != bIsSensor) {
        bIsSensor = sensor;
        if (sensor) {
            engine::Log::Info("sensor board connected");
        } else {
            FailureCount::Add(FailureKind::Board);
            engine::Log::Warning("sensor board disconnected");
        }
        bIsSensorSeen = bIsSensorSeen || sensor;
    }
    if (keypad != bIsKeypad) {
        bIsKeypad = keypad;
        if (keypad) {
            engine::Log::Info("keypad connected");
        } else {
            FailureCount::Add(FailureKind::Board);
            engine::Log::Warning("keypad disconnected");
        }
        bIsKeypadSeen = bIsKeypadSeen || keypad;
    }
    if (bIsMissingLogged || elapsed <= kMissingAfterSeconds) {
        return;
    }
    bIsMissingLogged = true;
    const std::string ports = PortsTried();
    // The seen flag leaves out a board that connected at 4 s and dropped at 9 s: its loss was
    // already logged and counted above, and would otherwise count twice.
    if (!bIsSensor && !bIsSensorSeen) {
        FailureCount::Add(FailureKind::Board);
        engine::Log::Warning("sensor board not connected {} s after the start (tried {})", kMissingAfterSeconds, ports);
        strNotice = fmt::format("{}\nTRIED {}", strSensorMissing, ports);
    }
    if (!bIsKeypad && !bIsKeypadSeen) {
        FailureCount::Add(FailureKind::Board);
        engine::Log::Warning("keypad not connected {} s after the start (tried {})", kMissingAfterSeconds, ports);
    }
}
