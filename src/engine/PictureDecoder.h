#pragma once
// Decodes picture files on one background thread, so that a page can have its pictures ready
// before it shows them without the frame waiting. A job that is needed before the thread got to
// it is decoded by the caller instead; one the thread is working on is waited for.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class PictureDecoder {
public:
    struct Result {
        std::vector<std::uint8_t> rgba;
        int width = 0;
        int height = 0;
        bool ok = false;
    };
    class Job;

    // The decoder of this process; its thread starts with the first queued job.
    static PictureDecoder& Shared();

    ~PictureDecoder();

    std::shared_ptr<Job> Queue(std::filesystem::path file);
    // The job's pixels: decoded now on this thread when the decoder has not started it, else
    // waited for.
    static Result Take(Job& job);
    // Decodes a PNG or JPEG file on this thread; maxSide bounds it as Texture::SizeAllowed does.
    static Result DecodeFile(const std::filesystem::path& file);
    static Result DecodeFile(const std::filesystem::path& file, int maxSide);
    // A job that is no longer wanted is skipped when its turn comes.
    static void Cancel(Job& job);
    // The decoder's thread has decoded the job: Take hands its pixels over without waiting.
    static bool Finished(Job& job);

private:
    PictureDecoder() = default;
    void Work(const std::stop_token& stop);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::jthread m_thread;
};

class PictureDecoder::Job {
public:
    explicit Job(std::filesystem::path file) : m_file(std::move(file)) {}

private:
    friend class PictureDecoder;

    std::filesystem::path m_file;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_claimed = false;  // the thread or a caller decodes it, or it was cancelled
    bool m_cancelled = false;
    bool m_finished = false;
    Result m_result;
};

}  // namespace engine
