#pragma once
// Reads a content server's JSON answer. Every answer the launcher relies on nests two or three
// levels; a body nested deeper is refused before it is parsed, since copying or comparing such a
// value recurses once per level and a 400 KB body of brackets would overflow the stack. A refused
// or broken body reads as no answer, which each caller already treats as a failed request.

#include <nlohmann/json.hpp>

#include <string_view>

class ServerAnswer {
public:
    using Json = nlohmann::ordered_json;

    // The parsed body, or a discarded value (logged with the request's name when too deep).
    static Json Parse(std::string_view body, std::string_view request);
};
