/*
 * Joins serial fragments into whole JSON objects and turns them into codes or a screen point.
 * Validate collects text until a fragment closes a message and hands it to Parse; the Is functions
 * then tell the kind by the first member and store integer codes. A shot needs GetTemp before
 * ToPosition, because ToPosition solves with the temperature that GetTemp left in temp. The
 * collecting buffers have no lock and belong to the parsing thread, while the solver settings
 * cross threads as copies under a mutex.
 */
#include "device/ZRSerialMsgSensor.h"

#include "device/NumberText.h"
#include "engine/Log.h"
#include "solver/NewMath.h"
#include "storage/Config.h"
#include "storage/ZRJsonParser.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <exception>

namespace {

// Solved points beyond this are no screen point; it also keeps the narrowing to float defined.
constexpr double kMaxPixel = 1e9;

// Whether the text's arrays and objects nest no deeper than the limit (strings skipped), so that
// neither the reader nor a later dump of the object can recurse without bound.
bool FitsInt(double value)
{
    // The bounds are open and one beyond the int range, because the value is truncated later:
    // 2147483647.9 passes and becomes 2147483647, while 2147483648.0 is refused. NaN and infinity
    // fail the first test.
    return std::isfinite(value) && value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0;
}

}  // namespace

// Guarded by m_settingsLock; it is read and replaced only as a whole, through Settings and
// SetSettings.
ZRSerialMsgSensor::SolverSettings ZRSerialMsgSensor::m_settings;

