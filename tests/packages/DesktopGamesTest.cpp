// The desktop's contents folder: which folders become contents, with what program and version,
// and which programs are refused because they would run something outside the games folder.

#include "packages/DesktopGames.h"

#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder with the games folder and a sibling beside it. The
// sibling holds a real file, so a refused program is refused for where it lies and not because it
// is missing.
class DesktopGamesTest : public ::testing::Test {
protected:
    fs::path Games() const { return m_temp.Path() / "games"; }
    fs::path Outside() const { return m_temp.Path() / "elsewhere"; }

    void SetUp() override
    {
        fs::create_directories(Games());
        fs::create_directories(Outside());
        Write(Outside() / "tool", "#!/bin/sh\n");
    }

    static void Write(const fs::path& file, const std::string& text)
    {
        // Parent folders are made on the way, so a test can write a nested file without calling
        // Folder first.
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void Folder(const std::string& key) const { fs::create_directories(Games() / key); }
    // Builds the JSON by joining strings without escaping, so key, program and version must not
    // contain quotes or backslashes.
    void Manifest(const std::string& key, const std::string& program, const std::string& ver) const
    {
        Write(Games() / key / "manifest.json", R"({"name":"ignored here","package":"com.kestrion.game.)" + key +
                                                   R"(","ver":")" + ver + R"(","program":")" + program + R"("})");
    }

    static std::vector<std::string> Keys(const std::vector<DesktopGames::Game>& games)
    {
        std::vector<std::string> keys;
        for (const auto& game : games) {
            keys.push_back(game.key);
        }
        return keys;
    }

    TempDir m_temp;
};

TEST_F(DesktopGamesTest, ManifestNamesProgramAndVersionOtherwiseKeyOverKey)
{
    Folder("range");
    Manifest("range", "bin/range-run", "1.0.2.13");
    Write(Games() / "range" / "bin" / "range-run", "#!/bin/sh\n");
    Folder("duel");
    Write(Games() / "duel" / "duel", "#!/bin/sh\n");
    const nlohmann::ordered_json names = {{"range", "SNIPER RANGE"}, {"duel", "사격 대결"}};

    const auto games = DesktopGames::Scan(Games(), names);

    // Stops the test before the indexing below if the count is wrong. The result is in folder name
    // order, duel before range, although the map lists range first.
    ASSERT_EQ(games.size(), 2u);
    const DesktopGames::Game& duel = games[0];
    EXPECT_EQ(duel.key, "duel");
    EXPECT_EQ(duel.name, "사격 대결");
    // Without a manifest the program is the file named like the folder inside it, and the version
    // stays empty.
    EXPECT_EQ(duel.program, Games() / "duel" / "duel");
    EXPECT_EQ(duel.ver, "");
    const DesktopGames::Game& range = games[1];
    EXPECT_EQ(range.key, "range");
    EXPECT_EQ(range.name, "SNIPER RANGE");  // from the name map, not from the manifest
    EXPECT_EQ(range.program, Games() / "range" / "bin" / "range-run");
    EXPECT_EQ(range.ver, "1.0.2.13");
}

TEST_F(DesktopGamesTest, OnlyFoldersTheNameMapKnowsInFolderNameOrder)
{
    // Made, and named in the map, in orders unlike their names, so an unsorted listing shows.
    for (const char* key : {"golf", "alpha", "kilo", "delta", "unknown", "bravo", "hotel"}) {
        Folder(key);
    }
    Write(Games() / "charlie", "a plain file, not a content folder");
    // Three of the nine names must drop out: charlie is a plain file, missing has no folder, and
    // unknown maps to a number instead of a string. The six left have no program file in them and
    // are listed all the same.
    const nlohmann::ordered_json names = {{"kilo", "K"},  {"golf", "G"},    {"charlie", "C"},
                                          {"bravo", "B"}, {"missing", "M"}, {"hotel", "H"},
                                          {"alpha", "A"}, {"unknown", 7},   {"delta", "D"}};

    EXPECT_EQ(Keys(DesktopGames::Scan(Games(), names)),
              (std::vector<std::string>{"alpha", "bravo", "delta", "golf", "hotel", "kilo"}));
}

TEST_F(DesktopGamesTest, WithoutTheServersMapAContentIsNamedByItsManifest)
{
    Folder("range");
    Manifest("range", "range", "1.0.2");
    Write(Games() / "range" / "range", "#!/bin/sh\n");
    Folder("duel");  // no manifest: nothing names it
    Write(Games() / "duel" / "duel", "#!/bin/sh\n");
    Folder("clay");  // the saved map still knows this one
    Write(Games() / "clay" / "clay", "#!/bin/sh\n");
    const nlohmann::ordered_json names = {{"clay", "CLAY SHOOTING"}};

    const auto games = DesktopGames::Scan(Games(), names, true);
    ASSERT_EQ(Keys(games), (std::vector<std::string>{"clay", "range"}));
    EXPECT_EQ(games[0].name, "CLAY SHOOTING");
    EXPECT_EQ(games[1].name, "ignored here");  // the manifest's name
    EXPECT_EQ(games[1].ver, "1.0.2");
    EXPECT_EQ(Keys(DesktopGames::Scan(Games(), names)), std::vector<std::string>{"clay"}) << "online: the map only";
}

