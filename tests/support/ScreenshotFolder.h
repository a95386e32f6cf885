#pragma once
// Where the screenshot tests put their pictures: the folder named by VLX_SCREENSHOT_DIR when it is
// set (docs/screenshots is made this way), else the run's temporary storage. Each picture must
// come out as a PNG, and what it shows must pass the layout check: no text hidden, cut off or
// over another.

#include "support/LauncherFixture.h"
#include "support/LayoutCheck.h"
#include "support/ReferencePicture.h"

#include "host/sdl/HeadlessFrontend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class ScreenshotFolder {
public:
    explicit ScreenshotFolder(LauncherFixture& launcher) : m_launcher(launcher)
    {
        const char* wanted = std::getenv("VLX_SCREENSHOT_DIR");
        m_folder = wanted ? std::filesystem::path(wanted) : launcher.StorageDir() / "screenshots";
        std::filesystem::create_directories(m_folder);
    }

    // The picture's file.
    std::filesystem::path Shoot(const char* name)
    {
        const std::filesystem::path file = m_folder / name;
        EXPECT_TRUE(m_launcher.Frontend().SaveScreenshot(m_launcher.World(), file)) << name;
        EXPECT_TRUE(IsPng(file)) << name;
        EXPECT_EQ(layoutcheck::Report(m_launcher.World()), "") << name;
        return file;
    }

    // The picture, compared with the one kept under the same name in docs/screenshots; when this
    // folder is docs/screenshots itself, the references are being made and nothing is compared.
    void ShootAndCompare(const char* name)
    {
        const std::filesystem::path file = Shoot(name);
        const std::filesystem::path reference = std::filesystem::path(VLX_SOURCE_DIR) / "docs/screenshots" / name;
        if (std::filesystem::equivalent(file.parent_path(), reference.parent_path())) {
            return;
        }
        const PictureComparison comparison = CompareWithReference(file, reference);
        EXPECT_TRUE(comparison.matches) << name << ": " << comparison.why;
    }

    static bool IsPng(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        char magic[8] = {};
        in.read(magic, sizeof(magic));
        return in && std::string(magic, 8) == "\x89PNG\r\n\x1a\n";
    }

private:
    LauncherFixture& m_launcher;
    std::filesystem::path m_folder;
};
