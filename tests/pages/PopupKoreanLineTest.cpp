// Every text the notice popup shows, with the Korean line under it: the English exactly as the
// popup must show it (the openers' texts compared with those words), the Korean line in its own
// smaller text below, laid out with the real fonts inside the dialog and clear of the title, the
// English and the buttons. A text that already holds Korean, or one the launcher has no line for,
// shows no second line and keeps the whole text area.

#include "support/LauncherFixture.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "packages/FactoryReset.h"
#include "packages/InstallerTransfer.h"
#include "packages/UpdatePopup.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs a table of popup texts through the one notice popup and then measures the scene objects it
// produced. Cases() takes the texts from the live pages and the packages' constants and pairs them
// with literal expectations. The test opens the popup for each row, lets the main loop step, finds
// the English and Korean objects by path, and compares their text and their edges through BoxOf.
// All rows share one launcher, so each pass has to close the popup before the next opens it.
const std::string kShort = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/";
// The two prefixes stop at different depths: the short one ends at the mask that frames its
// dialog, while the long one ends a level above its "Background Image", "Scroll View" and "Scroll
// Hint".
const std::string kLong = "Canvas/NoticeUIPanel/Long Notice/";

// Edges in world coordinates with y growing upwards, so top is the larger number and "A is under
// B" reads A.top <= B.bottom.
struct Box {
    float left, right, bottom, top;
};

// Takes the world position as the middle of the object and goes half the size each way: a centre y
// of 100 with a height of 40 gives bottom 80 and top 120. Scale and rotation are not applied, so
// edges compare correctly only between objects that have neither.
Box BoxOf(const engine::GameObject& object)
{
    const engine::Vector2 centre = object.WorldPosition();
    const engine::Vector2 size = object.Size();
    return {centre.x - size.x / 2, centre.x + size.x / 2, centre.y - size.y / 2, centre.y + size.y / 2};
}

// Keeping the opener's text apart from the expected words makes a changed opener fail the
// comparison instead of silently changing what is expected.
struct Case {
    const char* what;
    std::string shown;    // what the opener puts into the popup
    std::string english;  // the words the popup must show
    // Chooses the panel the test looks in as well as the form the popup is opened in, so a wrong
    // value reads the texts of the panel that was not opened.
    bool isLong;
    std::string korean;   // empty: no Korean line
};

