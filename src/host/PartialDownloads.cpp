#include "host/PartialDownloads.h"

#include "engine/Log.h"

#include <algorithm>
#include <cctype>

namespace host {
namespace {

constexpr std::string_view kPart = ".part-";
constexpr std::string_view kOld = ".old";
constexpr std::size_t kUniqueChars = 6;  // the XXXXXX that mkstemp fills

}  // namespace

std::string PartialDownloads::TemplateFor(const std::filesystem::path& target)
{
    return (target.parent_path() / ("." + target.filename().string() + std::string(kPart) + "XXXXXX")).string();
}

std::filesystem::path PartialDownloads::OldNameFor(const std::filesystem::path& partial)
{
    return partial.string() + std::string(kOld);
}

bool PartialDownloads::IsPartialName(std::string_view name)
{
    if (name.size() >= kOld.size() && name.substr(name.size() - kOld.size()) == kOld) {
        name.remove_suffix(kOld.size());
    }
    const std::size_t part = name.rfind(kPart);
    // A hidden name with something between the dot and ".part-", then exactly six letters or digits.
    if (name.size() < 2 || name.front() != '.' || part == std::string_view::npos || part < 2 ||
        name.size() - part - kPart.size() != kUniqueChars) {
        return false;
    }
    const std::string_view unique = name.substr(part + kPart.size());
    return std::all_of(unique.begin(), unique.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); });
}

std::size_t PartialDownloads::RemoveLeftOvers(const std::filesystem::path& folder)
{
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsPartialName(name)) {
            continue;
        }
        std::error_code typeError;
        const std::filesystem::file_type type = it->symlink_status(typeError).type();
        if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::symlink) {
            continue;
        }
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) {
            engine::Log::Info("removed {}, left by a download that did not finish", it->path().string());
            ++removed;
        } else if (removeError) {
            engine::Log::Error("cannot remove {}, left by a download that did not finish: {}", it->path().string(),
                               removeError.message());
        }
    }
    return removed;
}

}  // namespace host
