// The plugin UART's framing and connection handling on arbitrary line events. The input is a
// sequence of events: a byte L, then L bytes delivered as one text (L of 0 is a line error, 1 a
// single character, 255 a connect event).
#include "FuzzWorld.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzdevice::FuzzWorld& world = fuzzdevice::FuzzWorld::Get();
    Nativeuart& uart = *Nativeuart::Instance();
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = data[at++];
        if (length == 0) {
            uart.MsgSerlalError("fuzz");
            continue;
        }
        if (length == 255) {
            uart.MsgDeviceConnect(at < size && (data[at] & 1) ? "true" : "false");
            continue;
        }
        const std::size_t take = length < size - at ? length : size - at;
        uart.MsgReadData(std::string(reinterpret_cast<const char*>(data + at), take));
        at += take;
    }
    world.Drain();
    return 0;
}
