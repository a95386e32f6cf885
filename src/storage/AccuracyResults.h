#pragma once
// The kept results of the five-point accuracy check: the last kMaxResults checks, oldest first,
// each with its time, the five distances between aimed and solved points, their mean and maximum,
// the tolerance it was held to and whether it passed. They live in an encrypted document of their
// own (root "Output/accuracy.bin"), replaced atomically on every new result, so a kill or a power
// cut leaves the previous list. A document that exists but cannot be read is never written over:
// it may be whole. Operations are class-wide and run on the main thread (or in a tool).

#include "storage/LibAES256.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct AccuracyResult {
    static constexpr std::size_t kPoints = 5;

    std::string time;  // UTC, "2026-12-24T09:30:00Z"
    std::array<double, kPoints> errorsMm {};
    double meanMm = 0;
    double maxMm = 0;
    double toleranceMm = 0;
    bool pass = false;

    // The summary of five distances: passed when none is beyond the tolerance.
    static AccuracyResult FromErrors(std::chrono::system_clock::time_point when,
                                     const std::array<double, kPoints>& errorsMm, double toleranceMm);
    static std::string TimeText(std::chrono::system_clock::time_point when);
};

class AccuracyResults {
public:
    static constexpr std::size_t kMaxResults = 20;

    struct Stored {
        LibAES256::Stored::Status status = LibAES256::Stored::Status::Missing;
        std::vector<AccuracyResult> results;  // oldest first
        std::string reason;                   // why there are none; empty when Ok or Missing
    };

    // The kept results. A damaged document (not one of ours, or entries that are not results)
    // reads as Damaged with the entries that are whole.
    static Stored Read();
    // Appends a result, dropping the oldest beyond kMaxResults, and stores the list. A damaged
    // document is replaced; an unreadable one is left alone and false returned.
    static bool Add(const AccuracyResult& result);
};
