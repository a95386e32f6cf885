#pragma once
// The plugin UART transport of the USB serial adapter ("NativeuartUSB"): "/dev/ttyUSB1" at SDK
// level 20 or lower, "/dev/ttyUSB0" at 23. Either device may be on it.

#include "device/PluginUart.h"

class Nativeuart final : public PluginUart<Nativeuart> {
public:
    static const PluginUartProfile kProfile;

    Nativeuart() : PluginUart(kProfile) {}
};
