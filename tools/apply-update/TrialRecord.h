#pragma once
// The start counter of a launcher version on trial: which version it is and how many starts it
// has been given without reaching its main loop. Stored as one line "<version> <starts>" and
// replaced whole, so a power cut leaves either the old or the new count.

#include <filesystem>
#include <optional>
#include <string>

struct LoadedTrial;

struct TrialRecord {
    // A new version that has not marked itself alive after this many starts is rolled back.
    static constexpr int kMaxStarts = 3;

    std::string version;
    int starts = 0;

    static LoadedTrial Load(const std::filesystem::path& file);
    bool Save(const std::filesystem::path& file, std::string& error) const;

    std::string ToText() const;
    static std::optional<TrialRecord> FromText(const std::string& text);
};

// What Load found: no record (no version on trial), a record, or a file that is not one.
struct LoadedTrial {
    enum class Found { None, Record, Damaged };
    Found found = Found::None;
    TrialRecord record;
};
