#include "packages/NameCollator.h"

#include "engine/Log.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>
#include <string_view>

NameCollator::NameCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    // A process without a language ("C", "POSIX") would get ICU's ASCII-like POSIX tailoring
    // (every capital before every small letter); the root order is the dictionary order then.
    const icu::Locale& system = icu::Locale::getDefault();
    const bool posix = std::string_view(system.getName()) == "en_US_POSIX" || *system.getLanguage() == '\0';
    m_collator.reset(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : system, status));
    if (U_FAILURE(status)) {
        // The root order still places Latin and Hangul by their alphabets.
        status = U_ZERO_ERROR;
        m_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (U_FAILURE(status)) {
        engine::Log::Error("NameCollator: no collator ({}); names sort by character codes", u_errorName(status));
        m_collator.reset();
    }
}

NameCollator::~NameCollator() = default;

std::string NameCollator::SortKey(const std::string& name) const
{
    if (!m_collator) {
        return name;
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    std::string key(64, '\0');
    for (;;) {
        const int32_t needed = m_collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                                      static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            // The key ends with its terminating zero, which carries no order.
            key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

std::vector<std::size_t> NameCollator::Order(const std::vector<std::string>& names) const
{
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        keys.push_back(SortKey(name));
    }
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}
