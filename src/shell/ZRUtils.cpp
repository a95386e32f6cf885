/*
 * Turns text into numbers, spans and bytes, looks up cameras and touched objects in the current
 * world, and draws debug shapes as scene objects. The decimal readers share ParseDecimal, which
 * accepts a whole run of digits or nothing, and each caller decides what a failure becomes: 0, -1
 * or an empty result. The debug shapes all reduce to DrawLine, whose objects hang under one named
 * root and are destroyed by timers. Without a current world, lookups give nullptr and drawing does
 * nothing.
 */
#include "shell/ZRUtils.h"

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Physics2D.h"
#include "engine/World.h"
#include "shell/AppManager.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kDebugRootName = "(debug)  ZRUtils";
constexpr float kDebugLineWidth = 2.0f;

// Reads a decimal run as a 32-bit integer; nullopt when it is empty or too large.
std::optional<int> ParseDecimal(std::string_view digits)
{
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The run must be read to its very end; 2147483648 overflows int and gives nullopt rather than
    // a cut-off value.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

engine::GameObject* DebugRoot(engine::World& world)
{
    for (const auto& root : world.Roots()) {
        // A root already marked for destruction is passed over and a new one made, so fresh lines
        // are not attached to an object about to go.
        if (root->Name() == kDebugRootName && !root->IsDestroyRequested()) {
            return root.get();
        }
    }
    engine::GameObject* root = world.CreateObject(kDebugRootName);
    root->SetPersistent(true);
    return root;
}

}  // namespace

void ZRUtils::LogError(std::string_view text)
{
    engine::Log::SwitchedError(text);
}

bool ZRUtils::LogToFile(std::string_view text, std::string_view fileName)
{
    const std::filesystem::path file = std::filesystem::path(AppManager::OutputPath) / std::string(fileName);
    // Binary mode keeps the line end as written; text mode on Windows would turn it into \r\r\n.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text << "\r\n";
    // Pushes the buffered text out now, so that a failed write, like a failed open, shows in the
    // stream state tested next.
    out.flush();
    if (!out) {
        engine::Log::Error("Could not append to {}", file.string());
        return false;
    }
    return true;
}

int ZRUtils::StringToInt(std::string_view src)
{
    std::string digits;
    // Signs and points are dropped along with letters, so "-5" gives 5 and "1.5" gives 15.
    for (char c : src) {
        if (IsDigit(c)) {
            digits.push_back(c);
        }
    }
    if (const auto value = ParseDecimal(digits)) {
        return *value;
    }
    LogError("StringToInt: \"{}\" holds no 32-bit number", src);
    return 0;
}

std::optional<ZRUtils::TimeSpan> ZRUtils::GetKorToTime(std::string_view text)
{
    // The unit letters in UTF-8: U+C77C (days), U+C2DC (hours), U+BD84 (minutes).
    static constexpr std::string_view kDay = "\xEC\x9D\xBC";
    static constexpr std::string_view kHour = "\xEC\x8B\x9C";
    static constexpr std::string_view kMinute = "\xEB\xB6\x84";

    // Each unit adds its amount to the sum: 2 days, 3 hours and 10 minutes give 48 h + 3 h + 10
    // min = 3070 minutes. Order is not checked, a repeated unit adds again, and empty text gives a
    // zero span.
    TimeSpan span{};
    std::string digits;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (IsDigit(text[i])) {
            digits.push_back(text[i]);
            ++i;
            continue;
        }
        if (text[i] == ' ') {
            if (!digits.empty()) {
                return std::nullopt;  // a number must be followed by its unit
            }
            ++i;
            continue;
        }
        std::chrono::minutes unit{};
        if (rest.starts_with(kDay)) {
            unit = std::chrono::hours(24);
        } else if (rest.starts_with(kHour)) {
            unit = std::chrono::hours(1);
        } else if (rest.starts_with(kMinute)) {
            unit = std::chrono::minutes(1);
        } else {
            return std::nullopt;
        }
        // A unit with no digits before it leaves the run empty, so this also rejects a lone unit
        // letter.
        const auto value = ParseDecimal(digits);
        if (!value) {
            return std::nullopt;
        }
        span += std::chrono::duration_cast<TimeSpan>(unit * *value);
        digits.clear();
        i += kDay.size();  // all three letters take three bytes
    }
    if (!digits.empty()) {
        return std::nullopt;
    }
    return span;
}

engine::Camera* ZRUtils::GetCamera(std::string_view name)
{
    engine::World* world = engine::World::Current();
    return world ? world->FindCamera(name) : nullptr;
}

engine::GameObject* ZRUtils::GetTouchedObject(float x, float y, const engine::Camera& camera)
{
    const engine::Vector3 world = camera.ScreenToWorldPoint({x, y, 0});
    return GetTouchedObject(world.x, world.y);
}

engine::GameObject* ZRUtils::GetTouchedObject(float x, float y)
{
    engine::World* world = engine::World::Current();
    if (!world) {
        return nullptr;
    }
    engine::BoxCollider2D* hit = engine::Physics2D::OverlapPoint(*world, {x, y});
    return hit ? &hit->Object() : nullptr;
}

