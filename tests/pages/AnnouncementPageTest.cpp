// The announcement page on the real main loop against servers on loopback: the development
// content server with its three sample pictures and with none, a server that answers every
// picture number, a server that is down, and an offline command post; the connectivity checks'
// timing with answers the test gives.

#include "support/LauncherFixture.h"
#include "support/LoopbackPort.h"
#include "support/ScriptedHttpClient.h"

#include "host/HostTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/AppManager.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

namespace {

// Prefix of the control paths below, with its trailing slash, so a control name can be appended
// directly.
const std::string kPanel = "Canvas/AnnouncementUIPanel/";

// The page opened from the command post (state ANNOUNCEMENT) with the input gate open, against a
// content server at address, polled once per frame as the app does.
class AnnouncementTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the content server it names still exists.
    ~AnnouncementTest() override { AppManager::SetContentServer(nullptr); }

    void Start(const std::string& address, bool commandPostOnline = true, host::HttpLimits limits = {})
    {
        // The content server keeps using this client and is registered before the launcher is
        // built, because the launcher's boot check already sends a request through it.
        http = std::make_unique<host::curl::CurlHttpClient>(limits);
        server = std::make_unique<host::ContentServer>(*http, address, "0", "DEV-0001");
        AppManager::SetContentServer(server.get());
        LauncherFixture::Options options;
        options.existingSettings = true;
        launcher = std::make_unique<LauncherFixture>(options);
        // Responses move forward with the frames: a test that waits for the network has to keep
        // stepping the launcher.
        launcher->World().AddFrameHook([this] { http->Poll(); });
        launcher->Step(1);
        // The package manager's boot check asks for the desktop's name list first; its request
        // is not the page's. The main loop waits meanwhile.
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        // The wait is bounded by 10 s of real time, and the short sleep gives the loopback server
        // time to answer between frames. Once the list is settled, later requests can be counted
        // as the page's own.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PackageManager::Instance()->BootListPending() && std::chrono::steady_clock::now() < end) {
            launcher->Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        LauncherMainScript::eGAME_STATE = GAME_STATE::ANNOUNCEMENT;
        launcher->OpenInputGate();
        page = LauncherUIAnnouncementPage::Instance();
        // Set before StartShow, which decides between the online and the offline view at once. The
        // flag is captured by value because the hook is called after this function has returned.
        page->CommandPostOnline = [commandPostOnline] { return commandPostOnline; };
        page->StartShow();
    }
    // Frames paced to the network until the loading cover goes (or 20 s of frames).
    void LoadUntilDone()
    {
        // Running out of time is not reported here, so a caller has to check the cover or the
        // picture count itself.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (page->LoadingShown() && std::chrono::steady_clock::now() < end) {
            launcher->Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        launcher->Step(1);
    }
    // The key goes straight to the main script's handler, and focus, counter and sound can be
    // checked without another frame. A change of game state needs one more step.
    void Key(const std::string& keys) { launcher->MainScript()->OnKeypadBegan(keys); }
    void Tap(const std::string& control)
    {
        // The tap is aimed at the control's place on the screen and takes the main script's touch
        // path, so the page finds the control by position and not by name.
        const engine::Vector2 at = launcher->ScreenPointOf(kPanel + control);
        launcher->MainScript()->OnTouchesEnded(at.x, at.y);
    }
    // Hidden objects are found too, which is what lets Shown answer false for them. The helpers
    // below use the result without a null check, so a path must exist.
    engine::GameObject* Find(const std::string& path) { return launcher->World().FindPath(path); }
    bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<engine::Text>()->text; }
    std::string Counter() { return TextOf(kPanel + "Announcement_Num_TXT/Left_TXT") + "/" + TextOf(kPanel + "Announcement_Num_TXT/Right_TXT"); }
    // A borrowed pointer, meant for telling whether two moments show the same texture object; the
    // image component holds the texture itself.
    const engine::Texture* Picture() { return Find(kPanel + "Content_RAWIMG")->GetComponent<engine::RawImage>()->texture.get(); }
    // Gives 0 for Prev, 1 for Next, 2 for Back, -1 when no mark is shown and -2 when several are.
    // With Prev and Back both marked, shown goes from -1 to 0 and then to -2, so a test expecting
    // 0, 1 or 2 also proves that no second mark is lit.
    int FocusShown()
    {
        const char* marks[] = {"Prev_Img/Select Image", "Next_Img/Select Image", "Back Image/Select Image"};
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            if (Shown(kPanel + marks[i])) {
                shown = shown == -1 ? i : -2;
            }
        }
        return shown;
    }
    std::vector<std::string> Sounds()
    {
        // The list is copied before it is cleared, so a call returns just the clips played since
        // the previous call.
        auto clips = launcher->PlayedClips();
        launcher->ClearSounds();
        return clips;
    }

    // What the page asked of the server (the package manager's name-list request aside).
    static std::vector<std::string> PageRequests(hosttest::CatalogueServer& catalogue)
    {
        std::vector<std::string> paths;
        for (const auto& seen : catalogue.Server().SeenRequests()) {
            if (seen.path != "/vlx/device/VLX.GetPackages.php") {
                paths.push_back(seen.path);
            }
        }
        return paths;
    }

    // Members are destroyed in reverse order: the launcher, whose frame hook polls the client,
    // goes first, then the content server, then the client that server refers to. Keep this order.
    std::unique_ptr<host::curl::CurlHttpClient> http;
    std::unique_ptr<host::ContentServer> server;
    std::unique_ptr<LauncherFixture> launcher;
    LauncherUIAnnouncementPage* page = nullptr;
};

