/*
 * Checks how a program finds its resource folders from the folder it runs in, and that it can name
 * that folder itself. A temporary tree stands in for an installed, a half-removed and a build
 * layout, and the expected folders are compared exactly, order included.
 */
#include "host/InstallLayout.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Path = std::filesystem::path;

TEST(InstallLayoutTest, AnInstalledTreeUsesItsShareFolderAndABuildTreeItsOwnFolders)
{
    const TempDir dir;
    const Path installedBin = dir.Path() / "root" / "usr" / "bin";
    std::filesystem::create_directories(installedBin);
    std::filesystem::create_directories(dir.Path() / "root" / "usr" / "share" / "vlx-launcher" / "Scene");
    // A share folder without scenes (a leftover, a half-removed package) is no resource folder.
    const Path strayBin = dir.Path() / "stray" / "bin";
    std::filesystem::create_directories(strayBin);
    std::filesystem::create_directories(dir.Path() / "stray" / "share" / "vlx-launcher" / "Config");
    const Path buildDir = dir.Path() / "build" / "release";
    // Taken relative to the program's folder: from build/release, "../../src/resources" climbs two
    // levels and gives src/resources. The expected paths contain no "..", so the result must come
    // back normalised.
    const std::vector<Path> buildRoots{"resources", "../../src/resources"};

    EXPECT_EQ(host::InstallLayout::ResourceRoots(installedBin, buildRoots),
              std::vector<Path>{dir.Path() / "root" / "usr" / "share" / "vlx-launcher"});
    EXPECT_EQ(host::InstallLayout::ResourceRoots(strayBin, buildRoots),
              (std::vector<Path>{strayBin / "resources", dir.Path() / "src" / "resources"}));
    EXPECT_EQ(host::InstallLayout::ResourceRoots(buildDir, buildRoots),
              (std::vector<Path>{buildDir / "resources", dir.Path() / "src" / "resources"}));
}

TEST(InstallLayoutTest, TheProgramsFolderIsTheRunningProgramsOwn)
{
    // The test program has to keep the name vlx_host_tests, or this check fails.
    const Path folder = host::InstallLayout::ProgramDir();
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(folder / "vlx_host_tests"));
}

}  // namespace
