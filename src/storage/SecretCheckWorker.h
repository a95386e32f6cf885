#pragma once
// Checks a candidate secret against stored hashes on a thread of its own. Each hash is slow on
// purpose (about a tenth of a second on the device) and a card is checked against every staff
// card's hash, so on the main thread a check would freeze the frame for up to a second. One
// check at a time: the worker publishes its end through one atomic flag that the main thread
// polls once per frame, and the result is read only after the flag has been seen cleared
// (release on the worker, acquire on the main thread), so no lock is needed. Every check ends:
// the hashing is bounded work and every way out of the worker clears the flag.

#include "storage/SecretHash.h"

#include <atomic>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class SecretCheckWorker {
public:
    SecretCheckWorker() = default;
    SecretCheckWorker(const SecretCheckWorker&) = delete;
    SecretCheckWorker& operator=(const SecretCheckWorker&) = delete;
    // A check still running stops after the hash it is on; the worker is waited for.
    ~SecretCheckWorker() = default;

    // Checks candidate against every one of hashes; false, and nothing starts, while a check runs.
    bool Start(std::string candidate, std::vector<SecretHash> hashes);
    // The worker has not published its end yet.
    bool IsChecking() const { return bIsCheck.load(std::memory_order_acquire); }
    // Whether the candidate matched one of the hashes; only once IsChecking() has returned false.
    bool Matched() const { return bIsMatch; }

private:
    // Every hash is checked, so the time taken does not tell which one matched.
    static bool MatchesAny(const std::stop_token& stop, std::string_view candidate,
                           const std::vector<SecretHash>& hashes);

    std::atomic<bool> bIsCheck{false};
    bool bIsMatch = false;
    std::jthread m_thread;  // last: it writes the fields above until it is joined
};