TEST_F(AnnouncementTest, ThreePicturesOnTheServerPageOneToThree)
{
    hosttest::CatalogueServer catalogue;
    Start(catalogue.Address());
    EXPECT_TRUE(Shown(kPanel + "Loading_BackIMG"));
    EXPECT_FALSE(Shown(kPanel + "Content_RAWIMG"));
    EXPECT_EQ(FocusShown(), 1) << "Next is focused while loading";
    LoadUntilDone();
    ASSERT_FALSE(page->LoadingShown());
    EXPECT_EQ(page->PictureCount(), 3U);
    EXPECT_EQ(Counter(), "01/03");
    EXPECT_TRUE(Shown(kPanel + "Content_RAWIMG"));
    const engine::Texture* first = Picture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 960) << "the server's Notice0.png";
    const std::vector<std::string> asked = PageRequests(catalogue);
    // One answered check is enough: the download follows it and no second check is sent.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/vlx/core/VLX.Netcheck.php"), 1);
    EXPECT_EQ(asked.back(), "/vlx/notice/Notice3.png") << "the first missing number ends the series";

    // Discards the sounds of opening, so the next list holds the paging sounds alone.
    Sounds();
    Key("S");  // Next
    EXPECT_EQ(Counter(), "02/03");
    Tap("Next_Img");
    EXPECT_EQ(Counter(), "03/03");
    Tap("Next_Img");
    EXPECT_EQ(Counter(), "03/03") << "paging stops at the last picture";
    // Three presses moved the counter just twice: the press on the last picture still plays its
    // sound.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Button", "Button", "Button"}));
    Tap("Prev_Img");
    EXPECT_EQ(Counter(), "02/03");
    // A tap also moves the focus to the tapped control, which is why the next "S" pages back
    // instead of forward.
    EXPECT_EQ(FocusShown(), 0);
    EXPECT_NE(Picture(), first);
    Key("S");
    EXPECT_EQ(Counter(), "01/03");
    // Paging back shows the very same texture object, so the downloaded pictures are kept while
    // the page is open.
    EXPECT_EQ(Picture(), first);
    Key("S");
    EXPECT_EQ(Counter(), "01/03") << "nothing before the first";
    Sounds();

    // Focus: "L" on Prev and "R" on Back do nothing and play nothing; other keys play "Move".
    Key("L");
    EXPECT_EQ(FocusShown(), 0);
    EXPECT_TRUE(Sounds().empty());
    Key("R");
    Key("R");
    EXPECT_EQ(FocusShown(), 2);
    Key("R");
    Key("U");
    // The two "R" from Prev to Back and the "U" make the three sounds; the "R" pressed on Back is
    // silent. "U" leaves Back focused, as the "S" that follows shows by closing the page.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Move", "Move", "Move"}));
    Key("S");
    // The key sets the result at once, and the main loop acts on it in the next frame, where the
    // page is closed and the state changes.
    EXPECT_EQ(page->Proc(), 2);
    launcher->Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EXPECT_EQ(Counter(), "00/00");
    EXPECT_EQ(page->PictureCount(), 0U) << "closing drops the pictures";

    // Opening again downloads them again (from the command post, which closes for it).
    // Its banner's checks that are still under way are let finish first.
    LauncherUICommandPost::Instance()->Close();
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // At least one frame runs before the active count is read, so work started by the close is
    // seen.
    do {
        launcher->Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (http->ActiveCount() > 0 && std::chrono::steady_clock::now() < quiet);
    // Cleared after the traffic has died down, or the banner's own requests would be counted with
    // the page's.
    catalogue.Server().ClearSeenRequests();
    LauncherMainScript::eGAME_STATE = GAME_STATE::ANNOUNCEMENT;
    page->StartShow();
    LoadUntilDone();
    EXPECT_EQ(Counter(), "01/03");
    // One connectivity check, Notice0 to Notice2, and the missing Notice3 that ends the series
    // make five.
    EXPECT_EQ(PageRequests(catalogue).size(), 5U);
}

