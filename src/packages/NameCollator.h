#pragma once
// Orders content names the way a reader expects them in the device's language (dictionary order,
// Korean and Latin names side by side), not by character codes. Built on ICU's collator for the
// process's locale (the root order when the process has no language); sort keys are made once per
// name so that a list of hundreds sorts quickly.

#include <memory>
#include <string>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

class NameCollator {
public:
    NameCollator();
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    // A byte string whose plain order is the collation order of the UTF-8 name.
    std::string SortKey(const std::string& name) const;
    // The permutation that sorts names, stable for names that collate equal.
    std::vector<std::size_t> Order(const std::vector<std::string>& names) const;

private:
    std::unique_ptr<icu::Collator> m_collator;
};
