#include "shell/OperatorLock.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "shell/ZRTime.h"
#include "storage/StoredInteger.h"
#include "storage/ZRFileManager.h"

#include <fmt/chrono.h>
#include <nlohmann/json.hpp>

#include <utility>

// Everything is parsed into locals and moved into the statics only at the end, so one bad text
// leaves the earlier secrets in force. Entries are counted from 1 in the message: a bad
// cardHashes[0] is reported as entry 1.
bool OperatorLock::SetSecrets(const std::string& pinHash, const std::vector<std::string>& cardHashes,
                             std::string& error)
{
    std::optional<SecretHash> pin;
    std::vector<SecretHash> cards;
    std::string reason;
    if (!pinHash.empty()) {
        pin = SecretHash::Parse(pinHash, reason);
        if (!pin) {
            error = "[operator] pin_hash: " + reason;
            return false;
        }
    }
    for (std::size_t i = 0; i < cardHashes.size(); ++i) {
        std::optional<SecretHash> card = SecretHash::Parse(cardHashes[i], reason);
        if (!card) {
            error = "[operator] card_hashes, entry " + std::to_string(i + 1) + ": " + reason;
            return false;
        }
        cards.push_back(std::move(*card));
    }
    s_pin = std::move(pin);
    s_cards = std::move(cards);
    return true;
}

bool OperatorLock::Configured()
{
    return s_pin.has_value() || !s_cards.empty();
}

void OperatorLock::Guard(std::function<void()> action)
{
    if (!Configured() || bIsOpen) {
        action();
        return;
    }
    if (m_hooks.AskPin) {
        m_hooks.AskPin(std::move(action));
    }
}

double OperatorLock::EngineTime() const
{
    return HasObject() && Object().GetWorld() ? GetWorld().Time() : 0.0;
}

void OperatorLock::NoteInput()
{
    fLastInput = EngineTime();
}

void OperatorLock::Relock()
{
    if (bIsOpen) {
        bIsOpen = false;
        LogEvent("locked again (back at the command post)");
    }
}

void OperatorLock::Update()
{
    FinishCheck();
    if (bIsOpen && EngineTime() - fLastInput >= kIdleSeconds) {
        bIsOpen = false;
        LogEvent("locked again (2 minutes without input)");
    }
    // Settings left open would give the next player what the lock keeps from them.
    if (Configured() && !bIsOpen && m_hooks.WhileLocked) {
        m_hooks.WhileLocked();
    }
}

// Wall time that follows the frame clock, so a lock-out survives a restart and runs exactly
// under the fixed test clock.
OperatorLock::Clock::time_point OperatorLock::Now()
{
    ZRTime* time = ZRTime::Instance();
    return time ? time->GetTime() : Clock::now();
}

std::filesystem::path OperatorLock::DocumentPath()
{
    // ".bin" keeps it through the settings reset, which empties the folder of other documents.
    return ZRFileManager::OutputDir() / "operatorLock.bin";
}

std::chrono::seconds OperatorLock::LockOutLength(int lockOuts)
{
    std::chrono::seconds length = kLockOut;
    for (int i = 1; i < lockOuts && length < kMaxLockOut; ++i) {
        length *= 2;
    }
    return std::min(length, kMaxLockOut);
}

void OperatorLock::Load()
{
    if (bIsLoaded) {
        return;
    }
    bIsLoaded = true;
    const std::optional<std::string> text = ZRFileManager::Read(DocumentPath());
    const nlohmann::ordered_json document =
        text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
    if (text && !document.is_object()) {
        // What it held is lost; it may have been a lock-out of any length, so the longest is kept.
        nLockOuts = kMaxLockOuts;
        LockOutFor(kMaxLockOut, fmt::format("{} is damaged", DocumentPath().string()));
        return;
    }
    if (!text) {
        // Nothing tells a document never written from one deleted during a lock-out, so with a PIN
        // set the PIN is refused once, and the next lock-out is the longest.
        if (s_pin) {
            nLockOuts = kMaxLockOuts - 1;
            LockOutFor(kLockOut, fmt::format("{} is missing", DocumentPath().string()));
        }
        return;
    }
    const nlohmann::ordered_json& failures = document.value("failures", nlohmann::ordered_json());
    const nlohmann::ordered_json& lockOuts = document.value("lockOuts", nlohmann::ordered_json());
    const nlohmann::ordered_json& until = document.value("lockedUntil", nlohmann::ordered_json());
    if (failures.is_number_integer()) {
        nFailures = static_cast<int>(stored::ClampedInteger(failures, 0, kMaxFailures - 1).value_or(0));
    }
    if (lockOuts.is_number_integer()) {
        nLockOuts = static_cast<int>(stored::ClampedInteger(lockOuts, 0, kMaxLockOuts).value_or(0));
    }
    if (until.is_number_integer()) {
        // A clock set back must not stretch the lock-out beyond its length, and a stored end far in
        // the future (or the past) is brought within that length before it becomes a time point,
        // which it would overflow: it stays locked for at most the length of the last lock-out.
        const std::chrono::seconds length = LockOutLength(std::max(nLockOuts, 1));
        const std::int64_t now = std::chrono::floor<std::chrono::seconds>(Now()).time_since_epoch().count();
        const std::int64_t end = *stored::ClampedInteger(until, now - length.count(), now + length.count());
        lockedUntil = std::min(Clock::time_point{std::chrono::seconds(end)}, Now() + length);
    }
}