TEST_F(AnnouncementTest, NoPicturesOnTheServerOffersToTryAgain)
{
    hosttest::CatalogueServer catalogue;
    // Removed before the page opens, so Notice0 is already missing and the series ends with no
    // picture at all.
    for (int n = 0; n < 3; ++n) {
        std::filesystem::remove(catalogue.Folder() / fmt::format("vlx/notice/Notice{}.png", n));
    }
    Start(catalogue.Address());
    LoadUntilDone();
    EXPECT_TRUE(Shown(kPanel + "Try_Again_Notice_TXT"));
    EXPECT_FALSE(Shown(kPanel + "Loading_BackIMG"));
    EXPECT_FALSE(Shown(kPanel + "Content_RAWIMG"));
    EXPECT_EQ(page->PictureCount(), 0U);
    EXPECT_FALSE(Shown(kPanel + "Prev_Img"));
    EXPECT_FALSE(Shown(kPanel + "Next_Img"));
    EXPECT_FALSE(Shown(kPanel + "Announcement_Num_TXT"));
    EXPECT_EQ(FocusShown(), 2) << "nothing to page through: only Back, focused";
    Key("L");
    EXPECT_EQ(FocusShown(), 2);
    Tap("Back Image");
    EXPECT_EQ(page->Proc(), 2);
}

// A picture over the client's size cap ends the series like a missing one.
TEST_F(AnnouncementTest, APictureOverTheSizeCapEndsTheSeries)
{
    hosttest::CatalogueServer catalogue;
    const std::string small = hosttest::ReadFile(std::filesystem::path(VLX_SOURCE_DIR) / "resources/Image/Loading/Spinner_Small.png");
    // The first picture is swapped for one that fits under the cap set below, so the series gets
    // past number 0 and stops at number 1.
    hosttest::WriteFile(catalogue.Folder() / "vlx/notice/Notice0.png", small);
    host::HttpLimits limits;
    limits.maxDocumentBytes = 64 * 1024;  // the sample Notice1.png is about 180 KB
    // Guards the premise: if the small picture outgrew 64 * 1024 = 65536 bytes, the series would
    // end at 0 pictures for the wrong reason.
    ASSERT_LT(small.size(), static_cast<std::size_t>(limits.maxDocumentBytes));
    Start(catalogue.Address(), true, limits);
    LoadUntilDone();
    EXPECT_EQ(page->PictureCount(), 1U);
    EXPECT_EQ(Counter(), "01/01");
}

