#pragma once
// The [operator] section of a deployment settings file, changed in place: only the text of the
// values pin_hash and card_hashes is replaced (or the key or the section added), so the file's
// comments, order and other settings stay as the technician wrote them. The result is read back
// as the launcher reads it before it replaces the file atomically, keeping its owner, group and
// mode; a settings path that is a link keeps the link and changes the file it points at.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class OperatorSettingsFile {
public:
    // Reads and checks the file; nullopt, with error, when it is not usable deployment settings.
    static std::optional<OperatorSettingsFile> Load(const std::filesystem::path& file, std::string& error);

    const std::string& PinHash() const { return m_pinHash; }
    const std::vector<std::string>& CardHashes() const { return m_cardHashes; }

    // Writes the new values; the file keeps its old text when anything fails.
    bool Save(const std::string& pinHash, const std::vector<std::string>& cardHashes, std::string& error);

private:
    OperatorSettingsFile(std::filesystem::path file, std::filesystem::path target, std::string text)
        : m_file(std::move(file)), m_target(std::move(target)), m_text(std::move(text))
    {
    }
    bool ReadBack(const std::string& text, std::string& error);
    static std::optional<std::string> WithValue(const std::string& text, const std::string& key,
                                                const std::string& value, std::string& error);

    std::filesystem::path m_file;    // as named: its folder is where relative paths start, as for the launcher
    std::filesystem::path m_target;  // the file written: m_file with its links followed
    std::string m_text;
    std::string m_pinHash;
    std::vector<std::string> m_cardHashes;
};
