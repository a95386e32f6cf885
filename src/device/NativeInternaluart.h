#pragma once
// The plugin UART transport of the internal UART ("Nativeuart"): "/dev/ttyUSB0" at SDK level 20
// or lower, "/dev/ttyS1" at 23. Either device may be on it. The internal class also confirms
// full-screen mode after a first start.

#include "device/PluginUart.h"

class NativeInternaluart final : public PluginUart<NativeInternaluart> {
public:
    static const PluginUartProfile kProfile;

    NativeInternaluart() : PluginUart(kProfile) {}

    // "FullScreenModeCheckCilck", called by the main loop 3 s after a first start.
    void FullScreenCheck();
};