TEST_F(AnnouncementTest, AServerThatIsDownGivesUpAfterSevenSeconds)
{
    Start("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
    // The loop is written out here to note the world time in the frame where the cover goes. The
    // steady clock just bounds the waiting, and gaveUpAt stays 0 if that bound is reached first.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    double gaveUpAt = 0;
    while (std::chrono::steady_clock::now() < end) {
        launcher->Step(1);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (!page->LoadingShown()) {
            gaveUpAt = launcher->World().Time();
            break;
        }
    }
    ASSERT_GT(gaveUpAt, 0);
    EXPECT_TRUE(Shown(kPanel + "Try_Again_Notice_TXT"));
    EXPECT_FALSE(Shown(kPanel + "Prev_Img"));
    EXPECT_FALSE(Shown(kPanel + "Next_Img"));
    EXPECT_FALSE(Shown(kPanel + "Announcement_Num_TXT"));
    EXPECT_EQ(FocusShown(), 2) << "only Back is left, focused";
    Key("L");
    EXPECT_EQ(FocusShown(), 2) << "without a connection only S is taken";
    Key("S");
    EXPECT_EQ(page->Proc(), 2);
}

TEST_F(AnnouncementTest, OfflineCommandPostShowsThePackagedPictureWithBackFocused)
{
    hosttest::CatalogueServer catalogue;
    Start(catalogue.Address(), false);
    // No frame has run since StartShow, so the offline view is set up by the opening itself.
    EXPECT_FALSE(Shown(kPanel + "Loading_BackIMG"));
    EXPECT_FALSE(Shown(kPanel + "Prev_Img"));
    EXPECT_FALSE(Shown(kPanel + "Next_Img"));
    EXPECT_FALSE(Shown(kPanel + "Announcement_Num_TXT"));
    EXPECT_TRUE(Shown(kPanel + "Content_RAWIMG"));
    // Compares addresses, which relies on the resource loader handing out the same texture object
    // for the same path.
    EXPECT_EQ(Picture(), launcher->World().GetResources().LoadImage("Image/Notice/Notice0").get());
    EXPECT_EQ(FocusShown(), 2);
    // A second of frames gives a stray request the chance to be sent; an empty list right after
    // opening would prove little.
    launcher->RunFor(1.0);
    EXPECT_TRUE(PageRequests(catalogue).empty()) << "nothing is asked of the server";
    Key("R");
    Key("S");
    EXPECT_EQ(page->Proc(), 2);
    launcher->Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
}

// A server with a picture for every number stops the series at the cap.
TEST_F(AnnouncementTest, AServerWithEveryNumberStopsAtTheCap)
{
    const std::string png = hosttest::ReadFile(std::filesystem::path(VLX_SOURCE_DIR) / "resources/Image/Loading/Spinner_Small.png");
    ASSERT_FALSE(png.empty());
    httplib::Server every;
    // The handler runs on the server's own threads while the test reads the count, so both sides
    // take the lock.
    int pictureRequests = 0;
    std::mutex lock;
    every.Get("/vlx/core/VLX.Netcheck.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("web check ok", "text/plain");
    });
    every.Get(R"(/vlx/notice/Notice(\d+)\.png)", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard guard(lock);
        ++pictureRequests;
        res.set_content(png, "image/png");
    });
    // Binding before the listener thread starts makes the port known, and the address usable, by
    // the time the page is opened.
    const int port = every.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { every.listen_after_bind(); });
    Start("http://127.0.0.1:" + std::to_string(port));
    LoadUntilDone();
    // From here to the join the checks are EXPECT: an ASSERT would return early and destroy a
    // thread that is still joinable, which ends the process.
    EXPECT_EQ(page->PictureCount(), static_cast<std::size_t>(LauncherUIAnnouncementPage::kMaxPictures));
    EXPECT_EQ(Counter(), "01/30");
    {
        std::lock_guard guard(lock);
        // Notice0 to Notice29 were asked for and Notice30 was not: the cap stops the asking, not
        // just the showing.
        EXPECT_EQ(pictureRequests, LauncherUIAnnouncementPage::kMaxPictures);
    }
    // Stopped and joined before the locals go, because the handler holds references to the
    // picture, the count and the lock.
    every.stop();
    listener.join();
}

