#include "host/DeploymentSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST(DeploymentSettingsTest, BadInputIsRefusedWithAClearMessage)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"[storage\n", "test.toml"},
        {"[storage]\naes_key_hex = \"abc\"\naes_iv_hex = \"00\"\n", "64 and the IV 32"},
        {Minimal("[device]\nplatform = \"android\"\n"), "platform must be"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Parse(c.text, "/tmp", "test.toml", error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find(kKey), std::string::npos);  // never echo a secret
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