void OperatorLock::Store()
{
    nlohmann::ordered_json document;
    document["failures"] = nFailures;
    document["lockOuts"] = nLockOuts;
    document["lockedUntil"] =
        lockedUntil ? nlohmann::ordered_json(std::chrono::duration_cast<std::chrono::seconds>(
                                                 lockedUntil->time_since_epoch())
                                                 .count())
                    : nlohmann::ordered_json();
    ZRFileManager::Write(DocumentPath(), document);
}

std::chrono::seconds OperatorLock::LockOutRemaining()
{
    Load();
    if (!lockedUntil) {
        return std::chrono::seconds(0);
    }
    // Rounding up reports 0.2 seconds left as 1, so zero is returned only once the end has been
    // reached.
    const auto left = std::chrono::ceil<std::chrono::seconds>(*lockedUntil - Now());
    if (left.count() > 0) {
        return left;
    }
    // An expired lock-out is cleared by whoever asks first, and the document is updated with it.
    lockedUntil.reset();
    Store();
    return std::chrono::seconds(0);
}

int OperatorLock::Failures()
{
    Load();
    return nFailures;
}

void OperatorLock::Unlock(std::string_view how)
{
    bIsOpen = true;
    fLastInput = EngineTime();
    if (nFailures != 0 || nLockOuts != 0 || lockedUntil) {
        nFailures = 0;
        nLockOuts = 0;
        lockedUntil.reset();
        Store();
    }
    LogEvent(fmt::format("unlocked with {}", how));
}

void OperatorLock::StartPinCheck(std::string pin, CheckDone done)
{
    std::vector<SecretHash> hashes;
    if (s_pin) {
        hashes.push_back(*s_pin);
    }
    StartCheck(Check::Pin, std::move(pin), std::move(hashes), std::move(done));
}

void OperatorLock::StartCardCheck(std::string cardData, CheckDone done)
{
    StartCheck(Check::Card, std::move(cardData), s_cards, std::move(done));
}

void OperatorLock::StartCheck(Check check, std::string candidate, std::vector<SecretHash> hashes, CheckDone done)
{
    // IsChecking also covers the time between the worker finishing and FinishCheck applying the
    // result, when the worker alone would look free. A refused start changes nothing, and its
    // callback is never called.
    if (IsChecking() || !m_checkWorker.Start(std::move(candidate), std::move(hashes))) {
        return;
    }
    eCheck = check;
    checkDone = std::move(done);
}

// The check is marked finished before done runs, so that done finds the lock ready for the next.
void OperatorLock::FinishCheck()
{
    if (!IsChecking() || m_checkWorker.IsChecking()) {
        return;
    }
    const Check check = std::exchange(eCheck, Check::None);
    const bool matched = m_checkWorker.Matched();
    const Result result = check == Check::Pin ? ApplyPin(matched) : ApplyCard(matched);
    // The callback is taken out of the member before it runs, so it can start another check, which
    // assigns checkDone, without replacing the function being executed.
    if (CheckDone done = std::exchange(checkDone, nullptr)) {
        done(result);
    }
}

OperatorLock::Result OperatorLock::ApplyPin(bool matched)
{
    if (LockOutRemaining().count() > 0) {
        LogEvent("PIN refused during the lock-out");
        return Result::LockedOut;
    }
    if (matched) {
        Unlock("the PIN");
        return Result::Unlocked;
    }
    return CountFailure("wrong PIN");
}

OperatorLock::Result OperatorLock::ApplyCard(bool matched)
{
    if (matched) {
        Load();
        Unlock("a staff card");
        return Result::Unlocked;
    }
    // During a lock-out nothing is tried with the PIN; the card is refused and the lock-out runs on.
    if (LockOutRemaining().count() > 0) {
        LogEvent("unknown card");
        return Result::LockedOut;
    }
    return CountFailure("unknown card");
}

OperatorLock::Result OperatorLock::CountFailure(std::string_view what)
{
    ++nFailures;
    LogEvent(fmt::format("{} ({} of {})", what, nFailures, kMaxFailures));
    if (nFailures < kMaxFailures) {
        Store();
        return Result::Wrong;
    }
    nFailures = 0;
    nLockOuts = std::min(nLockOuts + 1, kMaxLockOuts);
    LockOutFor(LockOutLength(nLockOuts), fmt::format("after {} wrong PINs or unknown cards", kMaxFailures));
    return Result::LockedOut;
}

void OperatorLock::LockOutFor(std::chrono::seconds length, std::string_view why)
{
    lockedUntil = Now() + length;
    Store();
    LogEvent(fmt::format("locked out for {} minutes {}", length.count() / 60, why));
}

void OperatorLock::LogEvent(std::string_view what)
{
    // Cutting to whole seconds keeps fractions out of the %S field.
    engine::Log::Info("Operator lock: {} at {:%Y-%m-%d %H:%M:%S} UTC", what,
                      std::chrono::floor<std::chrono::seconds>(Now()));
}
