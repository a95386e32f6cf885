#pragma once
// The status reports that did not reach the maker's server, kept to be sent with the next one:
// at most the newest kMaxReports, in an encrypted JSON document at root "Output/fleet.bin"
// ({"reports": [...]}, oldest first), so that a server outage or a restart loses none of the
// last twelve hours at the usual interval. A missing document holds none; a damaged one is
// logged and counts as none (it is replaced at the next write).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <vector>

class KeptReports {
public:
    using Json = nlohmann::ordered_json;
    static constexpr std::size_t kMaxReports = 50;

    static std::filesystem::path DocumentPath();  // root "Output/fleet.bin"

    static std::vector<Json> Read(const std::filesystem::path& path);
    // Stores the reports (the newest kMaxReports of them); false (logged) when it fails.
    static bool Write(const std::filesystem::path& path, const std::vector<Json>& reports);
    // Appends more after kept and drops the oldest beyond kMaxReports.
    static void Keep(std::vector<Json>& kept, const std::vector<Json>& more);
};
