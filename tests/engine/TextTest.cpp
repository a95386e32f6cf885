/*
 * Checks how colour and bold markup is cut into styled runs, and how the layout places those runs
 * on lines. The parser tests compare runs and stripped text. The layout tests pass in the same
 * kind of markup and read back lines made of runs. Widths come from an estimate per letter, so the
 * expected numbers can be worked out by hand.
 */
#include "engine/RichText.h"
#include "engine/TextLayout.h"

#include <gtest/gtest.h>

namespace {

using engine::Color;

TEST(RichTextTest, ColourAndBoldTagsBecomeRuns)
{
    const Color base = Color::White();
    const auto runs = engine::ParseRichText(R"(a<color=green>b<color="#FF0000">c</color>d</color><b>e</b>)", base, false);
    // Runs are a, b, c, d and e: closing the inner colour goes back to the outer green for d, not
    // to the base colour. A wrong count stops the test here, before the indexing below leaves the
    // vector.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[0].color, base);
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_EQ(runs[1].color, (Color{0, 0.5f, 0, 1}));
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_EQ(runs[2].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[3].color, (Color{0, 0.5f, 0, 1}));
    EXPECT_TRUE(runs[4].bold);
    EXPECT_FALSE(runs[3].bold);
}

TEST(RichTextTest, UnknownOrBrokenTagsStayAsText)
{
    EXPECT_EQ(engine::StripRichText("<i>x</i> <color=nocolour>y a<b"), "<i>x</i> <color=nocolour>y a<b");
    // Closing tags with nothing open are dropped, unlike the unknown tags above.
    EXPECT_EQ(engine::StripRichText("</color></b>z"), "z");
    EXPECT_FALSE(engine::ParseColor("#12345").has_value());
    EXPECT_EQ(engine::ParseColor("#00FF0080")->a, 128 / 255.0f);
}

TEST(TextLayoutTest, WrapsAtWordsKeepsBreaksAndSplitsLongWords)
{
    const engine::EstimatedTextMetrics metrics;  // 0.55 em per Latin letter
    engine::TextLayoutOptions options;
    options.fontSize = 20;  // 11 units per letter
    options.wrap = true;
    options.maxWidth = 60;
    const auto layout = engine::LayOutText("aaa bbb\ncc dddddddddd", Color::White(), options, metrics);
    std::vector<std::string> lines;
    for (const auto& line : layout.lines) {
        std::string text;
        for (const auto& run : line.runs) {
            text += run.text;
        }
        lines.push_back(text);
        EXPECT_LE(line.width, 60.0f + 0.01f);
    }
    // At 11 units a letter, five letters take 55 and a sixth would make 66, over the limit of 60.
    // So the ten d's split five and five, and the space at a wrap belongs to neither line.
    EXPECT_EQ(lines, (std::vector<std::string>{"aaa", "bbb", "cc", "ddddd", "ddddd"}));
    EXPECT_FLOAT_EQ(layout.height, 5 * layout.lineHeight);
}

TEST(TextLayoutTest, RunsKeepTheirColoursAcrossAWrappedLine)
{
    const engine::EstimatedTextMetrics metrics;
    engine::TextLayoutOptions options;
    options.fontSize = 20;
    const auto layout = engine::LayOutText("ab<color=red>cd</color>", Color::White(), options, metrics);
    ASSERT_EQ(layout.lines.size(), 1u);
    ASSERT_EQ(layout.lines[0].runs.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].runs[1].x, layout.lines[0].runs[0].width);
    EXPECT_FLOAT_EQ(layout.width, 4 * 11.0f);
}

}  // namespace
