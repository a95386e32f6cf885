/*
 * Checks the path from a tagged string to the area it covers: the parser splits the string into
 * runs of one colour and weight, the layout places those runs on lines, and the drawn bounds
 * anchor the result in a box. The layout tests measure with estimated metrics instead of a font,
 * so each expected width follows from the letter count and the font size.
 */
#include "engine/RichText.h"
#include "engine/TextLayout.h"

#include <gtest/gtest.h>

namespace {

using engine::Color;

TEST(RichTextTest, ColourAndBoldTagsBecomeRuns)
{
    const Color base = Color::White();
    // Colours nest: closing the inner one returns to the enclosing colour, so "d" is green again
    // and forms a run of its own instead of joining "b".
    const auto runs = engine::ParseRichText(R"(a<color=green>b<color="#FF0000">c</color>d</color><b>e</b>)", base, false);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[0].color, base);
    EXPECT_EQ(runs[1].text, "b");
    // The name green stands for half intensity, so it differs from #00FF00.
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
    // A closing tag that has nothing to close is removed, unlike the unknown tags above, which
    // stay visible.
    EXPECT_EQ(engine::StripRichText("</color></b>z"), "z");
    EXPECT_FALSE(engine::ParseColor("#12345").has_value());
    // Eight digits carry alpha in the last pair: 0x80 is 128 of 255.
    EXPECT_EQ(engine::ParseColor("#00FF0080")->a, 128 / 255.0f);
}

TEST(TextLayoutTest, WrapsAtWordsKeepsBreaksAndSplitsLongWords)
{
    const engine::EstimatedTextMetrics metrics;  // 0.55 em per Latin letter
    engine::TextLayoutOptions options;
    options.fontSize = 20;  // 11 units per letter
    options.wrap = true;
    options.maxWidth = 60;
    // Five letters take 55 of the 60 units and six would take 66. So "aaa bbb" breaks at its
    // blank, and the ten d's split into two fives, starting on a fresh line instead of filling up
    // the one with "cc".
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
    // A run's x counts from the start of its line, so the second run begins at 22, where the first
    // ends.
    EXPECT_FLOAT_EQ(layout.lines[0].runs[1].x, layout.lines[0].runs[0].width);
    EXPECT_FLOAT_EQ(layout.width, 4 * 11.0f);
}


// Joins the runs of a line, so that its text can be compared however the colours divide it.
std::string LineText(const engine::LaidOutLine& line)
{
    std::string text;
    for (const auto& run : line.runs) {
        text += run.text;
    }
    return text;
}

// With the estimate, a Latin letter is 0.55 em wide and the ellipsis (a wide character) 1 em.
TEST(TextLayoutTest, TooWideLinesShrinkThenEndInAnEllipsis)
{
    struct Case {
        const char* text;
        int fontSize;
        // With 0 the line is not shrunk: those rows keep size 20 and go straight to the ellipsis.
        int minFontSize;
        bool ellipsis;
        float maxWidth;
        const char* shown;
        int drawnSize;
        float width;
    };
    // Shrinking stops at the largest size that fits: for 166 units, size 31 would need 170.5 and
    // size 30 needs 165. The ellipsis is paid for first: at size 20 and 100 units it leaves 80,
    // enough for seven letters of 11, which makes 97 in all.
    const Case cases[] = {
        {"ABCDEFGHIJ", 40, 20, true, 300, "ABCDEFGHIJ", 40, 220},         // fits as it is
        {"ABCDEFGHIJ", 40, 20, true, 166, "ABCDEFGHIJ", 30, 165},         // 10 letters of 16.5 at size 30
        {"ABCDEFGHIJ", 40, 20, true, 100, "ABCDEFG\u2026", 20, 97},       // 7 letters of 11 and 20
        {"ABCDEFGHIJ", 40, 20, false, 100, "ABCDEFGHIJ", 20, 110},        // smallest size, runs over
        {"ABCD EFGH", 20, 0, true, 70, "ABCD\u2026", 20, 64},              // the blank before the cut goes
        {"<color=red>ABCDEFGH</color>IJ", 20, 0, true, 70, "ABCD\u2026", 20, 64},
        {"\uAC00\uB098\uB2E4\uB77C\uB9C8", 20, 0, true, 70, "\uAC00\uB098\u2026", 20, 60},  // whole characters
    };
    const engine::EstimatedTextMetrics metrics;
    for (const Case& c : cases) {
        engine::TextLayoutOptions options;
        options.fontSize = c.fontSize;
        options.minFontSize = c.minFontSize;
        options.ellipsis = c.ellipsis;
        options.maxWidth = c.maxWidth;
        const auto layout = engine::LayOutText(c.text, Color::White(), options, metrics);
        ASSERT_EQ(layout.lines.size(), 1u) << c.text;
        EXPECT_EQ(LineText(layout.lines[0]), c.shown) << c.text;
        EXPECT_EQ(layout.fontSize, c.drawnSize) << c.text;
        EXPECT_NEAR(layout.width, c.width, 0.01f) << c.text;
        // The line height follows the size actually drawn, so the row shrunk from 40 to 30 has
        // lines of 36, not 48.
        EXPECT_NEAR(layout.lineHeight, c.drawnSize * 1.2f, 0.01f) << c.text;
    }
    engine::TextLayoutOptions red;
    red.fontSize = 20;
    red.ellipsis = true;
    red.maxWidth = 70;
    const auto cut = engine::LayOutText("<color=red>ABCDEFGH</color>IJ", Color::White(), red, metrics);
    // The cut falls inside the red part, and the ellipsis takes that colour and joins its run
    // instead of adding one in the base colour.
    ASSERT_EQ(cut.lines[0].runs.size(), 1u);
    EXPECT_EQ(cut.lines[0].runs[0].color, (Color{1, 0, 0, 1}));
}

TEST(TextLayoutTest, DrawnBoundsFollowTheAnchor)
{
    const engine::EstimatedTextMetrics metrics;
    engine::TextLayoutOptions options;
    options.fontSize = 20;  // "AB": 22 wide, lines 24 apart
    const auto layout = engine::LayOutText("AB", Color::White(), options, metrics);
    const engine::Rect box{-50, -20, 100, 40};
    struct Case {
        engine::TextAnchor anchor;
        engine::Rect drawn;
    };
    // A rectangle starts at its lower left corner and y grows upwards. The box ends at 50 and 20,
    // so the upper right anchor gives x = 50 - 22 = 28 and y = 20 - 24 = -4.
    const Case cases[] = {
        {engine::TextAnchor::MiddleCenter, {-11, -12, 22, 24}},
        {engine::TextAnchor::UpperRight, {28, -4, 22, 24}},
        {engine::TextAnchor::LowerLeft, {-50, -20, 22, 24}},
    };
    for (const Case& c : cases) {
        const engine::Rect drawn = engine::DrawnBounds(layout, box, c.anchor);
        EXPECT_NEAR(drawn.x, c.drawn.x, 0.01f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(drawn.y, c.drawn.y, 0.01f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(drawn.width, c.drawn.width, 0.01f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(drawn.height, c.drawn.height, 0.01f) << static_cast<int>(c.anchor);
    }
    // Two lines, the wider one decides the width; the empty text covers nothing.
    const auto two = engine::LayOutText("A\nABCD", Color::White(), options, metrics);
    const engine::Rect both = engine::DrawnBounds(two, box, engine::TextAnchor::UpperLeft);
    EXPECT_NEAR(both.width, 44, 0.01f);
    // Two lines of 24 exceed the box height of 40, and the bounds report the full 48 without
    // clipping.
    EXPECT_NEAR(both.height, 48, 0.01f);
    EXPECT_EQ(engine::DrawnBounds(engine::LayOutText("", Color::White(), options, metrics), box,
                                  engine::TextAnchor::UpperLeft).width, 0);
}

}  // namespace
