#pragma once
// The operator lock in front of what a player must not do: open the settings, reset them, open
// the package manager or quit with "SLR". Pages hand such an action to Guard: with no PIN and no
// staff card configured, or while the lock is open, it runs at once; otherwise the PIN page asks
// first and runs it after an unlock. The lock stays open until the operator goes back to the
// command post or 2 minutes pass without input; settings still shown then go back to the command
// post. Five wrong PINs or unknown cards refuse the PIN for 5 minutes, each lock-out after that
// twice as long as the one before, up to an hour, until the next unlock; the count, the lock-outs
// and the end are kept in a small encrypted document, so a restart does not clear them, and a
// damaged or missing document (with a PIN set) keeps the PIN refused rather than letting it in. Unlocks, failures and lock-outs are logged with their time, never with the PIN or
// the card. The slow hashing of a check runs on a worker thread, so the frame goes on meanwhile;
// its result is applied on the main thread, in the first frame after the worker is done.

#include "engine/Singleton.h"
#include "storage/SecretCheckWorker.h"
#include "storage/SecretHash.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OperatorLock : public engine::Singleton<OperatorLock> {
public:
    using Clock = std::chrono::system_clock;

    static constexpr double kIdleSeconds = 120;
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kLockOut{300};
    static constexpr std::chrono::seconds kMaxLockOut{3600};
    // From the fifth lock-out in a row on, each is the longest.
    static constexpr int kMaxLockOuts = 5;
    // The length of the n-th lock-out in a row (from 1): 5, 10, 20, 40, then 60 minutes.
    static std::chrono::seconds LockOutLength(int lockOuts);

    // The PIN and staff cards of the deployment settings, as their stored hash texts (empty texts
    // and an empty list switch the lock off). Set before the scene loads; false, with error
    // naming the setting, when a text is not a hash.
    static bool SetSecrets(const std::string& pinHash, const std::vector<std::string>& cardHashes, std::string& error);
    static bool Configured();

    // What the lock asks of the pages, set by the main script: show the PIN page for an action,
    // and close what it guards (the settings) while it is locked.
    struct Hooks {
        std::function<void(std::function<void()>)> AskPin;
        std::function<void()> WhileLocked;
    };
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Runs action now when the lock is off or open, or once the operator has unlocked.
    void Guard(std::function<void()> action);
    bool IsOpen() const { return bIsOpen; }
    // Any tap, shot or key that reached a page: the idle time starts again.
    void NoteInput();
    // The operator is back at the command post.
    void Relock();

    enum class Result { Unlocked, Wrong, LockedOut };
    using CheckDone = std::function<void(Result)>;
    // Start checking a PIN or a staff card's data on the worker. Once it is done, Update applies
    // the result (unlock, failure count, lock-out, log line) and then calls done with it. One
    // check at a time: a check asked for while another runs is ignored.
    // A staff card also opens the lock during a PIN lock-out; an unknown card counts like a wrong
    // PIN, so cards cannot be tried without limit.
    void StartPinCheck(std::string pin, CheckDone done);
    void StartCardCheck(std::string cardData, CheckDone done);
    // A check has started and its result is not applied yet.
    bool IsChecking() const { return eCheck != Check::None; }
    // How long the PIN stays refused; zero when it is not.
    std::chrono::seconds LockOutRemaining();
    // Wrong PINs since the last unlock or lock-out.
    int Failures();

    void Update() override;

private:
    enum class Check { None, Pin, Card };

    static inline std::optional<SecretHash> s_pin;
    static inline std::vector<SecretHash> s_cards;

    static std::filesystem::path DocumentPath();
    Clock::time_point Now();
    double EngineTime() const;
    void Load();
    void Store();
    void Unlock(std::string_view how);
    void StartCheck(Check check, std::string candidate, std::vector<SecretHash> hashes, CheckDone done);
    void FinishCheck();
    Result ApplyPin(bool matched);
    Result ApplyCard(bool matched);
    Result CountFailure(std::string_view what);
    void LockOutFor(std::chrono::seconds length, std::string_view why);
    void LogEvent(std::string_view what);

    bool bIsOpen = false;
    bool bIsLoaded = false;
    double fLastInput = 0;
    int nFailures = 0;
    int nLockOuts = 0;  // lock-outs since the last unlock; the next is twice the last
    std::optional<Clock::time_point> lockedUntil;
    Check eCheck = Check::None;
    CheckDone checkDone;
    Hooks m_hooks;
    SecretCheckWorker m_checkWorker;  // last: destroying it waits for a check still running
};
