#pragma once
// The platform log on a systemd device: each line of the launcher goes to the journal as its own
// entry, ordinary lines at priority 6 (info), warnings at 4 (warning) and errors at 3 (err), with the
// program's name and an id of this run, so a technician can read one run of one program with
// `journalctl -u vlx-launcher VLX_RUN_ID=...`. Used only when standard error is the journal's
// stream; in a terminal the lines keep going to standard error.

#include "engine/Log.h"

#include <string>
#include <string_view>
#include <vector>

namespace host {

class JournalLog {
public:
    // A new random run id.
    explicit JournalLog(std::string program);

    // Whether fd is the stream systemd connected to the journal: the service manager names that
    // stream's device and inode in JOURNAL_STREAM ("<device>:<inode>").
    static bool IsJournalStream(const char* journalStream, int fd);

    const std::string& RunId() const { return m_runId; }
    // The journal fields of one line, "NAME=value" each.
    std::vector<std::string> Fields(engine::LogLevel level, std::string_view text) const;
    // Sends one line; a journal that cannot be reached drops it (there is nowhere else to say so).
    void Write(engine::LogLevel level, std::string_view text) const;

private:
    std::string m_program;
    std::string m_runId;
};

}  // namespace host
