#pragma once
// The folder where the apply step keeps the launcher's versions:
//
//   <root>/versions/<version>/   one unpacked launcher bundle each (bin/vlx-launcher, share/...)
//   <root>/current               link to the version that starts; the service runs current/bin/vlx-launcher
//   <root>/previous              link to the version to go back to
//   <root>/trial                 the version on trial and how often it was started (TrialRecord)
//
// A link may also name the packaged launcher's prefix outside the folder (the version a device
// starts from before any update); only folders below versions/ are ever removed.

#include <filesystem>
#include <optional>
#include <string>

class LauncherVersions {
public:
    // The program the service starts, relative to a version's folder.
    static constexpr const char* kProgram = "bin/vlx-launcher";

    explicit LauncherVersions(std::filesystem::path root);

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path VersionsDir() const { return m_root / "versions"; }
    std::filesystem::path CurrentLink() const { return m_root / "current"; }
    std::filesystem::path PreviousLink() const { return m_root / "previous"; }
    std::filesystem::path TrialFile() const { return m_root / "trial"; }
    // Where a bundle is unpacked before it becomes a version; never a version's name (a dot first).
    std::filesystem::path IncomingDir() const { return VersionsDir() / ".incoming"; }
    std::filesystem::path VersionDir(const std::string& version) const { return VersionsDir() / version; }

    // The folder a link names, absolute, or nullopt when there is no link.
    std::optional<std::filesystem::path> Current() const { return Target(CurrentLink()); }
    std::optional<std::filesystem::path> Previous() const { return Target(PreviousLink()); }
    bool PointCurrent(const std::filesystem::path& folder, std::string& error) const;
    bool PointPrevious(const std::filesystem::path& folder, std::string& error) const;

    // Whether the folder holds a launcher the service can start.
    static bool Starts(const std::optional<std::filesystem::path>& folder);
    // How the log names a version: its folder's name below versions/, the path otherwise.
    std::string NameOf(const std::optional<std::filesystem::path>& folder) const;
    // A version text that can be a folder name below versions/.
    static bool PlainVersion(const std::string& version);

    // Removes every folder below versions/ that neither link names, and the temporaries a power
    // cut may have left. A failure is logged; the next start tries again.
    void RemoveUnused() const;

private:
    std::optional<std::filesystem::path> Target(const std::filesystem::path& link) const;
    bool Point(const std::filesystem::path& link, const std::filesystem::path& folder, std::string& error) const;

    std::filesystem::path m_root;
};
