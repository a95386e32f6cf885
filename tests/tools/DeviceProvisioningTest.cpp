// Provisioning a device: the key file is made once and kept, the default documents are encrypted
// with the device's key (not the development key), and bad input changes nothing.

#include "DeviceProvisioning.h"
#include "storage/StorageFixture.h"

#include <sys/stat.h>

#include <sstream>

namespace {

using DeviceProvisioningTest = StorageFixture;
using Path = std::filesystem::path;

// Both streams are kept apart, so a test can check that a refusal is worded on the error stream
// and that the key never reaches the normal output.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Each call is one whole provisioning run. What one run leaves for the next is on disk, which is
// how a second call can stand for an upgrade.
Outcome Provision(const DeviceProvisioning::Options& options)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = DeviceProvisioning::Run(options, out, err);
    return {code, out.str(), err.str()};
}

// Reads in binary, so the comparisons below are byte for byte. A file that cannot be opened comes
// back as an empty string.
std::string ReadBytes(const Path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An output stream does not create folders, so the parent is made first. The temporary stream
// closes at the end of its statement, and the bytes are in the file before the next run reads it.
void WriteBytes(const Path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class Provisioned : public DeviceProvisioningTest {
protected:
    // Builds a fresh set each time, with every output path under m_dir and only the document
    // sources taken from the source tree. The fields are filled by position, so a change to their
    // order in the struct must be followed here.
    DeviceProvisioning::Options Options() const
    {
        const Path sources = Path(VLX_SOURCE_DIR) / "resources";
        return {m_dir / "etc" / "storage.key", {}, m_dir / "documents", {sources}, {}, m_dir / "etc" / "maker.pem", {}, {}};
    }
};

TEST_F(Provisioned, MakesAKeyOnceAndEncryptsTheDocumentsWithIt)
{
    const auto first = Provision(Options());
    ASSERT_EQ(first.code, 0) << first.err;
    const Path keyFile = Options().keyFile;
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string key = ReadBytes(keyFile);
    // The file holds two hex fields parted by white space: 64 digits are the 32 bytes of an
    // AES-256 key, 32 digits the 16 bytes of its IV.
    std::istringstream fields(key);
    std::string keyHex;
    std::string ivHex;
    fields >> keyHex >> ivHex;
    ASSERT_EQ(keyHex.size(), 64u);
    ASSERT_EQ(ivHex.size(), 32u);
    EXPECT_EQ(first.out.find(keyHex), std::string::npos) << "the key is never printed";

    // Each document reads back with the device's key as its plain source, and not with another.
    const Path encrypted = Options().documentsDir / "Config" / "setting.bytes";
    // The key just read from the file must be set before ReadText, which takes no key of its own.
    ASSERT_TRUE(LibAES256::SetKey(keyHex, ivHex));
    const auto plain = LibAES256::ReadText(ReadBytes(encrypted));
    ASSERT_TRUE(plain);
    // Both sides are parsed first, so spacing and the order of members do not count as a
    // difference.
    EXPECT_EQ(nlohmann::json::parse(*plain),
              nlohmann::json::parse(ReadBytes(Path(VLX_SOURCE_DIR) / "resources" / "Config" / "setting.json")));
    // With the other key the read may fail or give other text; either one differs from plain.
    ASSERT_TRUE(LibAES256::SetKey(kKeyHex, kIvHex));
    EXPECT_NE(LibAES256::ReadText(ReadBytes(encrypted)), plain);

    // Run again (every upgrade does): the same key, so the stored files stay readable.
    const auto again = Provision(Options());
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(ReadBytes(keyFile), key);
    EXPECT_NE(again.out.find("storage key kept"), std::string::npos) << again.out;
}

TEST_F(Provisioned, BadKeysAndMakerKeysAreRefusedAndNothingIsReplaced)
{
    const std::string damaged = "not a key\n";
    WriteBytes(Options().keyFile, damaged);
    const auto kept = Provision(Options());
    EXPECT_NE(kept.code, 0);
    EXPECT_NE(kept.err.find("does not hold a key"), std::string::npos) << kept.err;
    EXPECT_EQ(ReadBytes(Options().keyFile), damaged) << "a damaged key is never replaced by a new one";
    // The damaged file has to go, or the next run could be refused because of it and not because
    // of the maker's key.
    std::filesystem::remove(Options().keyFile);

    auto withMakerKey = Options();
    withMakerKey.makerKey = m_dir / "maker-in.pem";
    // The PEM frame is correct and only the body is no key, so looking for the BEGIN and END lines
    // is not enough to refuse it.
    WriteBytes(withMakerKey.makerKey, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    const auto refused = Provision(withMakerKey);
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.err.find("is not a public key"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(withMakerKey.makerKeyFile));

    auto fleet = Options();
    fleet.keySource = m_dir / "fleet.key";
    // The key has its full 64 digits, which leaves the IV, 31 digits where 32 are needed, as the
    // reason for the refusal.
    WriteBytes(fleet.keySource, std::string(64, 'a') + "\n" + std::string(31, 'b') + "\n");
    EXPECT_NE(Provision(fleet).code, 0) << "an IV one digit short";
}

TEST_F(Provisioned, InstallsTheFleetsKeyAndTheMakersKey)
{
    auto options = Options();
    options.keySource = m_dir / "fleet.key";
    // The letters a and b are hex digits, so 64 and 32 of them have the form of a real key and IV.
    const std::string fleetKey = std::string(64, 'a') + "\n" + std::string(32, 'b') + "\n";
    WriteBytes(options.keySource, fleetKey);
    options.makerKey = Path(VLX_SOURCE_DIR) / "tools" / "content-server" / "catalogue" / "keys" / "development-public.pem";
    const auto result = Provision(options);
    ASSERT_EQ(result.code, 0) << result.err;
    // The fleet's file is installed unchanged, line ends included.
    EXPECT_EQ(ReadBytes(options.keyFile), fleetKey);
    EXPECT_EQ(ReadBytes(options.makerKeyFile), ReadBytes(options.makerKey));
    struct stat info {};
    ASSERT_EQ(::stat(options.makerKeyFile.c_str(), &info), 0);
    // Unlike the 0600 of a generated storage key, this mode also lets the group read.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// On a machine without the package its folders are not there: provisioning makes none of them.
TEST_F(Provisioned, WritesNothingWhereThePackagesFoldersAreMissing)
{
    auto options = Options();
    // Options() leaves this list empty, and a run then makes the folders itself. Naming folders
    // here makes their presence a condition of the run.
    options.packageFolders = {m_dir / "etc", m_dir / "documents"};
    std::filesystem::create_directories(m_dir / "documents");
    const auto refused = Provision(options);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("the launcher's package is not installed here: " + (m_dir / "etc").string() +
                               " missing (the package makes them); nothing was written"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "etc"));
    // The folder that does exist stays empty too, so the check of all the folders comes before the
    // first write.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "documents"));

    // Making the one missing folder is enough for the same options to succeed.
    std::filesystem::create_directories(m_dir / "etc");
    const auto installed = Provision(options);
    EXPECT_EQ(installed.code, 0) << installed.err;
    EXPECT_TRUE(std::filesystem::exists(options.keyFile));
}

}  // namespace
