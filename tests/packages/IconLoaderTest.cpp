// Icon files checked on the loader's worker: the pictures that come back (opened from their files,
// their pixels read when asked for, within a picture cache), what a file that does not decode
// gives, when an unchanged file gives the picture already held, and cancelling.

#include "packages/IconLoader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A picture of one colour, so a decoded copy can be told from another.
std::shared_ptr<engine::Texture> Plain(int width, int height, std::uint8_t red)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) {
        rgba.insert(rgba.end(), {red, 40, 200, 255});
    }
    return std::make_shared<engine::Texture>(width, height, std::move(rgba));
}

class IconLoaderTest : public ::testing::Test {
protected:
    fs::path Png(const std::string& name, int width, int height, std::uint8_t red) const
    {
        const fs::path file = m_temp.Path() / (name + ".png");
        EXPECT_TRUE(Plain(width, height, red)->SavePng(file));
        return file;
    }

    // Everything the loader has still to deliver, polled as the main loop does, in order.
    static std::vector<IconLoader::Result> Drain(IconLoader& loader)
    {
        std::vector<IconLoader::Result> results;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (loader.PendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            for (IconLoader::Result& result : loader.Poll()) {
                results.push_back(std::move(result));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(loader.PendingCount(), 0u) << "the loader never finished";
        for (IconLoader::Result& result : loader.Poll()) {
            results.push_back(std::move(result));
        }
        return results;
    }

    static std::shared_ptr<engine::Texture> LoadOne(IconLoader& loader, const fs::path& file)
    {
        loader.Load({file, "one", IconLoader::Target::CommandPost});
        auto results = Drain(loader);
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? nullptr : results.front().texture;
    }

    TempDir m_temp;
};

TEST_F(IconLoaderTest, DecodesFilesAndHandsBackEachRequestInOrder)
{
    const fs::path small = Png("small", 3, 2, 10);
    const fs::path wide = Png("wide", 64, 16, 250);
    const fs::path garbage = m_temp.Path() / "garbage.png";
    std::ofstream(garbage, std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing else";
    const fs::path empty = m_temp.Path() / "empty.png";
    std::ofstream{empty};
    IconLoader loader;
    const auto cache = std::make_shared<engine::PictureCache>();

    loader.Load({small, "SNIPER RANGE", IconLoader::Target::CommandPost, cache});
    loader.Load({garbage, "broken", IconLoader::Target::Thumbnail, cache});
    loader.Load({wide, "사격 Title", IconLoader::Target::NetworkTitle, cache});
    loader.Load({empty, "empty", IconLoader::Target::NetworkMaster});
    loader.Load({m_temp.Path() / "missing.png", "missing", IconLoader::Target::CommandPost});
    const auto results = Drain(loader);

    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].request.name, "SNIPER RANGE");
    EXPECT_EQ(results[0].request.target, IconLoader::Target::CommandPost);
    ASSERT_NE(results[0].texture, nullptr);
    EXPECT_EQ(results[0].texture->Width(), 3);
    EXPECT_EQ(results[0].texture->Height(), 2);
    EXPECT_FALSE(results[0].texture->IsResident()) << "no pixels held until the picture is shown";
    EXPECT_EQ(cache->Count(), 2u) << "the two pictures that decode are kept within the cache's budget";
    EXPECT_EQ(results[0].texture->Pixels(), Plain(3, 2, 10)->Pixels());
    EXPECT_EQ(results[1].request.name, "broken");
    EXPECT_EQ(results[1].texture, nullptr);
    EXPECT_EQ(results[2].request.name, "사격 Title");
    EXPECT_EQ(results[2].request.target, IconLoader::Target::NetworkTitle);
    ASSERT_NE(results[2].texture, nullptr);
    EXPECT_EQ(results[2].texture->Pixels(), Plain(64, 16, 250)->Pixels());
    EXPECT_EQ(results[3].texture, nullptr);
    EXPECT_EQ(results[3].request.target, IconLoader::Target::NetworkMaster);
    EXPECT_EQ(results[4].texture, nullptr);
}

TEST_F(IconLoaderTest, UnchangedFileGivesThePictureHeldAndAChangedFileANewOne)
{
    const fs::path file = Png("icon", 8, 8, 10);
    IconLoader loader;

    const auto first = LoadOne(loader, file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadOne(loader, file), first);

    // Another picture in the same file, as when a download replaces an icon.
    Png("icon", 12, 6, 99);
    const auto changed = LoadOne(loader, file);
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->Width(), 12);
    EXPECT_EQ(changed->Pixels(), Plain(12, 6, 99)->Pixels());
    EXPECT_EQ(first->Width(), 8);  // a picture still shown is never changed under its holder

    // A file that stops decoding gives nothing, not the picture it once held.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a picture at all, and longer than before";
    EXPECT_EQ(LoadOne(loader, file), nullptr);
}

// Icons are shown a few hundred pixels wide; a stored one beyond 1024 on a side is never decoded.
TEST_F(IconLoaderTest, AStoredIconBeyond1024OnASideIsRefused)
{
    const struct {
        int width;
        int height;
        bool decoded;
    } cases[] = {{1024, 1024, true}, {1025, 2, false}, {2, 1025, false}};
    IconLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto texture =
            LoadOne(loader, Png("icon" + std::to_string(c.width) + "x" + std::to_string(c.height), c.width, c.height, 1));
        EXPECT_EQ(texture != nullptr, c.decoded);
    }
}

TEST_F(IconLoaderTest, CancelPendingDropsQueuedRequestsOnly)
{
    // Enough distinct, large files that the worker is still busy when the cancel comes.
    const fs::path big = Png("big", 512, 512, 90);
    std::vector<fs::path> files;
    for (int i = 0; i < 60; ++i) {
        files.push_back(m_temp.Path() / ("big" + std::to_string(i) + ".png"));
        fs::copy_file(big, files.back());
    }
    const fs::path marker = Png("marker", 4, 4, 7);
    IconLoader loader;

    for (std::size_t i = 0; i < files.size(); ++i) {
        loader.Load({files[i], std::to_string(i), IconLoader::Target::CommandPost});
    }
    loader.CancelPending();
    loader.Load({marker, "marker", IconLoader::Target::CommandPost});
    const auto results = Drain(loader);

    // What had been taken up before the cancel still arrives, in order, then the marker.
    ASSERT_FALSE(results.empty());
    ASSERT_LT(results.size(), files.size());
    for (std::size_t i = 0; i + 1 < results.size(); ++i) {
        EXPECT_EQ(results[i].request.name, std::to_string(i));
        EXPECT_NE(results[i].texture, nullptr);
    }
    EXPECT_EQ(results.back().request.name, "marker");
    ASSERT_NE(results.back().texture, nullptr);
    EXPECT_EQ(results.back().texture->Pixels(), Plain(4, 4, 7)->Pixels());
}

}  // namespace
