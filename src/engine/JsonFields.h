/*
 * Looks up one field by key, checks its JSON type before converting it, and otherwise returns the
 * caller's fallback, so a component can pass in its current value to keep it.
 */
#pragma once
// Reading component fields from scene files: a missing or mistyped field gives the default, so a
// hand-edited scene never crashes the launcher (the loader logs what it cannot use).

#include "engine/Math.h"
#include "engine/RichText.h"

#include <nlohmann/json.hpp>

#include <string>

namespace engine::fields {

using Json = nlohmann::ordered_json;

inline float Float(const Json& j, const char* key, float fallback)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

inline int Int(const Json& j, const char* key, int fallback)
{
    const auto it = j.find(key);
    // A fraction is accepted and cut: 2.7 gives 2.
    return it != j.end() && it->is_number() ? it->get<int>() : fallback;
}

inline bool Bool(const Json& j, const char* key, bool fallback)
{
    const auto it = j.find(key);
    // Only a JSON true or false counts; 1 or "true" gives the fallback.
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline std::string String(const Json& j, const char* key, const std::string& fallback = {})
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// [x, y] or a single number for both.
inline Vector2 Vec2(const Json& j, const char* key, Vector2 fallback)
{
    const auto it = j.find(key);
    if (it == j.end()) {
        return fallback;
    }
    if (it->is_number()) {
        const float v = it->get<float>();
        return {v, v};
    }
    // Entries after the second are ignored. If either of the first two is missing or not a number,
    // the whole fallback is used rather than a half-read pair.
    if (it->is_array() && it->size() >= 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        return {(*it)[0].get<float>(), (*it)[1].get<float>()};
    }
    return fallback;
}

inline Vector3 Vec3(const Json& j, const char* key, Vector3 fallback)
{
    const auto it = j.find(key);
    if (it == j.end()) {
        return fallback;
    }
    if (it->is_number()) {
        const float v = it->get<float>();
        // One number sets x and y only: 2 over a fallback of (1, 1, 1) gives (2, 2, 1).
        return {v, v, fallback.z};
    }
    if (it->is_array() && it->size() >= 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        // A missing or mistyped third entry costs only z; x and y are still taken from the array.
        const float z = it->size() >= 3 && (*it)[2].is_number() ? (*it)[2].get<float>() : fallback.z;
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), z};
    }
    return fallback;
}

inline Color ColorField(const Json& j, const char* key, Color fallback)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        return fallback;
    }
    // Text that ParseColor cannot read ends in the fallback too.
    return ParseColor(it->get<std::string>()).value_or(fallback);
}

}  // namespace engine::fields
