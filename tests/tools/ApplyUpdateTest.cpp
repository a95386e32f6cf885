// The step before each launcher start on a temporary root: bundles made with the maker's
// development key and with another key, versions that mark themselves alive or never do, and a
// power cut before every change on the disk. A version "starts" when its program runs and says
// which version it is.

#include "UpdateApplier.h"

#include "engine/RegularFile.h"
#include "host/ContentBundle.h"
#include "support/QuietLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& file)
{
    return engine::RegularFile::Read(file, 1024 * 1024).bytes;
}

const fs::path kKeys = fs::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue/keys";

void WriteFile(const fs::path& file, const std::string& text, bool executable = false)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    if (executable) {
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
}

std::string LauncherScript(const std::string& says)
{
    return "#!/bin/sh\necho " + says + "\n";
}

// Public, so that the scenario tables below can prepare a root with it.
class ApplyUpdateTest : public ::testing::Test {
public:
    TempDir temp;
    const fs::path root = temp.Path() / "launcher";
    const fs::path packaged = temp.Path() / "usr";
    const fs::path bundle = temp.Path() / "shared/QDV/Temp/launcher.apk";
    const fs::path alive = root / "alive";
    const std::string makerKey = ReadWhole(kKeys / "development-private.pem");
    std::string packagedVersion = "1.0.0";
    QuietLog log;

    void SetUp() override { WriteFile(packaged / "bin/vlx-launcher", LauncherScript("packaged"), true); }

    UpdateApplier::Options Options() const
    {
        UpdateApplier::Options options;
        options.root = root;
        options.aliveFile = alive;
        options.bundle = bundle;
        options.storageRoot = temp.Path() / "shared";
        options.publicKeyFile = kKeys / "development-public.pem";
        options.packagedDir = packaged;
        options.packagedVersion = packagedVersion;
        return options;
    }

    // One start of the device: the apply step, then (when it comes so far) the launcher's mark.
    bool Start(bool launcherMarksAlive = false)
    {
        const bool ok = UpdateApplier(Options()).Run();
        if (launcherMarksAlive) {
            WriteFile(alive, "alive\n");
        }
        return ok;
    }

    void MakeBundle(const std::string& ver, const std::vector<host::BundleFile>& extra = {},
                    const std::string& key = {}, const std::string& package = UpdateApplier::kLauncherPackage,
                    std::optional<std::uint64_t> unpackedSize = std::nullopt)
    {
        host::BundleManifest manifest{"VLX LAUNCHER", package, ver, "bin/vlx-launcher", unpackedSize};
        std::vector<host::BundleFile> files = {
            {"bin/vlx-launcher", LauncherScript(ver), {}, true},
            {"share/vlx-launcher/Config/setting", "settings of " + ver, {}, false},
        };
        files.insert(files.end(), extra.begin(), extra.end());
        fs::create_directories(bundle.parent_path());
        std::string error;
        ASSERT_TRUE(host::ContentBundle::Create(manifest, files, key.empty() ? makerKey : key, bundle, error)) << error;
    }

    // A bundle of ver with one byte of its archive changed after signing.
    void MakeTamperedBundle(const std::string& ver)
    {
        MakeBundle(ver);
        std::fstream file(bundle, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file.put('\x5a');
    }

    // Installs ver as a version that has proved itself.
    void Confirmed(const std::string& ver)
    {
        MakeBundle(ver);
        ASSERT_TRUE(Start(true));
        ASSERT_TRUE(Start());
        ASSERT_FALSE(fs::exists(root / "trial"));
    }

    // What the service's program says when it is run, or empty when it cannot run.
    std::string RunCurrent() const
    {
        const std::string command = (root / "current/bin/vlx-launcher").string() + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            return {};
        }
        char buffer[128] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        ::pclose(pipe);
        std::string text(buffer, n);
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    std::set<std::string> VersionFolders() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "versions")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string LinkOf(const char* name) const { return fs::read_symlink(root / name).string(); }

