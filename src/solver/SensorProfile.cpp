/*
 * Turns a profile document into a SensorProfile, or refuses it as a whole. Parse runs the readers
 * in one chain that stops at the first failure; each reader looks up its key, passes the values
 * through Number and, on failure, leaves the reason through Fail. The values go into a local
 * object, so a caller never sees a profile that is half read.
 */
#include "solver/SensorProfile.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace KestrionMath {
namespace {

using Json = nlohmann::ordered_json;

// A JSON number, or a text holding a decimal number with a point.
std::optional<double> Number(const Json& value)
{
    double out = 0;
    if (value.is_number()) {
        out = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::size_t begin = text.find_first_not_of(" \t");
        std::size_t end = text.find_last_not_of(" \t");
        if (begin == std::string::npos) {
            return std::nullopt;
        }
        const char* first = text.data() + begin;
        const char* last = text.data() + end + 1;
        // from_chars takes no leading plus sign, so it is skipped here; a text of "+" alone then
        // leaves an empty range, which from_chars reports as an error.
        if (*first == '+') {
            ++first;
        }
        const auto result = std::from_chars(first, last, out);
        // The whole trimmed text must be consumed: "12.5mm" stops at the first m and is refused
        // instead of being read as 12.5.
        if (result.ec != std::errc() || result.ptr != last) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // from_chars also accepts texts such as "inf" and "nan", which pass the test above.
    if (!std::isfinite(out)) {
        return std::nullopt;
    }
    return out;
}

// Returns false in every case, so that a reader or a condition can fail and name its key in one
// expression; error may be null.
bool Fail(std::string* error, const char* key, const char* problem)
{
    if (error) {
        *error = std::string("\"") + key + "\" " + problem;
    }
    return false;
}

bool ReadNumber(const Json& profile, const char* key, double& out, std::string* error)
{
    const auto it = profile.find(key);
    if (it == profile.end()) {
        return Fail(error, key, "is missing");
    }
    const auto value = Number(*it);
    if (!value) {
        return Fail(error, key, "is not a number");
    }
    out = *value;
    return true;
}

bool ReadArray(const Json& profile, const char* key, double* out, std::size_t count, std::string* error)
{
    const auto it = profile.find(key);
    if (it == profile.end()) {
        return Fail(error, key, "is missing");
    }
    // Extra elements are accepted and ignored; only the first count are read.
    if (!it->is_array() || it->size() < count) {
        return Fail(error, key, "is not an array of enough numbers");
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = Number((*it)[i]);
        if (!value) {
            return Fail(error, key, "holds a value that is not a number");
        }
        out[i] = *value;
    }
    return true;
}

bool ReadPair(const Json& profile, const char* key, Coords& out, bool positive, std::string* error)
{
    double values[2] = {0, 0};
    if (!ReadArray(profile, key, values, 2, error)) {
        return false;
    }
    if (positive && (values[0] <= 0 || values[1] <= 0)) {
        return Fail(error, key, "must hold two sizes above zero");
    }
    out = {values[0], values[1]};
    return true;
}

}  // namespace

std::optional<SensorProfile> SensorProfile::Parse(const Json& profile, std::string* error)
{
    if (!profile.is_object()) {
        if (error) {
            *error = "the profile is not a JSON object";
        }
        return std::nullopt;
    }
    SensorProfile p;
    double type = 0;
    // The range test on the type keeps the later cast to int defined, as 2e9 lies below the int
    // limit of 2147483647. A type of 3.0 passes, 3.5 does not.
    const bool ok = ReadNumber(profile, "v", p.v, error) && ReadNumber(profile, "sp", p.sp, error) &&
                    ReadNumber(profile, "type", type, error) &&
                    ((type == std::trunc(type) && std::fabs(type) < 2e9) || Fail(error, "type", "is not a whole number")) &&
                    ReadPair(profile, "m_mm", p.monitorSizeMm, true, error) &&
                    ReadPair(profile, "s_mm", p.sensorSizeMm, true, error) &&
                    ReadPair(profile, "o_mm", p.monitorOffsetMm, false, error) &&
                    ReadPair(profile, "m_p", p.monitorSizePixel, true, error) &&
                    ReadPair(profile, "m_ctp", p.monitorCenterPos, false, error) &&
                    ReadArray(profile, "s_ofs", p.sensorOffsets.data(), 4, error);
    if (!ok) {
        return std::nullopt;
    }
    p.type = static_cast<int>(type);
    return p;
}

}  // namespace KestrionMath
