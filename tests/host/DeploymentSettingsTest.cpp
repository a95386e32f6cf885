#include "host/DeploymentSettings.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using host::DeploymentSettings;

constexpr const char* kKey = "8f70b6a0d1775d8c7070bca887e801f55c5e1c4f18fa38e60b1f88d288765c77";
constexpr const char* kIv = "0fc0aabca5bcec7c1da6a6e2e9938f63";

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
    EXPECT_EQ(s.sharedRoot, std::filesystem::current_path() / "var/storage");
    EXPECT_EQ(s.excludePorts, (std::vector<std::string>{"COM1", "/dev/ttyS0"}));
}

TEST(DeploymentSettingsTest, RelativePathsFollowTheFileAndAddressLosesItsTrailingSlash)
{
    std::string error;
    auto s = DeploymentSettings::Parse(Minimal("[server]\nbase_address = \"https://a.example/x/\"\n"
                                               "[desktop]\ngames_dir = \"../games\"\n"
                                               "[device_files]\n\"/dev/ttyS1\" = \"pty/sensor\"\n"),
                                       "/opt/vlx/etc", "test.toml", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->serverBaseAddress, "https://a.example/x");
    EXPECT_EQ(s->gamesDir, "/opt/vlx/games");
    EXPECT_EQ(s->MapDeviceFile("/dev/ttyS1"), "/opt/vlx/etc/pty/sensor");
    EXPECT_EQ(s->MapDeviceFile("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

TEST(DeploymentSettingsTest, TheAccuracyToleranceTakesWholeAndDecimalMillimetres)
{
    for (const auto& [text, expected] : {std::pair{"", 10.0}, std::pair{"[accuracy]\ntolerance_mm = 7.5\n", 7.5},
                                         std::pair{"[accuracy]\ntolerance_mm = 12\n", 12.0}}) {
        std::string error;
        const auto s = DeploymentSettings::Parse(Minimal(text), "/tmp", "test.toml", error);
        ASSERT_TRUE(s) << error;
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
    const Case cases[] = {
        {"[server]\nstall_timeout_s = \"3\"\n", "[server] stall_timeout_s = \"3\": expected a whole number from 1 to 3600"},
        {"[server]\nconnect_timeout_s = 99999999999999\n",
         "[server] connect_timeout_s = 99999999999999: expected a whole number from 1 to 600"},
        {"[server]\nconnect_timeout_s = 0\n", "connect_timeout_s = 0: expected"},
        {"[server]\nstall_timeout_s = 2.5\n", "stall_timeout_s = 2.5: expected a whole number"},
        {"[server]\nmax_document_bytes = -1\n", "[server] max_document_bytes = -1: expected a whole number from 1024"},
        {"[server]\nmax_installer_bytes = 10\n", "max_installer_bytes = 10: expected"},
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
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Parse(Minimal(c.text), "/tmp", "test.toml", error)) << c.text;
        EXPECT_EQ(error.rfind("test.toml: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
    // A key of the wrong type is named, its value never shown.
    std::string error;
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
    const struct {
        const char* section;
        const char* root;
        const char* alive;
        const char* packaged;
    } cases[] = {
        {"root = \"launcher\"\npackaged_dir = \"/usr\"\n", "/opt/vlx/etc/launcher", "/opt/vlx/etc/launcher/alive",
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
    EXPECT_THAT(s->warnings, ::testing::UnorderedElementsAre("test.toml: unknown section [sever] (ignored)",
                                                             "test.toml: unknown key [server] base_adress (ignored)"));
    EXPECT_TRUE(DeploymentSettings::EmbeddedDefault().warnings.empty());
}

TEST(DeploymentSettingsTest, AnEmptyOrRelativeSharedRootResolvesAgainstTheSettingsFolder)
{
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
    ASSERT_EQ(::mkfifo((dir / "fifo.toml").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.toml");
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
        EXPECT_NE(error.find("cannot read the settings file"), std::string::npos) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST(DeploymentSettingsTest, KeyFileHoldsKeyAndIv)
{
    const TempDir folder;
    const std::filesystem::path& dir = folder.Path();
    std::ofstream(dir / "key") << kKey << "\n" << kIv << "\n";
    std::filesystem::permissions(dir / "key", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(dir / "s.toml") << "[storage]\naes_key_file = \"key\"\n";
    std::string error;
    auto s = DeploymentSettings::LoadFile(dir / "s.toml", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->aesKeyHex, kKey);
    EXPECT_EQ(s->aesIvHex, kIv);
    EXPECT_FALSE(DeploymentSettings::LoadFile(dir / "missing.toml", error));
    EXPECT_NE(error.find("missing.toml"), std::string::npos);
}

}  // namespace
