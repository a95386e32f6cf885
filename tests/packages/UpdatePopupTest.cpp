// The update check's popup: the list under the update title, the short "nothing to update" popup
// of a check from the settings, and the silent end of the other checks.

#include "PackagePartsFixture.h"

#include "packages/UpdatePopup.h"

namespace {

// Ends without a line break: the expected texts add one before the first entry, and each entry
// then ends with its own.
constexpr const char* kUpdateTitle =
    "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
    "<color=\"#FF0000\">UPDATE LIST</color>";

class UpdatePopupTest : public PackagePartsFixture {
protected:
    UpdatePopupTest()
    {
        // Set before a test builds its UpdatePopup from these hooks. Each call adds one entry to
        // both lists, so states[i] is the return state of popups[i].
        hooks.ShowUpdatePopup = [this](const std::string& text, bool isLong, int state) {
            popups.push_back({text, isLong});
            states.push_back(state);
        };
    }

    std::vector<int> states;
};

TEST_F(UpdatePopupTest, TheCheckEndsWithThePopupItsCallerWants)
{
    // A found line brings up the long popup whatever the two flags say. With no lines, only popup
    // = true with boot = false gives the short text; the other two pairs tried end silently.
    const struct Case {
        const char* what;
        bool popup;
        bool boot;
        std::vector<std::string> lines;
        std::optional<Popup> shown;  // none: only the busy overlay is released
    } cases[] = {
        {"from the settings, nothing found", true, false, {}, Popup{"THERE IS NO LIST OF UPDATES.\n", false}},
        {"on entering the command post, nothing found", true, true, {}, std::nullopt},
        {"without a popup, nothing found", false, false, {}, std::nullopt},
        {"from the settings, two found", true, false, {"LAUNCHER VER 1.0.1", "ALPHA VER 1.2.10"},
         Popup{std::string(kUpdateTitle) + "\nLAUNCHER VER 1.0.1\nALPHA VER 1.2.10\n", true}},
        {"on entering the command post, one found", true, true, {"BRAVO VER 2.0.0"},
         Popup{std::string(kUpdateTitle) + "\nBRAVO VER 2.0.0\n", true}},
        {"without a popup, one found", false, false, {"BRAVO VER 2.0.0"},
         Popup{std::string(kUpdateTitle) + "\nBRAVO VER 2.0.0\n", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorders belong to the fixture and outlive a pass of the loop, so the previous
        // case's calls must go first.
        popups.clear();
        runBusy.clear();
        states.clear();
        UpdatePopup popup(hooks);
        popup.Start(c.popup, c.boot);
        for (const std::string& line : c.lines) {
            popup.AddLine(line);
        }
        // 7 rather than 0, so that a state left at zero instead of passed through would show.
        popup.PopupStep(7);
        if (!c.shown) {
            EXPECT_TRUE(popups.empty());
            // Exactly one call, with false: a second release would fail here too.
            EXPECT_EQ(runBusy, std::vector<bool>{false});
            // The checks below read c.shown, which is empty in this case.
            continue;
        }
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].text, c.shown->text);
        EXPECT_EQ(popups[0].isLong, c.shown->isLong);
        EXPECT_EQ(states, std::vector<int>{7}) << "the popup closes back to the state the check started from";
        EXPECT_EQ(popup.stringBuilder(), c.shown->text);
    }
}

TEST_F(UpdatePopupTest, ANewCheckStartsWithAnEmptyList)
{
    UpdatePopup popup(hooks);
    popup.Start(true, false);
    popup.AddLine("ALPHA VER 1.0.0");
    // No PopupStep in between, so it is Start itself that must drop ALPHA's line.
    popup.Start(true, false);
    EXPECT_TRUE(popup.stringBuilder().empty());
    popup.PopupStep(0);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "THERE IS NO LIST OF UPDATES.\n");
}

}  // namespace
