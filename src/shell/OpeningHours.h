#pragma once
// A venue's opening hours: local times of day as "HH:MM-HH:MM" ranges separated by commas, such
// as "09:00-12:00,13:00-22:00". A range may pass midnight ("18:00-02:00"), "24:00" ends a day,
// and no range at all means always open. Times are seconds since local midnight.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OpeningHours {
public:
    static constexpr int kDaySeconds = 24 * 3600;

    // The hours of a settings text; nullopt with error saying what is wrong otherwise.
    static std::optional<OpeningHours> Parse(std::string_view text, std::string& error);

    bool AlwaysOpen() const { return m_ranges.empty(); }
    bool IsOpen(int secondOfDay) const;
    // When it next opens after secondOfDay (seconds of day); for a device that is always open, or
    // open at secondOfDay, the time itself.
    int NextOpening(int secondOfDay) const;
    // "HH:MM" of a time of day.
    static std::string ClockText(int secondOfDay);

private:
    struct Range {
        int from;  // seconds of day
        int to;    // seconds of day, up to kDaySeconds; below from when it passes midnight
    };
    std::vector<Range> m_ranges;
};
