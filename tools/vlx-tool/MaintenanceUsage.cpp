// vlx-tool usage: the usage page's table from the usage document, computed by the same code as
// the page, as text or as CSV.

#include "MaintenanceCommands.h"

#include "storage/UsageLog.h"
#include "storage/UsageStatistics.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

namespace {

using Row = UsageStatistics::Row;

// A CSV field, quoted when it holds a separator, a quote or a line break (quotes doubled).
std::string CsvField(const std::string& value)
{
    // A text without any of these characters goes out unchanged. Otherwise it is wrapped in quotes
    // and each inner quote is written twice, so a"b becomes "a""b" and a,b becomes "a,b".
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// Whole seconds, rounded as the page rounds its times.
std::int64_t Seconds(std::int64_t ms)
{
    // Adding half a second before the integer division rounds to the nearest second: 1499 ms gives
    // 1 and 1500 ms gives 2.
    return (ms + 500) / 1000;
}

// Writes one flat list with the window's name repeated on each line, so a reader can filter by the
// first column. In each window the line for all contents comes before the single contents.
void PrintCsv(const UsageStatistics::Table& table, std::ostream& out)
{
    out << "window,content,runs,total_seconds,median_seconds\n";
    for (std::size_t w = 0; w < UsageStatistics::kWindowDays.size(); ++w) {
        const auto line = [&](const Row& row) {
            const UsageStatistics::Figures& figures = row.windows[w];
            // With no runs there is no median, so the last field stays empty instead of showing a
            // 0 that would read as a measured time.
            out << UsageStatistics::WindowName(w) << ',' << CsvField(row.strContent) << ',' << figures.nRuns << ','
                << Seconds(figures.nTotalMs) << ','
                << (figures.nRuns > 0 ? std::to_string(Seconds(figures.nMedianMs)) : std::string()) << "\n";
        };
        line(table.all);
        for (const Row& row : table.rows) {
            line(row);
        }
    }
}

void PrintText(const UsageStatistics::Table& table, std::ostream& out)
{
    // The content column is as wide as the longest name, the totals row included. The width is
    // found once, before any window is printed, so the columns line up from one window to the
    // next.
    std::size_t width = table.all.strContent.size();
    for (const Row& row : table.rows) {
        width = std::max(width, row.strContent.size());
    }
    for (std::size_t w = 0; w < UsageStatistics::kWindowDays.size(); ++w) {
        out << UsageStatistics::WindowName(w) << "\n"
            << fmt::format("{:<{}}  {:>6}  {:>10}  {:>10}\n", "CONTENT", width, "RUNS", "TOTAL", "MEDIAN");
        const auto line = [&](const Row& row) {
            const UsageStatistics::Figures& figures = row.windows[w];
            out << fmt::format("{:<{}}  {:>6}  {:>10}  {:>10}\n", row.strContent, width, figures.nRuns,
                               UsageStatistics::DurationText(figures.nTotalMs),
                               figures.nRuns > 0 ? UsageStatistics::DurationText(figures.nMedianMs) : "-");
        };
        line(table.all);
        for (const Row& row : table.rows) {
            line(row);
        }
        out << "\n";
    }
    // Today is itself one of the charted days, hence the minus one: a chart of 7 days ending on
    // day 100 would start on day 94.
    const std::int64_t first = table.nToday - (UsageStatistics::kChartDays - 1);
    out << fmt::format("RUNS PER DAY, {} TO {}:", UsageStatistics::DayText(first),
                       UsageStatistics::DayText(table.nToday));
    // The counts carry no dates of their own; they are read by position against the two dates in
    // the heading.
    for (const int runs : table.all.runsPerDay) {
        out << ' ' << runs;
    }
    out << "\n";
}

}  // namespace

int MaintenanceCommands::Usage(bool csv, std::int64_t nowSeconds, std::ostream& out, std::ostream& err)
{
    const std::filesystem::path path = UsageLog::DocumentPath();
    const UsageLog::Loaded loaded = UsageLog::Read(path);
    // Only these two states end the command, and they do so before anything is written to out, so
    // a failed run leaves no half table. Any other state goes on to Compute with the runs it
    // holds.
    if (loaded.status == UsageLog::Loaded::Status::Damaged || loaded.status == UsageLog::Loaded::Status::Unreadable) {
        err << "vlx-tool: no readable usage document: " << loaded.reason << "\n";
        return 1;
    }
    const UsageStatistics::Table table = UsageStatistics::Compute(loaded.runs, nowSeconds);
    if (csv) {
        PrintCsv(table, out);
    } else {
        PrintText(table, out);
    }
    return 0;
}
