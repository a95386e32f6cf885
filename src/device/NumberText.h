#pragma once
// The conversions of device message values: a plain integer parse and a decimal number with a
// point, independent of the locale. Surrounding blanks and a leading "+" are accepted; anything
// else after the number, or a value out of range, is no number.

#include <optional>
#include <string_view>

class NumberText {
public:
    static std::optional<int> ToInt(std::string_view text);
    // May give infinity or NaN for texts that spell them; callers that need a finite value check.
    static std::optional<double> ToDouble(std::string_view text);
};
