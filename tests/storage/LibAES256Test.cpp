// The encrypted file format: sizes and read-back, agreement with the openssl command line on the
// same key and IV, reading damaged, short and empty files, and atomic replacement.

#include "StorageFixture.h"

#include <sys/resource.h>

#include <csignal>

namespace {

class LibAES256Test : public StorageFixture {
protected:
    std::filesystem::path File(const std::string& name) const { return m_dir / name; }

    static std::string Openssl(const std::string& direction, const std::filesystem::path& in,
                               const std::filesystem::path& out)
    {
        return "openssl enc " + direction + " -aes-256-cbc -nopad -K " + kKeyHex + " -iv " + kIvHex + " -in '" +
               in.string() + "' -out '" + out.string() + "' 2>/dev/null";
    }
};

TEST_F(LibAES256Test, FileSizesFollowTheTextAndReadBackWhole)
{
    struct Case {
        std::string text;
        std::uintmax_t fileSize;
    };
    const Case cases[] = {
        {std::string(20, 'a'), 32},   // P has 40 bytes, one partial block dropped
        {std::string(16, 'b'), 32},   // P has 32 bytes
        {std::string(8, 'c'), 16},    // the shortest text the format keeps
        {std::string(100, 'd'), 192},
        {"{}", 16},                   // under 8 bytes: one block instead of an empty file
        {"", 16},
        {"\xEC\x95\x88\xEB\x85\x95 shot", 16},  // UTF-8: L counts bytes (11), not characters
    };
    for (const Case& c : cases) {
        const auto file = File("doc");
        ASSERT_TRUE(LibAES256::Write(file, c.text));
        EXPECT_EQ(std::filesystem::file_size(file), c.fileSize) << c.text.size();
        EXPECT_EQ(LibAES256::Read(file), c.text);
    }
}

TEST_F(LibAES256Test, MatchesTheOpensslCommandLine)
{
    const std::string text = R"({"type":4,"subtype":"N","note":"한국어"})";
    ASSERT_TRUE(LibAES256::Write(File("ours"), text));
    ASSERT_EQ(std::system(Openssl("-d", File("ours"), File("plain")).c_str()), 0);
    // The plain bytes are the text and zero bytes, cut to whole blocks.
    std::string expected = text + std::string(text.size(), '\0');
    expected.resize(expected.size() / 16 * 16);
    EXPECT_EQ(ReadPlain(File("plain")), expected);

    // And a file the command line encrypted reads back here.
    std::ofstream(File("theirs-plain"), std::ios::binary) << expected;
    ASSERT_EQ(std::system(Openssl("-e", File("theirs-plain"), File("theirs")).c_str()), 0);
    EXPECT_EQ(LibAES256::Read(File("theirs")), text);
}

TEST_F(LibAES256Test, UnreadableFilesLogAndGiveNone)
{
    std::ofstream(File("empty"), std::ios::binary).flush();
    // A damaged file is a fault to act on; a missing one is what a first start reads.
    const std::pair<std::filesystem::path, engine::LogLevel> cases[] = {{File("empty"), engine::LogLevel::Error},
                                                                        {File("missing"), engine::LogLevel::Info}};
    for (const auto& [file, level] : cases) {
        engine::LogCapture log;
        EXPECT_EQ(LibAES256::Read(file), std::nullopt);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "LibAES256 READ ERROR");
        EXPECT_EQ(lines[0].level, level) << file;
        EXPECT_EQ(lines[1].level, level) << file;
        EXPECT_NE(lines[1].text.find(file.filename().string()), std::string::npos);
    }
}

TEST_F(LibAES256Test, TrailingBytesAreIgnoredAndAnotherKeyGivesNoJson)
{
    const std::string text = R"({"detection":1,"error":0})";
    ASSERT_TRUE(LibAES256::Write(File("doc"), text));
    std::ofstream(File("doc"), std::ios::binary | std::ios::app) << "junk!";
    EXPECT_EQ(LibAES256::Read(File("doc")), text);

    ASSERT_TRUE(LibAES256::SetKey(std::string(64, '7'), std::string(32, '1')));
    const auto other = LibAES256::Read(File("doc"));
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(ZRJsonParser::Instance()->parse(*other).is_null());
}

TEST_F(LibAES256Test, KeyMustBeHexOfTheRightLength)
{
    EXPECT_FALSE(LibAES256::SetKey(std::string(63, 'a'), kIvHex));
    EXPECT_FALSE(LibAES256::SetKey(kKeyHex, std::string(32, 'g')));
    // The key in use is unchanged by a refused one.
    ASSERT_TRUE(LibAES256::Write(File("doc"), "0123456789abcdef"));
    ASSERT_EQ(std::system(Openssl("-d", File("doc"), File("plain")).c_str()), 0);
    EXPECT_EQ(ReadPlain(File("plain")).substr(0, 16), "0123456789abcdef");
}

TEST_F(LibAES256Test, AFailedWriteLeavesThePreviousFile)
{
    const std::string previous = R"({"keep":"this document"})";
    ASSERT_TRUE(LibAES256::Write(File("doc"), previous));

    // A file size limit makes the write fail half-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    const bool written = LibAES256::Write(File("doc"), std::string(100000, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(LibAES256::Read(File("doc")), previous);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        ++files;
    }
    EXPECT_EQ(files, 2);  // "doc" and the resources folder
    EXPECT_FALSE(LibAES256::Write(m_dir / "no" / "such" / "dir", "0123456789", &error));
}

}  // namespace