// The checks' timing with answers the test gives: checks start at about 0, 2, 4 and 6 s, and one
// that answers after 3 s still starts the download in the next frame.
TEST(AnnouncementCheckTimingTest, ASlowCheckStillCounts)
{
    ScriptedHttpClient http;
    host::ContentServer server(http, "http://vlx.test", "0", "DEV-0001");
    AppManager::SetContentServer(&server);
    {
        // The inner block destroys the launcher while the server and the client it uses still
        // exist.
        LauncherFixture launcher;
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        LauncherUIAnnouncementPage* page = LauncherUIAnnouncementPage::Instance();
        page->CommandPostOnline = [] { return true; };
        // The package manager's name-list request of the desktop boot check came first.
        const std::size_t first = http.Requests().size();
        // Indexes count from the page's first request, so request(0) is its first check.
        const auto request = [&](std::size_t i) { return http.Requests()[first + i]; };
        const auto count = [&] { return http.Requests().size() - first; };
        page->StartShow();
        launcher.Step(1);
        EXPECT_EQ(count(), 1U);
        launcher.RunFor(2.05);
        EXPECT_EQ(count(), 2U) << "a second check at 2 s";
        launcher.RunFor(0.95);
        // The length is passed by hand and has to match the text: "web check ok" is 12 characters.
        request(0)->AppendData("web check ok", 12);
        request(0)->Finish(host::HttpRequest::Outcome::Success, 200, {});
        launcher.Step(1);
        EXPECT_EQ(count(), 2U) << "the check sees its answer first";
        launcher.Step(1);
        ASSERT_EQ(count(), 3U) << "the loading routine, a frame later";
        EXPECT_EQ(request(2)->Url(), "http://vlx.test/vlx/notice/Notice0.png");
        EXPECT_TRUE(request(1)->IsNetworkError()) << "the other check is given up";
        // About 3 s have passed, so 5 more go beyond the 7 s after which unanswered checks are
        // given up.
        launcher.RunFor(5.0);
        EXPECT_TRUE(page->LoadingShown()) << "the download is waited for, not timed out";
        request(2)->Finish(host::HttpRequest::Outcome::HttpError, 404, "not found");
        launcher.Step(1);
        EXPECT_FALSE(page->LoadingShown());
        EXPECT_TRUE(launcher.World().FindPath(kPanel + "Try_Again_Notice_TXT")->ActiveInHierarchy());

        // A body other than "web check ok" is no connection.
        page->Close();
        // Closing and opening again adds to the same request list, so the second round is counted
        // from here.
        const std::size_t before = count();
        page->StartShow();
        launcher.Step(1);
        http.Requests().back()->AppendData("<html>maintenance</html>", 24);
        http.Requests().back()->Finish(host::HttpRequest::Outcome::Success, 200, {});
        // Just past the 7 s limit. The first check has the wrong body and the later three get no
        // answer, and both count as no connection.
        launcher.RunFor(7.2);
        EXPECT_FALSE(page->LoadingShown());
        EXPECT_EQ(count(), before + 4) << "four checks, at about 0, 2, 4 and 6 s, and no download";
        for (std::size_t i = before; i < count(); ++i) {
            EXPECT_EQ(request(i)->Url(), "http://vlx.test/vlx/core/VLX.Netcheck.php");
        }
    }
    AppManager::SetContentServer(nullptr);
}

}  // namespace
