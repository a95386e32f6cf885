#pragma once
// vlx-tool operator: sets the operator lock's PIN and staff cards in a deployment settings file.
// Only salted slow hashes are written; the PIN and the card data are read from standard input
// (never the command line, which other users and the shell history see) and kept nowhere.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

class OperatorCommands {
public:
    // The PIN page takes up to 8 digits. The settings file may leave the device (a backup, a
    // service laptop): with 4 digits its hash falls to a search in minutes, with 6 it takes a
    // hundred times longer (docs/operator-lock.md).
    static constexpr std::size_t kMinPinDigits = 6;
    static constexpr std::size_t kMaxPinDigits = 8;
    static constexpr std::size_t kMaxCardChars = 64;

    // With fromTerminal the input is not echoed, a prompt goes to err and the PIN is asked twice.
    static int SetPin(const std::filesystem::path& settingsFile, std::istream& input, bool fromTerminal,
                      std::ostream& out, std::ostream& err);
    // SetPin's two halves: the PIN read and checked as above, and its salted hash; nullopt, with
    // the reason on err, when it is refused. Then the hash stored in the file's [operator] section.
    static std::optional<std::string> AskPinHash(std::istream& input, bool fromTerminal, std::ostream& err);
    static bool StorePinHash(const std::filesystem::path& settingsFile, const std::string& pinHash, std::ostream& err);
    // The card's data as the keypad reads it (the text after "!"; a leading "!" is accepted).
    static int AddCard(const std::filesystem::path& settingsFile, std::istream& input, bool fromTerminal,
                       std::ostream& out, std::ostream& err);
    // Removes the PIN and every card: the lock is off.
    static int Clear(const std::filesystem::path& settingsFile, std::ostream& out, std::ostream& err);
};
