/*
 * Turns launcher log lines into systemd journal entries. The constructor draws one run id, Fields
 * puts it beside the text, priority and program name, and Write hands those fields to the journal.
 * IsJournalStream needs no instance, so it can be asked before a JournalLog exists.
 */
#include "host/JournalLog.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-id128.h>
#include <systemd/sd-journal.h>

#include <cstdio>

namespace host {

JournalLog::JournalLog(std::string program) : m_program(std::move(program))
{
    sd_id128_t id {};
    // If no random id can be drawn, m_runId stays empty and entries carry a bare "VLX_RUN_ID=".
    if (sd_id128_randomize(&id) == 0) {
        char text[SD_ID128_STRING_MAX];
        m_runId = sd_id128_to_string(id, text);
    }
}

bool JournalLog::IsJournalStream(const char* journalStream, int fd)
{
    if (!journalStream) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char end = 0;
    // The trailing %c catches leftovers: "8:1234" converts two values and passes, "8:1234x"
    // converts three and is refused.
    if (std::sscanf(journalStream, "%llu:%llu%c", &device, &inode, &end) != 2) {
        return false;
    }
    struct stat info {};
    return ::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_dev) == device &&
           static_cast<unsigned long long>(info.st_ino) == inode;
}

std::vector<std::string> JournalLog::Fields(engine::LogLevel level, std::string_view text) const
{
    const int priority = level == engine::LogLevel::Error     ? LOG_ERR
                         : level == engine::LogLevel::Warning ? LOG_WARNING
                                                              : LOG_INFO;
    return {"MESSAGE=" + std::string(text), "PRIORITY=" + std::to_string(priority), "SYSLOG_IDENTIFIER=" + m_program,
            "VLX_RUN_ID=" + m_runId};
}

void JournalLog::Write(engine::LogLevel level, std::string_view text) const
{
    const std::vector<std::string> fields = Fields(level, text);
    std::vector<iovec> parts;
    parts.reserve(fields.size());
    for (const std::string& field : fields) {
        // Each part points into fields, which must stay alive and unchanged until the send below.
        parts.push_back({const_cast<char*>(field.data()), field.size()});
    }
    sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
}

}  // namespace host
