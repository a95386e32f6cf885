/*
 * Manages the two hidden files that let a broken download go on later: the bytes so far and a JSON
 * note with the url, validator and full size. Both names are derived from the target, so
 * "game001.apk" has ".game001.apk.partial" and ".game001.apk.partial.json" beside it, and the
 * clean-ups work back from those names to the target. A download counts as resumable only when
 * ReadNote accepts the note and ResumableBytes finds a partial file shorter than the noted size.
 * RemoveLeftOvers deletes what fails this test, RemoveUnlisted what belongs to no listed url.
 */
#include "host/PartialDownloads.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace host {
namespace {

constexpr std::string_view kPartial = ".partial";
constexpr std::string_view kNote = ".partial.json";
constexpr std::string_view kOld = ".old";
// Older launchers' temporaries: ".game001.apk.part-" and the six characters mkstemp filled.
constexpr std::string_view kPart = ".part-";
constexpr std::size_t kUniqueChars = 6;

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// ".game001.apk" + end, with something between the dot and end.
bool HiddenWith(std::string_view name, std::string_view end)
{
    // The 2 stands for the leading dot and at least one character of the target's name, so
    // ".partial" alone does not match.
    return name.size() >= end.size() + 2 && name.front() == '.' && EndsWith(name, end);
}

bool IsTemporaryName(std::string_view name)
{
    // In ".game001.apk.part-Ab3dE9" part is 12 and the length 24, which leaves 24 - 12 - 6 = 6
    // characters. A part below 2 would mean no name after the dot.
    const std::size_t part = name.rfind(kPart);
    if (name.size() < 2 || name.front() != '.' || part == std::string_view::npos || part < 2 ||
        name.size() - part - kPart.size() != kUniqueChars) {
        return false;
    }
    const std::string_view unique = name.substr(part + kPart.size());
    return std::all_of(unique.begin(), unique.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); });
}

// The target a partial file or note belongs to.
std::filesystem::path TargetOf(const std::filesystem::path& file, std::string_view end)
{
    // Call this only after HiddenWith has matched the same end, or the subtraction could wrap
    // around. ".game001.apk.partial" has 20 characters, so 20 - 1 - 8 = 11 are kept:
    // "game001.apk".
    const std::string name = file.filename().string();
    return file.parent_path() / name.substr(1, name.size() - 1 - end.size());
}

bool RemoveLogged(const std::filesystem::path& file, const char* why)
{
    std::error_code error;
    // remove returns false without an error when nothing is there; that case is not logged.
    if (std::filesystem::remove(file, error)) {
        engine::Log::Info("removed {}, {}", file.string(), why);
        return true;
    }
    if (error) {
        engine::Log::Error("cannot remove {}, {}: {}", file.string(), why, error.message());
    }
    return false;
}

// The plain files and links directly in folder whose names are partial names.
std::vector<std::filesystem::path> PartialFilesIn(const std::filesystem::path& folder)
{
    // The list is complete before callers delete from the folder. A folder that cannot be opened
    // gives an empty list, and an error part-way ends the walk with the names found so far.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!PartialDownloads::IsPartialName(it->path().filename().string())) {
            continue;
        }
        std::error_code typeError;
        // symlink_status looks at the link itself, so a clean-up deletes the link and not what it
        // points to. Folders with a matching name are left alone.
        const std::filesystem::file_type type = it->symlink_status(typeError).type();
        if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink) {
            files.push_back(it->path());
        }
    }
    return files;
}

bool IsPlainFile(const std::filesystem::path& file)
{
    // A link does not count as plain even if it leads to a regular file, so neither notes nor
    // partial files are read through links.
    std::error_code ec;
    return std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::regular;
}

}  // namespace

std::filesystem::path PartialDownloads::PartialFor(const std::filesystem::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + std::string(kPartial));
}

std::filesystem::path PartialDownloads::NoteFor(const std::filesystem::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + std::string(kNote));
}

std::filesystem::path PartialDownloads::OldNameFor(const std::filesystem::path& partial)
{
    return partial.string() + std::string(kOld);
}

bool PartialDownloads::IsPartialName(std::string_view name)
{
    // The view is a copy, so trimming it does not affect the caller. A single ".old" is taken off,
    // which makes the names from OldNameFor count as partial names too.
    if (EndsWith(name, kOld)) {
        name.remove_suffix(kOld.size());
    }
    return HiddenWith(name, kPartial) || HiddenWith(name, kNote) || IsTemporaryName(name);
}

