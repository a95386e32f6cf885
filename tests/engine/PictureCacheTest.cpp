// Pictures opened from files: their size is known before their pixels, the pixels come when
// first asked for (on this thread or from the decoder's), and the cache drops the least
// recently drawn ones that were not drawn in the frame just finished once the budget is
// exceeded.

#include "engine/Log.h"
#include "engine/PictureCache.h"
#include "engine/Resources.h"
#include "engine/Texture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// A width x height picture whose pixels encode their position, written as PNG.
std::vector<std::uint8_t> Pattern(int width, int height, std::uint8_t seed)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return pixels;
}

std::filesystem::path WritePicture(const TempDir& folder, const std::string& name, int width, int height,
                                   std::uint8_t seed)
{
    const auto file = folder.Path() / "Image" / (name + ".png");
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(engine::Texture(width, height, Pattern(width, height, seed)).SavePng(file));
    return file;
}

TEST(PictureCacheTest, SizesComeFirstAndPixelsWhenAskedFor)
{
    const TempDir folder;
    WritePicture(folder, "Wide", 30, 20, 1);
    WritePicture(folder, "Tall", 10, 40, 2);
    engine::Resources resources({folder.Path()});

    const auto wide = resources.LoadImage("Image/Wide");
    const auto tall = resources.LoadImage("Image/Tall");
    ASSERT_TRUE(wide && tall);
    EXPECT_EQ(wide->Width(), 30);
    EXPECT_EQ(wide->Height(), 20);
    EXPECT_FALSE(wide->HasPixels());
    EXPECT_EQ(wide->Pixels(), Pattern(30, 20, 1));

    tall->Prefetch();
    EXPECT_EQ(tall->Pixels(), Pattern(10, 40, 2)) << "from the decoder's thread, or decoded here";

    // Dropped, the pixels are read again, the same.
    wide->Unload();
    EXPECT_FALSE(wide->IsResident());
    EXPECT_EQ(wide->Pixels(), Pattern(30, 20, 1));
    EXPECT_EQ(resources.LoadImage("Image/Wide"), wide) << "one picture per path";
}

TEST(PictureCacheTest, AFileThatCannotBeDecodedIsBlankAndSaysWhich)
{
    const TempDir folder;
    const auto file = WritePicture(folder, "Broken", 64, 64, 3);
    // The header survives, the picture data does not.
    std::filesystem::resize_file(file, 60);
    engine::Resources resources({folder.Path()});
    engine::LogCapture log;
    const auto broken = resources.LoadImage("Image/Broken");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Width(), 64);
    EXPECT_TRUE(broken->Pixels().empty());
    EXPECT_TRUE(broken->Pixels().empty());
    const auto lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const engine::LogLine& line) {
                                return line.text == "Could not decode the picture " + file.string();
                            }),
              1);

    std::ofstream(folder.Path() / "Image" / "Text.png") << "not a picture";
    EXPECT_FALSE(resources.LoadImage("Image/Text"));
}

TEST(PictureCacheTest, TheLeastRecentlyDrawnGoFirstAndNeverThoseOfTheLastFrame)
{
    const TempDir folder;
    engine::Resources resources({folder.Path()});
    // Four pictures of 40 000 bytes each; room for two.
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    for (const char* name : {"A", "B", "C", "D"}) {
        WritePicture(folder, name, 100, 100, 4);
        pictures.push_back(resources.LoadImage(std::string("Image/") + name));
    }
    engine::PictureCache& cache = resources.Pictures();
    cache.SetBudget(2 * 40'000);
    const auto draw = [&](std::initializer_list<int> drawn) {
        for (const int i : drawn) {
            pictures[static_cast<std::size_t>(i)]->Pixels();
            pictures[static_cast<std::size_t>(i)]->MarkUsed();
        }
        cache.Trim();
    };
    const auto resident = [&] {
        std::string held;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            held += pictures[i]->IsResident() ? static_cast<char>('A' + i) : '-';
        }
        return held;
    };

    draw({0});
    draw({1});
    draw({2});
    EXPECT_EQ(resident(), "-BC-") << "A was drawn longest ago";
    draw({1});
    draw({3});
    EXPECT_EQ(resident(), "-B-D") << "C was drawn before B's second drawing";
    // One frame needing more than the budget keeps all of it.
    draw({0, 1, 2});
    EXPECT_EQ(resident(), "ABC-");
    EXPECT_EQ(cache.ResidentBytes(), 3u * 40'000u);
}

}  // namespace
