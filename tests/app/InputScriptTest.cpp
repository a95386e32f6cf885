/*
 * Checks that a parsed input script hands out its lines once their time has come, and that a
 * malformed line is refused with an error naming script and line number.
 */
#include "app/InputScript.h"

#include <gtest/gtest.h>

namespace {

TEST(InputScriptTest, LinesComeDueInTimeOrder)
{
    std::string error;
    // The 6 s key stands before the 2.5 s tap, so the tap coming out first shows that time
    // decides, not position.
    auto script = InputScript::Parse("# boot, then agree\n6 key S\n\n2.5 tap 540 960\n6 screenshot a.png\n", "s", error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->TakeDue(2.4).empty());
    const auto tap = script->TakeDue(150 * (1.0 / 60.0));  // 2.5 s as the fixed clock sums it
    ASSERT_EQ(tap.size(), 1u);
    EXPECT_EQ(tap[0].kind, InputScriptLine::Kind::Tap);
    EXPECT_FLOAT_EQ(tap[0].x, 540);
    EXPECT_FLOAT_EQ(tap[0].y, 960);
    const auto later = script->TakeDue(10);
    // Both lines are due at 6 s and keep their written order.
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].text, "S");
    EXPECT_EQ(later[1].kind, InputScriptLine::Kind::Screenshot);
    EXPECT_TRUE(script->Done());
}

TEST(InputScriptTest, BadLinesNameTheirPlace)
{
    // The second case opens with an empty line, which still counts, hence s:2.
    const std::pair<const char*, const char*> cases[] = {
        {"1 tap 5\n", "s:1: a tap needs x and y"},
        {"\nx key S\n", "s:2: expected"},
        {"1 jump\n", "s:1: unknown input \"jump\""},
        {"-1 key S\n", "s:1: expected"},
        {"1 key\n", "s:1: a key line needs"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(text, "s", error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

}  // namespace
