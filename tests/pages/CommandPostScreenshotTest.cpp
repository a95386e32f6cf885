// A picture of the command post from the real renderer, offline: twelve contents, so the down
// arrow shows; the keypad focus on the third row of the Favorites tab; the ticker running the
// disconnect text once the banner's 15 s have passed. It goes to the folder named by
// VLX_SCREENSHOT_DIR when it is set (docs/screenshots is made this way), else to the run's
// temporary storage, and must match the picture of the same name in docs/screenshots.

#include "ContentsTestSupport.h"

#include "support/ScreenshotFolder.h"

#include "pages/LauncherUICommandPost.h"
#include "pages/PrefabPackageItem.h"
#include "shell/LauncherMainScript.h"

#include "engine/GameObject.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

namespace {

struct Bounds {
    float left, bottom, right, top;
};

// An object's rectangle on the canvas, from its own size and its parents' places and scales.
Bounds BoundsOf(const engine::GameObject& object)
{
    const engine::Affine2D m = object.WorldMatrix();
    const engine::Vector2 half{object.Size().x / 2, object.Size().y / 2};
    const engine::Vector2 a = m.Apply({-half.x, -half.y});
    const engine::Vector2 b = m.Apply({half.x, half.y});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void ExpectInside(const engine::GameObject& inner, const engine::GameObject& outer)
{
    const Bounds in = BoundsOf(inner);
    const Bounds out = BoundsOf(outer);
    EXPECT_GE(in.left, out.left) << inner.Path() << " in " << outer.Path();
    EXPECT_LE(in.right, out.right) << inner.Path() << " in " << outer.Path();
    EXPECT_GE(in.bottom, out.bottom) << inner.Path() << " in " << outer.Path();
    EXPECT_LE(in.top, out.top) << inner.Path() << " in " << outer.Path();
}

TEST(CommandPostScreenshotTest, OfflineListWithTheFocusOnARow)
{
    contentstest::ScriptedPackagesPlugin plugin;
    for (const char* name : {"SNIPER RANGE", "CLAY SHOOTING", "QUICK DRAW", "ZOMBIE NIGHT", "TARGET PRACTICE",
                             "WILD DUCKS", "TACTICAL DRILL", "BALLOON POP", "SPACE DEFENDER", "SKEET DUEL",
                             "NIGHT PATROL", "APPLE SHOT"}) {
        plugin.packages.Add(name, std::string("com.kestrion.") + name);
    }
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    ScreenshotFolder folder(launcher);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    launcher.Step(2);
    for (const char* keys : {"D", "D", "D"}) {
        commandPost->OnKeypadBegan(keys);
        launcher.Step(1);
    }
    launcher.RunFor(16.0);
    ASSERT_TRUE(commandPost->notice_Flag);
    folder.ShootAndCompare("command-post-offline.png");
}

// The sample catalogue's contents with their versions (its longest name and version among
// them), JOYSTICK PACKAGE new and focused on the third row, TARGET PRACTICE with VER 1.2.10 on the last row in
// view above the down arrow; then the settings gear focused, turned for a second. The focused row, its NEW mark and
// frame stay inside the list, the turning gear inside the header.
TEST(CommandPostScreenshotTest, SampleCatalogueWithTheFocusOnANewRowAndOnTheGear)
{
    std::ifstream file(std::string(VLX_SOURCE_DIR) + "/tools/content-server/catalogue/catalogue.json");
    const contentstest::Json catalogue = contentstest::Json::parse(file);
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& content : catalogue["contents"]) {
        contents.emplace_back(content["fullname"], content["ver"]);
    }
    ASSERT_EQ(contents.size(), 12u);
    std::swap(contents[2], contents[11]);  // JOYSTICK PACKAGE third
    std::swap(contents[4], contents[8]);   // TARGET PRACTICE ninth
    ASSERT_EQ(contents[2].first, "JOYSTICK PACKAGE");
    ASSERT_EQ(contents[8].second, "1.2.10");

    contentstest::ScriptedPackagesPlugin plugin;
    for (const auto& [name, ver] : contents) {
        plugin.packages.Add(name, "com.kestrion." + name);
    }
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    ScreenshotFolder folder(launcher);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    launcher.Step(2);
    std::vector<PackageInformation> shown;
    for (const auto& [name, ver] : contents) {
        const auto found = std::find_if(commandPost->Packages().begin(), commandPost->Packages().end(),
                                        [&](const PackageInformation& p) { return p.name == name; });
        PackageInformation package = found != commandPost->Packages().end() ? *found : PackageInformation{};
        package.name = name;
        package.ver = ver;
        package.newGame = name == "JOYSTICK PACKAGE" || name == "QUICK DRAW";
        shown.push_back(package);
    }
    commandPost->ChangePackage(shown);
    launcher.Step(2);
    for (const char* keys : {"D", "D", "D"}) {
        commandPost->OnKeypadBegan(keys);
        launcher.Step(1);
    }
    launcher.Step(2);
    ASSERT_EQ(commandPost->nSelectItemIndex, 2);
    const engine::GameObject& row = commandPost->Items()[2]->Object();
    const engine::GameObject* viewport =
        launcher.World().FindPath("Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport");
    ASSERT_NE(viewport, nullptr);
    ASSERT_TRUE(row.Find("New Game Image")->ActiveSelf());
    ASSERT_TRUE(row.Find("Action Image")->ActiveSelf());
    ASSERT_GT(row.LocalScale().x, 1.0f);  // focused rows are drawn wider
    for (const engine::GameObject* part : {&row, static_cast<const engine::GameObject*>(row.Find("New Game Image")),
                                           static_cast<const engine::GameObject*>(row.Find("Action Image"))}) {
        ExpectInside(*part, *viewport);
    }
    ExpectInside(*row.Find("New Game Image"), row);
    folder.ShootAndCompare("command-post-catalogue.png");

    for (int i = 0; i < 4; ++i) {  // up through the rows and the banner to the gear
        commandPost->OnKeypadBegan("U");
        launcher.Step(1);
    }
    launcher.RunFor(1.0);
    const engine::GameObject* gear = launcher.World().FindPath("Canvas/CommandPostUIPanel/Setting Image");
    const engine::GameObject* header = launcher.World().FindPath("Canvas/CommandPostUIPanel/Header");
    ASSERT_TRUE(gear && header);
    ASSERT_FLOAT_EQ(gear->LocalScale().x, 1.5f);
    // The gear is round: its upright rectangle at the focused scale is what it covers.
    const engine::Vector2 centre = gear->WorldPosition();
    const float half = gear->Size().x * 1.5f / 2;
    const Bounds room = BoundsOf(*header);
    EXPECT_GE(centre.x - half, room.left);
    EXPECT_LE(centre.x + half, room.right);
    EXPECT_GE(centre.y - half, room.bottom);
    EXPECT_LE(centre.y + half, room.top);
    folder.ShootAndCompare("command-post-gear.png");
}

}  // namespace
