#pragma once
// Typed, checked reading of the deployment settings' TOML table: each value is looked up by its
// section and key, must have the expected type and lie in its range, and is recorded as known, so
// that whatever was not asked for (a misspelt key or section) can be reported. The first problem
// found is kept as a one-line error naming the file, the key, the value and what is expected.

#include <toml++/toml.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class SettingsReader {
public:
    SettingsReader(const toml::table& table, std::string sourceName);

    std::string Text(std::string_view section, std::string_view key, const std::string& fallback);
    // A text whose value must never be shown (a key): an error names the key only.
    std::string Secret(std::string_view section, std::string_view key,
                       std::string_view expected = "a text of hexadecimal digits");
    std::int64_t Number(std::string_view section, std::string_view key, std::int64_t fallback, std::int64_t min,
                        std::int64_t max);
    // A whole or decimal number; nan and the infinities are outside every range.
    double Decimal(std::string_view section, std::string_view key, double fallback, double min, double max);
    bool Flag(std::string_view section, std::string_view key, bool fallback);
    // An array of texts; fallback when the key is absent.
    std::vector<std::string> Texts(std::string_view section, std::string_view key, std::vector<std::string> fallback);
    // Every member of a section whose keys are free (names of device files), each a text.
    std::vector<std::pair<std::string, std::string>> TextTable(std::string_view section);
    bool Has(std::string_view section, std::string_view key) const;

    // Records a problem found by the caller (a value of the right type but not allowed).
    void Fail(std::string_view section, std::string_view key, std::string_view expected, bool showValue = true);

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // A line for each section or key that nothing read.
    std::vector<std::string> Unknown() const;

private:
    const toml::node* Find(std::string_view section, std::string_view key);
    // Whether the section is there as a table; one of another kind is an error.
    bool CheckedSection(std::string_view section);
    // Whether a text value is one the system can use; one that is not is an error.
    bool CheckedText(std::string_view section, std::string_view key, const toml::node& value);
    void Expect(std::string_view section, std::string_view key, const toml::node& value, std::string_view expected,
                bool showValue = true);

    const toml::table& m_table;
    std::string m_source;
    std::set<std::pair<std::string, std::string>> m_known;  // (section, key); key "*" for free sections
    std::string m_error;
};

}  // namespace host
