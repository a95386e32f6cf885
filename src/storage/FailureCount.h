#pragma once
// The launcher's failures by kind since the last status report, counted where each failure
// happens (a download that gave up, an install that failed, a content that did not start, a
// server answer the launcher could not use, a board that went missing, a document that could not
// be written or read, a status report that did not arrive). Sites on any thread may count.

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <string>

enum class FailureKind { Server, Download, Install, Run, Board, Storage, Report };

class FailureCount {
public:
    static void Add(FailureKind kind);
    // The kinds counted since the last Take, by name ("server", "download", ...), and a new start.
    static std::map<std::string, int> Take();
    static const char* Name(FailureKind kind);

private:
    static constexpr std::size_t kKinds = static_cast<std::size_t>(FailureKind::Report) + 1;
    inline static std::array<std::atomic<int>, kKinds> s_counts{};
};
