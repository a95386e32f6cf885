/*
 * Checks how TOML settings text becomes a DeploymentSettings value and which texts are refused
 * with which message. Most tests call Parse with a text, the folder that relative paths start from
 * and the file name that opens its messages; the rest go through LoadFile, which also has to read
 * the settings file from disk. The texts are mostly built on a valid [storage] section, so that a
 * refusal comes from the one thing a case gets wrong. A refused text yields no settings and fills
 * the error, while an unknown name only adds a warning. Several tests also check that a message
 * never repeats a secret.
 */
#include "host/DeploymentSettings.h"
#include "host/HttpClient.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using host::DeploymentSettings;

// 64 hex digits, 32 bytes, with the 32 digits of the IV below: the lengths Parse insists on. Tests
// also search error messages for this text to see that the key does not leak into them.
constexpr const char* kKey = "8f70b6a0d1775d8c7070bca887e801f55c5e1c4f18fa38e60b1f88d288765c77";
constexpr const char* kIv = "0fc0aabca5bcec7c1da6a6e2e9938f63";

// Built from the source folder fixed at compile time, so the keys are found whatever folder the
// tests run in.
std::filesystem::path Keys()
{
    return std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue/keys";
}

// The smallest text that parses, with extra put after it. As [storage] is still open at that
// point, a bare line such as shared_root = "x" in extra belongs to [storage]; other settings must
// open their own section. Extra cannot set the key or the IV again, since TOML refuses a key given
// twice.
std::string Minimal(const std::string& extra = {})
{
    return std::string("[storage]\naes_key_hex = \"") + kKey + "\"\naes_iv_hex = \"" + kIv + "\"\n" + extra;
}

TEST(DeploymentSettingsTest, EmbeddedDefaultParsesAndResolvesAgainstTheWorkingDirectory)
{
    const DeploymentSettings s = DeploymentSettings::EmbeddedDefault();
    EXPECT_EQ(s.serverBaseAddress, "http://127.0.0.1:8642");
    EXPECT_EQ(s.platform, DeploymentSettings::Platform::Desktop);
    EXPECT_FALSE(s.allowPowerOff);
    // The built-in settings have no file of their own, so the working directory takes the place of
    // its folder.
    EXPECT_EQ(s.sharedRoot, std::filesystem::current_path() / "var/storage");
    EXPECT_EQ(s.excludePorts, (std::vector<std::string>{"COM1", "/dev/ttyS0"}));
}