std::optional<std::vector<std::uint8_t>> ZRUtils::BitToByte(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    // The test includes start == size, so empty text and a trailing dash, as in "0A-", yield an
    // empty part that is rejected below.
    while (start <= text.size()) {
        const std::size_t dash = text.find('-', start);
        const std::string_view part = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
        // Allowing at most two digits keeps the value within 0 to 255, so the cast below loses
        // nothing; one digit is enough, "A" giving 10.
        if (part.empty() || part.size() > 2 || error != std::errc() || end != part.data() + part.size()) {
            LogError("BitToByte: \"{}\" is not a hexadecimal byte", part);
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (dash == std::string_view::npos) {
            break;
        }
        start = dash + 1;
    }
    return bytes;
}

int ZRUtils::Strlen(std::span<const char> chars)
{
    int count = 0;
    while (static_cast<std::size_t>(count) < chars.size() && chars[count] != '\0') {
        ++count;
    }
    return count;
}

int ZRUtils::Strlen(std::span<const std::uint8_t> bytes)
{
    int count = 0;
    while (static_cast<std::size_t>(count) < bytes.size() && bytes[count] != 0) {
        ++count;
    }
    return count;
}

int ZRUtils::IndexDigit(std::span<const char> chars)
{
    if (chars.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (IsDigit(chars[i])) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(chars.size());
}

int ZRUtils::CharToInt(std::span<const char> chars)
{
    for (char c : chars) {
        if (!IsDigit(c)) {
            return -1;
        }
    }
    return ParseDecimal(std::string_view(chars.data(), chars.size())).value_or(-1);
}

int ZRUtils::StringToIntParse(std::span<char> chars)
{
    if (chars.empty()) {
        return -1;
    }
    const std::size_t start = static_cast<std::size_t>(IndexDigit(chars));
    std::size_t end = start;
    while (end < chars.size() && IsDigit(chars[end])) {
        ++end;
    }
    // For "a12bc" start is 1 and end is 3: 12 is returned and "bc" moves to the front. With no
    // digit, start and end equal the size, so the array becomes an empty string. A run too large
    // for int gives -1 but is still removed.
    const int number = end > start ? CharToInt(chars.subspan(start, end - start)) : -1;
    // What follows the number moves to the front. Either a digit was taken or nothing follows,
    // so there is always room for the end mark.
    const std::size_t restLength = chars.size() - end;
    // Source and target may overlap, which memmove allows and memcpy does not.
    std::memmove(chars.data(), chars.data() + end, restLength);
    chars[restLength] = '\0';
    return number;
}

engine::Component* ZRUtils::CopyComponent(const engine::Component& original, engine::GameObject& destination)
{
    std::unique_ptr<engine::Component> copy = original.Clone();
    if (!copy) {
        LogError("CopyComponent: a component of {} cannot be copied", original.HasObject() ? original.Object().Path() : "?");
        return nullptr;
    }
    return destination.AddComponent(std::move(copy));
}

void ZRUtils::DrawLine(engine::Vector2 from, engine::Vector2 to, float duration)
{
    engine::World* world = engine::World::Current();
    if (!m_bLog || !world) {
        return;
    }
    const engine::Vector2 delta = to - from;
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    engine::GameObject* root = DebugRoot(*world);
    engine::GameObject* line = world->CreateObject("Line", root);
    // One image serves as the line: placed at the midpoint, as wide as the line is long and turned
    // to its angle. From (0, 0) to (30, 40) that is length 50, midpoint (15, 20) and about 53.13
    // degrees.
    line->SetLocalPosition({(from.x + to.x) / 2, (from.y + to.y) / 2, 0});
    line->SetLocalRotation(std::atan2(delta.y, delta.x) * 180.0f / 3.14159265358979f);
    line->SetSize({length, kDebugLineWidth});
    line->AddComponent<engine::Image>()->color = {1, 0, 0, 1};
    // Drawn at the end of this frame at least; the scene is drawn after the timed calls run.
    const double keep = std::max<double>(duration, world->DeltaTime());
    world->Timers().Schedule(root, "DrawLine", keep, [line] { line->Destroy(); });
}

void ZRUtils::DrawBounds(engine::Vector2 centre, engine::Vector2 size, float duration)
{
    // Moves from centre to corner: centre (10, 10) with size (4, 6) gives a rectangle starting at
    // (8, 7).
    DrawRect({centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y}, duration);
}

void ZRUtils::DrawRect(const engine::Rect& rect, float duration)
{
    const engine::Vector2 a{rect.x, rect.y};
    const engine::Vector2 b{rect.x + rect.width, rect.y};
    const engine::Vector2 c{rect.x + rect.width, rect.y + rect.height};
    const engine::Vector2 d{rect.x, rect.y + rect.height};
    // The corners are joined in ring order, so the last line closes the outline; each side is its
    // own object with its own timer.
    DrawLine(a, b, duration);
    DrawLine(b, c, duration);
    DrawLine(c, d, duration);
    DrawLine(d, a, duration);
}

void ZRUtils::DrawDot(engine::Vector2 point, float size, float duration)
{
    DrawBounds(point, {size, size}, duration);
}
