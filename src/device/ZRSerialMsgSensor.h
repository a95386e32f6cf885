#pragma once
// The sensor board's messages: brace-framed JSON objects whose first member's name says what
// they are ("DEV", "E1", "ERR", "KEY", "RESET", "HC", or else a shot with the channel times "C1"
// to "C4", the temperature "T" and the board's minute "M" and second "S"). The parser collects
// fragments until one ends with "}", reads the members in order and turns a shot into a screen
// point with the acoustic solver. Its state is process-wide and belongs to the one thread that
// parses sensor-board text; the recorded codes are atomic so the pages can read them.
//
// Bad input costs at most the message it came in: the collecting buffer is capped and starts
// again at the next "{", text before a frame's "{" is dropped, nesting is limited before parsing,
// and numbers that are not finite or do not fit the integer they become drop the message.

#include "storage/ZRJsonParser.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

class ZRSerialMsgSensor {
public:
    using Json = nlohmann::ordered_json;

    static constexpr std::size_t kMaxMessageBytes = 4096;
    static constexpr int kMaxNesting = ZRJsonParser::kMaxNesting;
    // From this firmware version on the board counts its own detections.
    static constexpr int kBoardCountsVersion = 424;

    // Appends data to the collecting buffer; when data ends with "}", takes the buffer and
    // returns it parsed as a JSON object. None while a message is still incomplete, and for text
    // that does not parse (then the buffered text is lost with it).
    // text, when given, receives the whole message that was parsed.
    static std::optional<Json> Validate(const std::string& data, std::string* text = nullptr);

    // Name and value text of the member at position nIdx; none when json is none or nIdx is not
    // below the member count. Strings give their content, other values their JSON text.
    static std::optional<std::string> GetKey(const Json* json, std::size_t nIdx);
    static std::optional<std::string> GetValue(const Json* json, std::size_t nIdx);

    // True when the first member has the name; the integer kinds also need a value that
    // converts, which they record.
    static bool IsDev(const Json* json);        // nDevVer
    static bool IsE1(const Json* json);         // nSensorErrorCode
    static bool IsERR(const Json* json);        // nErrorCode
    static bool IsKey(const Json* json);
    static bool IsResetCode(const Json* json);  // nResetCode
    static bool IsHitCount(const Json* json);
    static bool FirstKeyIs(const Json* json, const char* name);

    // The sensor's physical range in degrees Celsius.
    static constexpr double kMinTemperature = -40;
    static constexpr double kMaxTemperature = 85;
    // Reads "T" into temp and returns it. A missing or unreadable value, one outside the physical
    // range, or 0, raises bIsCheckTempError and returns 0 (temp keeps the last good value unless
    // the value was 0).
    // None when the value is not a finite number: the message is dropped.
    static std::optional<double> GetTemp(const Json* json);

    // The screen point of a shot: (x, -y) in whole pixels, origin top left, y negated so that the
    // receiver adds the screen height. None without the four channels "C1".."C4" as the first
    // four members, or when a value or the solved point does not fit.
    // input, when given, receives what the solver was given (for the sensors' health).
    struct SolverInput {
        std::array<int, 4> counts {};  // the solver's a, b, c, d
        bool swapped = false;          // SB: a, b, c, d are C3, C4, C1, C2
        double temp = 0;
        int inch = 0;
        int subType = 0;
    };
    static std::optional<std::array<double, 2>> ToPosition(const Json* json, SolverInput* input = nullptr);

    // The nearest whole pixel, ties to even (540.5 -> 540, 541.5 -> 542, -2.5 -> -2).
    static double RoundPixel(double value);

    // Forgets a partly collected message (the line failed or was closed).
    static void DropPartial();

    // Takes the settings the solve depends on ("type", "subtype", "SB") from the settings store;
    // main thread. The parser may run on the COM-port reading thread, so it works on this copy.
    static void LoadSettings();
    struct SolverSettings {
        int type = 0;
        std::string subtype;
        bool SB = false;
    };
    static void SetSettings(SolverSettings settings);
    static SolverSettings Settings();

    // Parser state, process-wide.
    static inline std::atomic<double> temp {0};
    static inline std::atomic<int> nDevVer {0};
    static inline std::atomic<int> nErrorCode {0};
    static inline std::atomic<int> nSensorErrorCode {0};
    static inline std::atomic<int> nResetCode {0};
    static inline std::atomic<int> nMinute {0};
    static inline std::atomic<int> nSecond {0};
    // Shared with the boot page, which shows the temperature popup and clears it.
    static inline std::atomic<bool> bIsCheckTempError {false};

private:
    static std::optional<Json> Parse(const std::string& text);
    static std::optional<std::string> ValueText(const Json& value);
    static bool StoreInt(const Json* json, const char* name, std::atomic<int>& field);

    static inline std::string m_strBuilderValidate;
    static inline std::string m_strBuilder;
    static inline std::mutex m_settingsLock;
    static SolverSettings m_settings;
};
