#pragma once
// Checks icon files on a worker thread, so that a list of thousands of contents never decodes its
// pictures in one frame. A file that decodes is handed back as a picture opened from the file:
// its size is known, its pixels are decoded again only when a row near the view asks for them,
// and the picture cache may drop them again, so memory follows what is shown, not the catalogue.
// Results are collected on the main thread once per frame (Poll). A file that has not changed
// since it was last checked gives the same picture again while anything still holds it, so a
// rebuild of the list does not check every icon anew.

#include "engine/PictureCache.h"
#include "engine/Texture.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IconLoader {
public:
    // Where a picture goes once it is decoded.
    enum class Target { CommandPost, Thumbnail, NetworkTitle, NetworkMaster };

    struct Request {
        std::filesystem::path file;
        std::string name;  // the picture's name, as the record lookups take it
        Target target = Target::CommandPost;
        // Keeps the picture's pixels within its budget; none: they stay until the picture goes.
        std::shared_ptr<engine::PictureCache> cache;
    };
    struct Result {
        Request request;
        std::shared_ptr<engine::Texture> texture;  // nullptr when the file could not be decoded
    };

    IconLoader() = default;
    IconLoader(const IconLoader&) = delete;
    IconLoader& operator=(const IconLoader&) = delete;
    ~IconLoader();

    void Load(Request request);
    // The pictures decoded since the last call, in the order they were asked for.
    std::vector<Result> Poll();
    // Forgets what is queued and not decoded yet.
    void CancelPending();
    // Requests queued or being decoded.
    std::size_t PendingCount() const;

private:
    struct Cached {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::weak_ptr<engine::Texture> texture;
    };

    void WorkerLoop();
    std::shared_ptr<engine::Texture> Decode(const Request& request);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    std::vector<Result> m_done;
    std::size_t m_busy = 0;
    bool m_stopping = false;
    std::map<std::string, Cached> m_cache;
    std::thread m_worker;
};
