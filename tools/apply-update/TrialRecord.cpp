/*
 * Turns the trial counter into one line of text and back, strictly enough that text of another
 * shape is reported as damaged rather than read as a count. Only a missing file means that no
 * version is on trial.
 */
#include "TrialRecord.h"

#include "LauncherVersions.h"
#include "engine/DurableFile.h"
#include "engine/RegularFile.h"

#include <charconv>

LoadedTrial TrialRecord::Load(const std::filesystem::path& file)
{
    constexpr std::size_t kMaxBytes = 256;
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxBytes);
    if (read.status == engine::RegularFile::Status::Missing) {
        return {};
    }
    const std::optional<TrialRecord> record = read.Ok() ? FromText(read.bytes) : std::nullopt;
    if (!record) {
        return {LoadedTrial::Found::Damaged, {}};
    }
    return {LoadedTrial::Found::Record, *record};
}

bool TrialRecord::Save(const std::filesystem::path& file, std::string& error) const
{
    return engine::DurableFile::Write(file, ToText(), error);
}

std::string TrialRecord::ToText() const
{
    return version + " " + std::to_string(starts) + "\n";
}

std::optional<TrialRecord> TrialRecord::FromText(const std::string& text)
{
    const std::size_t space = text.find(' ');
    if (space == std::string::npos || text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    TrialRecord record;
    record.version = text.substr(0, space);
    // For "1.4 2\n" the version is 1.4 and the number lies between the space and the newline;
    // from_chars must stop exactly at the newline, so "2x" or a second space is refused.
    const char* first = text.data() + space + 1;
    const char* last = text.data() + text.size() - 1;
    const auto parsed = std::from_chars(first, last, record.starts);
    if (!LauncherVersions::PlainVersion(record.version) || parsed.ec != std::errc() || parsed.ptr != last ||
        record.starts < 0) {
        return std::nullopt;
    }
    return record;
}