std::optional<ZRSerialMsgSensor::Json> ZRSerialMsgSensor::Parse(const std::string& text)
{
    if (!ZRJsonParser::NestingWithin(text, kMaxNesting)) {
        return std::nullopt;
    }
    try {
        // With exceptions switched off, malformed text comes back as a discarded value. A bare
        // number or an array parses well but has no named members, so it is refused too.
        Json json = Json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            return std::nullopt;
        }
        return json;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ZRSerialMsgSensor::Json> ZRSerialMsgSensor::Validate(const std::string& data, std::string* message)
{
    if (data.empty()) {
        return std::nullopt;
    }
    if (m_strBuilderValidate.empty()) {
        // Text before a frame's "{" (line noise, the tail of a lost message) is no message.
        const std::size_t start = data.find('{');
        if (start == std::string::npos) {
            return std::nullopt;
        }
        // Copies from the brace to the end of data, so the buffer, when not empty, starts with
        // "{".
        m_strBuilderValidate.append(data, start);
    } else {
        m_strBuilderValidate += data;
    }
    // Checked before the closing brace, so a message that is complete but too long is dropped as
    // well.
    if (m_strBuilderValidate.size() > kMaxMessageBytes) {
        engine::Log::Error("sensor message longer than {} bytes; dropped", kMaxMessageBytes);
        m_strBuilderValidate.clear();
        return std::nullopt;
    }
    // The buffer stays as it is, and the next fragment is appended to it: {"C1":12 followed by
    // ,"C2":7} is parsed as one text.
    if (data.back() != '}') {
        return std::nullopt;
    }
    std::string text;
    // Empties the buffer before parsing, so the next message starts afresh whether or not this one
    // parses.
    text.swap(m_strBuilderValidate);
    std::optional<Json> json = Parse(text);
    if (!json) {
        // A message torn off by a lost fragment must not take the good one after it along: try
        // again from the last frame start.
        const std::size_t last = text.rfind('{');
        // A last brace at 0 means the retry would parse the same text again. In {"C1":1{"HC":2} it
        // is at 7, and {"HC":2} is what gets parsed.
        if (last == 0 || last == std::string::npos) {
            return std::nullopt;
        }
        text.erase(0, last);
        json = Parse(text);
    }
    if (json && message) {
        *message = std::move(text);
    }
    return json;
}

void ZRSerialMsgSensor::DropPartial()
{
    // Must run on the thread that calls Validate, since nothing guards the buffer.
    m_strBuilderValidate.clear();
}

std::optional<std::string> ZRSerialMsgSensor::GetKey(const Json* json, std::size_t nIdx)
{
    if (!json || !json->is_object() || nIdx >= json->size()) {
        return std::nullopt;
    }
    // Positions follow the order in which the board sent the members, because ordered_json keeps
    // insertion order; a sorted JSON type would break the test of the first member.
    return std::next(json->items().begin(), static_cast<std::ptrdiff_t>(nIdx)).key();
}

std::optional<std::string> ZRSerialMsgSensor::GetValue(const Json* json, std::size_t nIdx)
{
    if (!json || !json->is_object() || nIdx >= json->size()) {
        return std::nullopt;
    }
    return ValueText(std::next(json->begin(), static_cast<std::ptrdiff_t>(nIdx)).value());
}

std::optional<std::string> ZRSerialMsgSensor::ValueText(const Json& value)
{
    // Strings lose their quotes here, so "12" and 12 both give the text 12 and convert to the same
    // number.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    try {
        return value.dump();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ZRSerialMsgSensor::FirstKeyIs(const Json* json, const char* name)
{
    const std::optional<std::string> key = GetKey(json, 0);
    return key && *key == name;
}

bool ZRSerialMsgSensor::StoreInt(const Json* json, const char* name, std::atomic<int>& field)
{
    if (!FirstKeyIs(json, name)) {
        return false;
    }
    const std::optional<std::string> text = GetValue(json, 0);
    const std::optional<int> value = text ? NumberText::ToInt(*text) : std::nullopt;
    // A value that does not convert leaves the old code in place, and the message does not count
    // as this kind.
    if (!value) {
        return false;
    }
    field = *value;
    return true;
}

bool ZRSerialMsgSensor::IsDev(const Json* json)
{
    return StoreInt(json, "DEV", nDevVer);
}

bool ZRSerialMsgSensor::IsE1(const Json* json)
{
    return StoreInt(json, "E1", nSensorErrorCode);
}

bool ZRSerialMsgSensor::IsERR(const Json* json)
{
    return StoreInt(json, "ERR", nErrorCode);
}

bool ZRSerialMsgSensor::IsKey(const Json* json)
{
    return FirstKeyIs(json, "KEY");
}

bool ZRSerialMsgSensor::IsResetCode(const Json* json)
{
    return StoreInt(json, "RESET", nResetCode);
}

bool ZRSerialMsgSensor::IsHitCount(const Json* json)
{
    return FirstKeyIs(json, "HC");
}

std::optional<double> ZRSerialMsgSensor::GetTemp(const Json* json)
{
    std::optional<double> value;
    if (json && json->is_object()) {
        if (const auto it = json->find("T"); it != json->end()) {
            const std::optional<std::string> text = ValueText(*it);
            value = text ? NumberText::ToDouble(*text) : std::nullopt;
        }
    }
    if (!value) {
        bIsCheckTempError = true;
        return 0.0;
    }
    // Has to come before the range test, which would flag infinity as a sensor fault instead of
    // dropping the message, and would let NaN through into temp.
    if (!std::isfinite(*value)) {
        return std::nullopt;
    }
    // Beyond the sensor's physical range the reading is not a temperature: as unreadable, it is
    // flagged and the shot is solved with the last good one.
    if (*value < kMinTemperature || *value > kMaxTemperature) {
        bIsCheckTempError = true;
        return 0.0;
    }
    temp = *value;
    if (*value == 0) {
        bIsCheckTempError = true;
    }
    return *value;
}

std::optional<std::array<double, 2>> ZRSerialMsgSensor::ToPosition(const Json* json, SolverInput* input)
{
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    std::array<double, 4> slots {};
    int matches = 0;
    std::size_t p = 0;
    for (const auto& member : json->items()) {
        // The expected name depends on the position: the first member must be C1, the second C2.
        // If T came first, C1 would be compared with C2 and no channel would match.
        m_strBuilder = "C";
        m_strBuilder += std::to_string(p + 1);
        if (member.key() == m_strBuilder) {
            const std::optional<std::string> text = ValueText(member.value());
            const std::optional<double> value = text ? NumberText::ToDouble(*text) : std::nullopt;
            if (!value || !FitsInt(*value)) {
                return std::nullopt;
            }
            // A fifth member named C5 matches as well; this keeps it from being written past the
            // four slots.
            if (p < slots.size()) {
                slots[p] = *value;
            }
            ++matches;
        } else if (member.key() == "M" || member.key() == "S") {
            const std::optional<std::string> text = ValueText(member.value());
            const std::optional<int> value = text ? NumberText::ToInt(*text) : std::nullopt;
            // The minute and second are stored during the walk, so they stay updated even if the
            // message is dropped further on.
            if (!value) {
                return std::nullopt;
            }
            (member.key() == "M" ? nMinute : nSecond) = *value;
        }
        ++p;
    }
    if (matches < 4) {
        return std::nullopt;
    }
    // One copy serves the whole solve, so type, subtype and SB belong together even if the main
    // thread replaces them meanwhile.
    const SolverSettings settings = Settings();
    std::array<int, 4> counts {};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Cuts toward zero, 812.9 to 812 and -3.7 to -3. FitsInt has made sure that the cast is
        // defined.
        counts[i] = static_cast<int>(std::trunc(slots[i]));
    }
    if (settings.SB) {
        // Swaps the channel pairs: 1, 2, 3, 4 becomes 3, 4, 1, 2.
        counts = {counts[2], counts[3], counts[0], counts[1]};
    }
    // Type 3 is solved as 2; other types go to the solver unchanged.
    const int inch = settings.type == 3 ? 2 : settings.type;
    const int subType = settings.subtype == "A" ? 1 : 0;
    NewMath* solver = NewMath::Instance();
    if (!solver) {
        return std::nullopt;
    }
    // Filled before solving, so the caller has the input even when the solved point is refused
    // below.
    if (input) {
        *input = {counts, settings.SB, temp, inch, subType};
    }
    const std::array<double, 2> point = solver->PositionXY(counts[0], counts[1], counts[2], counts[3], temp, inch, subType);
    for (double v : point) {
        if (!std::isfinite(v) || std::fabs(v) > kMaxPixel) {
            return std::nullopt;
        }
    }
    // A solved point of (540.5, 900.2) is returned as (540, -900).
    return std::array<double, 2> {RoundPixel(point[0]), -RoundPixel(point[1])};
}

double ZRSerialMsgSensor::RoundPixel(double value)
{
    // nearbyint rounds ties to even in the default rounding mode, which nothing here changes.
    return std::nearbyint(value);
}

void ZRSerialMsgSensor::LoadSettings()
{
    Config* config = Config::Instance();
    // Without a settings store the previous settings stay in force.
    if (!config) {
        return;
    }
    SolverSettings settings;
    settings.type = config->GetValueInt("type");
    // A missing subtype becomes empty text, which ToPosition treats like any subtype other than
    // "A".
    settings.subtype = config->GetValueString("subtype").value_or(std::string());
    settings.SB = config->GetValueBool("SB");
    SetSettings(std::move(settings));
}

void ZRSerialMsgSensor::SetSettings(SolverSettings settings)
{
    std::lock_guard lock(m_settingsLock);
    m_settings = std::move(settings);
}

ZRSerialMsgSensor::SolverSettings ZRSerialMsgSensor::Settings()
{
    std::lock_guard lock(m_settingsLock);
    // The copy is made while the lock is still held, so the caller can use it without locking.
    return m_settings;
}
