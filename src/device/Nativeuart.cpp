/*
 * Supplies the USB line's profile to the shared transport; its quit call is PowerOff, not the
 * internal line's Shutdown.
 */
#include "device/Nativeuart.h"

#include "host/DevicePlugin.h"

const PluginUartProfile Nativeuart::kProfile {
    "com.kestrion.nativeuart.nativeuartUSB2.NativeuartUSB",
    "/dev/ttyUSB1",
    "/dev/ttyUSB0",
    "USB uart : ",
    [](host::DevicePlugin& plugin) -> host::DeviceUart& { return plugin.UsbUart(); },
    [](host::DevicePlugin& plugin) { plugin.PowerOff(); },
};
