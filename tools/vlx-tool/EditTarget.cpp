#include "EditTarget.h"

#include "engine/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's own limit on links followed in one lookup (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

}  // namespace

std::optional<std::filesystem::path> EditTarget::Resolve(const std::filesystem::path& named, std::string& error)
{
    std::filesystem::path target = named;
    for (int followed = 0;; ++followed) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
            break;
        }
        if (followed == kMaxLinks) {
            error = named.string() + " is a link that leads through more than " + std::to_string(kMaxLinks) +
                    " links";
            return std::nullopt;
        }
        // As the kernel's protected links do: a link that another user made (in the storage
        // folder the launcher's user may write, say) must not steer where root writes.
        struct stat link {};
        if (::lstat(target.c_str(), &link) == 0 && link.st_uid != ::geteuid() && link.st_uid != 0) {
            error = target.string() + " is a link of another user (uid " + std::to_string(link.st_uid) +
                    "); it is not followed and nothing is written";
            return std::nullopt;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) {
            error = "cannot read the link " + target.string() + ": " + ec.message();
            return std::nullopt;
        }
        // A relative link is relative to the folder that holds it.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (const auto reason = engine::RegularFile::NotWritable(target)) {
        error = *reason + "; it is left as it is";
        return std::nullopt;
    }
    return target;
}
