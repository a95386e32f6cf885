#pragma once
// Small class-wide helpers: the switchable error log, appending to a text file, digit and text
// conversions, time spans, camera and point-query shortcuts, copying a component, and debug
// lines drawn into the scene while the log switch is on.

#include "engine/Log.h"
#include "engine/Math.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {
class Camera;
class Component;
class GameObject;
}  // namespace engine

enum class ENUM_DEV_MODE : std::int32_t { Debug = 0, Release = 1 };

class ZRUtils {
public:
    using TimeSpan = std::chrono::system_clock::duration;
    using DateTime = std::chrono::system_clock::time_point;

    static inline ENUM_DEV_MODE m_devMode = ENUM_DEV_MODE::Debug;
    // Switches the error log (the engine's switchable error log, so that the layers below the
    // shell obey it too) and the debug drawings.
    static inline std::atomic<bool>& m_bLog = engine::Log::errorSwitch;

    static void LogError(std::string_view text);
    template <typename T>
        requires(!std::is_convertible_v<const T&, std::string_view>)
    static void LogError(const T& value)
    {
        if (m_bLog) {
            LogError(std::string_view(fmt::format("{}", value)));
        }
    }
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    static void LogError(fmt::format_string<Args...> format, Args&&... args)
    {
        if (m_bLog) {
            LogError(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
        }
    }

    static ENUM_DEV_MODE GetDevMode() { return m_devMode; }

    // Appends text and "\r\n" to fileName in AppManager::OutputPath; false (logged) when it fails.
    static bool LogToFile(std::string_view text, std::string_view fileName);

    // Drops every character that is not a decimal digit and reads the rest as a 32-bit integer:
    // "v1.2.3" gives 123. No digits, or a number too large for 32 bits, gives 0 (logged).
    static int StringToInt(std::string_view src);

    static TimeSpan GetElapseTime(DateTime now, DateTime old) { return now - old; }
    // "2일 3시 10분": days, hours and minutes, each number before its Hangul unit; parts may be
    // left out. nullopt when a number has no unit or a unit has no number.
    static std::optional<TimeSpan> GetKorToTime(std::string_view text);

    static engine::Camera* GetCamera(std::string_view name);
    // The topmost object under screen pixel (x, y) seen through the camera, or nullptr.
    static engine::GameObject* GetTouchedObject(float x, float y, const engine::Camera& camera);
    // The topmost object under world point (x, y), or nullptr.
    static engine::GameObject* GetTouchedObject(float x, float y);

    template <typename T>
        requires std::is_trivially_copyable_v<T>
    static int Length(const T&)
    {
        return static_cast<int>(sizeof(T));
    }
    template <typename T>
        requires std::is_trivially_copyable_v<T>
    static std::vector<std::uint8_t> StructToByte(const T& value)
    {
        std::vector<std::uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }

    // "0A-FF-10" to its bytes; nullopt (logged) when a part is not a hexadecimal byte.
    static std::optional<std::vector<std::uint8_t>> BitToByte(std::string_view text);

    // Elements before the first zero element.
    static int Strlen(std::span<const char> chars);
    static int Strlen(std::span<const std::uint8_t> bytes);
    static int Strlen(std::string_view text) { return Strlen(std::span<const char>(text.data(), text.size())); }
    static int Strlen(const std::string& text) { return Strlen(std::string_view(text)); }
    static int Strlen(const char* text) { return Strlen(std::string_view(text)); }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // Index of the first decimal digit, the length when there is none, -1 for an empty array.
    static int IndexDigit(std::span<const char> chars);
    // The value of an all-digit array; -1 when empty, when any element is not a digit, or when
    // the value does not fit 32 bits.
    static int CharToInt(std::span<const char> chars);
    static int CharToInt(std::string_view text) { return CharToInt(std::span<const char>(text.data(), text.size())); }
    static int CharToInt(const std::string& text) { return CharToInt(std::string_view(text)); }
    static int CharToInt(const char* text) { return CharToInt(std::string_view(text)); }
    // Reads the first run of digits, moves what follows it to the start of the array and ends it
    // with a zero element; returns the number (-1 for an empty array or when there is no digit).
    static int StringToIntParse(std::span<char> chars);

    // Adds to destination a copy of original (same class, same field values); nullptr (logged)
    // when the class cannot be copied.
    static engine::Component* CopyComponent(const engine::Component& original, engine::GameObject& destination);

    // Red debug lines in world units, kept for the duration (at least the current frame), only
    // while m_bLog is on.
    static void DrawLine(engine::Vector2 from, engine::Vector2 to, float duration = 0);
    // A box given by its centre and size.
    static void DrawBounds(engine::Vector2 centre, engine::Vector2 size, float duration = 0);
    static void DrawRect(const engine::Rect& rect, float duration = 0);
    // A square of the given size centred on the point.
    static void DrawDot(engine::Vector2 point, float size, float duration = 0);
};
