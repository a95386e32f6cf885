#pragma once
// The arcade keypad's messages: the text between braces, one letter per button held ("U", "D",
// "L", "R" the triangle, "M" the quadrangle, "S" the circle), "!" and card data for an RF card
// read, or a text containing "ARCADE" when the keypad identifies itself.

#include <cstddef>
#include <optional>
#include <string>

class ZRSerialMsgKeypad {
public:
    // Longer texts are no keypad message.
    static constexpr std::size_t kMaxMessageBytes = 4096;

    // data with every "{" and "}" removed; none when nothing remains.
    static std::optional<std::string> Validate(const std::string& data);
};
