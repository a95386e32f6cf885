// The keypad's messages, as a plugin line delivers them whole and as the link takes them.
#include "FuzzWorld.h"

#include "device/ZRSerialMsgKeypad.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzdevice::FuzzWorld& world = fuzzdevice::FuzzWorld::Get();
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (const auto keys = ZRSerialMsgKeypad::Validate(input)) {
        if (keys->find_first_of("{}") != std::string::npos || keys->empty()) {
            __builtin_trap();  // the braces must be gone and an empty result is no message
        }
    }
    world.Link().OnRecv(input, static_cast<int>(ENUM_SERIAL_TYPE::Keypad));
    world.Drain();
    return 0;
}
