// vlx-tool health: the sensors' health from the health document, worked out by the same rule as
// the launcher, as text or as CSV.

#include "MaintenanceCommands.h"

#include "storage/SensorHealthLog.h"
#include "storage/SensorHealthRule.h"
#include "storage/UsageStatistics.h"

#include <fmt/format.h>

#include <chrono>
#include <ostream>

namespace {

// Counts today as one of the days, so the window starts at today - 29.
constexpr int kShownDays = 30;

// Turns a day number counted from 1970-01-01 into ISO text through sys_days, with no time zone
// applied: 0 gives 1970-01-01, 31 gives 1970-02-01 and -1 gives 1969-12-31.
std::string DateText(std::int64_t day)
{
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

// The inner {} of the format takes the number of decimals, so 1.5 with 2 decimals prints as 1.50.
// A missing value becomes the caller's text: "" in the CSV, which leaves the cell empty but keeps
// the column, and "-" in the text tables.
std::string Fixed(std::optional<double> value, int decimals, const char* none)
{
    return value ? fmt::format("{:.{}f}", *value, decimals) : std::string(none);
}

// The rate is a fraction and is printed as a percentage without the sign: 0.025 gives 2.5.
std::string Percent(std::optional<double> rate, const char* none)
{
    return rate ? fmt::format("{:.1f}", *rate * 100) : std::string(none);
}

// Searches by day number and not by position, since days may be absent from the list. The pointer
// returned points into the caller's vector, so it holds only while that vector is alive and
// unchanged; nullptr means that the day has no record.
const SensorHealthDay* DayIn(const std::vector<SensorHealthDay>& days, std::int64_t number)
{
    for (const SensorHealthDay& day : days) {
        if (day.nDay == number) {
            return &day;
        }
    }
    return nullptr;
}

// Writes four rows for each recorded day of the window, oldest first, and none for a day without a
// record. The state is worked out anew for each row's own day from the whole list, so the column
// shows how a sensor's state moved over time.
void PrintCsv(const std::vector<SensorHealthDay>& days, std::int64_t today,
              const SensorHealthRule::Thresholds& thresholds, std::ostream& out)
{
    out << "day,sensor,state,shots,missing,missing_percent,mean_residual,p95_residual,errors,temp_min,temp_max\n";
    for (std::int64_t number = today - (kShownDays - 1); number <= today; ++number) {
        const SensorHealthDay* day = DayIn(days, number);
        if (!day) {
            continue;
        }
        // The index runs from 0 to 3 for the rule and the figures, and is printed as 1 to 4. The
        // temperatures belong to the day, so its four rows repeat them.
        for (std::size_t sensor = 0; sensor < 4; ++sensor) {
            const SensorHealthFigures& f = day->sensors[sensor];
            out << DateText(number) << ',' << sensor + 1 << ','
                << SensorHealthRule::StateText(SensorHealthRule::StateOn(days, sensor, number, thresholds)) << ','
                << f.nShots << ',' << f.nMissing << ',' << Percent(f.MissingRate(), "") << ','
                << Fixed(f.MeanResidual(), 2, "") << ',' << Fixed(f.P95Residual(), 1, "") << ',' << f.nErrors << ','
                << Fixed(day->fTempMin, 1, "") << ',' << Fixed(day->fTempMax, 1, "") << "\n";
        }
    }
}

// Prints today's state and figures for each sensor, then the recorded days of the window without
// states. Header and row formats use the same column widths, so a width has to be changed in both.
void PrintText(const std::vector<SensorHealthDay>& days, std::int64_t today,
               const SensorHealthRule::Thresholds& thresholds, std::ostream& out)
{
    const auto states = SensorHealthRule::Evaluate(days, today, thresholds);
    const SensorHealthDay* now = DayIn(days, today);
    out << fmt::format("SENSOR HEALTH ON {} (residuals in board counts, microseconds)\n", DateText(today));
    out << fmt::format("{:<6}  {:<9}  {:<10}  {:>6}  {:>8}  {:>7}  {:>6}  {:>6}\n", "SENSOR", "STATE", "SINCE",
                       "SHOTS", "MISSING%", "MEAN", "P95", "ERRORS");
    for (std::size_t sensor = 0; sensor < 4; ++sensor) {
        // Without a record for today the figures are default ones, while the state still comes
        // from the rule's look at the earlier days. It is a copy because one side of the choice is
        // a temporary.
        const SensorHealthFigures f = now ? now->sensors[sensor] : SensorHealthFigures{};
        out << fmt::format("{:<6}  {:<9}  {:<10}  {:>6}  {:>8}  {:>7}  {:>6}  {:>6}\n", sensor + 1,
                           SensorHealthRule::StateText(states[sensor].state),
                           states[sensor].bKnown ? DateText(states[sensor].nSince) : "-", f.nShots,
                           Percent(f.MissingRate(), "-"), Fixed(f.MeanResidual(), 2, "-"),
                           Fixed(f.P95Residual(), 1, "-"), f.nErrors);
    }
    if (now && now->fTempMin) {
        out << fmt::format("TEMPERATURE TODAY: {:.1f} TO {:.1f} C\n", *now->fTempMin, *now->fTempMax);
    } else {
        out << "TEMPERATURE TODAY: -\n";
    }
    // With today at 100 the first day is 71, and 71 to 100 are 30 days with both ends counted.
    const std::int64_t first = today - (kShownDays - 1);
    out << fmt::format("\nLAST {} DAYS, {} TO {}\n", kShownDays, DateText(first), DateText(today));
    out << fmt::format("{:<10}  {:>6}  {:>6}  {:>8}  {:>7}  {:>6}  {:>6}  {}\n", "DAY", "SENSOR", "SHOTS",
                       "MISSING%", "MEAN", "P95", "ERRORS", "TEMPERATURE");
    for (std::int64_t number = first; number <= today; ++number) {
        const SensorHealthDay* day = DayIn(days, number);
        if (!day) {
            continue;
        }
        const std::string temperature =
            day->fTempMin ? fmt::format("{:.1f} TO {:.1f}", *day->fTempMin, *day->fTempMax) : "-";
        for (std::size_t sensor = 0; sensor < 4; ++sensor) {
            const SensorHealthFigures& f = day->sensors[sensor];
            out << fmt::format("{:<10}  {:>6}  {:>6}  {:>8}  {:>7}  {:>6}  {:>6}  {}\n", DateText(number), sensor + 1,
                               f.nShots, Percent(f.MissingRate(), "-"), Fixed(f.MeanResidual(), 2, "-"),
                               Fixed(f.P95Residual(), 1, "-"), f.nErrors, temperature);
        }
    }
}

}  // namespace

// Only a damaged or unreadable document ends with 1. With any other status the days go to the
// printer even when there are none: the CSV is then just its header line, and the text keeps its
// headings without day rows.
int MaintenanceCommands::Health(bool csv, std::int64_t nowSeconds, const SensorHealthRule::Thresholds& thresholds,
                                std::ostream& out, std::ostream& err)
{
    const SensorHealthLog::Loaded loaded = SensorHealthLog::Read(SensorHealthLog::DocumentPath());
    if (loaded.status == SensorHealthLog::Loaded::Status::Damaged ||
        loaded.status == SensorHealthLog::Loaded::Status::Unreadable) {
        err << "vlx-tool: no readable health document: " << loaded.reason << "\n";
        return 1;
    }
    // The clock time becomes a day number once, so the heading, the states and the window all
    // refer to the same day even if midnight passes while printing.
    const std::int64_t today = UsageStatistics::LocalDay(nowSeconds);
    if (csv) {
        PrintCsv(loaded.days, today, thresholds, out);
    } else {
        PrintText(loaded.days, today, thresholds, out);
    }
    return 0;
}