TEST_F(DesktopGamesTest, NothingWithoutAFolderOrAMap)
{
    Folder("alpha");
    EXPECT_TRUE(DesktopGames::Scan(Games(), nlohmann::ordered_json::object()).empty());
    // An array that holds the folder's name is still not a map from key to name.
    EXPECT_TRUE(DesktopGames::Scan(Games(), nlohmann::ordered_json::array({"alpha"})).empty());
    // A root that does not exist, like the empty path below, gives an empty list and no exception.
    EXPECT_TRUE(DesktopGames::Scan(m_temp.Path() / "no such folder", {{"alpha", "A"}}).empty());
    EXPECT_TRUE(DesktopGames::Scan({}, {{"alpha", "A"}}).empty());
}

TEST_F(DesktopGamesTest, ProgramsThatLeaveTheFolderAreRefused)
{
    Folder("dotdot");
    // From games/dotdot the two steps up reach the temporary folder, so this names the real tool
    // in the sibling.
    Manifest("dotdot", "../../elsewhere/tool", "1.0");
    Folder("absolute");
    // Joining an absolute path with operator/ discards the left side, so prefixing the content
    // folder alone would not keep this program inside.
    Manifest("absolute", (Outside() / "tool").string(), "1.0");
    Folder("linked");
    // The link sits at the default program path, so its text looks fine and only following it
    // shows that it leaves the folder. The next case does the same through a manifest.
    fs::create_symlink(Outside() / "tool", Games() / "linked" / "linked");
    Folder("linkedbymanifest");
    Manifest("linkedbymanifest", "run", "2.0");
    fs::create_symlink(Outside() / "tool", Games() / "linkedbymanifest" / "run");
    Folder("broken");
    // An unreadable manifest refuses the content; it does not fall back to the default program
    // path.
    Write(Games() / "broken" / "manifest.json", "{ not json");
    Folder("good");
    const nlohmann::ordered_json names = {{"dotdot", "1"}, {"absolute", "2"}, {"linked", "3"},
                                          {"linkedbymanifest", "4"}, {"broken", "5"}, {"good", "6"}};
    // Must exist before the scan, so that the lines logged by it are captured.
    engine::LogCapture log;

    EXPECT_EQ(Keys(DesktopGames::Scan(Games(), names)), std::vector<std::string>{"good"});

    int errors = 0;
    for (const engine::LogLine& line : log.Lines()) {
        errors += line.level == engine::LogLevel::Error && line.text == "Package ERROR";
    }
    // One error for each refused folder: dotdot, absolute, linked, linkedbymanifest and broken.
    // The good one adds none and is still listed, so a refusal does not end the scan.
    EXPECT_EQ(errors, 5);
}

TEST_F(DesktopGamesTest, AManifestThatIsNotASmallFileLeavesOnlyItsContentUnlisted)
{
    for (const char* key : {"alpha", "fifo", "folder", "huge", "zero"}) {
        Folder(key);
    }
    Manifest("alpha", "alpha", "1.0");
    ASSERT_EQ(::mkfifo((Games() / "fifo" / "manifest.json").c_str(), 0600), 0);
    fs::create_directories(Games() / "folder" / "manifest.json");
    fs::resize_file((std::ofstream(Games() / "huge" / "manifest.json"), Games() / "huge" / "manifest.json"),
                    std::uintmax_t{3} << 30);
    fs::create_symlink("/dev/zero", Games() / "zero" / "manifest.json");
    const nlohmann::ordered_json names = {{"alpha", "A"}, {"fifo", "F"}, {"folder", "D"}, {"huge", "H"}, {"zero", "Z"}};
    engine::LogCapture log;

    EXPECT_EQ(Keys(DesktopGames::Scan(Games(), names)), std::vector<std::string>{"alpha"});

    const std::pair<const char*, const char*> reasons[] = {
        {"fifo", "is a FIFO"}, {"folder", "is a directory"}, {"huge", "is larger than"}, {"zero", "is a device"}};
    for (const auto& [key, reason] : reasons) {
        const std::string file = (Games() / key / "manifest.json").string();
        int lines = 0;
        for (const engine::LogLine& line : log.Lines()) {
            if (line.text.starts_with(file)) {
                ++lines;
                EXPECT_NE(line.text.find(reason), std::string::npos) << line.text;
            }
        }
        EXPECT_EQ(lines, 1) << key;
    }
}

TEST_F(DesktopGamesTest, ContainsOnlyWhatLiesBelowTheGamesFolder)
{
    fs::create_directories(m_temp.Path() / "games2");
    Folder("alpha");
    fs::create_symlink(Outside(), Games() / "alpha" / "out");
    struct Case {
        fs::path program;
        bool inside;
    };
    // Paths are judged after resolving dots and links, and need not exist: alpha/../beta/beta
    // stays inside, while alpha/out/tool leaves through the link. The games folder itself does not
    // count as lying below itself.
    const Case cases[] = {
        {Games() / "alpha" / "alpha", true},
        {Games() / "alpha" / "not there yet", true},
        {Games() / "alpha" / ".." / "beta" / "beta", true},
        {Games(), false},
        {Games() / "alpha" / ".." / "..", false},
        {Games() / "alpha" / ".." / ".." / "elsewhere" / "tool", false},
        {m_temp.Path() / "games2" / "x", false},  // shares the folder's name as a prefix
        {Games() / "alpha" / "out" / "tool", false},
        {Outside() / "tool", false},
        {"/bin/sh", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopGames::Contains(Games(), c.program), c.inside) << c.program;
    }
    // The games folder as the settings may give it: with a trailing separator.
    EXPECT_TRUE(DesktopGames::Contains(Games().string() + "/", Games() / "alpha" / "alpha"));
    // An empty games folder contains nothing, so an unset setting cannot let a program through.
    EXPECT_FALSE(DesktopGames::Contains({}, Games() / "alpha" / "alpha"));
}

}  // namespace
