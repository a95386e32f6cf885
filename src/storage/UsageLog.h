#pragma once
// The usage document: one record per content run, oldest first, in an encrypted JSON document
// at root "Output/usage.bin". It is capped at kMaxRuns records, the oldest dropped first, and
// every change rewrites it with the storage layer's atomic write, so a kill or a power cut leaves
// either the previous or the new document whole.
//
// The cap: 15000 runs are a month of a device run back to back (about 500 runs a day, one every
// two minutes for fourteen hours), so the 30-day figures stay whole on the busiest device, while
// the encrypted file stays near 2 MB, well below the largest stored document the launcher reads.
//
// A missing document is an empty one. A damaged one is moved aside to "usage.bin.damaged" and a
// new one started; one that exists but cannot be read is never written over (its runs may be
// whole), so runs are then not recorded and the failure is logged.

#include "storage/StoredRecords.h"
#include "storage/UsageRun.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class UsageLog {
public:
    static constexpr std::size_t kMaxRuns = 15000;

    static std::filesystem::path DocumentPath();  // root "Output/usage.bin"

    struct Loaded {
        using Status = StoredRecords::Status;
        Status status = Status::Missing;
        std::vector<UsageRun> runs;  // empty unless Ok
        std::string reason;          // empty when Ok or Missing
    };
    // Reads the document; records that are not a run (a wrong type, a negative duration) are
    // left out and counted in the log.
    static Loaded Read(const std::filesystem::path& path);
    // The runs to show: the document's, or none when it is missing, damaged or unreadable.
    static std::vector<UsageRun> Runs(const std::filesystem::path& path);
    // Adds a run at the end, drops the oldest beyond kMaxRuns and stores the document. False
    // (logged) when the document could not be read or written.
    static bool Append(const std::filesystem::path& path, const UsageRun& run);
    // The same for several runs in one write, in their order.
    static bool Append(const std::filesystem::path& path, const std::vector<UsageRun>& runs);
    // Stores exactly these runs, keeping only the newest kMaxRuns.
    static bool Write(const std::filesystem::path& path, std::vector<UsageRun> runs);
};
