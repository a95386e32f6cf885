#include "packages/IconLoader.h"

#include "host/ContentServer.h"

IconLoader::~IconLoader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void IconLoader::Load(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(request));
        if (!m_worker.joinable()) {
            m_worker = std::thread([this] { WorkerLoop(); });
        }
    }
    m_wake.notify_one();
}

std::vector<IconLoader::Result> IconLoader::Poll()
{
    std::lock_guard lock(m_mutex);
    std::vector<Result> done;
    done.swap(m_done);
    return done;
}

void IconLoader::CancelPending()
{
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}

std::size_t IconLoader::PendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_busy + m_done.size();
}

void IconLoader::WorkerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            return;
        }
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        std::shared_ptr<engine::Texture> texture = Decode(request);
        lock.lock();
        --m_busy;
        m_done.push_back({std::move(request), std::move(texture)});
    }
}

// Runs on the worker; the cache is only touched under the lock. The whole file is decoded once so
// that a damaged icon is found now (and fetched again) rather than when its row is shown.
std::shared_ptr<engine::Texture> IconLoader::Decode(const Request& request)
{
    const std::filesystem::path& file = request.file;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(file, ec);
    const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
    const std::string key = file.string();
    if (!ec) {
        std::lock_guard lock(m_mutex);
        if (auto found = m_cache.find(key); found != m_cache.end() && found->second.modified == modified &&
                                            found->second.size == size) {
            if (auto texture = found->second.texture.lock()) {
                return texture;
            }
        }
    }
    // A stored icon beyond the icons' bound (kept by an older launcher) is refused like a
    // damaged one: deleted and fetched again.
    if (!engine::PictureDecoder::DecodeFile(file, host::ContentServer::kMaxIconSide).ok) {
        return nullptr;
    }
    std::shared_ptr<engine::Texture> texture = engine::Texture::Open(file, request.cache);
    if (texture && !ec) {
        std::lock_guard lock(m_mutex);
        m_cache[key] = Cached{modified, size, texture};
    }
    return texture;
}
