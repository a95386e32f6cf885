// The command post's notice banner with answers the test gives, frame by frame: when its checks
// start, which answer counts as online, the order of the notice requests, where the ticker wraps
// and that it stops under the progress page.

#include "ContentsTestSupport.h"

#include "support/ScriptedHttpClient.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/AppManager.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const char* kBase = "http://vlx.test";
const std::string kCheck = std::string(kBase) + "/vlx/core/VLX.Netcheck.php";
const std::string kTicker = "Canvas/CommandPostUIPanel/NOTICE_Banner/MASK_Content/TXT_Content";

class CommandPostBannerScriptedTest : public ::testing::Test {
protected:
    CommandPostBannerScriptedTest()
    {
        AppManager::SetContentServer(&server);
        launcher = std::make_unique<LauncherFixture>();
        launcher->Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        commandPost = LauncherUICommandPost::Instance();
    }
    ~CommandPostBannerScriptedTest() override
    {
        launcher.reset();
        AppManager::SetContentServer(nullptr);
    }

    // The banner's requests so far, oldest first (the package manager's own are left out).
    std::vector<std::shared_ptr<host::HttpRequest>> Banner() const
    {
        std::vector<std::shared_ptr<host::HttpRequest>> banner;
        for (const auto& request : http.Requests()) {
            if (request->Url() == kCheck || request->Url().starts_with(std::string(kBase) + "/vlx/notice/")) {
                banner.push_back(request);
            }
        }
        return banner;
    }
    std::size_t Checks() const
    {
        const auto banner = Banner();
        return static_cast<std::size_t>(
            std::count_if(banner.begin(), banner.end(), [](const auto& r) { return r->Url() == kCheck; }));
    }
    static void Answer(const std::shared_ptr<host::HttpRequest>& request, const std::string& body)
    {
        request->AppendData(body.data(), body.size());
        request->Finish(host::HttpRequest::Outcome::Success, 200, {});
    }
    // Online at once: the first check says so and the notice comes back with text.
    void ShowWithNotice(const std::string& text)
    {
        commandPost->StartShow();
        launcher->Step(1);
        const auto check = Banner().back();
        Answer(check, "web check ok");
        ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return Banner().back() != check; }, 10, {}));
        const auto probe = Banner().back();
        Answer(probe, "");
        ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return Banner().back() != probe; }, 10, {}));
        Answer(Banner().back(), text);
        ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return commandPost->notice_Flag; }, 10, {}));
    }
    float TickerX() { return launcher->World().FindPath(kTicker)->LocalPosition().x; }

    ScriptedHttpClient http;
    host::ContentServer server{http, kBase, "0", "DEV-0001"};
    std::unique_ptr<LauncherFixture> launcher;
    LauncherUICommandPost* commandPost = nullptr;
};

