#pragma once
// The one cipher of the launcher's stored files and packaged default documents: AES-256 in CBC
// mode over whole 16-byte blocks, no padding. A text of L bytes is followed by L zero bytes and
// only the whole blocks of that are stored, so a file is a multiple of 16 bytes with no header;
// reading stops at the first zero byte. The key and IV are deployment settings handed in once at
// start (SetKey); they are never logged. Every call builds its own cipher context, so the main
// thread and the log writer thread may use it at the same time.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class LibAES256 {
public:
    using Key = std::array<unsigned char, 32>;
    using IV = std::array<unsigned char, 16>;

    // Sets the key and IV from their hex texts (64 and 32 digits). Returns false, without
    // changing anything, when either is not valid hex of that length.
    static bool SetKey(std::string_view keyHex, std::string_view ivHex);
    static void SetKey(const Key& key, const IV& iv);
    static bool HasKey();
    // Set for a run whose key does not open the stored documents: they are not ours to replace,
    // so every encrypted write is refused until it is cleared.
    static void SetReadOnly(bool readOnly);
    static bool IsReadOnly();

    // Stores data in the file format at path, replacing the file atomically: the new content goes
    // to a temporary file in the same directory, is flushed to disk and renamed over the old one,
    // so a failed write or a power cut leaves the previous file. On failure returns false and
    // puts the reason in error.
    static bool Write(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr);
    // The same atomic replacement for bytes stored as they are (a plain settings file).
    static bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
    // Stored documents are small (the detection log, the largest, stays under 1 MB); anything
    // beyond this is not one of them.
    static constexpr std::size_t kMaxStoredBytes = 4 * 1024 * 1024;

    // What reading a stored file found. A file that could not be read (permission, an I/O error)
    // is not damaged: it may be whole, so it must not be replaced.
    struct Stored {
        enum class Status { Ok, Missing, Unreadable, Damaged };
        Status status = Status::Missing;
        std::string text;
        std::string reason;  // names the file; empty when Ok
    };
    // Reads only a regular file of at most kMaxStoredBytes, never blocking on a FIFO or a device.
    static Stored ReadStored(const std::filesystem::path& path);
    // The text of a stored file, or nullopt (logging "LibAES256 READ ERROR" and the reason) when
    // it cannot be read as ReadStored says.
    static std::optional<std::string> Read(const std::filesystem::path& path);
    // Removes the temporaries that interrupted writes of path left behind (their writer is gone).
    static void RemoveStaleTemporaries(const std::filesystem::path& path);
    // Decodes bytes already in memory (packaged default documents); nullopt when no key is set.
    static std::optional<std::string> ReadText(std::string_view bytes);

    // The file format's bytes for a text, and the text of such bytes; nullopt when no key is set
    // or the cipher fails.
    static std::optional<std::string> Encrypt(std::string_view text);
    static std::optional<std::string> Decrypt(std::string_view bytes);
};
