/*
 * Reads a PIN or a card from a stream, checks it, hashes it and puts the hash into the settings
 * file. The secret is read as one line, with the echo off on a terminal, and only its hash goes on
 * to the storing step. Storing loads the file afresh, replaces the part that changes and hands the
 * other part back as it was, so a new PIN keeps the cards and a new card keeps the PIN. Checks and
 * hashing come before the file is touched, so refused input leaves it alone.
 */
#include "OperatorCommands.h"

#include "OperatorSettingsFile.h"

#include "storage/SecretHash.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>

namespace {

// Turns the terminal's echo off while a secret is typed.
class HiddenInput {
public:
    // Stays inactive when the terminal's state can't be read, because there would then be nothing
    // to restore. TCSAFLUSH also drops input typed but not yet read, so keys pressed ahead of the
    // prompt don't end up in the secret.
    explicit HiddenInput(bool active) : m_active(active && ::tcgetattr(STDIN_FILENO, &m_saved) == 0)
    {
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~HiddenInput()
    {
        if (m_active) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        }
    }
    // A copy would restore the terminal a second time, perhaps while another object still hides
    // the input.
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    // Has to stay declared before m_active: members are initialised in this order, and m_active's
    // initialiser fills m_saved through tcgetattr. The other way round, the {} would wipe the
    // saved state.
    termios m_saved {};
    bool m_active;
};

// Returns nullopt only when no line could be read; an empty line comes back as an empty string for
// the caller to judge. The echo goes off before the prompt appears and comes back on every return,
// through the destructor.
std::optional<std::string> ReadSecret(std::istream& input, bool fromTerminal, const char* prompt, std::ostream& err)
{
    const HiddenInput hidden(fromTerminal);
    if (fromTerminal) {
        err << prompt << std::flush;
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(input, line));
    if (fromTerminal) {
        // The user's own Enter isn't echoed, so the line is ended here.
        err << "\n";
    }
    if (!read) {
        return std::nullopt;
    }
    // Input piped from a file with CRLF line ends would otherwise carry the \r into the check and
    // the hash.
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

// An absent pinHash keeps the stored PIN and an absent newCard keeps the card list as it is. One
// message serves both failures, since Load and Save each put their reason in error.
bool Store(const std::filesystem::path& settingsFile, const std::optional<std::string>& pinHash,
           const std::optional<std::string>& newCard, std::ostream& err)
{
    std::string error;
    std::optional<OperatorSettingsFile> file = OperatorSettingsFile::Load(settingsFile, error);
    std::vector<std::string> cards;
    if (file) {
        cards = file->CardHashes();
        if (newCard) {
            cards.push_back(*newCard);
        }
    }
    if (!file || !file->Save(pinHash.value_or(file->PinHash()), cards, error)) {
        err << "vlx-tool: " << error << "\n";
        return false;
    }
    return true;
}

std::optional<std::string> Hash(const std::string& secret, std::ostream& err)
{
    const std::optional<SecretHash> hash = SecretHash::Create(secret);
    if (!hash) {
        err << "vlx-tool: the system gave no random salt; nothing was changed\n";
        return std::nullopt;
    }
    return hash->ToString();
}

}  // namespace

int OperatorCommands::SetPin(const std::filesystem::path& settingsFile, std::istream& input, bool fromTerminal,
                             std::ostream& out, std::ostream& err)
{
    const std::optional<std::string> hash = AskPinHash(input, fromTerminal, err);
    if (!hash || !StorePinHash(settingsFile, *hash, err)) {
        return 1;
    }
    out << "operator PIN set in " << settingsFile.string() << "\n";
    return 0;
}

std::optional<std::string> OperatorCommands::AskPinHash(std::istream& input, bool fromTerminal, std::ostream& err)
{
    const std::optional<std::string> pin = ReadSecret(input, fromTerminal, "New operator PIN: ", err);
    if (!pin) {
        err << "vlx-tool: no PIN on standard input\n";
        return std::nullopt;
    }
    // all_of is true for an empty line, so it is the length check that refuses it.
    const bool digits = std::all_of(pin->begin(), pin->end(), [](unsigned char c) { return std::isdigit(c); });
    if (!digits || pin->size() < kMinPinDigits || pin->size() > kMaxPinDigits) {
        err << "vlx-tool: the PIN must be " << kMinPinDigits << " to " << kMaxPinDigits << " digits\n";
        return std::nullopt;
    }
    // Piped input is read once only. If the second read gets no line, its nullopt differs from the
    // PIN and is refused as a mismatch.
    if (fromTerminal && ReadSecret(input, true, "The PIN again: ", err) != pin) {
        err << "vlx-tool: the two PINs differ; nothing was changed\n";
        return std::nullopt;
    }
    return Hash(*pin, err);
}

bool OperatorCommands::StorePinHash(const std::filesystem::path& settingsFile, const std::string& pinHash,
                                    std::ostream& err)
{
    return Store(settingsFile, pinHash, std::nullopt, err);
}

int OperatorCommands::AddCard(const std::filesystem::path& settingsFile, std::istream& input, bool fromTerminal,
                              std::ostream& out, std::ostream& err)
{
    std::optional<std::string> card = ReadSecret(input, fromTerminal, "Staff card (as the keypad reads it): ", err);
    // One leading "!" is dropped before the length is checked, so "!" with 64 characters after it
    // passes, while "!" alone becomes empty and is refused.
    if (card && card->starts_with('!')) {
        card->erase(0, 1);
    }
    const auto printable = [](unsigned char c) { return std::isgraph(c) != 0; };
    if (!card || card->empty() || card->size() > kMaxCardChars || !std::all_of(card->begin(), card->end(), printable)) {
        err << "vlx-tool: the card must be 1 to " << kMaxCardChars << " visible characters without spaces\n";
        return 1;
    }
    const std::optional<std::string> hash = Hash(*card, err);
    if (!hash || !Store(settingsFile, std::nullopt, hash, err)) {
        return 1;
    }
    out << "staff card added in " << settingsFile.string() << "\n";
    return 0;
}

int OperatorCommands::Clear(const std::filesystem::path& settingsFile, std::ostream& out, std::ostream& err)
{
    std::string error;
    std::optional<OperatorSettingsFile> file = OperatorSettingsFile::Load(settingsFile, error);
    // An empty hash and an empty list are what the file holds when the lock is off; the keys stay
    // in the section.
    if (!file || !file->Save("", {}, error)) {
        err << "vlx-tool: " << error << "\n";
        return 1;
    }
    out << "operator lock switched off in " << settingsFile.string() << "\n";
    return 0;
}
