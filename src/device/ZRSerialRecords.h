#pragma once
// The plain records that the device link queues between parsing a message and dispatching it on
// the main loop: a shot as a screen point, a key string, a sensor status code, a JSON answer.

#include <nlohmann/json.hpp>

#include <string>

struct SRecvSensor {
    float x = 0;
    float y = 0;  // negated: the receiver adds the screen height
};

struct SRecvKeypad {
    std::string keys;
};

struct SRecvError {
    int ErrorCode = 0;
};

struct SRecvJson {
    nlohmann::ordered_json json;
};