std::optional<PartialDownloads::Note> PartialDownloads::ReadNote(const std::filesystem::path& target)
{
    const std::filesystem::path file = NoteFor(target);
    if (!IsPlainFile(file)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, broken JSON gives a discarded value, which is not an object and is
    // refused below. A half-written note thus counts as no note.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    // Each key is tested before it is read, because operator[] on a const object requires the key
    // to exist and get throws on a wrong type.
    if (!json.is_object() || !json.contains("url") || !json["url"].is_string() || !json.contains("validator") ||
        !json["validator"].is_string() || !json.contains("size") || !json["size"].is_number_integer()) {
        return std::nullopt;
    }
    Note note{json["url"].get<std::string>(), json["validator"].get<std::string>(), json["size"].get<std::int64_t>()};
    if (note.url.empty() || note.validator.empty() || note.size <= 0) {
        return std::nullopt;
    }
    return note;
}

bool PartialDownloads::WriteNote(const std::filesystem::path& target, const Note& note)
{
    const nlohmann::json json = {{"url", note.url}, {"validator", note.validator}, {"size", note.size}};
    std::ofstream out(NoteFor(target), std::ios::binary | std::ios::trunc);
    // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
    out << json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Closing flushes the buffer, so a full disk shows in the state returned next.
    out.close();
    return static_cast<bool>(out);
}

std::int64_t PartialDownloads::ResumableBytes(const std::filesystem::path& target, const Note& note)
{
    const std::filesystem::path partial = PartialFor(target);
    std::error_code ec;
    if (!IsPlainFile(partial)) {
        return 0;
    }
    const std::uintmax_t size = std::filesystem::file_size(partial, ec);
    // 0 means start from the beginning. With a noted size of 1000, a partial file of 400 bytes
    // gives 400, while one of 1000 or more gives 0.
    if (ec || size == 0 || static_cast<std::int64_t>(size) >= note.size) {
        return 0;
    }
    return static_cast<std::int64_t>(size);
}

void PartialDownloads::Remove(const std::filesystem::path& target)
{
    std::error_code ignored;
    std::filesystem::remove(PartialFor(target), ignored);
    std::filesystem::remove(NoteFor(target), ignored);
}

// The partial file and its note get the same verdict in either order, since both are judged by the
// pair. A note whose partial file has no bytes yet is deleted too, so run this while no download
// is writing into the folder.
std::size_t PartialDownloads::RemoveLeftOvers(const std::filesystem::path& folder)
{
    std::size_t removed = 0;
    for (const std::filesystem::path& file : PartialFilesIn(folder)) {
        const std::string name = file.filename().string();
        std::filesystem::path target;
        if (HiddenWith(name, kNote)) {
            target = TargetOf(file, kNote);
        } else if (HiddenWith(name, kPartial)) {
            target = TargetOf(file, kPartial);
        }
        // Names ending in ".old" and the older temporaries leave target empty, so they have no
        // note and are deleted.
        const std::optional<Note> note = target.empty() ? std::nullopt : ReadNote(target);
        if (note && ResumableBytes(target, *note) > 0) {
            continue;
        }
        removed += RemoveLogged(file, "left by a download that cannot be resumed") ? 1 : 0;
    }
    return removed;
}

// Goes by the notes, as only they hold the url; a partial file without one is not touched here. An
// unreadable note is treated as unlisted, and an empty set of urls removes every noted download.
std::size_t PartialDownloads::RemoveUnlisted(const std::filesystem::path& folder, const std::set<std::string>& urls)
{
    std::size_t removed = 0;
    for (const std::filesystem::path& file : PartialFilesIn(folder)) {
        const std::string name = file.filename().string();
        if (!HiddenWith(name, kNote)) {
            continue;
        }
        const std::filesystem::path target = TargetOf(file, kNote);
        const std::optional<Note> note = ReadNote(target);
        if (note && urls.count(note->url) > 0) {
            continue;
        }
        // The note goes last: if the program stops between the two, the next call still finds the
        // download by its note.
        RemoveLogged(PartialFor(target), "a download of a content no longer offered");
        RemoveLogged(file, "a download of a content no longer offered");
        // Counts downloads, not files.
        ++removed;
    }
    return removed;
}

}  // namespace host
