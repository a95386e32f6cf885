// The partial files of downloads beside the installers: found by their name; at start only the
// ones a later try can resume stay, and once the content list is known only those of contents
// still offered. Nothing else in the folder is touched.

#include "HostTestSupport.h"

#include "engine/Log.h"
#include "host/PartialDownloads.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

using hosttest::FilesBelow;
using host::PartialDownloads;

TEST(PartialDownloadsTest, TheNamesOfPartialFilesAreKnownAndNothingElse)
{
    // A name passes only with a leading dot, something before the suffix, and either ".partial"
    // (optionally followed by ".json" or ".old") or ".part-" plus exactly six characters
    // (optionally ".old"). A bare ".old" is not enough, as ".game001.apk.old" shows.
    const std::pair<const char*, bool> names[] = {
        {".game001.apk.partial", true},
        {".game001.apk.partial.json", true},
        {".game001.apk.partial.old", true},
        {".game001.apk.part-Ab12Cd", true},   // an older launcher's temporary
        {".game001.apk.part-Ab12Cd.old", true},
        {".launcher.apk.part-000000", true},
        {"game001.apk", false},
        {"game001.apk.partial", false},       // not hidden: not ours
        {"game001.apk.part-Ab12Cd", false},
        {".game001.apk.part-Ab12C", false},   // five characters
        {".game001.apk.part-Ab12Cde", false}, // seven
        {".game001.apk.part-Ab/2Cd", false},
        {"..part-Ab12Cd", false},             // nothing before ".part-"
        {"..partial", false},
        {".game001.apk.old", false},
        {".hidden", false},
    };
    // The name is streamed into the expectation so that a failing row can be told from the others.
    for (const auto& [name, partial] : names) {
        EXPECT_EQ(PartialDownloads::IsPartialName(name), partial) << name;
    }
    // Both helpers take the path of the finished installer, keep its folder, and put the dot
    // before the file name only.
    EXPECT_EQ(PartialDownloads::PartialFor("/d/QDV/Temp/game001.apk"), "/d/QDV/Temp/.game001.apk.partial");
    EXPECT_EQ(PartialDownloads::NoteFor("/d/QDV/Temp/game001.apk"), "/d/QDV/Temp/.game001.apk.partial.json");
}

