/*
 * Turns the running program's own path into the folders to search for resources: ProgramDir
 * supplies the base, and ResourceRoots picks the installed folder or, failing that, the build-tree
 * ones.
 */
#include "host/InstallLayout.h"

#include <system_error>

namespace host {

std::filesystem::path InstallLayout::ProgramDir()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::vector<std::filesystem::path> InstallLayout::ResourceRoots(const std::filesystem::path& programDir,
                                                                const std::vector<std::filesystem::path>& buildTreeRoots)
{
    // The scene marks a resource folder: a stray empty share folder must not hide the build's.
    const std::filesystem::path installed = (programDir / kInstalledResources).lexically_normal();
    // With an error code a missing folder just makes the test false instead of throwing.
    std::error_code error;
    if (std::filesystem::is_directory(installed / "Scene", error)) {
        return {installed};
    }
    std::vector<std::filesystem::path> roots;
    for (const std::filesystem::path& relative : buildTreeRoots) {
        // Works on the text alone: "/w/build/bin" with "../res" becomes "/w/build/res", whether or
        // not that exists.
        roots.push_back((programDir / relative).lexically_normal());
    }
    return roots;
}

}  // namespace host
