/*
 * Reads a document that keeps its records as an array under one named member and sorts the outcome
 * into four statuses. Read only reports damage; moving the file aside is a separate call, so a
 * caller that merely displays records changes nothing on disk.
 */
#include "storage/StoredRecords.h"

#include "engine/Log.h"
#include "storage/LibAES256.h"
#include "storage/ZRJsonParser.h"

StoredRecords StoredRecords::Read(const std::filesystem::path& path, const char* member, const char* kind)
{
    StoredRecords read;
    LibAES256::Stored stored = LibAES256::ReadStored(path);
    switch (stored.status) {
    case LibAES256::Stored::Status::Missing:
        return read;
    case LibAES256::Stored::Status::Unreadable:
        read.status = Status::Unreadable;
        read.reason = std::move(stored.reason);
        return read;
    case LibAES256::Stored::Status::Damaged:
        read.status = Status::Damaged;
        read.reason = std::move(stored.reason);
        return read;
    case LibAES256::Stored::Status::Ok:
        break;
    }
    nlohmann::ordered_json document = ZRJsonParser::Instance()->parse(stored.text);
    const auto records = document.is_object() ? document.find(member) : document.end();
    // The object test comes first, so the iterator is used only when it belongs to an object. A
    // missing member and one that is not an array, as in {"runs": 5}, both count as damage.
    if (!document.is_object() || records == document.end() || !records->is_array()) {
        read.status = Status::Damaged;
        read.reason = path.string() + " is not a " + kind + " document";
        return read;
    }
    // Moves the array out of the local document, which spares copying a long list.
    read.records = std::move(*records);
    read.status = Status::Ok;
    return read;
}

void StoredRecords::MoveAside(const std::filesystem::path& path, const char* kind)
{
    if (LibAES256::IsReadOnly()) {
        return;
    }
    std::filesystem::path aside = path;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        engine::Log::Error("Cannot move the damaged {} document {} aside: {}", kind, path.string(), ec.message());
    }
}
