/*
 * Gives the internal line its profile, with Shutdown as the quit call, and forwards the
 * full-screen check.
 */
#include "device/NativeInternaluart.h"

#include "host/DevicePlugin.h"

const PluginUartProfile NativeInternaluart::kProfile {
    "com.kestrion.nativeuart.nativeuart.Nativeuart",
    "/dev/ttyUSB0",
    "/dev/ttyS1",
    "internal uart : ",
    [](host::DevicePlugin& plugin) -> host::DeviceUart& { return plugin.InternalUart(); },
    [](host::DevicePlugin& plugin) { plugin.Shutdown(); },
};

void NativeInternaluart::FullScreenCheck()
{
    // context is null without a device plugin, and the check is then skipped.
    if (context) {
        context->FullScreenModeCheckCilck();
    }
}
