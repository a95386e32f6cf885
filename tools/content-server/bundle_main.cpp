// vlx-bundle: makes the maker's signing key pair and signed content bundles (the installer files
// the Linux device plugin installs), checks a bundle against a public key, and unpacks one into a
// folder (how a desktop's games folder gets its contents).

#include "engine/RegularFile.h"
#include "host/ContentBundle.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sys/stat.h>

namespace {

// A key file: a small regular file (a FIFO or a device in its place is refused, not read for ever).
bool ReadText(const std::filesystem::path& file, std::string& text)
{
    // Far more than a PEM key needs; a larger file is refused through the result's reason.
    constexpr std::size_t kMaxKeyBytes = 64 * 1024;
    engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxKeyBytes);
    if (!read.Ok()) {
        std::cerr << "vlx-bundle: cannot read the key: " << read.reason << "\n";
        return false;
    }
    text = std::move(read.bytes);
    return true;
}

bool WriteText(const std::filesystem::path& file, const std::string& text, mode_t mode)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream buffers what it is given, so a full disk may show only at the flush; testing the
    // stream after it also catches a failed open or write.
    if (!out.flush()) {
        std::cerr << "vlx-bundle: cannot write " << file << "\n";
        return false;
    }
    ::chmod(file.c_str(), mode);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Content bundles of the launcher: keys, signing and checking"};
    // Exactly one subcommand must be given, which is why the code after parsing can treat verify
    // as the case that remains.
    app.require_subcommand(1);

    std::filesystem::path privateFile;
    std::filesystem::path publicFile;
    auto* keygen = app.add_subcommand("keygen", "make an Ed25519 key pair");
    keygen->add_option("--private", privateFile, "private key file to write (kept 0600)")->required();
    keygen->add_option("--public", publicFile, "public key file to write")->required();

    host::BundleManifest manifest;
    std::filesystem::path folder;
    std::filesystem::path output;
    // Shared by three subcommands: make expects the private key in it, verify and unpack the
    // public one. As only one subcommand runs, the uses cannot mix.
    std::filesystem::path keyFile;
    auto* make = app.add_subcommand("make", "make a signed bundle of a folder");
    make->add_option("--folder", folder, "the content's files")->required()->check(CLI::ExistingDirectory);
    make->add_option("--name", manifest.name, "display name")->required();
    make->add_option("--package", manifest.package, "application id")->required();
    make->add_option("--ver", manifest.ver, "version")->required();
    // Not marked as required, so it may stay empty; whether the manifest is then acceptable is
    // left to CheckInstallable.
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

    // Returns from main by itself for --help or bad arguments, so nothing below runs with a
    // required option unset.
    CLI11_PARSE(app, argc, argv);
    std::string error;
    // Handled before the key is read, since keygen is the one subcommand that has no --key.
    if (*keygen) {
        std::string privatePem;
        std::string publicPem;
        if (!host::ContentBundle::GenerateKeyPair(privatePem, publicPem, error)) {
            std::cerr << "vlx-bundle: " << error << "\n";
            return 1;
        }
        // The private key is written first, and if that fails the public one is not written, so no
        // public key appears without its partner. The conditional applies to the whole &&
        // expression: 0 only when both writes succeed.
        return WriteText(privateFile, privatePem, 0600) && WriteText(publicFile, publicPem, 0644) ? 0 : 1;
    }
    std::string key;
    if (!ReadText(keyFile, key)) {
        return 1;
    }
    if (*make) {
        // The steps run in this order and stop at the first failure, so the single error text
        // printed belongs to the step that failed. The bundle is created only after the manifest
        // has been checked against the files found.
        const auto files = host::ContentBundle::FilesOf(folder, error);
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
        // Only the manifest's JSON goes to standard output and messages go to standard error, so a
        // script can read the output directly.
        std::cout << unpacked->ToJson();
        return 0;
    }
    // Reached only for verify, as the other subcommands have returned; it prints the manifest just
    // as unpack does but takes no destination folder.
    const auto checked = host::ContentBundle::Verify(bundle, key, error);
    if (!checked) {
        std::cerr << "vlx-bundle: " << bundle.string() << ": " << error << "\n";
        return 1;
    }
    std::cout << checked->ToJson();
    return 0;
}
