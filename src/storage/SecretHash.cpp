/*
 * Derives hashes from secrets and converts them to and from their stored text. Create draws a salt
 * and passes it to Derive; ToString joins the parts with '$' and Parse takes them apart again,
 * checking each. Matches repeats the derivation with the kept salt and iteration count and
 * compares the results.
 */
#include "storage/SecretHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

namespace {

// The zero separator asks OpenSSL for digits with nothing between them. A 16-byte salt needs 33
// characters with the terminator, and 32 remain after the resize.
std::string ToHex(std::string_view bytes)
{
    std::string out(bytes.size() * 2 + 1, '\0');
    std::size_t length = 0;
    if (OPENSSL_buf2hexstr_ex(out.data(), out.size(), &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size(), '\0') != 1) {
        return {};
    }
    out.resize(length - 1);  // the count includes the terminating zero
    return out;
}

// The text is copied because OpenSSL wants a zero-terminated string. An empty text, an odd number
// of digits or a character that is not hex gives nullopt.
std::optional<std::string> FromHex(std::string_view hex)
{
    const std::string text(hex);
    std::string out(hex.size() / 2, '\0');
    std::size_t length = 0;
    if (hex.empty() || OPENSSL_hexstr2buf_ex(reinterpret_cast<unsigned char*>(out.data()), out.size(), &length,
                                             text.c_str(), '\0') != 1) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// Empty parts are kept, so "a$$b" gives three and an empty text gives one; Parse can thus count
// fields exactly. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

}  // namespace

std::optional<std::string> SecretHash::Derive(std::string_view secret, std::string_view salt, int iterations,
                                              std::size_t length)
{
    std::string out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                     iterations, EVP_sha256(), static_cast<int>(length),
                                     reinterpret_cast<unsigned char*>(out.data()));
    if (ok != 1) {
        return std::nullopt;
    }
    return out;
}

std::optional<SecretHash> SecretHash::Create(std::string_view secret, int iterations)
{
    std::string salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) {
        return std::nullopt;
    }
    std::optional<std::string> hash = Derive(secret, salt, iterations, kHashBytes);
    if (!hash) {
        return std::nullopt;
    }
    return SecretHash(iterations, std::move(salt), std::move(*hash));
}

std::optional<SecretHash> SecretHash::Parse(std::string_view stored, std::string& reason)
{
    const std::vector<std::string_view> parts = Split(stored, '$');
    if (parts.size() != 4 || parts[0] != kScheme) {
        reason = "expected \"" + std::string(kScheme) + "$<iterations>$<salt>$<hash>\" as vlx-tool writes it";
        return std::nullopt;
    }
    int iterations = 0;
    const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // Comparing end with the end of the field rejects trailing characters such as "1000x". The
    // upper bound limits how long a single check of a stored hash can take.
    if (ec != std::errc() || end != parts[1].data() + parts[1].size() || iterations < kMinIterations ||
        iterations > kMaxIterations) {
        reason = "the iteration count must be a whole number from " + std::to_string(kMinIterations) + " to " +
                 std::to_string(kMaxIterations);
        return std::nullopt;
    }
    std::optional<std::string> salt = FromHex(parts[2]);
    std::optional<std::string> hash = FromHex(parts[3]);
    // Salts shorter than the 16 bytes Create uses are accepted down to 8, but the hash must be
    // exactly 32 bytes, or 64 digits.
    if (!salt || salt->size() < 8 || !hash || hash->size() != kHashBytes) {
        reason = "the salt must be at least 8 bytes and the hash " + std::to_string(kHashBytes) +
                 " bytes, both in hexadecimal digits";
        return std::nullopt;
    }
    return SecretHash(iterations, std::move(*salt), std::move(*hash));
}

bool SecretHash::Matches(std::string_view candidate) const
{
    // Asking for as many bytes as the stored hash has keeps the comparison within both buffers. A
    // failed derivation counts as no match.
    const std::optional<std::string> derived = Derive(candidate, m_salt, m_iterations, m_hash.size());
    return derived && CRYPTO_memcmp(derived->data(), m_hash.data(), m_hash.size()) == 0;
}

std::string SecretHash::ToString() const
{
    // Neither the scheme, the decimal count nor the hex digits contain '$', so Parse finds exactly
    // four fields.
    return std::string(kScheme) + "$" + std::to_string(m_iterations) + "$" + ToHex(m_salt) + "$" + ToHex(m_hash);
}
