/*
 * Takes size, entity tag and Last-Modified text from a single stat call, so the three describe the
 * file at the same moment.
 */
#include "FileValidators.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <ctime>

namespace contentserver {

std::optional<FileValidators> FileValidators::Of(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    FileValidators validators;
    validators.size = static_cast<std::uint64_t>(info.st_size);
    // The nanoseconds can tell apart two writes of equal size within one second, which the date
    // below cannot. A size of 255 bytes begins the tag with "ff-".
    validators.etag = fmt::format("\"{:x}-{:x}.{:x}\"", validators.size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    validators.lastModified = HttpDate(info.st_mtim.tv_sec);
    return validators;
}

std::string FileValidators::HttpDate(std::int64_t secondsSinceEpoch)
{
    // Spelled out rather than through strftime, whose names follow the locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    // tm_wday counts from Sunday as 0 and tm_mon from January as 0, the order of the tables above.
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon],
                       utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace contentserver
