#pragma once
// The maintenance commands of vlx-tool, kept apart from the command line so that each is a plain
// function of its arguments and streams: decrypt and encrypt stored files, show and edit the
// settings document, show the detection log's counts, the kept accuracy checks and the usage
// table, and run shots through the solver. Each
// returns the program's exit code (0 on success) and writes its errors to err.

#include "storage/SensorHealthRule.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

class MaintenanceCommands {
public:
    static int Decrypt(const std::filesystem::path& file, std::ostream& out, std::ostream& err);
    // Encrypts input into file; with requireJson the input must be one JSON document.
    static int Encrypt(const std::filesystem::path& file, std::istream& input, bool requireJson, std::ostream& err);
    static int EncryptFile(const std::filesystem::path& file, const std::filesystem::path& input, bool requireJson,
                           std::ostream& err);

    static int SettingsShow(std::ostream& out, std::ostream& err);
    // Sets an existing key; the value is read as the key's current JSON type.
    static int SettingsSet(const std::string& key, const std::string& value, std::ostream& out, std::ostream& err);

    static int LogCounts(std::ostream& out, std::ostream& err);

    // The kept accuracy checks, oldest first, one line each; none kept is not an error.
    static int Accuracy(std::ostream& out, std::ostream& err);

    // The usage page's table (runs, total and median playing time per content for today, 7 and
    // 30 days, and the runs per day) as of nowSeconds, as text or as CSV. A missing usage
    // document is an empty table; a damaged or unreadable one is an error.
    static int Usage(bool csv, std::int64_t nowSeconds, std::ostream& out, std::ostream& err);
    // Each sensor's state and the date it began, today's figures and the last 30 days' (shots,
    // missing rate, mean and 95th percentile residual, faulty flags, temperature range) from the
    // health document as of nowSeconds, as text or as CSV. A missing document is no days.
    static int Health(bool csv, std::int64_t nowSeconds, const SensorHealthRule::Thresholds& thresholds,
                      std::ostream& out, std::ostream& err);

    struct SolveOptions {
        std::optional<std::string> profile;  // a plain JSON file or a profile name
        std::optional<int> model;            // the solver's screen model (inch)
        std::optional<int> subtype;          // 1 for a 24-inch type A screen
    };
    // Reads shot lines from input and prints one result line per shot.
    static int Solve(const SolveOptions& options, std::istream& input, std::ostream& out, std::ostream& err);
};
