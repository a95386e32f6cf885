// Version texts compared part by part, worked out by hand: the cases where reading the digits as
// one integer gives the wrong answer or overflows, missing parts, and texts that are no version.

#include "packages/VersionText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Order {
    const char* older;
    const char* newer;
};

TEST(VersionTextTest, NewerVersionsCompareGreaterPartByPart)
{
    const Order cases[] = {
        {"1.2.10", "1.3"},      // digits as one number: 1210 > 13
        {"1.0.9", "1.0.10"},    // 109 < 1010 agrees, and must stay so
        {"1.0.2", "1.1"},       // 102 > 11
        {"1.9", "2"},           // 19 > 2
        {"0.99999999999999999", "1.0"},  // 17 nines would overflow an int
        {"123456789012345678.1", "123456789012345678.2"},
    };
    for (const Order& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " < " + c.newer);
        const auto older = VersionText::Parse(c.older);
        const auto newer = VersionText::Parse(c.newer);
        ASSERT_TRUE(older && newer);
        EXPECT_LT(*older, *newer);
        EXPECT_GT(*newer, *older);
    }
}

TEST(VersionTextTest, AMissingPartCountsZero)
{
    EXPECT_EQ(*VersionText::Parse("1.0"), *VersionText::Parse("1.0.0"));
    EXPECT_EQ(*VersionText::Parse("2"), *VersionText::Parse("2.0.0.0"));
    EXPECT_EQ(*VersionText::Parse("1.02"), *VersionText::Parse("1.2"));
}

TEST(VersionTextTest, OnlyNumbersBetweenSingleDotsAreVersions)
{
    for (const char* text : {"", "abc", "1..2", ".1", "1.", "1.2a", "-1", "1 .2", "1234567890123456789"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VersionText::Parse(text));
    }
    // The device's own version texts may hold blanks, which are left out.
    EXPECT_EQ(*VersionText::Parse("1. 2 .3", true), *VersionText::Parse("1.2.3"));
    // A device version that is not a number counts as 1000: newer than any usual server version.
    EXPECT_GT(VersionText::Single(1000), *VersionText::Parse("999.9.9"));
}

}  // namespace
