/*
 * Both conversions trim the text, let std::from_chars read it, and accept the value only if no
 * character is left over.
 */
#include "device/NumberText.h"

#include <charconv>

namespace {

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars refuses a leading plus, so "+5" is cut to "5"; "+-5" keeps its plus and so gives
    // no value.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    return text;
}

template <typename T>
std::optional<T> Convert(std::string_view text)
{
    text = Trim(text);
    T value {};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // For "12a" the parse itself succeeds but stops at the "a", so ptr differs from end.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int> NumberText::ToInt(std::string_view text)
{
    return Convert<int>(text);
}

std::optional<double> NumberText::ToDouble(std::string_view text)
{
    return Convert<double>(text);
}
