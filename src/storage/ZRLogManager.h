#pragma once
// The persistent detection and error log of the sensor board: a count of detected shots, a count
// of sensor errors and the raw text of the last 5001 shot messages, in one encrypted JSON file
// on the shared storage ("QDV/Log/444F...2E.bin"), written off the main thread.
//
// The save thread owns the full document; the main thread keeps the two counts and hands each
// change to the thread as a small record, so a shot costs the main thread a copy of its message,
// not a serialisation of the whole log. Saves are at most one per kSaveInterval: the changes of an
// interval are coalesced into one rewrite of the file (a burst of shots would otherwise rewrite
// the whole file tens of times a second, wear for nothing on a device's flash), so a power cut
// loses at most that long of counts. SaveLog (on losing focus), Flush, LoadLog and Release write
// at once. Each save replaces the file atomically, so a kill or a power cut leaves the previous
// complete file. A file that exists but cannot be read is never written over.
//
// Operations are class-wide and called on the main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

class ZRLogManager {
public:
    static constexpr std::size_t kMaxLogEntries = 5001;
    static constexpr std::chrono::seconds kSaveInterval {2};

    // Loads the file (a missing or damaged one starts a new log with zero counts). A change whose
    // save is still pending is written first, so a reload never drops a shot.
    static void LoadLog();
    static void AddDetection();
    static void AddError();
    // Appends a shot message; beyond 5001 entries the oldest is dropped.
    static void AddLog(std::string_view msg);
    static std::int32_t GetDetection();
    static std::int32_t GetError();
    // Asks the save thread to write the current state now (a content is about to take the screen
    // and may count into the same file).
    static void SaveLog();
    // Waits until every change made so far has been written (or its write has failed).
    static void Flush();
    // Stops the save thread at quit, after it has written what is pending.
    static void Release();

    // Saves completed since the process started (diagnostics and tests).
    static std::uint64_t SavesCompleted();
};
