// The operator secrets' hash: PBKDF2-HMAC-SHA256 as published (RFC 7914's vector), a stored text
// made independently (Python's hashlib) that accepts its secret and nothing else, new hashes
// that are salted, and stored texts that are not such hashes refused with a reason.

#include "storage/SecretHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns raw bytes into two lower-case digits each, high half first, so that binary output can be
// compared with a printed vector: 64 derived bytes become 128 characters.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The loop variable is unsigned because plain char may be signed: byte 0xAC would then be
    // negative and index before the table. Unsigned, it gives 10 and 12, so "ac".
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

TEST(SecretHashTest, DeriveIsPbkdf2HmacSha256)
{
    // 64 bytes are two SHA-256 outputs, so joining the derived blocks is checked as well as the
    // first one. The single iteration also shows that Derive takes counts Parse refuses.
    const std::optional<std::string> derived = SecretHash::Derive("passwd", "salt", 1, 64);
    ASSERT_TRUE(derived);
    EXPECT_EQ(Hex(*derived), "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                             "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST(SecretHashTest, AStoredTextAcceptsItsSecretOnly)
{
    // hashlib.pbkdf2_hmac("sha256", b"4711", bytes.fromhex("0011...EEFF"), 1000, 32)
    const std::string stored = "pbkdf2-sha256$1000$00112233445566778899AABBCCDDEEFF$"
                               "4B0D6C5E9F2C4E45FC391901B8BB146AD2A31B25ECFC2DA156C87C03C0CEADFC";
    std::string reason;
    const std::optional<SecretHash> hash = SecretHash::Parse(stored, reason);
    ASSERT_TRUE(hash) << reason;
    EXPECT_TRUE(hash->Matches("4711"));
    // Near misses: a changed digit, a prefix, an extension, nothing at all, and the secret with a
    // line end still attached.
    for (const char* other : {"4712", "471", "47110", "", "4711\n"}) {
        EXPECT_FALSE(hash->Matches(other)) << other;
    }
    // Writing a parsed hash must give back the same characters, including the upper-case hex
    // digits.
    EXPECT_EQ(hash->ToString(), stored);
}

TEST(SecretHashTest, NewHashesAreSaltedAndReadBack)
{
    // Secret and iteration count are equal in both calls, which leaves the salt as the reason for
    // two different texts.
    const std::optional<SecretHash> first = SecretHash::Create("2580", SecretHash::kMinIterations);
    const std::optional<SecretHash> second = SecretHash::Create("2580", SecretHash::kMinIterations);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->ToString(), second->ToString()) << "the same PIN twice gives two texts";
    std::string reason;
    // Matching after a read from text proves that the salt travels in the text, since the same
    // bytes are needed to derive the hash again.
    const std::optional<SecretHash> read = SecretHash::Parse(first->ToString(), reason);
    ASSERT_TRUE(read) << reason;
    EXPECT_TRUE(read->Matches("2580"));
    EXPECT_FALSE(read->Matches("2581"));
    EXPECT_EQ(SecretHash::Create("x")->Iterations(), SecretHash::kDefaultIterations);
}

TEST(SecretHashTest, TextsThatAreNotHashesAreRefused)
{
    const std::string salt = "00112233445566778899AABBCCDDEEFF";
    const std::string hash(64, 'A');
    const struct {
        std::string stored;
        // A part of the expected refusal message; an empty one marks a text that must be accepted.
        const char* reason;
    } cases[] = {
        {"4711", "expected"},
        {"", "expected"},
        {"sha1$1000$" + salt + "$" + hash, "expected"},
        {"pbkdf2-sha256$1000$" + salt, "expected"},
        {"pbkdf2-sha256$1000$" + salt + "$" + hash + "$", "expected"},
        {"pbkdf2-sha256$many$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$999$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$10000001$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$1000 $" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$-1000$" + salt + "$" + hash, "iteration count"},
        {"pbkdf2-sha256$1000$0011223344556677$" + hash, ""},  // 8 bytes of salt are enough
        {"pbkdf2-sha256$1000$00112233445566$" + hash, "salt"},
        {"pbkdf2-sha256$1000$" + salt + "0$" + hash, "salt"},
        {"pbkdf2-sha256$1000$" + salt + "$" + hash.substr(2), "hash"},
        {"pbkdf2-sha256$1000$" + salt + "$" + hash + "AA", "hash"},
        {"pbkdf2-sha256$1000$" + salt + "$" + std::string(64, 'G'), "hash"},
        {"pbkdf2-sha256$1000$$" + hash, "salt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string reason;
        const std::optional<SecretHash> parsed = SecretHash::Parse(c.stored, reason);
        // Accepted texts need their own branch, because find("") succeeds at position 0 of
        // whatever message there is and would prove nothing.
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(parsed) << reason;
            continue;
        }
        EXPECT_FALSE(parsed);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
