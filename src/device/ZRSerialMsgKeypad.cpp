/*
 * Strips the braces from a keypad text and refuses one that is too long or leaves nothing:
 * "{U}{D}" gives "UD", "{}" gives none.
 */
#include "device/ZRSerialMsgKeypad.h"

std::optional<std::string> ZRSerialMsgKeypad::Validate(const std::string& data)
{
    if (data.size() > kMaxMessageBytes) {
        return std::nullopt;
    }
    std::string keys;
    keys.reserve(data.size());
    for (char ch : data) {
        if (ch != '{' && ch != '}') {
            keys.push_back(ch);
        }
    }
    if (keys.empty()) {
        return std::nullopt;
    }
    return keys;
}
