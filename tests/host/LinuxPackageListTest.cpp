// The Linux device plugin's package side on a temporary contents folder: install, list, info,
// run, data move and removal, and the bundles it must refuse without writing anything.

#include "HostTestSupport.h"

#include "engine/Log.h"
#include "host/LinuxDevicePlugin.h"
#include "host/LinuxPackageList.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using hosttest::FilesBelow;
using hosttest::ReadFile;

// Members are built in the order they are declared, and later ones use earlier ones: the paths
// come from root, and packages takes the paths and runner. Moving packages above any of them would
// hand it something not yet constructed.
class LinuxPackageListTest : public ::testing::Test {
protected:
    hosttest::TempDir root;
    // A folder of its own below root, so that bundles can lie beside it without being listed, and
    // a file that climbs out of it still lands where a test can see it.
    std::filesystem::path contents = root.Path() / "contents";
    std::filesystem::path shared = root.Path() / "storage";
    std::filesystem::path keys = hosttest::SourceCatalogue() / "keys";
    host::ProcessRunner runner;
    host::LinuxPackageList packages{{contents, keys / "development-public.pem", shared}, runner};
    std::vector<std::string> installResults;
    std::vector<std::string> cmdResults;
    std::vector<bool> focus;

    void SetUp() override
    {
        ASSERT_TRUE(packages.Initialize());
        // Install results and the results of removals and data moves come through separate
        // handlers. Both append, so that a test can check how many results came and in which
        // order, not just their text.
        packages.SetHandlers({[this](const std::string& text) { installResults.push_back(text); },
                              [this](const std::string& text) { cmdResults.push_back(text); }});
        runner.SetFocusHandler([this](bool focused) { focus.push_back(focused); });
        ::setenv("VLX_SAMPLE_SECONDS", "0.2", 1);
    }