// Dereferences the page singletons, so it may be called only while a launcher exists. The strings
// are copied into the rows, which therefore do not depend on the pages afterwards.
std::vector<Case> Cases()
{
    const LauncherUINoticePage& notice = *LauncherUINoticePage::Instance();
    const LauncherUIPackageManagerPage& packages = *LauncherUIPackageManagerPage::Instance();
    // Rows below use entries 1, 9, 11 and 14 of these 15; entry 11 serves three rows, alone and
    // with each of the two factory folder messages after a blank line.
    const std::array<std::string, 15>& progress = LauncherUIUpdatePage::Instance()->strTexts;
    // Title, line break, then one content line with its own line break. The final break belongs to
    // the text, and the expected words must end with it too.
    const std::string updates = std::string(UpdatePopup::strUpdateTitle) + "\nSNIPER RANGE VER 1.0.2\n";
    return {
        {"network error", notice.strNetUpdateError, "COULD NOT CONNECT\nTO SERVER.", false,
         "서버에 연결할 수 없습니다."},
        {"install check error", notice.strInstallCheckError, "IT CANNOT\nBE INSTALLED.", false,
         "설치할 수 없습니다."},
        {"launcher update question", GameSettingPage::strUpdateQuestion, "UPDATE CHECK?", false,
         "업데이트를 확인하시겠습니까?"},
        {"factory reset question", GameSettingPage::strFactoryResetQuestion,
         "FACTORY RESET?\n(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)", false,
         "공장 초기화를 진행하시겠습니까?\n(설정은 초기값으로 저장됩니다.)"},
        {"setting reset question", GameSettingPage::strSettingResetQuestion,
         "SETTING RESET?\n(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)", false,
         "설정을 초기화하시겠습니까?\n(설정은 초기값으로 저장됩니다.)"},
        {"uninstall question", fmt::format("{}\n{}?", packages.strUninstall, "SKEET DUEL(MASTER)"),
         "UNINSTALL\nSKEET DUEL(MASTER)?", false, "이 콘텐츠를 삭제하시겠습니까?"},
        {"install question", fmt::format("{}\n{}?", packages.strInstall, "BALLOON POP"), "INSTALL\nBALLOON POP?",
         false, "이 콘텐츠를 설치하시겠습니까?"},
        {"update list", updates,
         "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
         "<color=\"#FF0000\">UPDATE LIST</color>\nSNIPER RANGE VER 1.0.2\n",
         true, "새 업데이트가 있습니다. 변경 내용은 홈페이지를 참고하십시오. 업데이트하시겠습니까?"},
        {"nothing to update", std::string(UpdatePopup::strNotUpdateTitle) + "\n", "THERE IS NO LIST OF UPDATES.\n",
         false, "업데이트할 항목이 없습니다."},
        {"update run complete", progress[9], "DOWNLOAD AND UPDATE\nIS COMPLETE.", false,
         "다운로드와 업데이트가 완료되었습니다."},
        {"launcher update downloaded", progress[14],
         "DOWNLOAD AND\nUPDATE IS COMPLETE.\nI DOWNLOADED\nTHE LAUNCHER UPDATE FILE.\nTHE NEXT TIME THE VLX IS TURNED "
         "ON,\nTHE LAUNCHER UPDATE PROCEEDS.\n(IF YOU WANT TO UPDATE THE LAUNCHER IMMEDIATELY,\nSELECT CLOSE AND TURN "
         "THE VLX OFF AND ON)",
         true,
         "다운로드와 업데이트가 완료되었습니다. 런처 업데이트 파일을 받았으며, 다음에 VLX를 켤 때 런처가 "
         "업데이트됩니다. (바로 업데이트하려면 닫기를 누르고 VLX를 껐다 켜십시오.)"},
        {"factory reset complete", progress[11], "FACTORY RESET COMPLETE.", false, "공장 초기화가 완료되었습니다."},
        {"factory reset without its contents", progress[11] + "\n\n" + FactoryReset::strFactoryFolderMissing,
         "FACTORY RESET COMPLETE.\n\nTHE BASIC CONTENTS\nWERE NOT FOUND.", false,
         "공장 초기화가 완료되었습니다.\n기본 콘텐츠를 찾을 수 없습니다."},
        {"factory reset copy failed", progress[11] + "\n\n" + FactoryReset::strFactoryCopyFailed,
         "FACTORY RESET COMPLETE.\n\nTHE BASIC CONTENTS\nCOULD NOT BE COPIED.", false,
         "공장 초기화가 완료되었습니다.\n기본 콘텐츠를 복사하지 못했습니다."},
        {"some installs failed", std::string(LauncherUIUpdatePage::strSomeFailed) + "\nALPHA\nBRAVO",
         "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nALPHA\nBRAVO", false, "일부 콘텐츠를 설치하지 못했습니다."},
        {"launcher downloaded, some installs failed",
         progress[1] + "\n\n" + LauncherUIUpdatePage::strSomeFailed + "\nALPHA",
         "DOWNLOAD COMPLETE.\nTHE UPDATE WILL PROCEED ON THE NEXT BOOT.\n\nSOME CONTENTS\nCOULD NOT BE "
         "INSTALLED.\nALPHA",
         true, "다운로드가 완료되었습니다. 다음 부팅 때 업데이트가 진행됩니다.\n일부 콘텐츠를 설치하지 못했습니다."},
        {"no room for a download", InstallerTransfer::strNoSpace, "NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.", false,
         "저장 공간이 부족하여 다운로드할 수 없습니다."},
        {"sensor board missing (already in both languages)", LauncherUISensorPage::strNotConnectedNotice,
         LauncherUISensorPage::strNotConnectedNotice, false, ""},
        {"a text the launcher has no line for", "CHECK THE CABLE.", "CHECK THE CABLE.", false, ""},
    };
}

