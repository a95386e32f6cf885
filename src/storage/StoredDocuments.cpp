/*
 * Decides for each stored document whether it is used, moved aside or left untouched, and
 * remembers which paths must not be written. CheckKey belongs before the loads: it tries the
 * stored documents until one opens, and otherwise switches LibAES256 to read-only, which Load and
 * MayWrite then obey. Load enters a path in the shared registry when its content cannot be taken
 * in, and removes it once a write there can lose nothing; MayWrite looks it up there.
 */
#include "storage/StoredDocuments.h"

#include "engine/Log.h"
#include "engine/RegularFile.h"
#include "storage/DocumentKey.h"
#include "storage/FailureCount.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

using Path = StoredDocuments::Path;

// Holds the results of DocumentKey, not plain paths, so every insert, erase and lookup has to go
// through that function to match.
struct Registry {
    std::mutex mutex;
    std::set<Path> leftAlone;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

bool IsJsonObject(const std::string& text)
{
    return ZRJsonParser::Instance()->parse(text).is_object();
}

// What a stored file of ours looks like from outside: a regular file of whole cipher blocks.
bool IsCiphertext(const Path& file)
{
    std::error_code ec;
    // The status of the name itself, without following a link: a link or a FIFO is turned away
    // here without being opened.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    const auto size = std::filesystem::file_size(file, ec);
    // AES works on blocks of 16 bytes, so a file of 4096 bytes can be ciphertext and one of 4100
    // cannot. An empty file says nothing about the key.
    return !ec && size > 0 && size % 16 == 0 && size <= LibAES256::kMaxStoredBytes;
}

bool Opens(const Path& file)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, LibAES256::kMaxStoredBytes);
    if (!read.Ok()) {
        return false;
    }
    const auto text = LibAES256::Decrypt(read.bytes);
    // Decryption alone proves little, since a wrong key may still yield bytes; only text that
    // parses as a JSON object counts as opened.
    return text && IsJsonObject(*text);
}

// A damaged copy kept aside, a temporary of a write or a text file is not a document.
bool IsDocumentName(const std::string& name)
{
    // The mark is searched for anywhere in the name because MoveAside puts a number after it, as
    // in "usage.bin.damaged-2".
    return !name.empty() && name.front() != '.' && name.find(".damaged") == std::string::npos &&
           !name.ends_with(".bad") && !name.ends_with(".txt");
}

}  // namespace

