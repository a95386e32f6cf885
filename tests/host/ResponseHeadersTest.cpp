// What a download's answer says about resuming: its Content-Range and the validator a later try
// sends back, from header lines as libcurl hands them over.

#include "host/curl/ResponseHeaders.h"

#include <gtest/gtest.h>

namespace {

using host::curl::ResponseHeaders;

// The last byte is inclusive and must lie below the size: "bytes 5-5/6" is one byte and passes,
// while 100-1000 of 1000 is refused.
TEST(ResponseHeadersTest, ContentRangesAreReadOnlyWhenWhole)
{
    const struct {
        const char* value;
        bool valid;
        // Compared only for valid rows; the zeros in refused rows are never read.
        std::int64_t first, last, size;
    } cases[] = {
        {"bytes 100-199/1000", true, 100, 199, 1000},
        {"bytes 0-999/1000", true, 0, 999, 1000},
        {"  bytes 5-5/6 \r\n", true, 5, 5, 6},
        {"bytes */1000", false, 0, 0, 0},        // the 416 form
        {"bytes 100-199/*", false, 0, 0, 0},     // size unknown: nothing to check it against
        {"bytes 200-100/1000", false, 0, 0, 0},
        {"bytes 100-1000/1000", false, 0, 0, 0}, // beyond the end
        {"bytes -5-10/20", false, 0, 0, 0},
        {"items 1-2/3", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto range = ResponseHeaders::ParseContentRange(c.value);
        // A mismatch ends the whole test here, so later rows do not run; the check below keeps
        // refused rows from being dereferenced.
        ASSERT_EQ(range.has_value(), c.valid);
        if (range) {
            EXPECT_EQ(range->first, c.first);
            EXPECT_EQ(range->last, c.last);
            EXPECT_EQ(range->size, c.size);
        }
    }
}

TEST(ResponseHeadersTest, TheValidatorIsAStrongETagElseLastModifiedOfTheLastAnswer)
{
    const struct {
        const char* name;
        std::vector<const char*> lines;
        // The quotes belong to the tag and stay, the line ending does not; empty means there is
        // nothing to send back.
        const char* validator;
    } cases[] = {
        {"both", {"HTTP/1.1 200 OK\r\n", "ETag: \"abc\"\r\n", "Last-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n"}, "\"abc\""},
        {"a weak tag", {"HTTP/1.1 200 OK\r\n", "etag: W/\"abc\"\r\n", "last-modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n"},
         "Tue, 01 Dec 2026 10:00:00 GMT"},
        {"none", {"HTTP/1.1 200 OK\r\n", "Content-Length: 5\r\n"}, ""},
        {"a redirect's headers forgotten",
         {"HTTP/1.1 302 Found\r\n", "ETag: \"old\"\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Content-Length: 5\r\n"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per row, so that no row relies on its status line to clear the previous
        // row's headers.
        ResponseHeaders headers;
        for (const char* line : c.lines) {
            // Order matters: in the redirect row the second status line must follow the "old" tag
            // to discard it.
            headers.Add(line);
        }
        EXPECT_EQ(headers.Validator(), c.validator);
    }
}

}  // namespace