    // Frames until the worker is idle and its results are delivered.
    void Settle()
    {
        // A bound for a hang, not a time limit: a bundle of 20,000 entries takes a while on a
        // loaded machine under the sanitizers.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        // Results are handed over inside Poll, on the test's own thread, which is why the handlers
        // can fill plain vectors without a lock.
        while (packages.IsBusy() && std::chrono::steady_clock::now() < until) {
            packages.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // If IsBusy turned false after the loop's last Poll, a result may still be waiting; this
        // call collects it.
        packages.Poll();
    }

    // Installs with an empty expectation, so the bundle is not compared with any catalogue entry.
    // The earlier results are cleared first, which makes the count below mean exactly one result
    // for this install.
    std::string Install(const std::filesystem::path& bundle)
    {
        installResults.clear();
        packages.InstallAPK(bundle.string(), {});
        Settle();
        EXPECT_EQ(installResults.size(), 1u);
        // EXPECT_EQ does not end the function, so an empty list gets this far, and front() on it
        // would be undefined. The empty string then fails the caller's comparison instead.
        return installResults.empty() ? std::string() : installResults.front();
    }

    std::filesystem::path CatalogueBundle(const std::string& file)
    {
        return hosttest::SourceCatalogue() / "apk" / file;
    }

    // A bundle signed with the development key (or another), holding exactly these files.
    std::filesystem::path MakeBundle(const std::string& file, const host::BundleManifest& manifest,
                                     const std::vector<host::BundleFile>& files, std::string privateKey = {})
    {
        // An empty key stands for the development key, whose public half the fixture gives to
        // packages. Passing another key makes a well-formed bundle that the install must still
        // refuse.
        if (privateKey.empty()) {
            privateKey = ReadFile(keys / "development-private.pem");
        }
        const auto path = root.Path() / "bundles" / file;
        std::filesystem::create_directories(path.parent_path());
        std::string error;
        // Creating is expected to succeed even when a test passes a climbing path or a bad id.
        // Create therefore has to stay more lenient than the install, or the refusal cases would
        // have no bundles to work on.
        EXPECT_TRUE(host::ContentBundle::Create(manifest, files, privateKey, path, error)) << error;
        return path;
    }

    // The index is a position in the list from GetList, so the tests call GetList again after each
    // change before they ask for an entry. Text that is not JSON makes parse throw, which fails
    // the test.
    nlohmann::json Info(int index) { return nlohmann::json::parse(packages.GetAPPInfo(index)); }
};

host::BundleManifest Manifest(const std::string& id, const std::string& name, const std::string& ver)
{
    // The manifest takes the name before the id, while this function's parameters start with the
    // id. All of them are strings, so a swap would still compile. The last member is the declared
    // unpacked size, left unset here.
    return {name, id, ver, "bin/start.sh", std::nullopt};
}

TEST_F(LinuxPackageListTest, InstallListInfoUpgradeAndRemove)
{
    EXPECT_TRUE(packages.GetList("kestrion.game").empty());
    EXPECT_EQ(Install(CatalogueBundle("game001_1.0.2.apk")), "Success");
    EXPECT_EQ(Install(CatalogueBundle("game010_1.0.0.apk")), "Success");

    // The filter is matched inside the id: kestrion.game finds com.kestrion.game001 and
    // com.kestrion.game010, although neither starts with it.
    ASSERT_EQ(packages.GetList("kestrion.game"), (std::vector<int>{0, 1}));
    EXPECT_EQ(Info(0), nlohmann::json::parse(R"({"name":"SNIPER RANGE","ver":"1.0.2","package":"com.kestrion.game001"})"));
    EXPECT_EQ(Info(1)["name"], "SKEET DUEL(MASTER)");
    // Index 2 is one past the end of a list of two, and gives an empty object rather than an
    // error.
    EXPECT_EQ(packages.GetAPPInfo(2), "{}");
    EXPECT_TRUE(packages.GetList("kestrion.other").empty());

    const auto program = contents / "com.kestrion.game001/bin/start.sh";
    struct stat info {};
    ASSERT_EQ(::stat(program.c_str(), &info), 0);
    // The launcher starts this file as a program, so unpacking has to carry over the executable
    // mark and not just the bytes.
    EXPECT_NE(info.st_mode & S_IXUSR, 0u);

    // A newer version replaces the old one whole: its files only, no work folders left behind.
    const auto upgrade = MakeBundle("game001_1.1.0.apk", Manifest("com.kestrion.game001", "SNIPER RANGE", "1.1.0"),
                                    {{"bin/start.sh", "#!/bin/sh\nexit 0\n", {}, true}});
    EXPECT_EQ(Install(upgrade), "Success");
    // Called for its effect on the index: without it, Info(0) would not be sure to describe the
    // upgraded content.
    packages.GetList("kestrion.game");
    EXPECT_EQ(Info(0)["ver"], "1.1.0");
    // The upgrade's file list has no data/levels.json, so a file of that name could only be left
    // from the version before it, as unpacking over the old folder would do.
    EXPECT_FALSE(std::filesystem::exists(contents / "com.kestrion.game001/data/levels.json"));

    packages.DeleteApk("com.kestrion.game010");
    // Both removals are asked for before the first Poll. Their two results must come back in the
    // order of the calls, and a failed one must not hold up or hide the other.
    packages.DeleteApk("com.kestrion.game999");
    Settle();
    EXPECT_EQ(cmdResults, (std::vector<std::string>{"Delete Success", "Delete Fail: com.kestrion.game999 is not installed"}));
    EXPECT_EQ(packages.GetList("kestrion.game"), std::vector<int>{0});
    EXPECT_EQ(FilesBelow(contents),
              (std::vector<std::string>{"com.kestrion.game001/bin/start.sh", "com.kestrion.game001/manifest.json"}));
}

TEST_F(LinuxPackageListTest, AManifestThatIsNotASmallFileLeavesOnlyItsContentUnlisted)
{
    // Four contents whose manifest is replaced by something that must never be read whole or
    // waited on, between two good ones.
    const char* bad[] = {"com.kestrion.fifo", "com.kestrion.zero", "com.kestrion.huge", "com.kestrion.folder"};
    // All six contents first get a good manifest, so the four bad ones differ from their
    // neighbours in nothing but what replaces that file.
    for (const char* id : {"com.kestrion.a", "com.kestrion.fifo", "com.kestrion.folder", "com.kestrion.huge",
                           "com.kestrion.z", "com.kestrion.zero"}) {
        std::filesystem::create_directories(contents / id);
        std::ofstream(contents / id / "manifest.json") << Manifest(id, id, "1.0").ToJson();
    }
    for (const char* id : bad) {
        std::filesystem::remove(contents / id / "manifest.json");
    }
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A reader that opened it without checking the type would hang the test.
    ASSERT_EQ(::mkfifo((contents / "com.kestrion.fifo/manifest.json").c_str(), 0600), 0);
    // A symlink to a device that never reaches its end. Looking at the link alone would not show
    // this; the type of what it points to is what matters.
    std::filesystem::create_symlink("/dev/zero", contents / "com.kestrion.zero/manifest.json");
    // The comma operator creates the file through a temporary stream, drops the stream and passes
    // on the path. 3 << 30 is 3,221,225,472 bytes; growing a file this way writes no data, so on a
    // file system with sparse files it costs next to no disk.
    std::filesystem::resize_file((std::ofstream(contents / "com.kestrion.huge/manifest.json"),
                                  contents / "com.kestrion.huge/manifest.json"),
                                 std::uintmax_t{3} << 30);
    std::filesystem::create_directories(contents / "com.kestrion.folder/manifest.json");

    engine::LogCapture log;
    // The good contents a and z sort before and after most of the bad ones, and they take
    // positions 0 and 1: a content that is left out leaves no gap in the numbering.
    ASSERT_EQ(packages.GetList("com.kestrion."), (std::vector<int>{0, 1}));
    EXPECT_EQ(Info(0)["package"], "com.kestrion.a");
    EXPECT_EQ(Info(1)["package"], "com.kestrion.z");
    const std::pair<const char*, const char*> reasons[] = {{"com.kestrion.fifo", "is a FIFO"},
                                                           {"com.kestrion.zero", "is a device"},
                                                           {"com.kestrion.huge", "is larger than"},
                                                           {"com.kestrion.folder", "is a directory"}};
    // Each bad content must be reported exactly once, with its own reason. Zero lines would mean
    // it vanished silently, and two that one listing logs it twice.
    for (const auto& [id, reason] : reasons) {
        int lines = 0;
        for (const engine::LogLine& line : log.Lines()) {
            if (line.text.find((contents / id).string() + " is not an installed content") != std::string::npos) {
                ++lines;
                EXPECT_NE(line.text.find(reason), std::string::npos) << line.text;
            }
        }
        EXPECT_EQ(lines, 1) << id;
    }
}

// A kill between an install's two renames leaves the content out of its folder and the new
// version in a hidden work folder. The next start puts the previous version back, whole, and
// no work folder stays.
TEST_F(LinuxPackageListTest, AKillBetweenTheTwoRenamesOfAnInstallIsUndoneAtTheNextStart)
{
    ASSERT_EQ(Install(CatalogueBundle("game001_1.0.2.apk")), "Success");
    const std::vector<std::string> before = FilesBelow(contents);
    const auto upgrade = MakeBundle("game001_1.1.0.apk", Manifest("com.kestrion.game001", "SNIPER RANGE", "1.1.0"),
                                    {{"bin/start.sh", "#!/bin/sh\nexit 0\n", {}, true}});

    // fork copies only the calling thread, so a worker belonging to the fixture's list does not
    // exist in the child. That is why the child builds its own runner and list instead of using
    // the inherited ones.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another launcher process on the same folder, whose install waits between its renames.
        host::ProcessRunner childRunner;
        // The fourth setting is the pause between the two renames. At 60 s it outlasts the
        // parent's 30 s wait below, so the kill falls inside the pause and not after the install
        // has finished.
        host::LinuxPackageList slow{
            {contents, keys / "development-public.pem", shared, std::chrono::milliseconds(60000)}, childRunner};
        slow.InstallAPK(upgrade.string(), {});
        // The install runs on the worker, so this thread only has to keep the process alive until
        // the kill. Returning instead would run the rest of the test a second time in the child.
        std::this_thread::sleep_for(std::chrono::seconds(120));
        ::_exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The content's folder disappearing is the visible sign that the first rename is done and the
    // second is still to come.
    while (std::filesystem::exists(contents / "com.kestrion.game001") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves that the signal ended the child. Had it exited by itself, the state on disk would not
    // be that of a kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(std::filesystem::exists(contents / "com.kestrion.game001")) << "the kill came between the renames";
    ASSERT_NE(FilesBelow(contents), before);

    // A second list on the same folder plays the launcher's next start; the fixture's own list was
    // initialised before the kill and cannot show what a start does. Initialize begins the repair,
    // and the loop below waits until the worker has finished it.
    host::ProcessRunner restartRunner;
    host::LinuxPackageList restarted{{contents, keys / "development-public.pem", shared}, restartRunner};
    ASSERT_TRUE(restarted.Initialize());
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (restarted.IsBusy() && std::chrono::steady_clock::now() < settled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Comparing with the listing from before the upgrade covers both halves: the old files are
    // back, and nothing of the new version or its work folder is left over.
    EXPECT_EQ(FilesBelow(contents), before);
    ASSERT_EQ(restarted.GetList("kestrion.game"), std::vector<int>{0});
    EXPECT_EQ(nlohmann::json::parse(restarted.GetAPPInfo(0))["ver"], "1.0.2");
}

TEST_F(LinuxPackageListTest, RunStartsTheProgramAndFocusReturnsWhenItEnds)
{
    ASSERT_EQ(Install(CatalogueBundle("game003_1.0.5.apk")), "Success");
    // Neither an unknown id nor one written as a path may start anything. The second would lead
    // from the contents folder to a shell if it were simply joined to the path.
    EXPECT_FALSE(packages.RunApp("com.kestrion.game999"));
    EXPECT_FALSE(packages.RunApp("../../bin/sh"));
    ASSERT_TRUE(packages.WriteExternalStorage("com.kestrion.game003"));
    ASSERT_TRUE(packages.RunApp("com.kestrion.game003"));
    EXPECT_TRUE(runner.IsRunning());

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Two focus changes are expected, lost at the start and regained at the end. The end is only
    // noticed inside Poll, so the loop has to keep calling it.
    while (focus.size() < 2 && std::chrono::steady_clock::now() < until) {
        runner.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Also shows that the two refused runs above did not touch the focus, since they would have
    // added entries of their own.
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_EQ(runner.LastExitStatus(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(contents / "com.kestrion.game003/data"));
    EXPECT_FALSE(packages.WriteExternalStorage("com.kestrion.game999"));
}

TEST_F(LinuxPackageListTest, WaitingDataMovesIntoTheContentAfterItsInstall)
{
    // Data for a content waits under QDV/Temp in the shared folder, in a folder named after the
    // content's full id. MoveData gets only the number: 001 leads to com.kestrion.game001.
    hosttest::WriteFile(shared / "QDV/Temp/com.kestrion.game001/save/slot1.dat", "progress");
    // The install and the three moves are all requested before the first Poll. The first move
    // needs the installed content as its target, so it succeeds only if the jobs run one after
    // another in the order they were given.
    packages.InstallAPK(CatalogueBundle("game001_1.0.2.apk").string(), {});
    packages.MoveData("001");
    // A number that is really a path must fail as a move, and must not be used to build one. The
    // 002 after it is a plain number with neither waiting data nor an installed content.
    packages.MoveData("../../../etc");
    packages.MoveData("002");
    Settle();
    EXPECT_EQ(installResults, std::vector<std::string>{"Success"});
    ASSERT_EQ(cmdResults.size(), 3u);
    EXPECT_EQ(cmdResults[0], "MoveData Success");
    EXPECT_EQ(cmdResults[1].rfind("MoveData Fail", 0), 0u);
    EXPECT_EQ(cmdResults[2].rfind("MoveData Fail", 0), 0u);
    EXPECT_EQ(ReadFile(contents / "com.kestrion.game001/data/save/slot1.dat"), "progress");
    // The data is moved and not copied: a folder left here would be found again by a later move.
    EXPECT_FALSE(std::filesystem::exists(shared / "QDV/Temp/com.kestrion.game001"));
}

// A signed bundle fetched for one entry that holds another content would replace that content:
// the manifest must name the entry's content, and no content may carry the launcher's id.
TEST_F(LinuxPackageListTest, ABundleOfAnotherContentThanTheEntryIsRefusedAndReplacesNothing)
{
    ASSERT_EQ(Install(CatalogueBundle("game001_1.0.2.apk")), "Success");
    const std::vector<std::string> before = FilesBelow(contents);
    const auto sniper = CatalogueBundle("game001_1.0.2.apk");
    // Signed with the accepted key and otherwise well formed, so its id is the only reason to
    // refuse it.
    const auto launcherId = MakeBundle("launcher.apk", Manifest("com.kestrion.vlx", "SNIPER RANGE", "9.0.0"),
                                       {{"bin/start.sh", "#!/bin/sh\n", {}, true}});
    // An empty field in the expectation is not compared: the third case gives only a name. The
    // fourth gives nothing at all and is refused all the same, because the ban on the launcher's
    // id does not depend on what was asked for.
    const struct {
        std::filesystem::path bundle;
        host::ContentExpectation expected;
        const char* why;
    } cases[] = {
        {sniper, {"BALLOON POP", "game008"}, "holds SNIPER RANGE, not BALLOON POP"},
        {sniper, {"SNIPER RANGE", "game008"}, "holds com.kestrion.game001, not the content game008"},
        {sniper, {"BALLOON POP", ""}, "not BALLOON POP"},
        {launcherId, {}, "the launcher's own id"},
        {launcherId, {"SNIPER RANGE", "vlx"}, "the launcher's own id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        installResults.clear();
        packages.InstallAPK(c.bundle.string(), c.expected);
        Settle();
        ASSERT_EQ(installResults.size(), 1u);
        EXPECT_EQ(installResults[0].rfind("Failure: ", 0), 0u) << installResults[0];
        EXPECT_NE(installResults[0].find(c.why), std::string::npos) << installResults[0];
        EXPECT_EQ(FilesBelow(contents), before);
    }
    // The same bundle installs once the expected name and id fit, which shows that the mismatch,
    // and not the bundle, caused the refusals above.
    installResults.clear();
    packages.InstallAPK(sniper.string(), {"SNIPER RANGE", "game001"});
    Settle();
    EXPECT_EQ(installResults, std::vector<std::string>{"Success"});
}

TEST_F(LinuxPackageListTest, BundlesThatCannotBeTrustedAreRefusedAndWriteNothing)
{
    const auto good = CatalogueBundle("game002_1.1.0.apk");
    const std::string bytes = ReadFile(good);
    const auto bundles = root.Path() / "bundles";

    std::string tampered = bytes;
    // Flipping one bit with exclusive or is sure to change the byte, whatever its value, where
    // writing a fixed value might happen to match it.
    tampered[tampered.size() / 3] = static_cast<char>(tampered[tampered.size() / 3] ^ 0x20);
    hosttest::WriteFile(bundles / "tampered.apk", tampered);
    // The last 80 bytes are the trailer: 64 of signature, 8 of length and 8 of closing mark.
    // Without them only the bare archive is left.
    hosttest::WriteFile(bundles / "unsigned.apk", bytes.substr(0, bytes.size() - 80));
    hosttest::WriteFile(bundles / "empty.apk", "");

    std::string otherPrivate;
    std::string otherPublic;
    std::string error;
    ASSERT_TRUE(host::ContentBundle::GenerateKeyPair(otherPrivate, otherPublic, error)) << error;
    const auto manifest = Manifest("com.kestrion.game050", "EVIL", "1.0.0");
    const host::BundleFile program{"bin/start.sh", "#!/bin/sh\n", {}, true};
    // 20,000 empty files and the manifest: one entry over the cap.
    std::vector<host::BundleFile> crowd{program};
    // Starting at 1 counts the program already in the list: 1 + 19,999 makes 20,000 files, and the
    // manifest brings the archive to 20,001 entries.
    for (int i = 1; i < 20000; ++i) {
        crowd.push_back({"data/f" + std::to_string(i), "", {}, false});
    }
    std::string deep;
    // 2,000 times two characters gives 4,000, well over the limit of 1,024 bytes for a path, while
    // each single name stays one character long. The 300-character name in the other case tests
    // the limit for one name by itself.
    for (int i = 0; i < 2000; ++i) {
        deep += "d/";
    }

    struct Case {
        std::filesystem::path bundle;
        const char* why;
    };
    // Apart from the damaged files and the one made with the other key, these bundles carry a
    // valid signature, so it is the check of their contents that has to stop them. A good
    // signature does not excuse a bad path, a repeated name or a false size.
    const Case cases[] = {
        {bundles / "tampered.apk", "not the maker's"},
        {bundles / "unsigned.apk", "carries no signature"},
        {bundles / "empty.apk", "carries no signature"},
        {bundles / "missing.apk", "cannot open"},
        {MakeBundle("other-key.apk", manifest, {program}, otherPrivate), "not the maker's"},
        {MakeBundle("climb.apk", manifest, {program, {"../x", "escaped", {}, false}}), "outside the content's folder"},
        {MakeBundle("deep.apk", manifest, {program, {"bin/../../../x", "escaped", {}, false}}), "outside"},
        {MakeBundle("deeper.apk", manifest, {program, {"../../../../x", "escaped", {}, false}}), "outside"},
        {MakeBundle("absolute.apk", manifest, {program, {"/tmp/vlx-escaped", "escaped", {}, false}}), "outside"},
        {MakeBundle("bad-id.apk", {"EVIL", "../evil", "1.0.0", "bin/start.sh", std::nullopt}, {program}), "not a plain name"},
        {MakeBundle("bad-program.apk", {"EVIL", "com.kestrion.game050", "1", "../../bin/sh", std::nullopt}, {program}), "outside"},
        // 2 MB of zeros declared as 1 KB: unpacking stops at the declared size.
        {MakeBundle("bomb.apk", {"EVIL", "com.kestrion.game050", "1", "bin/start.sh", 1024},
                    {program, {"data/zeros", std::string(2 * 1024 * 1024, '\0'), {}, false}}),
         "unpacks to more than the 1024 bytes"},
        {MakeBundle("huge.apk", {"EVIL", "com.kestrion.game050", "1", "bin/start.sh", std::uint64_t{1} << 60}, {program}),
         "are free"},
        {MakeBundle("two-manifests.apk", manifest, {program, {"manifest.json", Manifest("com.x", "X", "1").ToJson(), {}, false}}),
         "twice"},
        {MakeBundle("same-file-twice.apk", manifest, {program, program}), "twice"},
        {MakeBundle("file-then-folder.apk", manifest, {program, {"data", "x", {}, false}, {"data/level", "y", {}, false}}),
         "names both a file and a folder"},
        {MakeBundle("folder-then-file.apk", manifest, {program, {"data/level", "y", {}, false}, {"data", "x", {}, false}}),
         "names both a file and a folder"},
        {MakeBundle("long-name.apk", manifest, {program, {"data/" + std::string(300, 'n'), "x", {}, false}}),
         "longer than 255 bytes"},
        {MakeBundle("deep-path.apk", manifest, {program, {deep + "x", "x", {}, false}}), "longer than 1024 bytes"},
        {MakeBundle("crowd.apk", manifest, crowd), "more than 20000 entries"},
    };
    // Taken after the table above, whose initialisers write the bundles below root. An earlier
    // snapshot would not contain them, and the comparison at the end would fail.
    const std::vector<std::string> before = FilesBelow(root.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle.filename().string());
        const std::string result = Install(c.bundle);
        EXPECT_EQ(result.rfind("Failure: ", 0), 0u) << result;
        // The reason is checked as well as the failure, so that a bundle refused early for some
        // other cause does not pass for a test of the rule it was made for.
        EXPECT_NE(result.find(c.why), std::string::npos) << result;
        EXPECT_EQ(result.find("Success"), std::string::npos);
        // The bundle tool's check refuses what the install refuses (but needs no free space).
        if (c.bundle.filename() != "huge.apk") {
            EXPECT_FALSE(host::ContentBundle::Verify(c.bundle, ReadFile(keys / "development-public.pem"), error));
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
    EXPECT_TRUE(FilesBelow(contents).empty());
    EXPECT_EQ(FilesBelow(root.Path()), before);  // nothing outside the folder either
    EXPECT_FALSE(std::filesystem::exists("/tmp/vlx-escaped"));
    EXPECT_TRUE(packages.GetList("kestrion.game").empty());
}

// A bundle in the published format, put together here from an archive and signed with a private
// key: Ed25519 over "vlx-content-bundle-v1\n" and the archive's SHA-512, then the signature, the
// archive's length (8 bytes, little endian) and "VLXBNDL1".
std::string SignedBundle(const std::string& archive, const std::string& privatePem)
{
    // Signs with OpenSSL directly and not through ContentBundle, so the format is checked against
    // a second, separate writer. The memory BIO reads privatePem in place without copying it, so
    // the string must outlive the BIO, as it does here.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    unsigned char digest[64];
    unsigned int digestSize = 0;
    EXPECT_EQ(EVP_Digest(archive.data(), archive.size(), digest, &digestSize, EVP_sha512(), nullptr), 1);
    // The digest goes in as 64 raw bytes, not as hex. The length is given explicitly because a
    // digest may contain zero bytes, at which a plain C string would end.
    std::string message = "vlx-content-bundle-v1\n" + std::string(reinterpret_cast<char*>(digest), digestSize);
    std::string signature(64, '\0');
    std::size_t signatureSize = signature.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so OpenSSL requires a null digest type here and takes the whole
    // message in the single EVP_DigestSign call; it has no update steps for this key type.
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()), 1);
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &signatureSize,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()),
              1);
    std::string length(8, '\0');
    // Writes the lowest byte first. An archive of 70,000 bytes, hexadecimal 11170, gives the bytes
    // 70 11 01 and then five zeros.
    for (int i = 0; i < 8; ++i) {
        length[static_cast<std::size_t>(i)] = static_cast<char>((archive.size() >> (8 * i)) & 0xff);
    }
    return archive + signature + length + "VLXBNDL1";
}

// The archive part of a bundle file: all but its 80-byte trailer.
std::string ArchiveOf(const std::string& bundle)
{
    // Needs a bundle of at least 80 bytes, since the subtraction is unsigned and would wrap round
    // for a shorter one.
    return bundle.substr(0, bundle.size() - 80);
}

// Every file and folder below folder, hidden ones included.
std::vector<std::string> EntriesBelow(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    // Folders are listed along with files, so that an empty work folder left behind shows up too;
    // a listing of files alone would miss it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    // Directory iteration has no fixed order. Sorting lets two snapshots be compared directly.
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(LinuxPackageListTest, ARefusedNewVersionLeavesThePreviousOneCurrentAndNoWorkFolder)
{
    const auto id = "com.kestrion.game050";
    const host::BundleFile program{"bin/start.sh", "#!/bin/sh\nexit 0\n", {}, true};
    // Enough data that a refusal at the end of the archive comes after files were unpacked.
    const host::BundleFile data{"data/level.bin", std::string(3 * 1024 * 1024, 'L'), {}, false};
    ASSERT_EQ(Install(MakeBundle("v1.apk", Manifest(id, "RANGE", "1.0.0"), {program})), "Success");
    const std::vector<std::string> current = EntriesBelow(contents);
    const std::string currentProgram = ReadFile(contents / id / "bin/start.sh");

    std::string otherPrivate;
    std::string otherPublic;
    std::string error;
    ASSERT_TRUE(host::ContentBundle::GenerateKeyPair(otherPrivate, otherPublic, error)) << error;
    const std::string makerPrivate = ReadFile(keys / "development-private.pem");
    const std::string good = ReadFile(MakeBundle("v2.apk", Manifest(id, "RANGE", "2.0.0"), {program, data}));
    std::string flipped = good;
    // Changes one bit halfway through the file, far from the trailer at its end. The signature
    // itself stays intact and no longer fits the archive.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);

    // The two shortened cases fail at different points. Cutting the whole bundle loses the
    // trailer, so no signature is found; cutting only the archive and signing it again passes the
    // signature check, and the damage shows only when the archive is read.
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"signed with another key", ReadFile(MakeBundle("other.apk", Manifest(id, "RANGE", "2.0.0"), {program, data},
                                                        otherPrivate)),
         "not the maker's"},
        {"a byte changed after signing", flipped, "not the maker's"},
        {"cut short", good.substr(0, good.size() / 2), "carries no signature"},
        {"its archive cut short and signed so", SignedBundle(ArchiveOf(good).substr(0, good.size() / 2), makerPrivate),
         "damaged"},
        {"a bad entry after the data",
         ReadFile(MakeBundle("climb.apk", Manifest(id, "RANGE", "2.0.0"), {program, data, {"../x", "x", {}, false}})),
         "outside the content's folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same bundle path, so a refusal must come from the bytes now in
        // the file and not from anything remembered about its name.
        hosttest::WriteFile(root.Path() / "bundles" / "refused.apk", c.bytes);
        const std::string result = Install(root.Path() / "bundles" / "refused.apk");
        EXPECT_EQ(result.rfind("Failure: ", 0), 0u) << result;
        EXPECT_NE(result.find(c.why), std::string::npos) << result;
        EXPECT_EQ(EntriesBelow(contents), current);
        // The listing compares only names, so the program's content is compared as well: a new
        // version could have overwritten the file under the same name.
        EXPECT_EQ(ReadFile(contents / id / "bin/start.sh"), currentProgram);
        packages.GetList("kestrion.game");
        EXPECT_EQ(Info(0)["ver"], "1.0.0");
    }

    // The same archive signed here by the maker's key installs: the signature is what decided.
    hosttest::WriteFile(root.Path() / "bundles" / "resigned.apk", SignedBundle(ArchiveOf(good), makerPrivate));
    // Also confirms that SignedBundle writes the format correctly. Otherwise the shortened archive
    // signed with it above might have been refused for a faulty trailer.
    EXPECT_EQ(Install(root.Path() / "bundles" / "resigned.apk"), "Success");
    packages.GetList("kestrion.game");
    EXPECT_EQ(Info(0)["ver"], "2.0.0");
    EXPECT_EQ(ReadFile(contents / id / "data/level.bin"), data.data);
    EXPECT_EQ(EntriesBelow(contents),
              (std::vector<std::string>{id, std::string(id) + "/bin", std::string(id) + "/bin/start.sh",
                                        std::string(id) + "/data", std::string(id) + "/data/level.bin",
                                        std::string(id) + "/manifest.json"}));
}

TEST_F(LinuxPackageListTest, TheMakerRefusesLinksAndNamesAnInstallWouldRefuse)
{
    const std::filesystem::path folder = root.Path() / "content";
    std::filesystem::create_directories(folder / "bin");
    std::ofstream(folder / "bin/start.sh") << "#!/bin/sh\n";
    std::string error;
    // The plain folder passes first, so each refusal below is due to the one entry its case adds.
    ASSERT_TRUE(host::ContentBundle::FilesOf(folder, error)) << error;

    const struct {
        const char* name;
        std::function<void()> make;
        const char* expected;
    } folders[] = {
        {"a link to a file", [&] { std::filesystem::create_symlink("/etc/hostname", folder / "secret"); }, "is a link"},
        {"a link to a folder", [&] { std::filesystem::create_directory_symlink("/etc", folder / "etc"); }, "is a link"},
        {"a FIFO", [&] { ::mkfifo((folder / "pipe").c_str(), 0600); }, "not a plain file"},
    };
    // The cases are functions and not ready-made entries because FilesOf examines the folder as it
    // stands; each bad entry has to be there alone when its turn comes.
    for (const auto& c : folders) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_FALSE(host::ContentBundle::FilesOf(folder, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // All three names are tried after every case: remove does nothing for a name that is not
        // there, and for a link it deletes the link and leaves its target.
        for (const char* extra : {"secret", "etc", "pipe"}) {
            std::filesystem::remove(folder / extra);
        }
    }

    const host::BundleFile program{"bin/start.sh", "#!/bin/sh\n", {}, true};
    std::vector<host::BundleFile> crowd{program};
    for (int i = 1; i < 20000; ++i) {
        crowd.push_back({"data/f" + std::to_string(i), "", {}, false});
    }
    // These go to CheckInstallable in memory, so no bundle is written. The deep path has 26
    // letters and 7 digits as folders, 33 in all and one over the limit of 32, while it stays far
    // below the limit on length.
    const struct {
        host::BundleManifest manifest;
        std::vector<host::BundleFile> files;
        const char* expected;
    } bundles[] = {
        {{"X", "../x", "1", "bin/start.sh", std::nullopt}, {program}, "not a plain name"},
        {{"X", "com.kestrion.x", "1", "../../bin/sh", std::nullopt}, {program}, "outside"},
        {Manifest("com.kestrion.x", "X", "1"), {program, {"../x", "", {}, false}}, "an install would refuse it"},
        {Manifest("com.kestrion.x", "X", "1"), {program, {"manifest.json", "{}", {}, false}}, "an install would refuse"},
        {Manifest("com.kestrion.x", "X", "1"), {program, {"a", "", {}, false}, {"a/b", "", {}, false}},
         "names both a file and a folder"},
        {Manifest("com.kestrion.x", "X", "1"), {program, {std::string(300, 'n'), "", {}, false}}, "longer than 255"},
        {Manifest("com.kestrion.x", "X", "1"),
         {program, {"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/1/2/3/4/5/6/7/x", "", {}, false}},
         "more than 32 folders deep"},
        // A 100,000-digit version makes a manifest larger than an install reads.
        {Manifest("com.kestrion.x", "X", std::string(100000, '9')), {program}, "manifest is too large"},
        {Manifest("com.kestrion.x", "X", "1"), crowd, "more than 20000 entries"},
    };
    for (const auto& c : bundles) {
        EXPECT_FALSE(host::ContentBundle::CheckInstallable(c.manifest, c.files, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // The counterpart of the refusals: the same kind of manifest with only the program is
    // accepted.
    EXPECT_TRUE(host::ContentBundle::CheckInstallable(Manifest("com.kestrion.x", "X", "1"), {program}, error));
    // One entry fewer is exactly the cap: made, verified and installed.
    crowd.pop_back();
    // Without the last file the list holds 19,999 entries, and the manifest makes it 20,000.
    // Together with the refusal above this pins the limit to the exact number, and the steps below
    // hold the maker, the verifier and the install to the same one.
    ASSERT_TRUE(host::ContentBundle::CheckInstallable(Manifest("com.kestrion.x", "X", "1"), crowd, error)) << error;
    const auto full = MakeBundle("full.apk", Manifest("com.kestrion.full", "FULL", "1"), crowd);
    EXPECT_TRUE(host::ContentBundle::Verify(full, ReadFile(keys / "development-public.pem"), error)) << error;
    EXPECT_EQ(Install(full), "Success");
}

TEST_F(LinuxPackageListTest, WithoutTheMakersKeyNothingInstalls)
{
    host::ProcessRunner otherRunner;
    // The key path names a file that does not exist. The bundle itself is a good one from the
    // catalogue, so the key is the only thing that can stop it.
    host::LinuxPackageList keyless({contents, root.Path() / "no-key.pem", shared}, otherRunner);
    std::string result;
    // Only the install result matters here, so the handler for the other results is left empty.
    keyless.SetHandlers({[&result](const std::string& text) { result = text; }, {}});
    keyless.InstallAPK(CatalogueBundle("game001_1.0.2.apk").string(), {});
    while (keyless.IsBusy()) {
        keyless.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(result.find("cannot be read"), std::string::npos) << result;
    EXPECT_TRUE(FilesBelow(contents).empty());
}

TEST_F(LinuxPackageListTest, AMakersKeyThatIsNoSmallPemFileRefusesTheInstallAtOnce)
{
    // A FIFO would block the install worker for ever, and the job queue's end at quit with it.
    const auto fifo = root.Path() / "key.fifo";
    // With no writer, a plain open of this FIFO for reading would not return, and the loop below
    // would go on without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(root.Path() / "text.pem") << "not a key\n";
    // The three keys fail at different stages: the first two because of the type of file, before
    // any content is read, the third because its text is no key.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {fifo, "is a FIFO"}, {"/dev/zero", "is a device"}, {root.Path() / "text.pem", "does not hold a public key"}};
    for (const auto& [key, reason] : cases) {
        // A fresh runner and list for every key, since the key's path is fixed when the list is
        // constructed.
        host::ProcessRunner otherRunner;
        host::LinuxPackageList keyless({contents, key, shared}, otherRunner);
        std::string result;
        keyless.SetHandlers({[&result](const std::string& text) { result = text; }, {}});
        keyless.InstallAPK(CatalogueBundle("game001_1.0.2.apk").string(), {});
        while (keyless.IsBusy()) {
            keyless.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        keyless.Poll();
        EXPECT_NE(result.find("Failure: the maker's key cannot be read"), std::string::npos) << result;
        EXPECT_NE(result.find(reason), std::string::npos) << result;
        EXPECT_TRUE(FilesBelow(contents).empty());
    }
}

TEST(ProcessRunnerTest, FocusIsLostOnceAndRegainedWhenTheLastProgramEnds)
{
    hosttest::TempDir temp;
    // A copy of sleep under a name no other process on this machine has.
    const std::string name = "vlxslp" + std::to_string(::getpid());
    // Linux cuts a process's short name to 15 characters. The prefix and a process id of up to
    // seven digits come to 13 at most, so the name stays whole.
    const auto sleeper = temp.Path() / name;
    std::filesystem::copy_file("/bin/sleep", sleeper);

    host::ProcessRunner runner;
    std::vector<bool> focus;
    runner.SetFocusHandler([&focus](bool focused) { focus.push_back(focused); });
    std::string error;
    // A program that cannot be started must not take the focus either: the list of changes at the
    // end has no room for an extra pair.
    EXPECT_FALSE(runner.Start(temp.Path() / "missing", {}, {}, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(host::ProcessRunner::IsProcessRunning(name));

    // The two programs overlap, one for 0.1 s and the other for 0.4 s. The focus must not come
    // back when the shorter one ends, so exactly one loss and one return are expected for both
    // together.
    ASSERT_TRUE(runner.Start(sleeper, {"0.1"}, {}, error)) << error;
    ASSERT_TRUE(runner.Start(sleeper, {"0.4"}, {}, error)) << error;
    EXPECT_TRUE(host::ProcessRunner::IsProcessRunning(name));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runner.IsRunning() && std::chrono::steady_clock::now() < until) {
        runner.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_FALSE(host::ProcessRunner::IsProcessRunning(name));
}

TEST(ProcessRunnerTest, AProgramCountsAsRunningOnlyFromItsOwnFile)
{
    // Each program has a namesake in another folder: a copy of cat (the executable itself) and a
    // script (run by its interpreter), under names no other process on this machine has. Both
    // read a pipe and so run until the test writes to it.
    hosttest::TempDir here;
    hosttest::TempDir there;
    const std::string suffix = std::to_string(::getpid());
    // The script needs a case of its own because the kernel runs it through /bin/sh: the process's
    // executable is then the shell, and the script appears only among its arguments.
    std::vector<std::filesystem::path> programs{here.Path() / ("vlxbin" + suffix), here.Path() / ("vlxsh" + suffix)};
    std::filesystem::copy_file("/bin/cat", programs[0]);
    {
        std::ofstream script(programs[1]);
        script << "#!/bin/sh\ncat \"$1\" >/dev/null\n";
    }
    const std::filesystem::path pipe = here.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The stream creates the script without the right to execute it, whereas copy_file takes over
    // the mode of cat. Without this line the script could not be started, nor could its copy.
    std::filesystem::permissions(programs[1], std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);

    for (const std::filesystem::path& program : programs) {
        SCOPED_TRACE(program.filename().string());
        const std::filesystem::path namesake = there.Path() / program.filename();
        std::filesystem::copy_file(program, namesake, std::filesystem::copy_options::copy_symlinks);
        host::ProcessRunner runner;
        std::string error;
        EXPECT_FALSE(host::ProcessRunner::IsProgramRunning(program));
        // Only the namesake is started, and program itself stays idle throughout. A check that
        // compared file names alone would report both as running.
        ASSERT_TRUE(runner.Start(namesake, {pipe.string()}, {}, error)) << error;
        EXPECT_TRUE(host::ProcessRunner::IsProgramRunning(namesake));
        EXPECT_FALSE(host::ProcessRunner::IsProgramRunning(program)) << "the namesake is another file";
        EXPECT_TRUE(host::ProcessRunner::IsProcessRunning(program.filename().string())) << "by name it runs";
        // Opening the pipe for writing waits until the program has opened it for reading. The
        // stream closes at the end of the statement, so the reader sees the end of its input and
        // exits.
        std::ofstream(pipe) << "end\n";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (runner.IsRunning() && std::chrono::steady_clock::now() < until) {
            runner.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(host::ProcessRunner::IsProgramRunning(namesake)) << "ended";
    }
}

TEST(LinuxDevicePluginTest, PowerGoesOffOnlyWhenTheSettingsAllowIt)
{
    hosttest::TempDir temp;
    host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
    settings.contentsDir = temp.Path() / "contents";
    const auto marker = temp.Path() / "powered-off";

    // The order matters: the marker is not removed between rounds, so the round that must leave
    // none has to come first.
    for (const bool allowed : {false, true}) {
        settings.allowPowerOff = allowed;
        auto plugin = host::LinuxDevicePlugin::Create(settings);
        // Stands in for the real command, so that the test does not turn the machine off. It
        // appends one empty line per run, so the marker's content counts the runs, which its mere
        // existence could not show.
        plugin->SetPowerOffCommand({"/bin/sh", "-c", "echo >> " + marker.string()});
        engine::LogCapture log;
        // Both calls are made in each round: when powering off is allowed, the second must not
        // start the command again, and when it is not, neither may start it.
        plugin->Shutdown();
        plugin->PowerOff();
        // A command that was started has written the marker by the time it has ended.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (plugin->PowerOffRunning() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(std::filesystem::exists(marker), allowed);
        EXPECT_EQ(log.Contains("do not allow powering off"), !allowed);
    }
    EXPECT_EQ(ReadFile(marker), "\n");  // Shutdown and PowerOff together power off once
}

}  // namespace

TEST(ProcessRunnerTest, AContentGetsTheEnvironmentWithoutTheServiceManagersNotifySocket)
{
    hosttest::TempDir temp;
    ::setenv("NOTIFY_SOCKET", "/run/systemd/notify", 1);
    ::setenv("WATCHDOG_USEC", "10000000", 1);
    ::setenv("VLX_CONTENT_SEES_THIS", "yes", 1);
    host::ProcessRunner runner;
    std::string error;
    // A process gets its environment when it is started, so the variables are set before this call
    // and can be cleared right after it. The third argument is the working directory, which puts
    // environment.txt below temp.
    ASSERT_TRUE(runner.Start("/bin/sh", {"-c", "env > environment.txt"}, temp.Path(), error)) << error;
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("WATCHDOG_USEC");
    ::unsetenv("VLX_CONTENT_SEES_THIS");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (runner.IsRunning() && std::chrono::steady_clock::now() < until) {
        runner.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(temp.Path() / "environment.txt");
    std::stringstream read;
    read << in.rdbuf();
    const std::string environment = read.str();
    // This check gives the next two their meaning: if the output were empty or the environment not
    // passed on at all, they would hold for the wrong reason.
    EXPECT_NE(environment.find("VLX_CONTENT_SEES_THIS=yes"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("NOTIFY_SOCKET="), std::string::npos);
    EXPECT_EQ(environment.find("WATCHDOG_USEC="), std::string::npos);
}
