/*
 * Reads the key file with a size limit, then has OpenSSL parse it, so that a wrong file is
 * reported by name before its text is used as a key.
 */
#include "host/MakerKey.h"

#include "engine/RegularFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace host {
namespace {

bool HoldsPublicKey(const std::string& pem)
{
    // The BIO reads pem in place without copying it, so pem has to outlive it.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                         &BIO_free);
    if (!bio) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // Only the parse counts here; the parsed key is freed and callers get the PEM text.
    return key != nullptr;
}

}  // namespace

MakerKey::Result MakerKey::Read(const std::filesystem::path& file)
{
    Result result;
    if (file.empty()) {
        // An unset path counts as missing, just like a path with no file; a file with wrong
        // contents does not.
        result.missing = true;
        result.reason = "no maker's key is set ([packages] public_key_file)";
        return result;
    }
    engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxBytes);
    if (!read.Ok()) {
        result.missing = read.status == engine::RegularFile::Status::Missing;
        result.reason = read.reason;
        return result;
    }
    if (!HoldsPublicKey(read.bytes)) {
        result.reason = file.string() + " does not hold a public key in PEM";
        return result;
    }
    result.pem = std::move(read.bytes);
    return result;
}

}  // namespace host
