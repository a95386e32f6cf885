#include "host/SettingsReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

namespace host {
namespace {

// Gives a value as it appears in an error line. It is cut after 60 bytes, the opening quote
// included, so a long text ends in "..." without its closing quote.
std::string Shown(const toml::node& value)
{
    std::string out;
    if (const toml::value<std::string>* text = value.as_string()) {
        out = "\"" + text->get() + "\"";
    } else {
        std::ostringstream shown;
        value.visit([&shown](const auto& v) { shown << v; });
        out = shown.str();
    }
    constexpr std::size_t kMaxShown = 60;
    if (out.size() > kMaxShown) {
        out = out.substr(0, kMaxShown) + "...";
    }
    return out;
}

}  // namespace

SettingsReader::SettingsReader(const toml::table& table, std::string sourceName)
    : m_table(table), m_source(std::move(sourceName))
{
}

const toml::node* SettingsReader::Find(std::string_view section, std::string_view key)
{
    m_known.emplace(std::string(section), std::string(key));
    return CheckedSection(section) ? m_table[section].as_table()->get(key) : nullptr;
}

// A section written as an array of tables ("[[server]]") or as a plain key would otherwise read as
// absent: every value of it would silently be its default.
bool SettingsReader::CheckedSection(std::string_view section)
{
    const toml::node* part = m_table.get(section);
    if (!part) {
        return false;
    }
    if (part->is_table()) {
        return true;
    }
    if (m_error.empty()) {
        m_error = m_source + ": [" + std::string(section) + "]: expected a section [" + std::string(section) + "]" +
                  (part->is_array_of_tables() ? ", not an array of tables [[" + std::string(section) + "]]"
                                              : ", not a value");
    }
    return false;
}

// A NUL byte cuts a path or a name short wherever it reaches the system, so no text may hold one;
// the value is not shown, as it would reach the terminal with the NUL.
bool SettingsReader::CheckedText(std::string_view section, std::string_view key, const toml::node& value)
{
    if (value.as_string()->get().find('\0') == std::string::npos) {
        return true;
    }
    Expect(section, key, value, "a text without NUL characters (\\u0000)", false);
    return false;
}

// Leaves no note in m_known, so a key asked for only here is still reported by Unknown.
bool SettingsReader::Has(std::string_view section, std::string_view key) const
{
    const toml::table* part = m_table[section].as_table();
    return part && part->contains(key);
}

void SettingsReader::Expect(std::string_view section, std::string_view key, const toml::node& value,
                            std::string_view expected, bool showValue)
{
    if (!m_error.empty()) {
        return;
    }
    std::ostringstream line;
    line << m_source << ": [" << section << "] " << key;
    if (showValue) {
        line << " = " << Shown(value);
    }
    line << ": expected " << expected;
    m_error = line.str();
}

// Reports a value by its name instead of its node. The lookup bypasses Find, so it does not make
// the key known; an absent value gives the same line without the "= value" part.
void SettingsReader::Fail(std::string_view section, std::string_view key, std::string_view expected, bool showValue)
{
    const toml::table* part = m_table[section].as_table();
    const toml::node* value = part ? part->get(key) : nullptr;
    if (value) {
        Expect(section, key, *value, expected, showValue);
    } else if (m_error.empty()) {
        m_error = m_source + ": [" + std::string(section) + "] " + std::string(key) + ": expected " + std::string(expected);
    }
}

std::string SettingsReader::Text(std::string_view section, std::string_view key, const std::string& fallback)
{
    const toml::node* value = Find(section, key);
    if (!value) {
        return fallback;
    }
    if (!value->is_string()) {
        Expect(section, key, *value, "a text in double quotes");
        return fallback;
    }
    return CheckedText(section, key, *value) ? value->as_string()->get() : fallback;
}

std::string SettingsReader::Secret(std::string_view section, std::string_view key, std::string_view expected)
{
    const toml::node* value = Find(section, key);
    if (!value) {
        return {};
    }
    if (!value->is_string()) {
        Expect(section, key, *value, expected, false);
        return {};
    }
    return value->as_string()->get();
}

// Both limits are included. The fallback is returned unchecked, so it may lie outside them.
std::int64_t SettingsReader::Number(std::string_view section, std::string_view key, std::int64_t fallback,
                                    std::int64_t min, std::int64_t max)
{
    const toml::node* value = Find(section, key);
    if (!value) {
        return fallback;
    }
    const std::string expected = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (!value->is_integer()) {
        Expect(section, key, *value, expected);
        return fallback;
    }
    const std::int64_t number = value->as_integer()->get();
    if (number < min || number > max) {
        Expect(section, key, *value, expected);
        return fallback;
    }
    return number;
}

double SettingsReader::Decimal(std::string_view section, std::string_view key, double fallback, double min,
                               double max)
{
    const toml::node* value = Find(section, key);
    if (!value) {
        return fallback;
    }
    const std::string expected = fmt::format("a number from {} to {}", min, max);
    if (!value->is_number()) {
        Expect(section, key, *value, expected);
        return fallback;
    }
    // TOML keeps 2 and 2.0 as different types; both are accepted here.
    const double number = value->is_integer() ? static_cast<double>(value->as_integer()->get())
                                              : value->as_floating_point()->get();
    // Written as a negation so that nan, which TOML allows and which fails both comparisons, is
    // refused.
    if (!(number >= min && number <= max)) {
        Expect(section, key, *value, expected);
        return fallback;
    }
    return number;
}

bool SettingsReader::Flag(std::string_view section, std::string_view key, bool fallback)
{
    const toml::node* value = Find(section, key);
    if (!value) {
        return fallback;
    }
    if (!value->is_boolean()) {
        Expect(section, key, *value, "true or false");
        return fallback;
    }
    return value->as_boolean()->get();
}

std::vector<std::string> SettingsReader::Texts(std::string_view section, std::string_view key,
                                               std::vector<std::string> fallback)
{
    const toml::node* value = Find(section, key);
    if (!value) {
        return fallback;
    }
    const toml::array* array = value->as_array();
    std::vector<std::string> out;
    for (std::size_t i = 0; array && i < array->size(); ++i) {
        if (!(*array)[i].is_string()) {
            array = nullptr;
            break;
        }
        if (!CheckedText(section, key, (*array)[i])) {
            return fallback;
        }
        out.push_back((*array)[i].as_string()->get());
    }
    if (!array) {
        Expect(section, key, *value, "an array of texts, such as [\"/dev/ttyUSB0\"]");
        return fallback;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> SettingsReader::TextTable(std::string_view section)
{
    m_known.emplace(std::string(section), "*");
    std::vector<std::pair<std::string, std::string>> out;
    if (!CheckedSection(section)) {
        return out;
    }
    for (const auto& [key, value] : *m_table[section].as_table()) {
        if (!value.is_string()) {
            Expect(section, key.str(), value, "a text in double quotes");
            continue;
        }
        if (CheckedText(section, key.str(), value)) {
            out.emplace_back(std::string(key.str()), value.as_string()->get());
        }
    }
    return out;
}

std::vector<std::string> SettingsReader::Unknown() const
{
    std::vector<std::string> lines;
    for (const auto& [name, part] : m_table) {
        const std::string section(name.str());
        const bool knownSection = std::any_of(m_known.begin(), m_known.end(),
                                              [&](const auto& known) { return known.first == section; });
        // A known name that is a plain value instead of a section lands here as well, as an
        // unknown key.
        if (!knownSection || !part.is_table()) {
            lines.push_back(m_source + ": unknown " + (part.is_table() ? "section [" + section + "]" : "key " + section) +
                            " (ignored)");
            continue;
        }
        if (m_known.count({section, "*"}) != 0) {
            continue;
        }
        for (const auto& [key, value] : *part.as_table()) {
            (void)value;
            // If only "extra" was asked for in [ports], a table holding "extra" and "exta" there
            // gives one line, about [ports] exta.
            if (m_known.count({section, std::string(key.str())}) == 0) {
                lines.push_back(m_source + ": unknown key [" + section + "] " + std::string(key.str()) + " (ignored)");
            }
        }
    }
    return lines;
}

}  // namespace host
