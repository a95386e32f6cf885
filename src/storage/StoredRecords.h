#pragma once
// A stored document that is one list of records under a member, {"runs": [...]}: read with the
// same outcomes for every such document, and moved aside, not deleted, when it is damaged.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

struct StoredRecords {
    enum class Status { Ok, Missing, Damaged, Unreadable };
    Status status = Status::Missing;
    nlohmann::ordered_json records;  // the list, when Ok
    std::string reason;              // empty when Ok or Missing

    // kind names the document in reasons and the log ("usage", "health").
    static StoredRecords Read(const std::filesystem::path& path, const char* member, const char* kind);
    // Kept beside the new one for a technician. Under a storage key that does not open the stored
    // documents the file only looks damaged and stays where it is.
    static void MoveAside(const std::filesystem::path& path, const char* kind);
};