TEST(PartialDownloadsTest, LeftOversOfAKilledRunAreRemovedAndNothingElse)
{
    TempDir dir;
    const auto folder = dir.Path() / "Temp";
    hosttest::WriteFile(folder / "game001.apk", "a finished installer");
    hosttest::WriteFile(folder / ".game001.apk.part-Ab12Cd", "half an installer");
    hosttest::WriteFile(folder / ".game002.apk.part-Zz99Yy.old", "the installer replaced last time");
    hosttest::WriteFile(folder / "notes.txt", "kept");
    // Lies outside the cleaned folder, so the test can tell removing a link from removing its
    // target.
    hosttest::WriteFile(dir.Path() / "elsewhere.apk", "what a link points at");
    std::filesystem::create_symlink(dir.Path() / "elsewhere.apk", folder / ".game003.apk.part-Lk00Lk");
    // The name matches the pattern but belongs to a directory, which must survive with its
    // contents.
    std::filesystem::create_directories(folder / ".game004.apk.part-Dd00Dd" / "inside");
    hosttest::WriteFile(folder / "sub" / ".game005.apk.part-Ab12Cd", "not directly in the folder");

    // Must exist before the cleanup runs, since the removal messages checked below are written
    // during that call.
    engine::LogCapture log;
    // The three are the game001 temporary, the game002 ".old" file and the game003 link. The
    // directory and the file in "sub" match by name but are neither counted nor removed.
    EXPECT_EQ(PartialDownloads::RemoveLeftOvers(folder), 3u);
    EXPECT_EQ(FilesBelow(folder), (std::vector<std::string>{"game001.apk", "notes.txt", "sub/.game005.apk.part-Ab12Cd"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".game004.apk.part-Dd00Dd" / "inside"));
    EXPECT_EQ(hosttest::ReadFile(dir.Path() / "elsewhere.apk"), "what a link points at");
    EXPECT_TRUE(log.Contains((folder / ".game001.apk.part-Ab12Cd").string()));

    // A missing folder (a fresh device) is no error.
    EXPECT_EQ(PartialDownloads::RemoveLeftOvers(dir.Path() / "missing"), 0u);
}

// A partial file stays only beside a note that reads and says more bytes are to come.
TEST(PartialDownloadsTest, OnlyDownloadsThatCanResumeStayAtStart)
{
    TempDir dir;
    const auto folder = dir.Path() / "Temp";
    // An empty string means "do not create this file", so a case can have a partial without a note
    // or a note without a partial. A partial of zero bytes therefore has to be written directly.
    const auto pair = [&](const std::string& name, const std::string& partial, const std::string& note) {
        if (!partial.empty()) {
            hosttest::WriteFile(folder / ("." + name + ".partial"), partial);
        }
        if (!note.empty()) {
            hosttest::WriteFile(folder / ("." + name + ".partial.json"), note);
        }
    };
    // The size is that of the whole download: five bytes on disk leave five to come, while ten
    // leave none.
    const std::string note10 = R"({"url":"http://s/apk/a_1.apk","validator":"\"e1\"","size":10})";
    pair("resumable.apk", "12345", note10);
    pair("complete.apk", "1234567890", note10);                 // nothing more to come
    pair("empty.apk", "", R"({"url":"u","validator":"v","size":10})");  // no partial file
    hosttest::WriteFile(folder / ".zero.apk.partial", "");
    pair("zero.apk", "", note10);                                // no bytes yet
    pair("nonote.apk", "12345", "");
    pair("damaged.apk", "12345", R"({"url":"u","validator":)");
    pair("novalidator.apk", "12345", R"({"url":"u","validator":"","size":10})");
    hosttest::WriteFile(folder / ".replaced.apk.partial.old", "an old installer");

    // Files are counted here, not downloads: complete 2, empty 1 (a lone note), zero 2, nonote 1,
    // damaged 2, novalidator 2 and replaced 1 make 11.
    EXPECT_EQ(PartialDownloads::RemoveLeftOvers(folder), 11u);
    EXPECT_EQ(FilesBelow(folder), (std::vector<std::string>{".resumable.apk.partial", ".resumable.apk.partial.json"}));
    const auto note = PartialDownloads::ReadNote(folder / "resumable.apk");
    // Stops the test here if the note cannot be read, because the lines below dereference it.
    ASSERT_TRUE(note);
    EXPECT_EQ(note->url, "http://s/apk/a_1.apk");
    EXPECT_EQ(note->validator, "\"e1\"");
    EXPECT_EQ(note->size, 10);
    // The resume offset is the length of the partial file, "12345", not the size in the note.
    EXPECT_EQ(PartialDownloads::ResumableBytes(folder / "resumable.apk", *note), 5);
}

TEST(PartialDownloadsTest, DownloadsOfContentsNoLongerOfferedAreRemoved)
{
    TempDir dir;
    const auto folder = dir.Path() / "Temp";
    for (const char* name : {"game001", "game002", "launcher"}) {
        const std::filesystem::path target = folder / (std::string(name) + ".apk");
        hosttest::WriteFile(PartialDownloads::PartialFor(target), "half");
        // The URL in the note is what ties a partial file to an offered content, so each target
        // gets its own.
        ASSERT_TRUE(PartialDownloads::WriteNote(target, {"http://s/apk/" + std::string(name) + "_1.0.apk", "\"e\"", 8}));
    }
    hosttest::WriteFile(folder / "game003.apk", "a finished installer");

    // Only the URL of game001 is absent from the list. The result is 1 although its partial and
    // its note both go, so this counts downloads, unlike the count of files above.
    EXPECT_EQ(PartialDownloads::RemoveUnlisted(folder, {"http://s/apk/game002_1.0.apk", "http://s/apk/launcher_1.0.apk",
                                                        "http://s/apk/game003_1.0.apk"}),
              1u);
    // The finished game003 installer has no partial or note and stays as it was.
    EXPECT_EQ(FilesBelow(folder), (std::vector<std::string>{".game002.apk.partial", ".game002.apk.partial.json",
                                                            ".launcher.apk.partial", ".launcher.apk.partial.json",
                                                            "game003.apk"}));
}

}  // namespace
