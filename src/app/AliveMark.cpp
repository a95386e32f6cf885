/*
 * Writes a small durable file the first time Notice sees WARNING; m_done then makes every later
 * call return at once.
 */
#include "app/AliveMark.h"

#include "engine/DurableFile.h"
#include "engine/Log.h"

#include <unistd.h>

AliveMark::AliveMark(std::filesystem::path file) : m_file(std::move(file)), m_done(m_file.empty()) {}

void AliveMark::Notice(GAME_STATE state)
{
    if (m_done || state != GAME_STATE::WARNING) {
        return;
    }
    // Once, whatever the outcome: a launcher that cannot write the mark still runs.
    m_done = true;
    // With an error code a failed folder creation does not throw; the write below reports its own
    // failure.
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    std::string error;
    if (!engine::DurableFile::Write(m_file, "WARNING reached by process " + std::to_string(::getpid()) + "\n", error)) {
        engine::Log::Error("the alive mark cannot be written: {}", error);
        return;
    }
    engine::Log::Info("alive mark written to {}", m_file.string());
}
