/*
 * Tallies failures in one relaxed atomic counter per kind, which Add raises and Take drains into a
 * map keyed by Name.
 */
#include "storage/FailureCount.h"

void FailureCount::Add(FailureKind kind)
{
    s_counts[static_cast<std::size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
}

std::map<std::string, int> FailureCount::Take()
{
    std::map<std::string, int> counts;
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        // The exchange reads and clears in one step, so an Add from another thread cannot be lost
        // between the two; zero counts stay out of the map.
        if (const int count = s_counts[kind].exchange(0, std::memory_order_relaxed)) {
            counts[Name(static_cast<FailureKind>(kind))] = count;
        }
    }
    return counts;
}

const char* FailureCount::Name(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Server: return "server";
    case FailureKind::Download: return "download";
    case FailureKind::Install: return "install";
    case FailureKind::Run: return "run";
    case FailureKind::Board: return "board";
    case FailureKind::Storage: return "storage";
    case FailureKind::Report: return "report";
    }
    return "other";
}
