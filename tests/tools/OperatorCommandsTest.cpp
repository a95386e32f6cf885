// vlx-tool operator on a copy of the development settings: the PIN and cards land in [operator] as
// hashes that the launcher's lock accepts, the secrets themselves appear nowhere, every other line
// of the file stays as it was, and bad input changes nothing.

#include "OperatorCommands.h"

#include "host/DeploymentSettings.h"
#include "shell/OperatorLock.h"
#include "storage/SecretHash.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using Path = std::filesystem::path;

// Returns the file byte for byte: binary mode keeps line endings as they are, so comparing two
// results also notices a changed "\r" or last newline. A file that can't be opened gives an empty
// string, not an error.
std::string ReadText(const Path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream is a temporary that closes at the end of the statement,
// so the text is on file before a command reads it.
void WriteText(const Path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// The lines of a text without those of the [operator] section.
std::vector<std::string> LinesOutsideOperator(const std::string& text)
{
    // Used to compare a file before and after an edit: what is left must be equal, in the same
    // order.
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inOperator = false;
    for (std::string line; std::getline(in, line);) {
        // Only a "[" in the first column counts as a header, so an indented array line doesn't end
        // the section. The prefix test below also accepts a header with a comment behind it.
        if (line.starts_with('[')) {
            inOperator = line.starts_with("[operator]");
        }
        // Blank lines are dropped, so an edit may add or remove one around the section without
        // counting as a change.
        if (!inOperator && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

class OperatorCommandsTest : public ::testing::Test {
protected:
    // The member initializers have run before this body, so the path is already set. Each test
    // gets its own copy of the default settings.
    OperatorCommandsTest() { WriteText(file, host::DeploymentSettings::EmbeddedDefaultText()); }

    // Runs SetPin or AddCard, which share this signature, with the input as typed text and returns
    // the exit code. Clear takes neither input nor flag, so the tests call it directly.
    int Run(int (*command)(const Path&, std::istream&, bool, std::ostream&, std::ostream&), const std::string& input)
    {
        std::istringstream in(input);
        std::ostringstream out;
        // Emptied before each run, so a message found afterwards belongs to that run. Direct calls
        // of Clear append to it instead.
        err.str("");
        return command(file, in, false, out, err);
    }
    // Loads the file anew on each call, so a test sees what the last command wrote. A file that
    // fails to load marks the test as failed and yields default settings, since ASSERT can't be
    // used in a function that returns a value.
    host::DeploymentSettings Settings()
    {
        std::string error;
        std::optional<host::DeploymentSettings> settings = host::DeploymentSettings::LoadFile(file, error);
        EXPECT_TRUE(settings) << error;
        return settings.value_or(host::DeploymentSettings{});
    }
    // A stored text that doesn't parse is a test failure of its own. Without that,
    // EXPECT_FALSE(Matches(...)) would also pass for a damaged hash.
    static bool Matches(const std::string& stored, const std::string& secret)
    {
        std::string reason;
        const std::optional<SecretHash> hash = SecretHash::Parse(stored, reason);
        EXPECT_TRUE(hash) << reason;
        return hash && hash->Matches(secret);
    }

    // Must stay above the path, whose initializer reads it: members are initialized in the order
    // of their declaration.
    TempDir dir;
    Path file = dir.Path() / "device.toml";
    std::ostringstream err;
};

TEST_F(OperatorCommandsTest, PinAndCardsAreStoredAsHashesTheLockAccepts)
{
    const std::string original = ReadText(file);
    ASSERT_EQ(Run(OperatorCommands::SetPin, "471100\n"), 0) << err.str();
    ASSERT_EQ(Run(OperatorCommands::AddCard, "!04A3B2C1D5\n"), 0) << err.str();
    // The line ends in "\r\n" here; the match with "77FF0012" below shows that the "\r" isn't
    // hashed as part of the card.
    ASSERT_EQ(Run(OperatorCommands::AddCard, "77FF0012\r\n"), 0) << err.str();
    // A second PIN replaces the first; the cards stay.
    ASSERT_EQ(Run(OperatorCommands::SetPin, "902100\n"), 0) << err.str();

    const host::DeploymentSettings settings = Settings();
    EXPECT_TRUE(Matches(settings.operatorPinHash, "902100"));
    EXPECT_FALSE(Matches(settings.operatorPinHash, "471100"));
    std::string reason;
    EXPECT_EQ(SecretHash::Parse(settings.operatorPinHash, reason)->Iterations(), SecretHash::kDefaultIterations);
    // ASSERT, because the next lines index into the list and must not run on a shorter one.
    ASSERT_EQ(settings.operatorCardHashes.size(), 2U);
    EXPECT_TRUE(Matches(settings.operatorCardHashes[0], "04A3B2C1D5")) << "the keypad's \"!\" is not part of the card";
    EXPECT_TRUE(Matches(settings.operatorCardHashes[1], "77FF0012"));

    const std::string text = ReadText(file);
    // The hashes' hex digits may spell a secret by chance; nothing else may.
    const std::string withoutHashes =
        std::regex_replace(text, std::regex(R"(pbkdf2-sha256\$[0-9]+\$[0-9A-F]+\$[0-9A-F]+)"), "");
    // The plain search covers comments and keys too. A card such as 77FF0012 is itself valid hex,
    // which is why the hashes were cut out first.
    for (const char* secret : {"471100", "902100", "04A3B2C1D5", "77FF0012"}) {
        EXPECT_EQ(withoutHashes.find(secret), std::string::npos) << secret << " is in the file";
    }
    EXPECT_EQ(LinesOutsideOperator(text), LinesOutsideOperator(original)) << "comments and other settings stay";
    // Needs its own check, since the comparison above leaves out the whole section.
    EXPECT_NE(text.find("# The operator lock:"), std::string::npos) << "the section's own comment stays";

    std::string error;
    EXPECT_TRUE(OperatorLock::SetSecrets(settings.operatorPinHash, settings.operatorCardHashes, error)) << error;
    EXPECT_TRUE(OperatorLock::Configured());
    // The lock is set through static calls, so its secrets would outlive this test and reach
    // others in the same process.
    OperatorLock::SetSecrets("", {}, error);

    std::ostringstream out;
    ASSERT_EQ(OperatorCommands::Clear(file, out, err), 0) << err.str();
    EXPECT_TRUE(Settings().operatorPinHash.empty());
    EXPECT_TRUE(Settings().operatorCardHashes.empty());
}

TEST_F(OperatorCommandsTest, AFileWithoutTheSectionGetsIt)
{
    std::string text = ReadText(file);
    // The leading newline makes sure a header at the start of a line is found, not a mention
    // inside a comment. Cutting at that position drops the newline too: "a\n[operator]" is found
    // at 1 and becomes "a".
    const std::size_t section = text.find("\n[operator]");
    ASSERT_NE(section, std::string::npos);
    text.resize(section);  // no newline at the end either
    WriteText(file, text);
    ASSERT_EQ(Run(OperatorCommands::SetPin, "258000\n"), 0) << err.str();
    EXPECT_TRUE(Matches(Settings().operatorPinHash, "258000"));
    EXPECT_TRUE(Settings().operatorCardHashes.empty());
    // The old text must remain as the start of the file, followed by a newline; otherwise the new
    // header would be glued to the last line.
    EXPECT_TRUE(ReadText(file).starts_with(text + "\n"));
}

TEST_F(OperatorCommandsTest, BadInputChangesNothing)
{
    // Each row breaks one rule next to its limit: 5 and 9 digits around 6 to 8, 65 characters
    // against 64. "!" alone is an empty card once the keypad's mark is gone, and the space behind
    // 123456 shows that input isn't trimmed into a valid PIN.
    const struct {
        const char* name;
        int (*command)(const Path&, std::istream&, bool, std::ostream&, std::ostream&);
        std::string input;
        std::string reason;
    } cases[] = {
        {"no input", OperatorCommands::SetPin, "", "no PIN"},
        {"5 digits", OperatorCommands::SetPin, "12345\n", "6 to 8 digits"},
        {"9 digits", OperatorCommands::SetPin, "123456789\n", "6 to 8 digits"},
        {"a letter", OperatorCommands::SetPin, "12a456\n", "6 to 8 digits"},
        {"a space", OperatorCommands::SetPin, "123456 \n", "6 to 8 digits"},
        {"an empty card", OperatorCommands::AddCard, "!\n", "1 to 64 visible characters"},
        {"a card with a space", OperatorCommands::AddCard, "04A3 B2C1\n", "1 to 64 visible characters"},
        {"a card too long", OperatorCommands::AddCard, std::string(65, 'A') + "\n", "1 to 64 visible characters"},
    };
    const std::string original = ReadText(file);
    // The rows share one file without a reset, which works because each must leave it unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.command, c.input), 1);
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
        EXPECT_EQ(ReadText(file), original);
    }

    // Settings the launcher would refuse are not touched either.
    const std::string broken = original + "\n[operator]\npin_hash = \"\"\n";
    // The default text already has an [operator] section, and TOML forbids defining a table twice.
    // The PIN typed next is a valid one, so only the file can be the reason for the refusal.
    WriteText(file, broken);
    EXPECT_EQ(Run(OperatorCommands::SetPin, "471100\n"), 1);
    EXPECT_NE(err.str().find("device.toml"), std::string::npos) << err.str();
    EXPECT_EQ(ReadText(file), broken);
}

// The settings file as a device keeps it: readable by the launcher's group only, and maybe a link
// into a folder of its own. Every edit lands in the file the launcher reads and keeps its access.
TEST_F(OperatorCommandsTest, EditsGoThroughLinksAndKeepTheOwnerGroupAndMode)
{
    const Path real = dir.Path() / "kept" / "device.toml";
    std::filesystem::create_directories(real.parent_path());
    std::filesystem::rename(file, real);
    // The target is relative to the link's own folder, so it leads to the moved file.
    std::filesystem::create_symlink("kept/device.toml", file);
    // As root the file gets an owner other than the process, so a replacement file that doesn't
    // take over the owner is noticed. Without root only the process's own ids can be set, and the
    // owner check proves less.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    ASSERT_EQ(::chown(real.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);

    // Run after each command, because each one rewrites the file. Renaming a new file onto the
    // link's path would turn the link into a regular file, which the first check catches.
    const auto unchangedAccess = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(std::filesystem::is_symlink(file));
        EXPECT_EQ(std::filesystem::read_symlink(file), "kept/device.toml");
        struct stat info {};
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
        // The mask removes the file type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    };
    ASSERT_EQ(Run(OperatorCommands::SetPin, "471100\n"), 0) << err.str();
    unchangedAccess("set-pin");
    ASSERT_EQ(Run(OperatorCommands::AddCard, "CARD1\n"), 0) << err.str();
    unchangedAccess("add-card");
    EXPECT_TRUE(Matches(Settings().operatorPinHash, "471100"));
    ASSERT_EQ(Settings().operatorCardHashes.size(), 1U);
    // Read from the real file, not through the link: the PIN is where the launcher reads it.
    std::string error;
    const auto direct = host::DeploymentSettings::LoadFile(real, error);
    ASSERT_TRUE(direct) << error;
    EXPECT_TRUE(Matches(direct->operatorPinHash, "471100"));
    std::ostringstream out;
    ASSERT_EQ(OperatorCommands::Clear(file, out, err), 0) << err.str();
    unchangedAccess("clear");
    EXPECT_TRUE(Settings().operatorPinHash.empty());
}

TEST_F(OperatorCommandsTest, ASettingsPathThatIsNoRegularFileIsLeftAsItIs)
{
    // A plain open of a FIFO for reading waits for a writer, so the type has to be checked before
    // the content is read.
    std::filesystem::remove(file);
    ::mkfifo(file.c_str(), 0600);
    EXPECT_EQ(Run(OperatorCommands::SetPin, "471100\n"), 1);
    EXPECT_NE(err.str().find("is a FIFO, not a regular file"), std::string::npos) << err.str();
    EXPECT_TRUE(std::filesystem::is_fifo(file));

    std::filesystem::remove(file);
    // The type that counts is that of the link's target, and the message names the target.
    std::filesystem::create_symlink("/dev/null", file);
    std::ostringstream out;
    EXPECT_EQ(OperatorCommands::Clear(file, out, err), 1);
    EXPECT_NE(err.str().find("/dev/null is a device"), std::string::npos) << err.str();
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    // Replacing the target as root could have put a regular file in the device's place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A hand-written section in any layout: the values are replaced where they stand.
TEST_F(OperatorCommandsTest, HandWrittenValuesAreReplacedInPlace)
{
    std::string text = ReadText(file);
    const std::size_t section = text.find("[operator]");
    ASSERT_NE(section, std::string::npos);
    // The array spans lines, has comments inside and behind it and ends in a trailing comma, so a
    // new card must fit in without breaking any of these. There is no pin_hash key, so SetPin has
    // to add one.
    text = text.substr(0, section) +
           "[operator]\ncard_hashes = [ # staff of the venue\n  \"" +
           SecretHash::Create("CARD1", SecretHash::kMinIterations)->ToString() + "\",  # Kim\n]  # end\n";
    WriteText(file, text);
    ASSERT_EQ(Run(OperatorCommands::SetPin, "471100\n"), 0) << err.str();
    ASSERT_EQ(Run(OperatorCommands::AddCard, "CARD2\n"), 0) << err.str();
    const host::DeploymentSettings settings = Settings();
    EXPECT_TRUE(Matches(settings.operatorPinHash, "471100"));
    ASSERT_EQ(settings.operatorCardHashes.size(), 2U);
    // The existing card stays first and the new one is appended.
    EXPECT_TRUE(Matches(settings.operatorCardHashes[0], "CARD1"));
    EXPECT_TRUE(Matches(settings.operatorCardHashes[1], "CARD2"));
    EXPECT_NE(ReadText(file).find("]  # end\n"), std::string::npos);
}

}  // namespace
