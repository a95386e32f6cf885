/*
 * Keeps the frames of started coroutines and drives them from wait to wait. Start runs a routine
 * to its first wait; after that Tick asks Ready about each entry and resumes those whose wait is
 * over. The awaiters write what they wait for into the entry's RoutineWait, which the root shares
 * with its awaited children. Stopping only marks an entry; its frame is destroyed later, when no
 * routine is running.
 */
#include "engine/RoutineScheduler.h"

#include "engine/Log.h"

#include <algorithm>

namespace engine {
namespace {

// Frame times are sums of binary fractions: 60 steps of 1/60 s fall short of 1 s by a rounding
// error, which must not cost a frame.
constexpr double kTimeEpsilon = 1e-7;

}  // namespace

// Entries hold plain coroutine handles, which do not free their frames, so the frames have to be
// destroyed explicitly.
RoutineScheduler::~RoutineScheduler()
{
    StopEverything();
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine)
{
    if (!routine.Valid()) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->handle = RoutineHandle{m_nextId++};
    entry->owner = owner;
    entry->root = routine.Release();
    entry->wait = std::make_unique<RoutineWait>();
    entry->root.promise().wait = entry->wait.get();
    // The coroutine is still suspended at its start, so the first resume goes to the root itself.
    entry->wait->resume = entry->root;

    // The entry lives on the heap, so this reference survives list growth when the routine starts
    // others. The handle is copied because ReapIfIdle may destroy the entry.
    Entry& started = *entry;
    const RoutineHandle handle = started.handle;
    (m_ticking ? m_started : m_entries).push_back(std::move(entry));
    Resume(started);
    ReapIfIdle();
    return handle;
}

void RoutineScheduler::Resume(Entry& entry)
{
    // This is the innermost suspended coroutine, not necessarily the root; when a child finishes,
    // its final awaiter passes control to the parent.
    std::coroutine_handle<> next = entry.wait->resume;
    // Cleared first, so that a kind still None after the resume shows that no awaiter of ours
    // parked the routine.
    entry.wait->kind = RoutineWait::Kind::None;
    entry.wait->until = nullptr;
    // A counter rather than a flag, because a running routine may start another and nest this
    // call.
    ++m_resumeDepth;
    next.resume();
    --m_resumeDepth;
    entry.parkedFrame = m_frame;
    if (entry.root.done()) {
        // A child's exception is rethrown in its parent, but nothing awaits the root, so an error
        // that gets this far is logged here.
        if (entry.root.promise().error) {
            try {
                std::rethrow_exception(entry.root.promise().error);
            } catch (const std::exception& e) {
                Log::Error("A routine ended with an error: {}", e.what());
            } catch (...) {
                Log::Error("A routine ended with an unknown error.");
            }
        }
        entry.stopped = true;
    } else if (entry.wait->kind == RoutineWait::Kind::None) {
        // Suspended on something that is not one of our waits: treat it as a frame wait.
        entry.wait->kind = RoutineWait::Kind::Frame;
    }
}

bool RoutineScheduler::Ready(Entry& entry, double deltaSeconds) const
{
    // A routine parked in frame 5 is passed over while m_frame is 5; the first delta its wait
    // counts is that of frame 6.
    if (entry.parkedFrame >= m_frame) {
        return false;
    }
    RoutineWait& wait = *entry.wait;
    switch (wait.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::Frame:
        return true;
    case RoutineWait::Kind::Seconds:
        // Asking changes the remaining time, so Ready may run only once per entry and tick. With
        // deltas of 0.02, a wait of 0.05 leaves 0.03, 0.01, then -0.01 and ends on the third.
        wait.seconds -= deltaSeconds;
        return wait.seconds <= kTimeEpsilon;
    case RoutineWait::Kind::Until:
        return !wait.until || wait.until();
    case RoutineWait::Kind::Routine:
        // An ended routine counts as over even before it is reaped, so a waiter later in the list
        // can go on in the same tick.
        return !IsRunning(wait.routine);
    }
    return true;
}

void RoutineScheduler::Tick(double deltaSeconds)
{
    m_ticking = true;
    // Entries are appended only to m_started during the tick, so indices stay valid.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = *m_entries[i];
        if (!entry.stopped && Ready(entry, deltaSeconds)) {
            Resume(entry);
        }
    }
    m_ticking = false;
    for (auto& entry : m_started) {
        m_entries.push_back(std::move(entry));
    }
    m_started.clear();
    ++m_frame;
    Reap();
}

// Only marks the entry, so a routine may stop itself: it runs on to its next suspension and is not
// resumed again.
void RoutineScheduler::Stop(RoutineHandle handle)
{
    if (!handle) {
        return;
    }
    for (auto* list : {&m_entries, &m_started}) {
        for (auto& entry : *list) {
            if (entry->handle == handle) {
                entry->stopped = true;
            }
        }
    }
    ReapIfIdle();
}

void RoutineScheduler::StopAll(const void* owner)
{
    for (auto* list : {&m_entries, &m_started}) {
        for (auto& entry : *list) {
            if (entry->owner == owner) {
                entry->stopped = true;
            }
        }
    }
    ReapIfIdle();
}

void RoutineScheduler::StopEverything()
{
    for (auto* list : {&m_entries, &m_started}) {
        for (auto& entry : *list) {
            entry->stopped = true;
        }
    }
    ReapIfIdle();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const
{
    if (!handle) {
        return false;
    }
    for (const auto* list : {&m_entries, &m_started}) {
        for (const auto& entry : *list) {
            if (entry->handle == handle) {
                return !entry->stopped;
            }
        }
    }
    return false;
}

std::size_t RoutineScheduler::RunningCount() const
{
    std::size_t count = 0;
    for (const auto* list : {&m_entries, &m_started}) {
        count += static_cast<std::size_t>(
            std::count_if(list->begin(), list->end(), [](const auto& entry) { return !entry->stopped; }));
    }
    return count;
}

// Both tests matter: m_ticking keeps the list intact for Tick's loop, also while a wait condition
// runs, and m_resumeDepth covers a Start made outside a tick.
void RoutineScheduler::ReapIfIdle()
{
    // A routine is never destroyed while any routine runs: it may be the one that asked.
    if (!m_ticking && m_resumeDepth == 0) {
        Reap();
    }
}

void RoutineScheduler::Reap()
{
    // Destroying a frame runs destructors that may stop other routines; collect first.
    std::vector<Routine::Handle> dead;
    for (auto* list : {&m_entries, &m_started}) {
        // remove_if keeps the order of the remaining entries, and with it the start order.
        auto it = std::remove_if(list->begin(), list->end(), [&](const std::unique_ptr<Entry>& entry) {
            if (entry->stopped) {
                dead.push_back(entry->root);
                return true;
            }
            return false;
        });
        list->erase(it, list->end());
    }
    // Awaited children go with the root, since each Routine object destroys its own frame. The
    // entries have already left the lists, so a nested Reap cannot destroy them twice.
    for (Routine::Handle root : dead) {
        root.destroy();
    }
}

}  // namespace engine
