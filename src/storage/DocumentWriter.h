#pragma once
// Writes one stored document off the caller's thread. A write with its flush to the disk can take
// a long while on the device's flash (198 ms was seen inside one fsync), so the frame that saves
// only hands over the document's new text; a thread of the document's own writes it. Writes are
// done in the order asked, and only the newest content waiting is written: a content that a newer
// one replaced before its turn is never written, as the file would hold the newer one a moment
// later anyway. The thread runs while there is something to write and ends when there is not; it
// is never joined (a process forked meanwhile would wait for a thread it does not have), and it
// touches nothing of the writer once it has said it is done.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class DocumentWriter {
public:
    // Stores text and returns whether it was stored; it reports its own failures. Runs on the
    // writer's thread, one call at a time.
    using Store = std::function<bool(const std::string& text)>;

    explicit DocumentWriter(Store store);
    // Writes what is waiting before it returns.
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // Any thread. Hands over the document's next content; a content still waiting gives way to it.
    void Queue(std::string text);
    // Waits until every content handed over so far is written or given way; returns whether the
    // newest one written was stored (true when nothing was ever handed over).
    bool Wait();
    // Contents stored so far (each one a write to the disk).
    std::uint64_t Stored() const;

private:
    void Work();

    Store m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::optional<std::string> m_waiting;
    std::uint64_t m_queued = 0;  // contents handed over
    std::uint64_t m_done = 0;    // contents written or given way
    std::uint64_t m_stored = 0;
    bool m_lastStored = true;
    bool m_running = false;
};
