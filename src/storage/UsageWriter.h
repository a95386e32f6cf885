#pragma once
// Appends runs to the usage document off the main thread: a full document is a few megabytes to
// read, decrypt, parse and write again, which must not hold up the frame in which the launcher
// gets the screen back. Runs handed over while a write is under way go into the next write
// together. The destructor writes what is pending before it returns, so a quit loses no run.

#include "storage/UsageRun.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class UsageWriter {
public:
    // The document's path is asked for at each write (the storage root is set after start-up).
    explicit UsageWriter(std::function<std::filesystem::path()> documentPath);
    ~UsageWriter();
    UsageWriter(const UsageWriter&) = delete;
    UsageWriter& operator=(const UsageWriter&) = delete;

    void Add(UsageRun run);
    // Waits until every run handed over so far has been written (or its write has failed).
    void Flush();

private:
    void Work(std::stop_token stop);

    std::function<std::filesystem::path()> m_documentPath;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<UsageRun> m_pending;
    bool m_writing = false;
    std::jthread m_thread;  // last: started once the members it uses exist
};
