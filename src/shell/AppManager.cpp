#include "shell/AppManager.h"

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "engine/Log.h"
#include "engine/World.h"

int AppManager::ScreenTypeConv(int type)
{
    switch (type) {
    case 0:
        return 32;
    case 1:
        return 50;
    case 2:
        return 20;
    case 3:
        return 24;
    case 4:
        return 27;
    default:
        return type;
    }
}

void AppManager::Quit()
{
    if (engine::World* world = engine::World::Current()) {
        world->RequestQuit();
    } else {
        engine::Log::Error("Quit without a running world.");
    }
    // "Shutdown" belongs to the internal UART class and "PowerOff" to the USB one; without a
    // plugin (the desktop) both do nothing and quitting only ends the program.
    if (NativeInternaluart* internal = NativeInternaluart::Instance()) {
        internal->AppQuit();
    }
    if (Nativeuart* usb = Nativeuart::Instance()) {
        usb->AppQuit();
    }
}

void AppManager::SetDevicePlugin(host::DevicePlugin* plugin, host::SerialPortList ports)
{
    DeviceLinkSetup::Init(plugin, std::move(ports));
}

host::DevicePlugin* AppManager::GetDevicePlugin()
{
    return DeviceLinkSetup::Plugin();
}
