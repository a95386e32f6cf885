#pragma once
// Where a program finds its resources, judged from its own location: installed, the program sits
// in <prefix>/bin beside <prefix>/share/vlx-launcher; in a build folder, the build's generated
// resources and the source tree's lie at fixed places relative to the program. Nothing depends on
// the working directory or on the folder the program was built in, so an unpacked package runs
// from wherever it was unpacked.

#include <filesystem>
#include <vector>

namespace host {

class InstallLayout {
public:
    // The folder of the running program (from /proc/self/exe); empty when it cannot be read.
    static std::filesystem::path ProgramDir();

    // The installed resource folder when programDir is an installed bin folder; otherwise the
    // build-tree folders, each given relative to programDir.
    static std::vector<std::filesystem::path> ResourceRoots(const std::filesystem::path& programDir,
                                                            const std::vector<std::filesystem::path>& buildTreeRoots);

    // The installed resource folder relative to the bin folder.
    static constexpr const char* kInstalledResources = "../share/vlx-launcher";
};

}  // namespace host
