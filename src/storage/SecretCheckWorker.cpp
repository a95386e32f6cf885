/*
 * Runs one check at a time on its own thread, or on the calling thread when none can be created.
 * Either way the result is stored before the flag is cleared, which is the order Matched relies
 * on.
 */
#include "storage/SecretCheckWorker.h"

#include "engine/Log.h"

#include <system_error>

bool SecretCheckWorker::Start(std::string candidate, std::vector<SecretHash> hashes)
{
    if (IsChecking()) {
        return false;
    }
    if (m_thread.joinable()) {
        m_thread.join();  // the last check has ended: this returns at once
    }
    bIsMatch = false;
    // Relaxed is enough here, because starting the thread already orders this store before the
    // worker's code.
    bIsCheck.store(true, std::memory_order_relaxed);
    try {
        m_thread = std::jthread([this, candidate, hashes](std::stop_token stop) {
            bIsMatch = MatchesAny(stop, candidate, hashes);
            bIsCheck.store(false, std::memory_order_release);
        });
    } catch (const std::system_error& error) {
        // A check that freezes a frame is better than an operator who can never unlock.
        engine::Log::Error("Secret check: no thread to check on ({}); checking on the main thread", error.what());
        bIsMatch = MatchesAny(std::stop_token(), candidate, hashes);
        bIsCheck.store(false, std::memory_order_release);
    }
    return true;
}

bool SecretCheckWorker::MatchesAny(const std::stop_token& stop, std::string_view candidate,
                                   const std::vector<SecretHash>& hashes)
{
    bool matched = false;
    for (const SecretHash& hash : hashes) {
        if (stop.stop_requested()) {
            return false;
        }
        // Matches stands left of the ||, so it still runs after an earlier hash has matched.
        matched = hash.Matches(candidate) || matched;
    }
    return matched;
}
