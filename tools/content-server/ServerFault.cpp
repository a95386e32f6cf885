/*
 * Converts faults to and from their "kind[:value]" text through one table of names, so what
 * ToString writes for a parsed fault parses back to the same kind.
 */
#include "ServerFault.h"

#include <array>
#include <charconv>

namespace contentserver {
namespace {

struct KindName {
    ServerFault::Kind kind;
    const char* name;
    // When false, a value may still be given, as in "stall:100", and is checked like any other.
    bool needsValue;
};

// A new kind needs a row here and a larger count; without a row ToString gives "?" and Parse does
// not know the name.
constexpr std::array<KindName, 11> kKinds = {{
    {ServerFault::Kind::Delay, "delay", true},
    {ServerFault::Kind::Status, "status", true},
    {ServerFault::Kind::Busy, "busy", true},
    {ServerFault::Kind::NotJson, "notjson", false},
    {ServerFault::Kind::EmptyJson, "emptyjson", false},
    {ServerFault::Kind::Stall, "stall", false},
    {ServerFault::Kind::Drip, "drip", true},
    {ServerFault::Kind::Drop, "drop", false},
    {ServerFault::Kind::Truncate, "truncate", false},
    {ServerFault::Kind::Cut, "cut", true},
    {ServerFault::Kind::NoRanges, "noranges", false},
}};

}  // namespace

std::string ServerFault::ToString() const
{
    for (const KindName& k : kKinds) {
        if (k.kind == kind) {
            // A bare "stall" and "stall:0" mean the same, and both are written as "stall".
            const bool showValue = k.needsValue || (kind == Kind::Stall && value != 0);
            return showValue ? std::string(k.name) + ":" + std::to_string(value) : std::string(k.name);
        }
    }
    return "?";
}

std::optional<ServerFault> ServerFault::Parse(const std::string& text, std::string& error)
{
    // Without a colon the whole text is the name. "delay:" counts as having no value, just like
    // "delay".
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string valueText = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    for (const KindName& k : kKinds) {
        if (name != k.name) {
            continue;
        }
        ServerFault fault;
        fault.kind = k.kind;
        if (valueText.empty()) {
            if (k.needsValue) {
                error = "the fault \"" + name + "\" needs a value, as in " + name + ":100";
                return std::nullopt;
            }
            return fault;
        }
        const auto [end, ec] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), fault.value);
        // The end check refuses trailing characters, as in "100ms", and ec reports a number too
        // large for long. A drip of 0 would never send anything, and cut takes 1 to 99, so
        // "cut:100" is refused.
        if (ec != std::errc() || end != valueText.data() + valueText.size() || fault.value < 0 ||
            (k.kind == Kind::Status && (fault.value < 100 || fault.value > 599)) ||
            (k.kind == Kind::Drip && fault.value == 0) || (k.kind == Kind::Cut && (fault.value < 1 || fault.value > 99))) {
            error = "the fault \"" + text + "\" has a bad value";
            return std::nullopt;
        }
        // A delay becomes a wait on the clock, where a huge one overflows.
        if (k.kind == Kind::Delay && fault.value > kMaxDelayMs) {
            error = "the fault \"" + text + "\" waits longer than " + std::to_string(kMaxDelayMs) + " ms (an hour)";
            return std::nullopt;
        }
        return fault;
    }
    error = "unknown fault \"" + name + "\" (delay:MS, status:CODE, busy:SECONDS, notjson, emptyjson, stall[:BYTES], drip:BYTES_PER_S, "
            "drop, truncate, cut:PERCENT, noranges)";
    return std::nullopt;
}

}  // namespace contentserver