    // One start in a child process that cannot write a file beyond bytes (as on a full disk, the
    // write fails); the disk shows what it did.
    void StartWithWriteLimit(rlim_t bytes) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::_Exit(UpdateApplier(Options()).Run() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

TEST_F(ApplyUpdateTest, AGoodBundleBecomesCurrentAndThePreviousVersionIsKept)
{
    // A new device starts the packaged launcher.
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "packaged");

    MakeBundle("1.1.0");
    ASSERT_TRUE(Start(true));
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_EQ(LinkOf("current"), "versions/1.1.0");
    EXPECT_EQ(LinkOf("previous"), packaged.string());
    EXPECT_EQ(ReadWhole(root / "current/share/vlx-launcher/Config/setting"), "settings of 1.1.0");
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_EQ(ReadWhole(root / "trial"), "1.1.0 1\n");
    EXPECT_TRUE(log.Contains("launcher update: 1.1.0 is current; " + packaged.string() + " is kept to go back to"));

    // The launcher marked itself alive: the next start keeps it for good.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(fs::exists(root / "trial"));
    EXPECT_TRUE(log.Contains("launcher update: 1.1.0 reached its main loop"));

    // The next update keeps 1.1.0 as the way back; the packaged launcher is never removed.
    MakeBundle("1.2.0");
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.2.0");
    EXPECT_EQ(LinkOf("previous"), "versions/1.1.0");
    EXPECT_EQ(VersionFolders(), (std::set<std::string>{"1.1.0", "1.2.0"}));
    EXPECT_TRUE(fs::exists(packaged / "bin/vlx-launcher"));
}

TEST_F(ApplyUpdateTest, BundlesThatFailTheirChecksAreRefusedAndRemoved)
{
    std::string otherPrivate;
    std::string otherPublic;
    std::string error;
    ASSERT_TRUE(host::ContentBundle::GenerateKeyPair(otherPrivate, otherPublic, error)) << error;

    const struct {
        const char* name;
        std::function<void(ApplyUpdateTest&)> make;
        const char* reason;
    } cases[] = {
        {"tampered", [](ApplyUpdateTest& t) { t.MakeTamperedBundle("1.2.0"); }, "signature is not the maker's"},
        {"signed with another key", [&](ApplyUpdateTest& t) { t.MakeBundle("1.2.0", {}, otherPrivate); },
         "signature is not the maker's"},
        {"an entry outside its folder", [](ApplyUpdateTest& t) {
             t.MakeBundle("1.2.0", {{"../escaped", "x", {}, false}});
         }, "is refused"},
        {"a content's bundle", [](ApplyUpdateTest& t) { t.MakeBundle("1.2.0", {}, {}, "com.kestrion.game001"); },
         "not of the launcher"},
    };
    Confirmed("1.1.0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.make(*this);
        ASSERT_TRUE(Start());
        EXPECT_EQ(RunCurrent(), "1.1.0");
        EXPECT_EQ(LinkOf("previous"), packaged.string());
        EXPECT_EQ(VersionFolders(), std::set<std::string>{"1.1.0"});
        EXPECT_FALSE(fs::exists(root / "versions/escaped"));
        EXPECT_FALSE(fs::exists(root / "trial"));
        EXPECT_FALSE(fs::exists(bundle));
        EXPECT_TRUE(log.ContainsError(c.reason));
        EXPECT_TRUE(log.ContainsError("it is removed, 1.1.0 stays current"));
    }
}

TEST_F(ApplyUpdateTest, AVersionThatNeverMarksItselfAliveIsRolledBackAfterThreeStarts)
{
    Confirmed("1.1.0");
    // The old version's mark is still there; it must not count for the new one.
    ASSERT_TRUE(fs::exists(alive));
    MakeBundle("1.2.0");
    for (int start = 1; start <= 3; ++start) {
        ASSERT_TRUE(Start());
        EXPECT_EQ(RunCurrent(), "1.2.0") << "start " << start;
        EXPECT_EQ(ReadWhole(root / "trial"), "1.2.0 " + std::to_string(start) + "\n");
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_FALSE(fs::exists(root / "trial"));
    EXPECT_EQ(VersionFolders(), std::set<std::string>{"1.1.0"});
    EXPECT_TRUE(log.ContainsError("launcher update: 1.2.0 did not reach its main loop in 3 starts (no mark at " +
                                  alive.string() + "); back to 1.1.0"));
}

TEST_F(ApplyUpdateTest, AVersionThatMarksItselfAliveOnItsLastStartStays)
{
    Confirmed("1.1.0");
    MakeBundle("1.2.0");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Start(true));
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.2.0");
    EXPECT_EQ(LinkOf("previous"), "versions/1.1.0");
    EXPECT_FALSE(fs::exists(root / "trial"));
}

TEST_F(ApplyUpdateTest, ABundleWithoutTheMakersKeyWaitsForTheKey)
{
    Confirmed("1.1.0");
    MakeBundle("1.2.0");
    UpdateApplier::Options options = Options();
    options.publicKeyFile = temp.Path() / "not-provisioned.pem";
    ASSERT_TRUE(UpdateApplier(options).Run());
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_TRUE(fs::exists(bundle));
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.2.0");
}

TEST_F(ApplyUpdateTest, AnAliveMarkWhoseFolderIsNotMadeYetDoesNotHoldTheUpdateBack)
{
    // The launcher makes the mark's folder when it first writes the mark.
    UpdateApplier::Options options = Options();
    options.aliveFile = temp.Path() / "run/vlx-launcher/alive";
    MakeBundle("1.1.0");
    ASSERT_TRUE(UpdateApplier(options).Run());
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_EQ(ReadWhole(root / "trial"), "1.1.0 1\n");
    EXPECT_FALSE(log.ContainsError("launcher update"));
}

// A folder where the mark belongs is a technician's mistake (alive_file naming a folder): it is
// never deleted, and it is no mark either.
TEST_F(ApplyUpdateTest, AFolderNamedAsTheAliveMarkIsNeverRemovedAndProvesNothing)
{
    Confirmed("1.1.0");
    fs::remove(alive);
    WriteFile(alive / "notes.txt", "kept\n");
    MakeBundle("1.2.0");
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_EQ(ReadWhole(alive / "notes.txt"), "kept\n");
    EXPECT_TRUE(fs::exists(bundle)) << "the bundle waits for the folder to go";
    EXPECT_TRUE(log.ContainsError("the alive mark " + alive.string() + " is a folder, not a mark the launcher writes"));

    fs::remove_all(alive);
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.2.0");
    // The folder comes back while 1.2.0 is on trial: 1.2.0 never wrote a mark and goes back.
    WriteFile(alive / "notes.txt", "kept\n");
    for (int start = 2; start <= 4; ++start) {
        ASSERT_TRUE(Start());
    }
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_TRUE(log.ContainsError("1.2.0 did not reach its main loop in 3 starts"));
    EXPECT_EQ(ReadWhole(alive / "notes.txt"), "kept\n");
}

// A bundle is applied only when it is newer than both the running and the packaged launcher
// (1.0.0 unless a row says otherwise), part by part as the update check compares versions.
TEST_F(ApplyUpdateTest, OnlyAVersionNewerThanTheCurrentAndThePackagedOneIsApplied)
{
    const struct {
        const char* current;  // confirmed before the bundle comes; empty: the packaged launcher runs
        const char* packaged;
        const char* offered;
        const char* refusal;  // empty: applied
    } cases[] = {
        {"1.1.0", "1.0.0", "1.0.5", "its version 1.0.5 is not newer than the current launcher 1.1.0"},
        {"", "1.0.0", "0.0.1", "its version 0.0.1 is not newer than the current launcher 1.0.0"},
        {"", "1.0.0", "1.0.0", "not newer than the current launcher 1.0.0"},
        {"1.2.10", "1.0.0", "1.2.9", "its version 1.2.9 is not newer than the current launcher 1.2.10"},
        // The package itself was upgraded since 1.2.0 was applied.
        {"1.2.0", "1.5.0", "1.3.0", "its version 1.3.0 is not newer than the packaged launcher 1.5.0"},
        {"1.2.10", "1.0.0", "1.3", ""},
        {"1.1.0", "1.0.0", "1.1.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " then " + c.offered);
        fs::remove_all(root);
        packagedVersion = "1.0.0";
        ASSERT_TRUE(Start());
        if (*c.current) {
            Confirmed(c.current);
        }
        packagedVersion = c.packaged;
        log.Clear();
        MakeBundle(c.offered);
        ASSERT_TRUE(Start());
        EXPECT_FALSE(fs::exists(bundle));
        if (*c.refusal) {
            EXPECT_EQ(RunCurrent(), *c.current ? c.current : "packaged");
            EXPECT_FALSE(fs::exists(root / "trial"));
            EXPECT_TRUE(log.Contains(c.refusal)) << c.refusal;
        } else {
            EXPECT_EQ(RunCurrent(), c.offered);
        }
    }
}

TEST_F(ApplyUpdateTest, ABundleThatDoesNotFitIsKeptForTheNextStart)
{
    Confirmed("1.1.0");
    // It declares more than any disk here has free.
    MakeBundle("1.2.0", {}, {}, UpdateApplier::kLauncherPackage, std::uint64_t{1} << 60);
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_TRUE(fs::exists(bundle));
    EXPECT_TRUE(log.ContainsError("only"));
    EXPECT_TRUE(log.ContainsError("are free; it is kept for the next start"));
    EXPECT_EQ(VersionFolders(), std::set<std::string>{"1.1.0"});

    // The disk fills while the bundle is unpacked: nothing half-unpacked stays, the bundle does.
    MakeBundle("1.2.0");
    StartWithWriteLimit(4);
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_TRUE(fs::exists(bundle));
    EXPECT_EQ(VersionFolders(), std::set<std::string>{"1.1.0"});

    // With room again the same bundle is applied.
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.2.0");
    EXPECT_FALSE(fs::exists(bundle));
}

TEST_F(ApplyUpdateTest, AStartThatCannotBeCountedStillBringsTheRollBack)
{
    Confirmed("1.1.0");
    MakeBundle("1.2.0");
    ASSERT_TRUE(Start());
    ASSERT_EQ(ReadWhole(root / "trial"), "1.2.0 1\n");
    // The disk is full: the trial record cannot be replaced. Letting 1.2.0 start uncounted could go
    // on for ever, so it goes back to the version that proved itself.
    StartWithWriteLimit(0);
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_FALSE(fs::exists(root / "trial"));
    ASSERT_TRUE(Start());
    EXPECT_EQ(RunCurrent(), "1.1.0");
    EXPECT_EQ(VersionFolders(), std::set<std::string>{"1.1.0"});
}

// The apply step runs as root, and the bundle's folders are the launcher user's to arrange: a
// link planted on the way never makes it delete a file elsewhere.
TEST_F(ApplyUpdateTest, ALinkOnTheBundlesWayNeverMakesTheStepDeleteAFileElsewhere)
{
    Confirmed("1.1.0");
    const fs::path elsewhere = temp.Path() / "elsewhere";
    for (const bool tampered : {true, false}) {
        SCOPED_TRACE(tampered ? "a bundle that is refused" : "a bundle that is applied");
        log.Clear();
        fs::remove_all(bundle.parent_path());
        fs::remove_all(elsewhere);
        tampered ? MakeTamperedBundle("1.2.0") : MakeBundle("1.2.0");
        fs::create_directories(elsewhere);
        fs::rename(bundle, elsewhere / "launcher.apk");
        fs::remove(bundle.parent_path());
        fs::create_directory_symlink(elsewhere, bundle.parent_path());
        ASSERT_TRUE(Start());
        EXPECT_TRUE(fs::exists(elsewhere / "launcher.apk"));
        EXPECT_TRUE(log.ContainsError("without following a link"));
        EXPECT_EQ(RunCurrent(), tampered ? "1.1.0" : "1.2.0");
    }
}

// The device loses power before the apply step's change number `cut` (counted from 1), then
// starts again. Each scenario prepares the root, names the version current after the next start.
struct PowerCut {
    const char* name;
    void (*prepare)(ApplyUpdateTest&);
    const char* currentAfterwards;
    bool onTrialAfterwards;  // a new version is never kept without its mark
};

// Test names and failures show the scenario by its name.
void PrintTo(const PowerCut& cut, std::ostream* out)
{
    *out << cut.name;
}

class ApplyUpdatePowerCutTest : public ApplyUpdateTest, public ::testing::WithParamInterface<PowerCut> {
protected:
    // Runs the apply step in a child that is killed before the change number cut; false when the
    // step made fewer changes than that and ended by itself.
    bool StartCutBefore(int cut)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            UpdateApplier::Options options = Options();
            int steps = 0;
            options.beforeStep = [&steps, cut](std::string_view) {
                if (++steps == cut) {
                    std::raise(SIGKILL);
                }
            };
            UpdateApplier(options).Run();
            std::_Exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_P(ApplyUpdatePowerCutTest, EveryCutLeavesAVersionThatStarts)
{
    const PowerCut& scenario = GetParam();
    int cut = 1;
    for (;; ++cut) {
        SCOPED_TRACE("power cut before change " + std::to_string(cut));
        fs::remove_all(root);
        fs::remove_all(bundle.parent_path());
        scenario.prepare(*this);
        if (!StartCutBefore(cut)) {
            break;
        }
        const std::string cutShows = RunCurrent();
        EXPECT_TRUE(cutShows == "1.1.0" || cutShows == "1.2.0") << cutShows;

        ASSERT_TRUE(Start());
        EXPECT_EQ(RunCurrent(), scenario.currentAfterwards);
        EXPECT_EQ(ReadWhole(root / "trial").rfind("1.2.0 ", 0) == 0, scenario.onTrialAfterwards);
        EXPECT_FALSE(fs::exists(bundle));
        EXPECT_LE(VersionFolders().size(), 2u);
        EXPECT_TRUE(VersionFolders().count("1.1.0"));
        for (const char* temporary : {".current.new", ".previous.new", ".trial.new", "versions/.incoming"}) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / temporary))) << temporary;
        }
    }
    // At least one cut fell inside the scenario's changes.
    EXPECT_GT(cut, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ApplyUpdatePowerCutTest,
    ::testing::Values(PowerCut{"apply",
                               [](ApplyUpdateTest& fixture) {
                                   fixture.Confirmed("1.1.0");
                                   fixture.MakeBundle("1.2.0");
                               },
                               "1.2.0", true},
                      PowerCut{"rollback",
                               [](ApplyUpdateTest& fixture) {
                                   fixture.Confirmed("1.1.0");
                                   fixture.MakeBundle("1.2.0");
                                   for (int start = 0; start < 3; ++start) {
                                       fixture.Start();
                                   }
                               },
                               "1.1.0", false},
                      PowerCut{"confirm",
                               [](ApplyUpdateTest& fixture) {
                                   fixture.Confirmed("1.1.0");
                                   fixture.MakeBundle("1.2.0");
                                   fixture.Start(true);
                               },
                               "1.2.0", false},
                      PowerCut{"refuse",
                               [](ApplyUpdateTest& fixture) {
                                   fixture.Confirmed("1.1.0");
                                   fixture.MakeTamperedBundle("1.2.0");
                               },
                               "1.1.0", false}),
    [](const ::testing::TestParamInfo<PowerCut>& tested) { return std::string(tested.param.name); });

}  // namespace
