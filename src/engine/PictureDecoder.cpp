/*
 * Hands picture files to a worker thread through a queue and settles who decodes each one by a
 * claim flag in the job. Worker, taker and canceller test and set that flag under the job's mutex,
 * while the decode itself runs with no lock held. The queue has a mutex of its own, which the
 * worker releases before it locks a job.
 */
#include "engine/PictureDecoder.h"

#include "engine/Texture.h"

#include <stb_image.h>

namespace engine {

PictureDecoder& PictureDecoder::Shared()
{
    static PictureDecoder decoder;
    return decoder;
}

PictureDecoder::~PictureDecoder()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_wake.notify_all();
        m_thread.join();
    }
}

std::shared_ptr<PictureDecoder::Job> PictureDecoder::Queue(std::filesystem::path file)
{
    auto job = std::make_shared<Job>(std::move(file));
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) {
        m_thread = std::jthread([this](const std::stop_token& stop) { Work(stop); });
    }
    m_queue.push_back(job);
    m_wake.notify_one();
    return job;
}

PictureDecoder::Result PictureDecoder::DecodeFile(const std::filesystem::path& file)
{
    return DecodeFile(file, Texture::kMaxSide);
}

PictureDecoder::Result PictureDecoder::DecodeFile(const std::filesystem::path& file, int maxSide)
{
    Result result;
    int channels = 0;
    // The size from the header first: the decode is bounded as every picture decode is.
    if (!stbi_info(file.c_str(), &result.width, &result.height, &channels) ||
        !Texture::SizeAllowed(result.width, result.height, maxSide)) {
        return result;
    }
    stbi_uc* pixels = stbi_load(file.c_str(), &result.width, &result.height, &channels, 4);
    if (!pixels) {
        return result;
    }
    // Four channels were asked for whatever the file holds, so a 2x3 picture gives 2 * 3 * 4 = 24
    // bytes; the cast keeps the product from being computed in int.
    result.rgba.assign(pixels, pixels + static_cast<std::size_t>(result.width) * result.height * 4);
    stbi_image_free(pixels);
    result.ok = true;
    return result;
}

PictureDecoder::Result PictureDecoder::Take(Job& job)
{
    std::unique_lock lock(job.m_mutex);
    // A cancelled job is marked claimed although nobody is decoding it, so waiting for it would
    // never end; it is decoded here like one not yet started.
    if (!job.m_claimed || job.m_cancelled) {
        job.m_claimed = true;
        lock.unlock();
        return DecodeFile(job.m_file);
    }
    job.m_done.wait(lock, [&job] { return job.m_finished; });
    return std::move(job.m_result);
}

void PictureDecoder::Cancel(Job& job)
{
    std::lock_guard lock(job.m_mutex);
    if (!job.m_claimed) {
        job.m_claimed = true;
        job.m_cancelled = true;
    }
}

bool PictureDecoder::Finished(Job& job)
{
    std::lock_guard lock(job.m_mutex);
    return job.m_finished;
}

void PictureDecoder::Work(const std::stop_token& stop)
{
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            // After a stop request the wait still returns true while jobs are queued, so the
            // thread ends only once the queue is empty, and the destructor's join waits for those
            // decodes.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        {
            std::lock_guard lock(job->m_mutex);
            if (job->m_claimed) {
                continue;
            }
            job->m_claimed = true;
        }
        Result result = DecodeFile(job->m_file);
        std::lock_guard lock(job->m_mutex);
        job->m_result = std::move(result);
        job->m_finished = true;
        job->m_done.notify_all();
    }
}

}  // namespace engine