class PopupKoreanLineTest : public ::testing::Test {
protected:
    PopupKoreanLineTest()
    {
        launcher.Step(1);
        // Set after the first step, so the test starts from SETTING whatever state that step left
        // behind.
        LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    }
    engine::GameObject& Find(const std::string& path)
    {
        engine::GameObject* object = launcher.World().FindPath(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    engine::Text& TextAt(const std::string& path) { return *Find(path).GetComponent<engine::Text>(); }

    // As a member it is built before the constructor body and outlives the test body, which is
    // what Cases() and the object references rely on.
    LauncherFixture launcher;
};

TEST_F(PopupKoreanLineTest, EveryPopupTextShowsItsKoreanLineInsideTheDialog)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    for (const Case& c : Cases()) {
        // The checks below mostly carry on after a failure, so the row's name is needed to tell
        // which text failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, c.english);
        notice->SetLastState(GAME_STATE::SETTING);
        notice->StartShow(c.isLong);
        notice->SetNoticeText(c.shown);
        notice->SetNoticeButton(c.isLong ? 1 : 0);
        // Text, activity and sizes are read only after the main loop has run with the new text,
        // not straight after the setters.
        launcher.Step(3);

        const std::string panel = c.isLong ? kLong : kShort;
        engine::Text& english =
            TextAt(panel + (c.isLong ? "Scroll View/Viewport/Content/Long Info Text" : "Short InfoText"));
        engine::Text& korean = TextAt(panel + (c.isLong ? "Long Korean Text" : "Short Korean Text"));
        EXPECT_EQ(english.text, c.english);
        // Checks both directions: a missing Korean line fails, and so does one left showing from
        // the row before.
        EXPECT_EQ(korean.Object().ActiveInHierarchy(), !c.korean.empty());
        if (c.korean.empty()) {
            // Only the short panel has a fixed height to compare; both rows without Korean are
            // short.
            if (!c.isLong) {
                EXPECT_EQ(english.Object().Size().y, 480) << "the English has the whole text area";
            }
            // The continue skips the Close at the end of the loop, so this path needs its own.
            notice->Close();
            continue;
        }
        EXPECT_EQ(korean.text, c.korean);
        EXPECT_LT(korean.fontSize, english.fontSize) << "the Korean line is the smaller one";
        const Box line = BoxOf(korean.Object());
        // Half a unit of slack absorbs rounding: in a box 60 high, a text needing 60.5 passes and
        // one needing 60.6 fails.
        EXPECT_LE(korean.PreferredHeight(), line.top - line.bottom + 0.5f) << "the Korean line fits its box";
        // The long English sits in scrolled content and may be taller than its view, so the scroll
        // view's edge is the limit here, not the text's own box.
        if (c.isLong) {
            const Box dialog = BoxOf(Find(kLong + "Background Image"));
            EXPECT_GE(line.left, dialog.left);
            EXPECT_LE(line.right, dialog.right);
            EXPECT_LE(line.top, BoxOf(Find(kLong + "Scroll View")).bottom) << "under the scrolled English";
            EXPECT_GE(line.bottom, BoxOf(Find(kLong + "Scroll Hint")).top);
        } else {
            // The prefix ends in a slash, so this lookup relies on FindPath accepting one and
            // returning the mask itself.
            const Box dialog = BoxOf(Find(kShort));
            const Box text = BoxOf(english.Object());
            EXPECT_GE(line.left, dialog.left);
            EXPECT_LE(line.right, dialog.right);
            // From here the checks form a chain from top to bottom: title, English, Korean,
            // button. Touching edges pass, overlapping ones fail.
            EXPECT_GE(text.top - text.bottom + 0.5f, english.PreferredHeight()) << "the English is not cut";
            EXPECT_LE(text.top, BoxOf(Find(kShort + "Title Text")).bottom) << "the English under the title";
            EXPECT_LE(line.top, text.bottom) << "the Korean under the English";
            const Box button = BoxOf(Find(kShort + "Button GameObjects/Close Button"));
            EXPECT_GE(line.bottom, button.top) << "the Korean above the buttons";
        }
        notice->Close();
    }
}

}  // namespace
