#pragma once
// Adds shots' health figures to the health document off the main thread, a batch at a time: a
// shot can come every second, and reading, decrypting and writing the document for each would be
// wasted work. Figures handed over are added up per day and written at most once per write
// interval; Flush writes at once, and the destructor writes what is pending before it returns.

#include "storage/SensorHealthDay.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class SensorHealthWriter {
public:
    static constexpr std::chrono::seconds kWriteInterval {60};

    // The document's path is asked for at each write (the storage root is set after start-up).
    explicit SensorHealthWriter(std::function<std::filesystem::path()> documentPath,
                                std::chrono::milliseconds interval = kWriteInterval);
    ~SensorHealthWriter();
    SensorHealthWriter(const SensorHealthWriter&) = delete;
    SensorHealthWriter& operator=(const SensorHealthWriter&) = delete;

    // Any thread.
    void Add(const SensorHealthDay& figures);
    // Writes what was handed over so far and waits until it is written (or its write failed).
    void Flush();

private:
    void Work(std::stop_token stop);

    std::function<std::filesystem::path()> m_documentPath;
    std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::map<std::int64_t, SensorHealthDay> m_pending;
    bool m_writing = false;
    bool m_flushNow = false;
    std::jthread m_thread;  // last: started once the members it uses exist
};
