/*
 * Installer paths leave the queue strictly from the front, whether the result is late or current.
 */
#include "packages/AwaitedResults.h"

#include "engine/Log.h"

#include <filesystem>
#include <system_error>

bool AwaitedResults::DropLate()
{
    if (m_late == 0) {
        return false;
    }
    --m_late;
    Answered();
    return true;
}

void AwaitedResults::Answered()
{
    if (m_awaiting.empty()) {
        return;
    }
    const std::filesystem::path installer = m_awaiting.front();
    m_awaiting.pop_front();
    std::error_code ec;
    // A file already gone gives false without an error and is not logged.
    if (!std::filesystem::remove(installer, ec) && ec) {
        engine::Log::Error("the installer {} stays: {}", installer.string(), ec.message());
    }
}