// Checks start at 0, 2, 4 s; a body other than "web check ok" is not online, that one is, and
// then the notice picture is probed before the notice text is fetched.
TEST_F(CommandPostBannerScriptedTest, ChecksEveryTwoSecondsAndOnlyTheOkBodyIsOnline)
{
    commandPost->StartShow();
    launcher->Step(1);
    EXPECT_EQ(Checks(), 1U);
    launcher->RunFor(1.9);
    EXPECT_EQ(Checks(), 1U) << "none before 2 s";
    launcher->RunFor(0.2);
    EXPECT_EQ(Checks(), 2U);
    launcher->RunFor(2.0);
    EXPECT_EQ(Checks(), 3U);

    // Each body on a fresh banner routine, whose first check is the newest request.
    const auto restart = [this] {
        commandPost->SetActive(false);
        launcher->Step(1);
        commandPost->SetActive(true);
        launcher->Step(1);
        return Banner().back();
    };
    for (const char* body : {"web check", "WEB CHECK OK", "web check ok\n", ""}) {
        const auto check = restart();
        ASSERT_EQ(check->Url(), kCheck);
        Answer(check, body);
        launcher->Step(2);
        EXPECT_FALSE(commandPost->b_Internet_Check) << '"' << body << '"';
        EXPECT_EQ(Banner().back(), check) << "no notice request after \"" << body << '"';
    }
    const auto check = restart();
    Answer(check, "web check ok");
    launcher->Step(1);
    EXPECT_TRUE(commandPost->b_Internet_Check);
    ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return Banner().back() != check; }, 10, {}));
    const auto probe = Banner().back();
    EXPECT_EQ(probe->Url(), std::string(kBase) + "/vlx/notice/Notice0.png") << "the probe comes first";
    launcher->Step(3);
    EXPECT_EQ(Banner().back(), probe) << "the text waits for the probe";
    probe->Finish(host::HttpRequest::Outcome::HttpError, 404, "not found");
    ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return Banner().back() != probe; }, 10, {}));
    EXPECT_EQ(Banner().back()->Url(), std::string(kBase) + "/vlx/notice/Notice.txt");
    Answer(Banner().back(), "TODAY\nOPEN");
    launcher->Step(2);
    EXPECT_EQ(commandPost->TickerText(), "TODAY          OPEN");
}

// The ticker moves left and goes back to its start once it is past -(width + 37 + 1050); the
// progress page stops it and puts it back.
TEST_F(CommandPostBannerScriptedTest, TickerWrapsPastItsEndAndStopsUnderTheProgressPage)
{
    const float start = TickerX();  // where the scene has it
    ShowWithNotice("A");
    const engine::Text* text = launcher->World().FindPath(kTicker)->GetComponent<engine::Text>();
    const float end = -(text->PreferredWidth() + 37.0f + 1050.0f);
    // 0.3 scene units of a tenth of the screen height per second, at 60 frames a second.
    const float step = 0.3f * 192.0f / 60.0f;
    float lowest = start;
    bool wrapped = false;
    for (int frame = 0; frame < 60 * 60 && !wrapped; ++frame) {
        const float before = TickerX();
        launcher->Step(1);
        const float after = TickerX();
        if (after > before) {
            wrapped = true;
            EXPECT_FLOAT_EQ(after, start);
        } else {
            lowest = std::min(lowest, after);
        }
    }
    ASSERT_TRUE(wrapped);
    EXPECT_GE(lowest, end);
    EXPECT_LT(lowest, end + 1.5f * step) << "it runs to its end before wrapping";

    launcher->RunFor(1.0);
    ASSERT_LT(TickerX(), start);
    LauncherUIUpdatePage::Instance()->StartShow();
    launcher->Step(2);
    EXPECT_FALSE(commandPost->notice_Flag);
    EXPECT_FLOAT_EQ(TickerX(), start);
    launcher->RunFor(1.0);
    EXPECT_FLOAT_EQ(TickerX(), start) << "stopped, not only put back";
}

// A check that once found the server online counts for its own banner routine only: coming back to
// the page checks again, and a server gone meanwhile gets no notice requests.
TEST_F(CommandPostBannerScriptedTest, AnEarlierOnlineCheckIsForgottenWhenTheBannerStartsAgain)
{
    ShowWithNotice("A");
    ASSERT_TRUE(commandPost->b_Internet_Check);
    commandPost->SetActive(false);
    launcher->Step(1);
    commandPost->SetActive(true);
    launcher->Step(1);
    EXPECT_FALSE(commandPost->b_Internet_Check);
    const auto check = Banner().back();
    ASSERT_EQ(check->Url(), kCheck) << "the banner fetched the notice without a check of its own";
    check->Finish(host::HttpRequest::Outcome::NetworkError, 0, "no route");
    launcher->Step(3);
    EXPECT_FALSE(commandPost->b_Internet_Check);
    EXPECT_EQ(Banner().back(), check) << "no notice request while offline";
}

}  // namespace
