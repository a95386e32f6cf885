#pragma once
// How every reader takes in a stored document, so that nothing stored is lost to a fault that is
// not the document's own. A document is replaced only after it was read and found damaged under
// the right key, and even then it is moved aside as "<file>.damaged-N", kept for a technician,
// with a log line that says where. A file that cannot be read (another user's, a failing card) is
// left where it is and not written over for the rest of the run.
//
// With a wrong storage key every document looks damaged: AES-CBC without a check value decrypts
// any ciphertext to noise. So the key is checked once at start (CheckKey): when stored documents
// are there and not one of them (nor the packaged default settings) opens, the key is what is
// wrong, and the run goes on with defaults in memory, moving and writing no document at all.
//
// Used on the main thread; the registry of files left alone takes a lock, as the log's save
// thread asks it too.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class StoredDocuments {
public:
    using Json = nlohmann::ordered_json;
    using Path = std::filesystem::path;

    struct Loaded {
        enum class Status {
            Ok,          // document holds the JSON object
            Missing,
            Unreadable,  // left as it is, not written in this run
            Damaged,     // moved aside to keptAs (empty when that failed: then left and not written)
            NotOurs,     // the storage key does not open it: left as it is, not written
        };
        Status status = Status::Missing;
        Json document;  // the object when Ok
        std::string reason;
        Path keptAs;
    };

    // Checks the storage key against the stored documents; true when it opens them (or there is
    // nothing to open). A key that does not open them logs one error and makes the run read-only.
    static bool CheckKey();

    // Reads the document at file as a JSON object. A damaged one is moved aside and logged with
    // its file, the reason and where it was kept; an unreadable one is logged as "Cannot read
    // {file}: {reason}; {fallback} and the file is left as it is".
    static Loaded Load(const Path& file, std::string_view fallback);

    // Moves a damaged file (or folder, link, FIFO) aside to the first free "<file>.damaged-N".
    // Returns the new name, or an empty path when it could not be moved (error says why).
    static Path MoveAside(const Path& file, std::string* error = nullptr);

    // Whether a write to file is allowed in this run; when it is not, why in reason.
    static bool MayWrite(const Path& file, std::string* reason = nullptr);
    // Before the write of a document that is saved without being read first: a folder in its
    // place (which no write can replace) is moved aside with a log line naming where, so that it
    // is reported once and the write goes through. False when it is there and could not be moved.
    static bool ClearWayFor(const Path& file);
    // Forgets what the last loads found (a fresh start: tests, tools).
    static void Reset();
    // A file found unreadable by another reader: not written in this run.
    static void LeaveAlone(const Path& file);

private:
    static void Trust(const Path& file);
    static std::vector<Path> Candidates();
};