TEST(DeploymentSettingsTest, RelativePathsFollowTheFileAndAddressLosesItsTrailingSlash)
{
    std::string error;
    // The folder given here need not exist: ../games from /opt/vlx/etc is worked out on the path
    // alone and gives /opt/vlx/games.
    auto s = DeploymentSettings::Parse(Minimal("[server]\nbase_address = \"https://a.example/x/\"\n"
                                               "[desktop]\ngames_dir = \"../games\"\n"
                                               "[device_files]\n\"/dev/ttyS1\" = \"pty/sensor\"\n"),
                                       "/opt/vlx/etc", "test.toml", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->serverBaseAddress, "https://a.example/x");
    EXPECT_EQ(s->gamesDir, "/opt/vlx/games");
    EXPECT_EQ(s->MapDeviceFile("/dev/ttyS1"), "/opt/vlx/etc/pty/sensor");
    // A device without an entry in [device_files] keeps its own path.
    EXPECT_EQ(s->MapDeviceFile("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

TEST(DeploymentSettingsTest, TheFleetReportIsOffUnlessAnAddressIsGiven)
{
    std::string error;
    const auto off = DeploymentSettings::Parse(Minimal(), "/tmp", "test.toml", error);
    ASSERT_TRUE(off) << error;
    EXPECT_EQ(off->fleetReportUrl, "");
    // The interval has its default even while the report is off; the empty address alone switches
    // it off.
    EXPECT_EQ(off->fleetReportEverySeconds, 900);
    const auto on = DeploymentSettings::Parse(
        Minimal("[fleet]\nreport_url = \"https://maker.example/fleet\"\nreport_every_s = 600\n"), "/tmp", "test.toml",
        error);
    ASSERT_TRUE(on) << error;
    EXPECT_EQ(on->fleetReportUrl, "https://maker.example/fleet");
    EXPECT_EQ(on->fleetReportEverySeconds, 600);
    // No warnings means that both keys of the section are known, not merely skipped.
    EXPECT_TRUE(on->warnings.empty());
}

TEST(DeploymentSettingsTest, TheDownloadCapIsOffByDefaultAndGivenInKilobitsPerSecond)
{
    std::string error;
    const auto off = DeploymentSettings::Parse(Minimal(), "/tmp", "test.toml", error);
    ASSERT_TRUE(off) << error;
    EXPECT_EQ(off->maxDownloadKbps, 0);
    // 0 stands for no cap and must stay 0 through the conversion to bytes.
    EXPECT_EQ(host::HttpLimits::FromSettings(*off).maxInstallerBytesPerSecond, 0);
    const auto capped = DeploymentSettings::Parse(Minimal("[server]\nmax_download_kbps = 512\n"), "/tmp", "test.toml", error);
    ASSERT_TRUE(capped) << error;
    EXPECT_EQ(capped->maxDownloadKbps, 512);
    // 512 kbit/s is 512 000 bits, 64 000 bytes a second.
    EXPECT_EQ(host::HttpLimits::FromSettings(*capped).maxInstallerBytesPerSecond, 64000);
    EXPECT_TRUE(capped->warnings.empty());
}

TEST(DeploymentSettingsTest, TheAccuracyToleranceTakesWholeAndDecimalMillimetres)
{
    // TOML keeps whole numbers and decimals as different types, so 12 without a point needs its
    // own case beside 7.5. The empty text gives the default of 10.
    for (const auto& [text, expected] : {std::pair{"", 10.0}, std::pair{"[accuracy]\ntolerance_mm = 7.5\n", 7.5},
                                         std::pair{"[accuracy]\ntolerance_mm = 12\n", 12.0}}) {
        std::string error;
        const auto s = DeploymentSettings::Parse(Minimal(text), "/tmp", "test.toml", error);
        ASSERT_TRUE(s) << error;
        // An exact comparison of doubles is fine here, as 10, 7.5 and 12 all have exact binary
        // forms.
        EXPECT_EQ(s->accuracyToleranceMm, expected) << text;
    }
}

// The venue's table: idle times in whole seconds (0 switches each off), the opening hours as
// text (the launcher reads the ranges) and the closed page's text.
TEST(DeploymentSettingsTest, TheVenueTableHasItsDefaultsAndItsRanges)
{
    std::string error;
    const auto defaults = DeploymentSettings::Parse(Minimal(""), "/tmp", "test.toml", error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->venueIdleReturnSeconds, 120);
    EXPECT_EQ(defaults->venueAttractAfterSeconds, 300);
    EXPECT_EQ(defaults->venueOpen, "");
    EXPECT_EQ(defaults->venueClosedText, "CLOSED");
    const auto set = DeploymentSettings::Parse(
        Minimal("[venue]\nidle_return_s = 0\nattract_after_s = 45\nopen = \"09:00-22:00\"\nclosed_text = \"BACK AT 9\"\n"),
        "/tmp", "test.toml", error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->venueIdleReturnSeconds, 0);
    EXPECT_EQ(set->venueAttractAfterSeconds, 45);
    EXPECT_EQ(set->venueOpen, "09:00-22:00");
    EXPECT_EQ(set->venueClosedText, "BACK AT 9");
    // One below the lowest idle time, one second more than a day, a number where a text belongs
    // and a text where a number belongs. Each must be refused, not clamped or converted.
    for (const char* text : {"[venue]\nidle_return_s = -1\n", "[venue]\nattract_after_s = 86401\n",
                             "[venue]\nopen = 9\n", "[venue]\nidle_return_s = \"120\"\n"}) {
        EXPECT_FALSE(DeploymentSettings::Parse(Minimal(text), "/tmp", "test.toml", error)) << text;
        EXPECT_NE(error.find("[venue]"), std::string::npos) << error;
    }
}

TEST(DeploymentSettingsTest, BadInputIsRefusedWithAClearMessage)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Broken TOML, where only the file name can be relied on in the message, then hex texts of the
    // wrong length, then a platform that is not known.
    const Case cases[] = {
        {"[storage\n", "test.toml"},
        {"[storage]\naes_key_hex = \"abc\"\naes_iv_hex = \"00\"\n", "64 and the IV 32"},
        {Minimal("[device]\nplatform = \"android\"\n"), "[device] platform = \"android\": expected"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Parse(c.text, "/tmp", "test.toml", error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find(kKey), std::string::npos);  // never echo a secret
    }
}

TEST(DeploymentSettingsTest, AWrongTypeOrAValueOutOfRangeIsRefusedNamingKeyValueAndExpectation)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Each expected text is a part of the message: mostly the section, the key, the value as
    // written and what was expected instead. Values just past a limit, such as 0, 59 and 86401,
    // pin the ranges. The 14-digit timeout must be shown whole and not wrap into range, and 2.5
    // must not be cut to 2. nan needs a case of its own, because it compares false with both
    // limits and slips through a plain "too small or too large" test.
    const Case cases[] = {
        {"[server]\nstall_timeout_s = \"3\"\n", "[server] stall_timeout_s = \"3\": expected a whole number from 1 to 3600"},
        {"[server]\nconnect_timeout_s = 99999999999999\n",
         "[server] connect_timeout_s = 99999999999999: expected a whole number from 1 to 600"},
        {"[server]\nconnect_timeout_s = 0\n", "connect_timeout_s = 0: expected"},
        {"[server]\nstall_timeout_s = 2.5\n", "stall_timeout_s = 2.5: expected a whole number"},
        {"[server]\nmax_document_bytes = -1\n", "[server] max_document_bytes = -1: expected a whole number from 1024"},
        {"[server]\nmax_installer_bytes = 10\n", "max_installer_bytes = 10: expected"},
        {"[server]\nmax_download_kbps = -1\n", "[server] max_download_kbps = -1: expected a whole number from 0"},
        {"[server]\nbase_address = 8642\n", "[server] base_address = 8642: expected a text"},
        {"[server]\nbase_address = \"ftp://x\"\n", "base_address = \"ftp://x\": expected an http:// or https://"},
        {"[server]\nbase_address = \"http://127.0.0.1:99999\"\n", "port from 1 to 65535"},
        {"[device]\nplatform = 1\n", "[device] platform = 1: expected a text"},
        {"[device]\nplatform = \"android\"\n", "[device] platform = \"android\": expected \"desktop\" or \"device\""},
        {"[device]\nallow_power_off = \"yes\"\n", "[device] allow_power_off = \"yes\": expected true or false"},
        {"[device]\nserial_number = 17\n", "[device] serial_number = 17: expected a text"},
        {"[serial]\nextra_ports = \"x\"\n", "[serial] extra_ports = \"x\": expected an array of texts"},
        {"[serial]\nexclude_ports = [1, 2]\n", "[serial] exclude_ports = [ 1, 2 ]: expected an array of texts"},
        {"shared_root = false\n", "[storage] shared_root = false: expected a text"},
        {"[device_files]\n\"/dev/ttyS1\" = 3\n", "[device_files] /dev/ttyS1 = 3: expected a text"},
        {"[log]\nfile = [\"a\"]\n", "[log] file = [ 'a' ]: expected a text"},
        {"[accuracy]\ntolerance_mm = \"10\"\n", "[accuracy] tolerance_mm = \"10\": expected a number from 0.1 to 1000"},
        {"[accuracy]\ntolerance_mm = 0\n", "[accuracy] tolerance_mm = 0: expected a number from 0.1 to 1000"},
        {"[accuracy]\ntolerance_mm = nan\n", "tolerance_mm = nan: expected"},
        {"[accuracy]\ntolerance_mm = -inf\n", "tolerance_mm = -inf: expected"},
        {"[operator]\ncard_hashes = \"x\"\n", "[operator] card_hashes = \"x\": expected an array of texts"},
        {"[fleet]\nreport_url = \"file:///tmp/x\"\n", "[fleet] report_url = \"file:///tmp/x\": expected an http://"},
        {"[fleet]\nreport_every_s = 59\n", "[fleet] report_every_s = 59: expected"},
        {"[fleet]\nreport_every_s = 86401\n", "[fleet] report_every_s = 86401: expected"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Parse(Minimal(c.text), "/tmp", "test.toml", error)) << c.text;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the file name.
        EXPECT_EQ(error.rfind("test.toml: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
    // A key of the wrong type is named, its value never shown.
    std::string error;
    // Written out in full because Minimal already sets aes_key_hex. Other keys of a wrong type are
    // shown with their value; for this one the message must stop at the name.
    EXPECT_FALSE(DeploymentSettings::Parse(std::string("[storage]\naes_key_hex = 12345\naes_iv_hex = \"") + kIv + "\"\n",
                                           "/tmp", "test.toml", error));
    EXPECT_NE(error.find("[storage] aes_key_hex: expected"), std::string::npos) << error;
    EXPECT_EQ(error.find("12345"), std::string::npos);
    // So is a PIN written where its hash belongs.
    EXPECT_FALSE(DeploymentSettings::Parse(Minimal("[operator]\npin_hash = 4711\n"), "/tmp", "test.toml", error));
    EXPECT_NE(error.find("[operator] pin_hash: expected a hash text"), std::string::npos) << error;
    EXPECT_EQ(error.find("4711"), std::string::npos);
}

TEST(DeploymentSettingsTest, LauncherUpdatesAreOffUnlessARootIsSetAndTheAliveMarkLivesThereByDefault)
{
    EXPECT_TRUE(DeploymentSettings::EmbeddedDefault().launcherRoot.empty());
    EXPECT_TRUE(DeploymentSettings::EmbeddedDefault().aliveFile.empty());
    // In the first case the root is relative and resolves against the settings folder, and with no
    // alive_file given the mark falls to handover/alive below that root. In the second case the
    // given alive_file wins over that default, and packagedLauncherDir stays empty.
    const struct {
        const char* section;
        const char* root;
        const char* alive;
        const char* packaged;
    } cases[] = {
        {"root = \"launcher\"\npackaged_dir = \"/usr\"\n", "/opt/vlx/etc/launcher", "/opt/vlx/etc/launcher/handover/alive",
         "/usr"},
        {"root = \"/var/lib/vlx\"\nalive_file = \"/run/vlx/alive\"\n", "/var/lib/vlx", "/run/vlx/alive", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = DeploymentSettings::Parse(Minimal(std::string("[launcher_update]\n") + c.section), "/opt/vlx/etc",
                                           "test.toml", error);
        ASSERT_TRUE(s) << error;
        EXPECT_TRUE(s->warnings.empty()) << c.section;
        EXPECT_EQ(s->launcherRoot, std::filesystem::path(c.root));
        EXPECT_EQ(s->aliveFile, std::filesystem::path(c.alive));
        EXPECT_EQ(s->packagedLauncherDir, std::filesystem::path(c.packaged));
    }
}

TEST(DeploymentSettingsTest, UnknownSectionsAndKeysAreWarnedAbout)
{
    std::string error;
    auto s = DeploymentSettings::Parse(Minimal("[sever]\nbase_adress = \"http://x\"\n[server]\nbase_adress = \"y\"\n"
                                               "[device_files]\n\"/dev/ttyS9\" = \"p\"\n"),
                                       "/tmp", "test.toml", error);
    ASSERT_TRUE(s) << error;
    // An unknown section gives one warning for itself and none for the keys inside it. The keys of
    // [device_files] are device paths chosen freely, so /dev/ttyS9 gives none either. The matcher
    // also fails on a warning too many.
    EXPECT_THAT(s->warnings, ::testing::UnorderedElementsAre("test.toml: unknown section [sever] (ignored)",
                                                             "test.toml: unknown key [server] base_adress (ignored)"));
    EXPECT_TRUE(DeploymentSettings::EmbeddedDefault().warnings.empty());
}

TEST(DeploymentSettingsTest, AnEmptyOrRelativeSharedRootResolvesAgainstTheSettingsFolder)
{
    // An empty text and a single dot both mean the settings folder itself, and the result must
    // carry no trailing slash or dot, since paths are compared part by part. An absolute root is
    // taken as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/opt/vlx/etc"}, {".", "/opt/vlx/etc"}, {"data", "/opt/vlx/etc/data"}, {"/srv/x", "/srv/x"}};
    for (const auto& [root, expected] : cases) {
        std::string error;
        auto s = DeploymentSettings::Parse(Minimal(std::string("shared_root = \"") + root + "\"\n"), "/opt/vlx/etc",
                                           "test.toml", error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->sharedRoot, std::filesystem::path(expected)) << root;
    }
}

TEST(DeploymentSettingsTest, OnlyARegularSettingsFileOfAFewKilobytesIsRead)
{
    const TempDir folder;
    const std::filesystem::path& dir = folder.Path();
    // Opening a FIFO to read normally waits for a writer, so a loader that did not look at the
    // file's type would hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
    // /dev/zero never comes to an end, and it is reached through a link whose name looks like a
    // settings file, so the type that counts is that of the link's target.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.toml");
    // The stream on the left of the comma only creates the empty file; resize_file then grows it
    // to one byte over the limit.
    std::filesystem::resize_file((std::ofstream(dir / "big.toml"), dir / "big.toml"), DeploymentSettings::kMaxFileBytes + 1);
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {dir, "is a directory"},
        {dir / "fifo.toml", "is a FIFO"},
        {dir / "zero.toml", "is a device"},
        {dir / "big.toml", "is larger than"},
        {dir / "missing.toml", "No such file"},
    };
    for (const auto& [file, expected] : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::LoadFile(file, error));
        // The general part is the same for all the cases; the second check looks for the reason
        // that belongs to each.
        EXPECT_NE(error.find("cannot read the settings file"), std::string::npos) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST(DeploymentSettingsTest, KeyFileHoldsKeyAndIv)
{
    const TempDir folder;
    const std::filesystem::path& dir = folder.Path();
    // The key stands on the first line and the IV on the second. The unnamed stream is destroyed
    // at the end of the statement, so the file is written out and closed before it is read.
    std::ofstream(dir / "key") << kKey << "\n" << kIv << "\n";
    std::filesystem::permissions(dir / "key", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The key file is named without a folder and has to be found beside the settings file, not in
    // the working directory.
    std::ofstream(dir / "s.toml") << "[storage]\naes_key_file = \"key\"\n";
    std::string error;
    auto s = DeploymentSettings::LoadFile(dir / "s.toml", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->aesKeyHex, kKey);
    EXPECT_EQ(s->aesIvHex, kIv);
    EXPECT_FALSE(DeploymentSettings::LoadFile(dir / "missing.toml", error));
    EXPECT_NE(error.find("missing.toml"), std::string::npos);
}

// Each settings file of these tests lies in its own folder beside a key file, the maker's key and
// a storage root, so that the log file can be aimed at each of them.
class DeploymentSettingsFileTest : public ::testing::Test {
protected:
    // Runs before each test of this fixture and lays out the files that Load() names. The storage
    // root gets a real folder inside it, so paths below it can be tried both where they exist and
    // where they do not.
    void SetUp() override
    {
        std::ofstream(Dir() / "storage.key") << kKey << "\n" << kIv << "\n";
        std::filesystem::permissions(Dir() / "storage.key",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::filesystem::copy_file(Keys() / "development-public.pem", Dir() / "maker.pem");
        std::filesystem::create_directories(Dir() / "var/storage/Android");
    }

    const std::filesystem::path& Dir() const { return m_folder.Path(); }

    // Loads a settings file with the key file, the maker's key and the storage root above and
    // the given lines after them (sections of their own).
    std::optional<DeploymentSettings> Load(const std::string& packages, const std::string& extra, std::string& error)
    {
        // Overwrites the settings file on each call, so one test can load many variants. The
        // packages lines land inside [packages], which is open at that point, while extra has to
        // begin with a section header.
        std::ofstream(Dir() / "settings.toml") << "[storage]\nshared_root = \"var/storage\"\naes_key_file = \"storage.key\"\n"
                                               << "[packages]\n" << packages << "\n" << extra;
        return DeploymentSettings::LoadFile(Dir() / "settings.toml", error);
    }

    TempDir m_folder;
};

TEST_F(DeploymentSettingsFileTest, ALogFileThatTheProgramsReadBackIsRefusedSayingWhy)
{
    // A symbolic link can be resolved to the path of the settings file. The hard link below
    // cannot: it is a second name of equal rank, so only the identity of the file on disk shows
    // that both are the maker's key.
    std::filesystem::create_symlink(Dir() / "settings.toml", Dir() / "link.toml");
    std::filesystem::create_hard_link(Dir() / "maker.pem", Dir() / "maker-copy.pem");
    // The same target is reached in several spellings. The folders sub and var/other are never
    // created, so the .. after them has to be worked out on the path itself. The long path below
    // Android does not exist either and still counts as inside the storage root.
    const std::pair<const char*, const char*> refused[] = {
        {"settings.toml", "into the settings file"},
        {"./sub/../settings.toml", "into the settings file"},
        {"link.toml", "into the settings file"},
        {"storage.key", "into the key file ([storage] aes_key_file)"},
        {"maker.pem", "into the maker's key file ([packages] public_key_file)"},
        {"maker-copy.pem", "into the maker's key file"},
        {"var/storage", "into the storage root"},
        {"var/storage/", "into the storage root"},
        {"var/storage/Android/data/com.kestrion.vlx/Output/setting", "into the storage root"},
        {"var/other/../storage/launcher.log", "into the storage root"},
    };
    for (const auto& [logFile, why] : refused) {
        std::string error;
        EXPECT_FALSE(Load("public_key_file = \"maker.pem\"", std::string("[log]\nfile = \"") + logFile + "\"\n", error))
            << logFile;
        // The message names the setting at fault first and then says which file or folder the log
        // would hit.
        EXPECT_NE(error.find("settings.toml: [log] file = \""), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("the log would be written ") + why), std::string::npos) << error;
        EXPECT_EQ(error.find(kKey), std::string::npos);
    }
    // A folder that only begins like the storage root's name is another folder.
    for (const char* logFile : {"var/storage-logs/launcher.log", "launcher.log", "/tmp/vlx-launcher.log"}) {
        // var/storage-logs shares its first letters with var/storage, so a plain comparison of
        // text beginnings would refuse it wrongly. launcher.log shows that lying beside the
        // settings file is no reason for refusal.
        std::string error;
        const auto s = Load("public_key_file = \"maker.pem\"", std::string("[log]\nfile = \"") + logFile + "\"\n", error);
        EXPECT_TRUE(s) << logFile << ": " << error;
    }
}

TEST_F(DeploymentSettingsFileTest, TheMakersKeyMustBeASmallFileHoldingAPemPublicKey)
{
    // As for the settings file, a FIFO could block the reader and an endless device could fill its
    // memory, so both must be refused by their type.
    ASSERT_EQ(::mkfifo((Dir() / "key.fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", Dir() / "zero.pem");
    std::ofstream(Dir() / "big.pem") << std::string(100 * 1024, 'A');
    std::ofstream(Dir() / "text.pem") << "not a key\n";
    // A private key is PEM as well, so looking for a PEM file is not enough: the content has to be
    // a public key.
    std::filesystem::copy_file(Keys() / "development-private.pem", Dir() / "private.pem");
    // Absolute and relative paths are mixed, and the device is reached both through a link and
    // directly. The dot is the settings folder itself.
    const std::pair<std::string, const char*> refused[] = {
        {Dir() / "key.fifo", "is a FIFO"},
        {"zero.pem", "is a device"},
        {"/dev/zero", "is a device"},
        {".", "is a directory"},
        {"big.pem", "is larger than"},
        {"text.pem", "does not hold a public key in PEM"},
        {"private.pem", "does not hold a public key in PEM"},
    };
    for (const auto& [file, why] : refused) {
        std::string error;
        EXPECT_FALSE(Load("public_key_file = \"" + file + "\"", "", error)) << file;
        EXPECT_NE(error.find("settings.toml: [packages] public_key_file: "), std::string::npos) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }

    std::string error;
    auto s = Load("public_key_file = \"maker.pem\"", "", error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->warnings.empty());
    // A key not provisioned yet stops nothing: installs are refused until it is there.
    s = Load("public_key_file = \"not-yet.pem\"", "", error);
    ASSERT_TRUE(s) << error;
    // The path is kept, already resolved, although no file is there yet, so that the key can be
    // put in place later.
    EXPECT_EQ(s->publicKeyFile, Dir() / "not-yet.pem");
    // Leaving the setting out altogether is allowed too and gives no warning.
    s = Load("", "", error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->warnings.empty());
}

TEST(DeploymentSettingsTest, ATextHoldingANulIsRefusedNamingItsKey)
{
    const std::pair<std::string, std::string> cases[] = {
        {"shared_root = \"a\\u0000b\"\n", "[storage] shared_root"},
        {"aes_key_file = \"key\\u0000\"\n", "[storage] aes_key_file"},
        {"[log]\nfile = \"/tmp/x\\u0000.log\"\n", "[log] file"},
        {"[desktop]\ngames_dir = \"\\u0000\"\n", "[desktop] games_dir"},
        {"[packages]\npublic_key_file = \"k.pem\\u0000/dev/zero\"\n", "[packages] public_key_file"},
        {"[packages]\ncontents_dir = \"c\\u0000\"\n", "[packages] contents_dir"},
        {"[launcher_update]\nalive_file = \"a\\u0000\"\n", "[launcher_update] alive_file"},
        {"[serial]\nextra_ports = [\"/dev/pts/1\", \"/dev/pts/2\\u0000\"]\n", "[serial] extra_ports"},
        {"[device_files]\n\"/dev/ttyS1\" = \"/dev/vlx\\u0000\"\n", "[device_files] /dev/ttyS1"},
        {"[device]\nserial_number = \"DEV\\u0000-1\"\n", "[device] serial_number"},
    };
    for (const auto& [text, key] : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Parse(Minimal(text), "/tmp", "test.toml", error)) << text;
        EXPECT_NE(error.find("test.toml: " + key + ": expected a text without NUL characters"), std::string::npos)
            << error;
        // The message itself must hold no NUL, or it would be cut short wherever it is handled as
        // a C string.
        EXPECT_EQ(error.find('\0'), std::string::npos);
    }
}

// Double brackets are valid TOML and make a list of tables, so the parser itself does not object.
// Without a check of its own, such a section could pass for an absent one and its settings would
// be lost without a word.
TEST(DeploymentSettingsTest, ASectionWrittenAsAnArrayOfTablesOrAValueIsRefusedNamingIt)
{
    const std::string storage = Minimal();
    // The log line stands before [storage], because after it the key would belong to that section.
    // The last case is written out in full since Minimal opens [storage] as a plain section.
    const std::pair<std::string, std::string> cases[] = {
        {storage + "[[server]]\nbase_address = \"http://x\"\n",
         "test.toml: [server]: expected a section [server], not an array of tables [[server]]"},
        {storage + "[[device]]\nplatform = \"device\"\n[[device]]\nplatform = \"desktop\"\n",
         "[device]: expected a section [device], not an array of tables [[device]]"},
        {storage + "[[device_files]]\n\"/dev/ttyS1\" = \"x\"\n", "[device_files]: expected a section [device_files], not an"},
        {"log = \"/tmp/x.log\"\n" + storage, "test.toml: [log]: expected a section [log], not a value"},
        {"[[storage]]\naes_key_hex = \"" + std::string(kKey) + "\"\naes_iv_hex = \"" + kIv + "\"\n",
         "[storage]: expected a section [storage], not an array of tables"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Parse(text, "/tmp", "test.toml", error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // Matters most for the [[storage]] case, where the refused section is the very one that
        // holds the key.
        EXPECT_EQ(error.find(kKey), std::string::npos);
    }
}

}  // namespace
