/*
 * Changes two values in a TOML text by cutting at the positions the parser reports, not by writing
 * the parsed tree out again. Load follows the path to the real file, reads it and takes the
 * present hashes from the parsed settings. Save edits the loaded text one key at a time, parses
 * the outcome as settings again and compares it with what was asked for, and only then replaces
 * the file. After a successful Save the object holds the new text, so a further Save builds on it.
 */
#include "OperatorSettingsFile.h"

#include "EditTarget.h"

#include "engine/RegularFile.h"
#include "host/DeploymentSettings.h"
#include "storage/LibAES256.h"

#include <toml++/toml.h>

namespace {

constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

// The byte offset of a position toml++ gives (lines from 1, columns from 1 in characters).
std::size_t OffsetOf(const std::string& text, const toml::source_position& position)
{
    std::size_t offset = 0;
    for (toml::source_index line = 1; line < position.line && offset < text.size(); ++line) {
        const std::size_t end = text.find('\n', offset);
        offset = end == std::string::npos ? text.size() : end + 1;
    }
    for (toml::source_index column = 1; column < position.column && offset < text.size(); ++column) {
        ++offset;
        // Bytes of the form 10xxxxxx continue a character, so "é" moves the offset by two bytes
        // for one column.
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
            ++offset;  // the rest of a UTF-8 character
        }
    }
    return offset;
}

// Hash texts hold only letters, digits, "$" and "-", so plain quotes need no escapes.
std::string Quoted(const std::string& value)
{
    return "\"" + value + "\"";
}

// Puts each card on its own line. The comma after the last one is allowed in a TOML array.
std::string CardList(const std::vector<std::string>& cards)
{
    if (cards.empty()) {
        return "[]";
    }
    std::string list = "[\n";
    for (const std::string& card : cards) {
        list += "  " + Quoted(card) + ",\n";
    }
    return list + "]";
}

}  // namespace

std::optional<OperatorSettingsFile> OperatorSettingsFile::Load(const std::filesystem::path& file, std::string& error)
{
    const std::optional<std::filesystem::path> target = EditTarget::Resolve(file, error);
    if (!target) {
        error = "cannot change the deployment settings: " + error;
        return std::nullopt;
    }
    const engine::RegularFile::Result read = engine::RegularFile::Read(*target, kMaxSettingsBytes);
    if (!read.Ok()) {
        error = "cannot read the deployment settings: " + read.reason;
        return std::nullopt;
    }
    // The object keeps both paths: file for messages and relative paths, and the resolved target
    // for writing.
    OperatorSettingsFile settings(file, *target, read.bytes);
    if (!settings.ReadBack(read.bytes, error)) {
        return std::nullopt;
    }
    return settings;
}

// Fills the two hashes from the text given, not from m_text, and leaves them unchanged when
// parsing fails. Relative paths are resolved from the folder of the path as named, even if that is
// a link.
bool OperatorSettingsFile::ReadBack(const std::string& text, std::string& error)
{
    const std::optional<host::DeploymentSettings> parsed =
        host::DeploymentSettings::Parse(text, m_file.parent_path(), m_file.string(), error);
    if (!parsed) {
        return false;
    }
    m_pinHash = parsed->operatorPinHash;
    m_cardHashes = parsed->operatorCardHashes;
    return true;
}

// Returns the whole text with one key changed; value must already be TOML, with its quotes or
// brackets. There are three cases: no section, so one is appended; key present, so just its value
// is cut out; key absent, so a line is added.
std::optional<std::string> OperatorSettingsFile::WithValue(const std::string& text, const std::string& key,
                                                           const std::string& value, std::string& error)
{
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        error = std::string(e.description());
        return std::nullopt;
    }
    const toml::node* section = root.get("operator");
    if (!section) {
        // Ends an unfinished last line first, or the blank line and the header would run on from
        // it.
        const bool endsWithNewline = text.empty() || text.back() == '\n';
        return text + (endsWithNewline ? "" : "\n") + "\n[operator]\n" + key + " = " + value + "\n";
    }
    if (!section->is_table() || section->source().begin.line == 0) {
        error = "[operator] must be a section of its own to be changed by vlx-tool";
        return std::nullopt;
    }
    if (const toml::node* node = section->as_table()->get(key)) {
        const std::size_t begin = OffsetOf(text, node->source().begin);
        const std::size_t end = OffsetOf(text, node->source().end);
        return text.substr(0, begin) + value + text.substr(end);
    }
    // A new key goes on the line after the section's header.
    std::size_t lineEnd = text.find('\n', OffsetOf(text, section->source().begin));
    // A header that is the last line without a newline ends at the end of the text. Adding right
    // below the header keeps the key in this section; further down, another table's header could
    // come first and claim it.
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd;
    const std::string line = key + " = " + value;
    return text.substr(0, lineEnd) + "\n" + line + text.substr(lineEnd);
}

bool OperatorSettingsFile::Save(const std::string& pinHash, const std::vector<std::string>& cardHashes,
                                std::string& error)
{
    std::optional<std::string> text = WithValue(m_text, "pin_hash", Quoted(pinHash), error);
    if (text) {
        // Works on the text from the first step and parses it again, because the first change may
        // have moved every later position.
        text = WithValue(*text, "card_hashes", CardList(cardHashes), error);
    }
    if (!text) {
        error = m_file.string() + ": " + error;
        return false;
    }
    // What the launcher will read must be exactly what was meant, or the file stays as it was.
    OperatorSettingsFile check(m_file, m_target, *text);
    if (!check.ReadBack(*text, error)) {
        return false;
    }
    // An edit can parse well and still land in another table. The hashes read back then differ
    // from those asked for, and the file is not written.
    if (check.m_pinHash != pinHash || check.m_cardHashes != cardHashes) {
        error = m_file.string() + ": the [operator] section could not be changed in place";
        return false;
    }
    if (!LibAES256::ReplaceFile(m_target, *text, &error)) {
        return false;
    }
    *this = std::move(check);
    return true;
}
