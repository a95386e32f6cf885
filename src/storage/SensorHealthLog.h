#pragma once
// The sensor health document: one record per local day, oldest first, in an encrypted JSON
// document at root "Output/health.bin". It keeps the newest kMaxDays days; every write goes
// through the storage layer's atomic write, so a kill leaves the previous or the new document.
//
// The cap: 90 days hold the first 14 days that the health rule compares with for a quarter of a
// year, and a day is a few kilobytes (four histograms), so the document stays well under a
// megabyte.
//
// A missing document is an empty one. A damaged one is moved aside to "health.bin.damaged" and a
// new one started; one that exists but cannot be read is never written over.

#include "storage/SensorHealthDay.h"
#include "storage/StoredRecords.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

class SensorHealthLog {
public:
    static constexpr std::size_t kMaxDays = 90;

    static std::filesystem::path DocumentPath();  // root "Output/health.bin"

    struct Loaded {
        using Status = StoredRecords::Status;
        Status status = Status::Missing;
        std::vector<SensorHealthDay> days;  // oldest first; empty unless Ok
        std::string reason;                 // empty when Ok or Missing
    };
    // Records that are not a day (a wrong type, a negative count) are left out and logged.
    static Loaded Read(const std::filesystem::path& path);
    // Adds the days' figures to the stored ones (a day already stored is added to), keeps the
    // newest kMaxDays and stores the document. False (logged) when it could not be read or written.
    static bool Merge(const std::filesystem::path& path, const std::vector<SensorHealthDay>& days);
    // Stores exactly these days, sorted, keeping the newest kMaxDays.
    static bool Write(const std::filesystem::path& path, std::vector<SensorHealthDay> days);
};
