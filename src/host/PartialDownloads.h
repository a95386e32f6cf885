#pragma once
// The partial files of installer downloads: a download is written to a hidden file beside its
// target (".game001.apk.partial") and moved onto the target only when complete. Beside it a note
// (".game001.apk.partial.json") keeps what a later try needs to ask for the rest: the address,
// the validator the server gave (its ETag, else its Last-Modified) and the announced size. A run
// killed or failing during a download leaves both behind, and a later run resumes from them.
//
// At start the folder keeps only such pairs; once the content list is known, only the pairs
// whose address is still offered. Older launchers' temporaries (".game001.apk.part-Ab12Cd") are
// removed as before.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace host {

class PartialDownloads {
public:
    // What a partial file was fetched as.
    struct Note {
        std::string url;
        std::string validator;  // sent back in If-Range
        std::int64_t size = 0;  // the whole file's
    };

    // The download's partial file and its note: hidden, beside the target, so that the final
    // rename stays on one file system.
    static std::filesystem::path PartialFor(const std::filesystem::path& target);
    static std::filesystem::path NoteFor(const std::filesystem::path& target);
    // Where the previous target waits while the finished download takes its place.
    static std::filesystem::path OldNameFor(const std::filesystem::path& partial);
    // Whether a file name is one of the above, or an older launcher's temporary.
    static bool IsPartialName(std::string_view name);

    // The note of target's partial file, when there is one that reads.
    static std::optional<Note> ReadNote(const std::filesystem::path& target);
    // false when the note cannot be written (the download then cannot be resumed).
    static bool WriteNote(const std::filesystem::path& target, const Note& note);
    // How many bytes of target's download a later try can build on: 0 unless the partial file
    // and its note agree (some bytes, fewer than the announced size).
    static std::int64_t ResumableBytes(const std::filesystem::path& target, const Note& note);
    // Removes target's partial file and note.
    static void Remove(const std::filesystem::path& target);

    // Removes what cannot be resumed directly in folder (links too, never what they point at):
    // temporaries, replaced installers, partial files without a usable note and notes without a
    // partial file, logging each; returns how many files went. Call before any download into
    // folder starts.
    static std::size_t RemoveLeftOvers(const std::filesystem::path& folder);
    // Removes the partial downloads in folder whose address is not among urls: their content is
    // no longer offered. Returns how many downloads went.
    static std::size_t RemoveUnlisted(const std::filesystem::path& folder, const std::set<std::string>& urls);
};

}  // namespace host
