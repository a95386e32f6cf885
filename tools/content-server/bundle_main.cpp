// vlx-bundle: makes the maker's signing key pair and signed content bundles (the installer files
// the Linux device plugin installs), checks a bundle against a public key, and unpacks one into a
// folder (how a desktop's games folder gets its contents).

#include "engine/RegularFile.h"
#include "host/ContentBundle.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A key file: a small regular file (a FIFO or a device in its place is refused, not read for ever).
bool ReadText(const std::filesystem::path& file, std::string& text)
{
    // Read gets this as its limit, 65536 bytes, so a wrong path to some huge file does not fill
    // the memory.
    constexpr std::size_t kMaxKeyBytes = 64 * 1024;
    engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxKeyBytes);
    if (!read.Ok()) {
        std::cerr << "vlx-bundle: cannot read the key: " << read.reason << "\n";
        return false;
    }
    text = std::move(read.bytes);
    return true;
}

// A key file that did not exist: an existing file (a key made earlier, which would be lost for
// good) is never replaced, and a link in its place is never followed.
bool CreateKeyFile(const std::filesystem::path& file, mode_t mode, int& fd)
{
    // O_EXCL makes the test for an existing file and the creation one step, so no other process
    // can slip a file in between. The umask may take bits away from mode but cannot add them.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        std::cerr << "vlx-bundle: cannot create " << file.string() << ": "
                  << (errno == EEXIST ? "it exists (a key is never replaced)" : std::strerror(errno)) << "\n";
        return false;
    }
    return true;
}

// Writes the whole text or reports failure. One write may take fewer bytes than asked: if 60 of
// 100 are taken, the next call starts at offset 60 and asks for 40. An empty text goes straight to
// fsync.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A signal interrupted the call before it wrote anything, so the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too; going on after it could loop for ever without progress.
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Success means the bytes were flushed to the disk, not just handed to the kernel, since a
    // lost private key cannot be made again.
    return ::fsync(fd) == 0;
}

// Both files are created before either is written, so a refused second file leaves no half pair.
bool WriteKeyPair(const std::filesystem::path& privateFile, const std::string& privatePem,
                  const std::filesystem::path& publicFile, const std::string& publicPem)
{
    int privateFd = -1;
    int publicFd = -1;
    if (!CreateKeyFile(privateFile, 0600, privateFd)) {
        return false;
    }
    // The private file was made a moment ago by this call, so removing it loses no earlier key.
    // Giving the same path for both files also ends here, as O_EXCL refuses the second creation.
    if (!CreateKeyFile(publicFile, 0644, publicFd)) {
        ::close(privateFd);
        ::unlink(privateFile.c_str());
        return false;
    }
    const bool privateOk = WriteAll(privateFd, privatePem);
    const bool publicOk = WriteAll(publicFd, publicPem);
    const bool closed = ::close(privateFd) == 0 && ::close(publicFd) == 0;
    if (privateOk && publicOk && closed) {
        return true;
    }
    // Both files come from this call, so both can go. Left in place, they would make the next
    // keygen stop at CreateKeyFile.
    std::cerr << "vlx-bundle: cannot write the key pair: " << std::strerror(errno) << "\n";
    ::unlink(privateFile.c_str());
    ::unlink(publicFile.c_str());
    return false;
}

}  // namespace

// Parsing fills the variables below, and then the chosen subcommand runs: keygen comes first
// because it reads no key, the other three share ReadText, and verify is what remains at the end.
// Results go to standard output and errors to standard error, with exit code 1.
int main(int argc, char** argv)
{
    CLI::App app{"Content bundles of the launcher: keys, signing and checking"};
    // Exactly one subcommand has to be given, and the last part of main relies on that when it
    // assumes verify.
    app.require_subcommand(1);

    std::filesystem::path privateFile;
    std::filesystem::path publicFile;
    auto* keygen = app.add_subcommand("keygen", "make an Ed25519 key pair");
    keygen->add_option("--private", privateFile, "private key file to create (kept 0600; never replaced)")->required();
    keygen->add_option("--public", publicFile, "public key file to create (never replaced)")->required();

    host::BundleManifest manifest;
    std::filesystem::path folder;
    std::filesystem::path output;
    // Shared by three subcommands: make expects the private key here, verify and unpack the public
    // one.
    std::filesystem::path keyFile;
    auto* make = app.add_subcommand("make", "make a signed bundle of a folder");
    make->add_option("--folder", folder, "the content's files")->required()->check(CLI::ExistingDirectory);
    make->add_option("--name", manifest.name, "display name")->required();
    make->add_option("--package", manifest.package, "application id")->required();
    make->add_option("--ver", manifest.ver, "version")->required();
    make->add_option("--program", manifest.program, "program to start, relative to the folder");
    make->add_option("--key", keyFile, "private key file")->required()->check(CLI::ExistingFile);
    make->add_option("--output", output, "bundle file to write")->required();

    std::filesystem::path bundle;
    auto* verify = app.add_subcommand("verify", "check a bundle's signature and print its manifest");
    verify->add_option("bundle", bundle)->required()->check(CLI::ExistingFile);
    verify->add_option("--key", keyFile, "public key file")->required()->check(CLI::ExistingFile);

    std::filesystem::path destination;
    auto* unpack = app.add_subcommand("unpack", "check a bundle and unpack its files into a new folder");
    unpack->add_option("bundle", bundle)->required()->check(CLI::ExistingFile);
    unpack->add_option("--key", keyFile, "public key file")->required()->check(CLI::ExistingFile);
    unpack->add_option("--into", destination, "the folder to make (it must not exist)")->required();

    // Returns from main by itself on a bad command line or a request for help, so the code below
    // sees options that passed their checks.
    CLI11_PARSE(app, argc, argv);
    std::string error;
    if (*keygen) {
        std::string privatePem;
        std::string publicPem;
        if (!host::ContentBundle::GenerateKeyPair(privatePem, publicPem, error)) {
            std::cerr << "vlx-bundle: " << error << "\n";
            return 1;
        }
        return WriteKeyPair(privateFile, privatePem, publicFile, publicPem) ? 0 : 1;
    }
    std::string key;
    if (!ReadText(keyFile, key)) {
        return 1;
    }
    if (*make) {
        const auto files = host::ContentBundle::FilesOf(folder, error);
        // The order matters: Create is reached when the files were listed and the manifest was
        // accepted, so a refused folder does not get as far as the output. Whichever call fails
        // leaves its reason in error.
        if (!files || !host::ContentBundle::CheckInstallable(manifest, *files, error) ||
            !host::ContentBundle::Create(manifest, *files, key, output, error)) {
            std::cerr << "vlx-bundle: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (*unpack) {
        const auto unpacked = host::ContentBundle::Unpack(bundle, key, destination, error);
        if (!unpacked) {
            std::cerr << "vlx-bundle: " << bundle.string() << ": " << error << "\n";
            return 1;
        }
        std::cout << unpacked->ToJson();
        return 0;
    }
    const auto checked = host::ContentBundle::Verify(bundle, key, error);
    if (!checked) {
        std::cerr << "vlx-bundle: " << bundle.string() << ": " << error << "\n";
        return 1;
    }
    std::cout << checked->ToJson();
    return 0;
}
