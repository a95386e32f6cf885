/*
 * Reads and moves the two links that name launcher versions, and deletes the version folders that
 * neither link names. Links are stored relative to the root where possible and read back as paths
 * under the root, so callers can compare them with VersionDir() directly. Deletion goes by what
 * the links say at that moment, so a version folder has to be linked before RemoveUnused runs or
 * it is lost.
 */
#include "LauncherVersions.h"

#include "engine/DurableFile.h"
#include "engine/Log.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>
#include <vector>

LauncherVersions::LauncherVersions(std::filesystem::path root) : m_root(std::move(root)) {}

std::optional<std::filesystem::path> LauncherVersions::Target(const std::filesystem::path& link) const
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(link, ec);
    if (ec) {
        return std::nullopt;
    }
    // With root /r, a link holding versions/1.2 reads back as /r/versions/1.2; an absolute target
    // is returned as stored.
    return target.is_absolute() ? target : (m_root / target).lexically_normal();
}

bool LauncherVersions::Point(const std::filesystem::path& link, const std::filesystem::path& folder,
                             std::string& error) const
{
    // Versions are named relative to the root, so the whole folder can be copied or moved.
    const std::filesystem::path relative = folder.lexically_relative(m_root);
    // A folder outside the root, say /opt/p with root /r, gives ../opt/p, whose first part is not
    // versions, so the full path is linked.
    const bool inside = !relative.empty() && *relative.begin() == "versions";
    return engine::DurableFile::PointLink(link, inside ? relative : folder, error);
}

bool LauncherVersions::PointCurrent(const std::filesystem::path& folder, std::string& error) const
{
    return Point(CurrentLink(), folder, error);
}

bool LauncherVersions::PointPrevious(const std::filesystem::path& folder, std::string& error) const
{
    return Point(PreviousLink(), folder, error);
}

bool LauncherVersions::Starts(const std::optional<std::filesystem::path>& folder)
{
    if (!folder) {
        return false;
    }
    const std::filesystem::path program = *folder / kProgram;
    std::error_code ec;
    return std::filesystem::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
}

std::string LauncherVersions::NameOf(const std::optional<std::filesystem::path>& folder) const
{
    if (!folder) {
        return "(none)";
    }
    if (folder->parent_path() == VersionsDir()) {
        return folder->filename().string();
    }
    return folder->string();
}

bool LauncherVersions::PlainVersion(const std::string& version)
{
    // Refusing a leading dot rules out ".", ".." and the .incoming folder.
    if (version.empty() || version.size() > 64 || version.front() == '.') {
        return false;
    }
    // isalnum is undefined for most negative values, which a plain char may hold.
    return std::all_of(version.begin(), version.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '-';
    });
}

void LauncherVersions::RemoveUnused() const
{
    std::vector<std::filesystem::path> kept;
    for (const auto& target : {Current(), Previous()}) {
        if (target) {
            kept.push_back(target->lexically_normal());
        }
    }
    // Paths are gathered first and removed later, so the folder does not change while it is being
    // iterated.
    std::vector<std::filesystem::path> unused;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(VersionsDir(), ec)) {
        if (std::find(kept.begin(), kept.end(), entry.path().lexically_normal()) == kept.end()) {
            unused.push_back(entry.path());
        }
    }
    for (const auto& link : {CurrentLink(), PreviousLink(), TrialFile()}) {
        const std::filesystem::path temporary = engine::DurableFile::TemporaryOf(link);
        // exists() follows links and misses one whose target is gone; symlink_status() still sees
        // it.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(temporary, ec)) ||
            std::filesystem::exists(temporary, ec)) {
            unused.push_back(temporary);
        }
    }
    for (const auto& path : unused) {
        std::string error;
        if (!engine::DurableFile::Remove(path, error)) {
            engine::Log::Error("launcher update: {}", error);
        }
    }
}
