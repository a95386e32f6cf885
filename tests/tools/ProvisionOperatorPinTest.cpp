// Provisioning and the operator PIN: asked twice on a terminal and stored as a hash the lock
// accepts, refused without a terminal unless --no-operator-pin says so, and a PIN already set is
// kept without asking (an upgrade provisions again with nobody at the keyboard).

#include "ProvisionOperatorPin.h"

#include "host/DeploymentSettings.h"
#include "storage/SecretHash.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Path = std::filesystem::path;

// Binary, so the comparisons below are byte for byte; a missing file reads as empty.
std::string ReadText(const Path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProvisionOperatorPinTest : public ::testing::Test {
protected:
    ProvisionOperatorPinTest() { std::ofstream(file, std::ios::binary) << host::DeploymentSettings::EmbeddedDefaultText(); }

    // Prepare, then (when it lets provisioning go on) Finish, as the tool does around the key.
    bool Provision(const std::string& typed, bool terminal, bool noOperatorPin)
    {
        // Takes terminal before noOperatorPin, while Prepare takes them the other way round with
        // the input between. Both are bool, so a swap would compile.
        std::istringstream in(typed);
        // Both streams are emptied per call, so the checks see the messages of the last call, from
        // Prepare and Finish together.
        out.str("");
        err.str("");
        const std::optional<ProvisionOperatorPin::Plan> plan =
            ProvisionOperatorPin::Prepare(file, noOperatorPin, in, terminal, out, err);
        // An empty plan means Prepare refused; Finish is then skipped and the result is false.
        return plan && ProvisionOperatorPin::Finish(*plan, out, err);
    }
    // Empty when no PIN is set. A file that doesn't load gives the same value but also fails the
    // test.
    std::string PinHash()
    {
        std::string error;
        const auto settings = host::DeploymentSettings::LoadFile(file, error);
        EXPECT_TRUE(settings) << error;
        return settings ? settings->operatorPinHash : std::string();
    }
    // A text that doesn't parse simply counts as no match, so this is only conclusive where a
    // match is expected.
    static bool Matches(const std::string& stored, const std::string& pin)
    {
        std::string reason;
        const std::optional<SecretHash> hash = SecretHash::Parse(stored, reason);
        return hash && hash->Matches(pin);
    }

    TempDir dir;
    Path file = dir.Path() / "device.toml";
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ProvisionOperatorPinTest, APinTypedTwiceOnATerminalLocksTheDevice)
{
    ASSERT_TRUE(Provision("582140\n582140\n", true, false)) << err.str();
    EXPECT_TRUE(Matches(PinHash(), "582140"));
    EXPECT_NE(err.str().find("The PIN again: "), std::string::npos) << "asked twice";
    // Prompts go to the error stream and results to the other, so both are searched.
    EXPECT_EQ((out.str() + err.str()).find("582140"), std::string::npos) << "the PIN is never printed";
}

TEST_F(ProvisionOperatorPinTest, RefusalsChangeNothingAndSayWhy)
{
    const std::string original = ReadText(file);
    // Each row has one cause. The first types a valid PIN twice but has no terminal, the second
    // differs in one digit, the third repeats the same too short PIN, and the last ends before
    // anything is typed.
    const struct {
        const char* typed;
        bool terminal;
        const char* why;
    } cases[] = {
        {"582140\n582140\n", false, "--no-operator-pin"},  // a script, a pipe: nobody to ask
        {"582140\n582150\n", true, "the two PINs differ"},
        {"12\n12\n", true, "6 to 8 digits"},
        {"", true, "no PIN"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Provision(c.typed, c.terminal, false)) << c.why;
        EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
        // Prepare and Finish must not leave a partial edit behind, so the whole file is compared.
        EXPECT_EQ(ReadText(file), original) << c.why;
    }
}

TEST_F(ProvisionOperatorPinTest, NoPinOnRequestAndAPinAlreadySetIsKeptWithoutAsking)
{
    const std::string original = ReadText(file);
    ASSERT_TRUE(Provision("", false, true)) << err.str();
    EXPECT_EQ(ReadText(file), original);
    EXPECT_NE(out.str().find("no operator PIN is set"), std::string::npos) << out.str();

    ASSERT_TRUE(Provision("471100\n471100\n", true, false)) << err.str();
    const std::string locked = ReadText(file);
    // With no input and no terminal, false would be refused as in the table above unless the
    // stored PIN is looked at first. With true, the flag must not remove that PIN.
    for (const bool noOperatorPin : {false, true}) {
        EXPECT_TRUE(Provision("", false, noOperatorPin)) << err.str();
        EXPECT_EQ(ReadText(file), locked);
        EXPECT_NE(out.str().find("operator PIN kept"), std::string::npos) << out.str();
    }
    EXPECT_TRUE(Matches(PinHash(), "471100"));
}

TEST_F(ProvisionOperatorPinTest, SettingsThatCannotBeReadStopProvisioningBeforeAnythingIsAsked)
{
    // The typed PINs are valid and a terminal is present, so the missing file is the only reason
    // to stop.
    std::filesystem::remove(file);
    EXPECT_FALSE(Provision("471100\n471100\n", true, false));
    EXPECT_NE(err.str().find(file.string()), std::string::npos) << err.str();
    // The absent prompt shows that the settings are read before the question is asked.
    EXPECT_EQ(err.str().find("New operator PIN"), std::string::npos) << err.str();
}

}  // namespace
