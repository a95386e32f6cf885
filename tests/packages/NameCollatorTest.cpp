// The order of content names on the A-Z tab: dictionary order for Latin names whatever their
// case or accents, Latin before Hangul, Hangul in 가나다 order, an unnamed content first, and
// names that collate equal left in the order they came. The expectations are the root order's,
// which a process gets from a locale without a language of its own (as "C" or "POSIX"); a Korean
// locale would put Hangul first on purpose.

#include "packages/NameCollator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Sorted(const NameCollator& collator, const std::vector<std::string>& names)
{
    std::vector<std::string> sorted;
    for (const std::size_t i : collator.Order(names)) {
        sorted.push_back(names.at(i));
    }
    return sorted;
}

TEST(NameCollatorTest, SortsNamesInDictionaryOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // Worked out by hand from the alphabets, not from a collator: character codes would put every
    // capital before every small letter and "é" after "z".
    const Case cases[] = {
        {"case does not split the alphabet",
         {"delta", "Charlie", "bravo", "Echo", "ALPHA"},
         {"ALPHA", "bravo", "Charlie", "delta", "Echo"}},
        {"an accented letter sorts with its base letter",
         {"Foxtrot", "école", "Delta"},
         {"Delta", "école", "Foxtrot"}},
        {"Latin names come before Hangul names",
         {"사격장", "Zulu", "가나다", "apple"},
         {"apple", "Zulu", "가나다", "사격장"}},
        {"Hangul names in 가나다 order",
         {"하늘", "다리", "나무", "가방", "마을"},
         {"가방", "나무", "다리", "마을", "하늘"}},
        {"a longer name after its own beginning",
         {"SNIPER RANGE 2", "SNIPER", "SNIPER RANGE"},
         {"SNIPER", "SNIPER RANGE", "SNIPER RANGE 2"}},
        {"an unnamed content first", {"Bravo", "", "alpha", "가방"}, {"", "alpha", "Bravo", "가방"}},
        {"nothing to sort", {}, {}},
    };
    const NameCollator collator;
    for (const Case& c : cases) {
        EXPECT_EQ(Sorted(collator, c.names), c.expected) << c.what;
    }
}

TEST(NameCollatorTest, EqualNamesKeepTheirInputOrder)
{
    const NameCollator collator;
    // Positions, not names, show stability: the two "Bravo" and the two empty names are told
    // apart only by where they stood.
    const std::vector<std::string> names{"Bravo", "", "Alpha", "Bravo", "", "가방", "Alpha"};
    const std::vector<std::size_t> expected{1, 4, 2, 6, 0, 3, 5};
    EXPECT_EQ(collator.Order(names), expected);
}

TEST(NameCollatorTest, SortKeysCompareLikeTheOrder)
{
    // A key is compared as plain bytes, so it must carry the name order on its own (the
    // terminating zero left off, or an empty name would not come first).
    const NameCollator collator;
    EXPECT_LT(collator.SortKey("apple"), collator.SortKey("Banana"));
    EXPECT_LT(collator.SortKey("Zulu"), collator.SortKey("가방"));
    EXPECT_LT(collator.SortKey(""), collator.SortKey("A"));
    EXPECT_EQ(collator.SortKey("Same"), collator.SortKey("Same"));
}

}  // namespace
