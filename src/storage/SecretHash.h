#pragma once
// A salted slow hash of an operator secret (the PIN, a staff card's data), so that the settings
// hold nothing that gives the secret back: PBKDF2-HMAC-SHA256 with a random 16-byte salt, kept as
// one text "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" that carries everything needed to
// check a candidate later. Candidates are compared in constant time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SecretHash {
public:
    static constexpr std::string_view kScheme = "pbkdf2-sha256";
    // About a tenth of a second on the device per check: slow for a guesser, unnoticed by the operator.
    static constexpr int kDefaultIterations = 200000;
    // Fewer would make a stolen settings file cheap to search.
    static constexpr int kMinIterations = 1000;
    static constexpr int kMaxIterations = 10000000;
    static constexpr std::size_t kSaltBytes = 16;
    static constexpr std::size_t kHashBytes = 32;

    // Hashes secret under a new random salt; nullopt when the system has no randomness to give.
    static std::optional<SecretHash> Create(std::string_view secret, int iterations = kDefaultIterations);
    // Reads a stored text; nullopt (with a reason) when it is not one of these hashes.
    static std::optional<SecretHash> Parse(std::string_view stored, std::string& reason);
    // PBKDF2-HMAC-SHA256 of secret and salt (raw bytes), length bytes long.
    static std::optional<std::string> Derive(std::string_view secret, std::string_view salt, int iterations,
                                             std::size_t length);

    // True when candidate is the secret this hash was made from.
    bool Matches(std::string_view candidate) const;
    // The stored text.
    std::string ToString() const;
    int Iterations() const { return m_iterations; }

private:
    SecretHash(int iterations, std::string salt, std::string hash)
        : m_iterations(iterations), m_salt(std::move(salt)), m_hash(std::move(hash))
    {
    }

    int m_iterations;
    std::string m_salt;
    std::string m_hash;
};
