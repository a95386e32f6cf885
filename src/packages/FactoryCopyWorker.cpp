/*
 * Copies the regular files of one folder into another on a jthread, in sorted order, ending at the
 * first failure or stop request. Start joins any earlier worker before it resets the shared
 * result. CopyThread fills a Result of its own and hands it over once, just before it clears the
 * flag; TakeResult then leaves m_result empty.
 */
#include "packages/FactoryCopyWorker.h"

#include <algorithm>
#include <utility>

void FactoryCopyWorker::Start(std::filesystem::path source, std::filesystem::path target)
{
    Abort();
    m_result = {};
    // Set before the thread exists, so that a worker that ends at once cannot have its clearing
    // overwritten. Relaxed is enough, because starting a thread already orders the writes before
    // it.
    bIsCopy.store(true, std::memory_order_relaxed);
    m_thread = std::jthread([this, source = std::move(source), target = std::move(target)](std::stop_token stop) {
        CopyThread(std::move(stop), source, target);
    });
}

void FactoryCopyWorker::Abort()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

FactoryCopyWorker::Result FactoryCopyWorker::TakeResult()
{
    return std::exchange(m_result, {});
}

// The result is complete before the flag is cleared; the flag is cleared on every way out.
void FactoryCopyWorker::CopyThread(std::stop_token stop, std::filesystem::path source, std::filesystem::path target)
{
    Result result;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(source, ec)) {
        result.folderMissing = true;
        result.error = "the factory installer folder " + source.string() + " does not exist";
    } else {
        for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
            // A code of its own, so that an entry whose type cannot be read is skipped without
            // touching ec.
            std::error_code typeError;
            if (entry.is_regular_file(typeError)) {
                files.push_back(entry.path());
            }
        }
        if (ec) {
            result.error = "cannot read the factory installer folder " + source.string() + ": " + ec.message();
            files.clear();
        }
    }
    // By name, so that the factory set installs in the same order on every device.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        if (stop.stop_requested()) {
            result.error = "the copy of the factory installers was aborted";
            break;
        }
        const std::filesystem::path copy = target / file.filename();
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            result.error = "cannot copy " + file.string() + " to " + copy.string() + ": " + ec.message();
            // What a failed copy left behind is removed. With a, b and c, and b failing, copied
            // holds only a and c is not tried.
            std::error_code removeError;
            std::filesystem::remove(copy, removeError);
            break;
        }
        result.copied.push_back(copy);
    }
    m_result = std::move(result);
    bIsCopy.store(false, std::memory_order_release);
}
