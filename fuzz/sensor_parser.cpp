// The sensor board's messages: collecting fragments, parsing, classifying, solving and queueing.
// A newline in the input ends a fragment, so the fuzzer can tear messages anywhere.
#include "FuzzWorld.h"

#include "device/ZRSerialMsgSensor.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzdevice::FuzzWorld& world = fuzzdevice::FuzzWorld::Get();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = input.find('\n', start);
        const std::string fragment = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        world.Link().OnRecv(fragment, static_cast<int>(ENUM_SERIAL_TYPE::Sensor));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // The member accessors on whatever the whole input parses to. An input of one fragment was
    // just parsed whole by the link, which calls them itself: parsing it again only halves the rate.
    ZRSerialMsgSensor::DropPartial();
    const bool torn = input.find('\n') != std::string::npos;
    if (const auto json = torn ? ZRSerialMsgSensor::Validate(input) : std::nullopt) {
        for (std::size_t i = 0; i <= json->size(); ++i) {
            (void)ZRSerialMsgSensor::GetKey(&*json, i);
            (void)ZRSerialMsgSensor::GetValue(&*json, i);
        }
        (void)ZRSerialMsgSensor::GetTemp(&*json);
        (void)ZRSerialMsgSensor::ToPosition(&*json);
    }
    ZRSerialMsgSensor::DropPartial();
    world.Drain();
    return 0;
}