std::vector<Path> StoredDocuments::Candidates()
{
    // The settings first: the smallest and the most likely to be there.
    std::vector<Path> files {ZRFileManager::SettingPath()};
    std::error_code ec;
    std::vector<Path> others;
    // A folder that is missing or fails midway ends the loop through ec without throwing; the
    // paths found so far and the fixed ones are still tried.
    for (std::filesystem::directory_iterator it(ZRFileManager::OutputDir(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (IsDocumentName(it->path().filename().string()) && it->path() != files.front()) {
            others.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting makes the check try the files in the same order at
    // each start.
    std::sort(others.begin(), others.end());
    files.insert(files.end(), others.begin(), others.end());
    files.push_back(ZRFileManager::ThumbnailRecordsPath());
    files.push_back(ZRFileManager::LogFilePath());
    return files;
}

bool StoredDocuments::CheckKey()
{
    // Lifts the read-only mode and the registry entries of an earlier check, so that this one
    // starts from a clean state.
    Reset();
    bool anyCiphertext = false;
    for (const Path& file : Candidates()) {
        if (!IsCiphertext(file)) {
            continue;
        }
        anyCiphertext = true;
        if (Opens(file)) {
            return true;
        }
    }
    // Without any ciphertext, as on a first start, there is no evidence against the key, and
    // documents may be written.
    if (!anyCiphertext) {
        return true;
    }
    // Not one document opens. They may all be damaged; but the packaged defaults are encrypted
    // with the same key, so when the default settings open, the key is right after all.
    if (const auto packaged = ZRFileManager::LoadResourceTextfile("setting"); packaged && IsJsonObject(*packaged)) {
        return true;
    }
    LibAES256::SetReadOnly(true);
    engine::Log::Error("the storage key does not open the stored documents: check the key");
    return false;
}

StoredDocuments::Loaded StoredDocuments::Load(const Path& file, std::string_view fallback)
{
    Loaded loaded;
    const bool readOnly = LibAES256::IsReadOnly();
    if (!readOnly) {
        // Skipped in a read-only run, which changes nothing on disk.
        LibAES256::RemoveStaleTemporaries(file);
    }
    LibAES256::Stored read = LibAES256::ReadStored(file);
    switch (read.status) {
    case LibAES256::Stored::Status::Missing:
        // There is no content left to protect, so an entry from an earlier load is lifted and the
        // document can be created.
        Trust(file);
        return loaded;
    case LibAES256::Stored::Status::Unreadable:
        LeaveAlone(file);
        loaded.status = Loaded::Status::Unreadable;
        loaded.reason = std::move(read.reason);
        if (!fallback.empty()) {
            engine::Log::Error("Cannot read {}: {}; {} and the file is left as it is", file.string(), loaded.reason,
                               std::string(fallback));
        }
        return loaded;
    case LibAES256::Stored::Status::Ok:
        loaded.document = ZRJsonParser::Instance()->parse(read.text);
        if (loaded.document.is_object()) {
            Trust(file);
            loaded.status = Loaded::Status::Ok;
            return loaded;
        }
        // Drops whatever was parsed, such as an array or a discarded value, so that a caller sees
        // a document only with status Ok.
        loaded.document = Json();
        loaded.reason = "it is not a JSON object nested at most " + std::to_string(ZRJsonParser::kMaxNesting) + " deep";
        break;
    case LibAES256::Stored::Status::Damaged:
        loaded.reason = std::move(read.reason);
        break;
    }
    // The path is barred before the move is tried and released only after it succeeded. If the
    // rename fails, the damaged file is still in place and MayWrite keeps refusing it.
    LeaveAlone(file);
    // Under a key that opens nothing, a file that looks damaged may be whole, so it is neither
    // moved nor counted as a storage failure.
    if (readOnly) {
        loaded.status = Loaded::Status::NotOurs;
        engine::Log::Info("{} is left as it is: the storage key does not open it", file.string());
        return loaded;
    }
    loaded.status = Loaded::Status::Damaged;
    std::string error;
    loaded.keptAs = MoveAside(file, &error);
    if (loaded.keptAs.empty()) {
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("The stored document {} is damaged ({}) and cannot be moved aside ({}); it is left as it is",
                           file.string(), loaded.reason, error);
        return loaded;
    }
    Trust(file);
    FailureCount::Add(FailureKind::Storage);
    engine::Log::Error("The stored document {} is damaged ({}); it is kept as {}", file.string(), loaded.reason,
                       loaded.keptAs.string());
    return loaded;
}

Path StoredDocuments::MoveAside(const Path& file, std::string* error)
{
    std::error_code ec;
    Path aside;
    // Looks for the first free number: with ".damaged-1" and ".damaged-2" present the file becomes
    // ".damaged-3". Since symlink_status does not follow links, a dangling link also counts as
    // taken. A free name matters because a POSIX rename replaces an existing file.
    for (int n = 1;; ++n) {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) {
            break;
        }
    }
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        if (error) {
            *error = ec.message();
        }
        return {};
    }
    return aside;
}

bool StoredDocuments::MayWrite(const Path& file, std::string* reason)
{
    // The read-only mode bars all paths at once, so it is asked before the registry, which knows
    // single files only.
    if (LibAES256::IsReadOnly()) {
        if (reason) {
            *reason = "the storage key does not open the stored documents";
        }
        return false;
    }
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.leftAlone.contains(DocumentKey(file))) {
        if (reason) {
            *reason = "it could not be read and is left as it is";
        }
        return false;
    }
    return true;
}

bool StoredDocuments::ClearWayFor(const Path& file)
{
    std::error_code ec;
    // Only a real folder is in the way here; a missing path, a file or a link to a folder returns
    // true without a move.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) {
        return true;
    }
    if (!MayWrite(file)) {
        return false;  // nothing is moved in a run that writes nothing there
    }
    std::string error;
    const Path aside = MoveAside(file, &error);
    if (aside.empty()) {
        engine::Log::Error("{} is a folder, not a document, and cannot be moved aside: {}", file.string(), error);
        return false;
    }
    engine::Log::Error("{} is a folder, not a document; it is kept as {}", file.string(), aside.string());
    return true;
}

void StoredDocuments::Reset()
{
    LibAES256::SetReadOnly(false);
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.leftAlone.clear();
}

void StoredDocuments::LeaveAlone(const Path& file)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.leftAlone.insert(DocumentKey(file));
}

void StoredDocuments::Trust(const Path& file)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.leftAlone.erase(DocumentKey(file));
}
