#pragma once
// A fault the development content server injects into the answers of one path, so that tests
// and operators can see how the launcher copes with a slow, broken or wrong server.
// Written as "kind[:value]": delay:MS, status:CODE, busy:SECONDS, notjson, emptyjson, stall[:BYTES],
// drip:BYTES_PER_S, drop, truncate, cut:PERCENT, noranges.

#include <optional>
#include <string>

namespace contentserver {

struct ServerFault {
    enum class Kind {
        Delay,     // wait value milliseconds, then answer normally
        Status,    // answer with HTTP status value instead
        Busy,      // answer 503 with Retry-After: value seconds
        NotJson,   // answer 200 with a body that is not JSON (an HTML error page)
        EmptyJson, // answer 200 with an empty JSON object (none of the members the answer promises)
        Stall,     // send the headers and value bytes of the body, then nothing more
        Drip,      // send the body at value bytes per second
        Drop,      // close the connection without any answer
        Truncate,  // announce the whole body, send half of it, close the connection
        Cut,       // close the connection once the file's first value % went out; an answer that
                   // begins at or beyond that byte (a resumed download's rest) is sent whole
        NoRanges,  // ignore Range and If-Range: always the whole file with 200
    };

    // The longest delay: an hour is more than any client waits.
    static constexpr long kMaxDelayMs = 60L * 60 * 1000;

    Kind kind = Kind::Delay;
    long value = 0;

    std::string ToString() const;
    // Parses "kind[:value]"; on failure returns nullopt and explains in error.
    static std::optional<ServerFault> Parse(const std::string& text, std::string& error);
};

}  // namespace contentserver
