#pragma once
// The persistent detection and error log of the sensor board: a count of detected shots, a count
// of sensor errors and the raw text of the last 5001 shot messages, in one encrypted JSON file
// on the shared storage ("QDV/Log/444F...2E.bin"), written off the main thread.
//
// The save thread owns the full document; the main thread keeps the two counts and hands each
// change to the thread as a small record, so a shot costs the main thread a copy of its message,
// not a serialisation of the whole log. Saves are at most one per kSaveInterval: the changes of an
// interval are coalesced into one rewrite of the file. A full log is about 0.7 MB, rewritten with
// an fsync; a device in play at a shot every few seconds would otherwise write that much for
// every shot, wear for nothing on its flash. A minute keeps it to a few percent of that, and a
// power cut loses at most that long of counts: SaveLog (on losing focus, before a content runs),
// Flush, LoadLog and Release (a clean quit) write at once. Each save replaces the file
// atomically, so a kill or a power cut leaves the previous complete file. A file that exists but
// cannot be read, or that the storage key does not open, is never written over.
//
// Every stored message is at most kMaxMessageBytes and the document's text at most
// kMaxLogTextBytes, so the file never outgrows the size its own reader accepts.
//
// Operations are class-wide and called on the main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ZRLogManager {
public:
    static constexpr std::size_t kMaxLogEntries = 5001;
    static constexpr std::chrono::seconds kSaveInterval {60};
    static constexpr std::size_t kMaxMessageBytes = 256;
    // The file holds about twice the text (the cipher's format), so this stays well under
    // LibAES256::kMaxStoredBytes.
    static constexpr std::size_t kMaxLogTextBytes = 1536 * 1024;

    // Loads the file (a missing or damaged one starts a new log with zero counts). A change whose
    // save is still pending is written first, so a reload never drops a shot.
    static void LoadLog();
    static void AddDetection();
    static void AddError();
    // Appends a shot message; beyond 5001 entries the oldest is dropped.
    static void AddLog(std::string_view msg);
    // The message as it is stored: one longer than kMaxMessageBytes is cut at a character and
    // ends in "[cut from N bytes]", within the same length.
    static std::string StoredMessage(std::string_view msg);
    static std::int32_t GetDetection();
    static std::int32_t GetError();
    // Asks the save thread to write the current state now (a content is about to take the screen
    // and may count into the same file).
    static void SaveLog();
    // Waits until every change made so far has been written (or its write has failed).
    static void Flush();
    // Stops the save thread at quit, after it has written what is pending.
    static void Release();

    // The time between two coalesced saves (kSaveInterval unless a test shortens it).
    static void SetSaveInterval(std::chrono::milliseconds interval);

    // Saves completed since the process started (diagnostics and tests).
    static std::uint64_t SavesCompleted();
};
