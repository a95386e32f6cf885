#pragma once
// Whole numbers read from stored documents. A document may have been edited by hand or written by
// another program, so a number in it can be anything JSON allows (2^63 - 1, -2^63, 1e300); it is
// brought into the range its use allows before any arithmetic or time conversion, where an
// out-of-range value would overflow.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace stored {

// The value clamped to [min, max] when it is a JSON number (a finite one, for a fraction), else
// nullopt.
inline std::optional<std::int64_t> ClampedInteger(const nlohmann::ordered_json& value, std::int64_t min,
                                                  std::int64_t max)
{
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (max < 0 || number > static_cast<std::uint64_t>(max)) {
            return max;
        }
        return std::max(min, static_cast<std::int64_t>(number));
    }
    if (value.is_number_integer()) {
        return std::clamp(value.get<std::int64_t>(), min, max);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        if (number <= static_cast<double>(min)) {
            return min;
        }
        if (number >= static_cast<double>(max)) {
            return max;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// The value when it is a JSON integer within [min, max], else nullopt.
inline std::optional<std::int64_t> IntegerIn(const nlohmann::ordered_json& value, std::int64_t min, std::int64_t max)
{
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (max < 0 || number > static_cast<std::uint64_t>(max)) {
            return std::nullopt;
        }
        const auto fitting = static_cast<std::int64_t>(number);
        return fitting >= min ? std::optional(fitting) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const std::int64_t number = value.get<std::int64_t>();
        return number >= min && number <= max ? std::optional(number) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace stored
