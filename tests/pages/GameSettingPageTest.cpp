// The game setting page and its frame on the real main loop with the fixed clock: keys and taps
// through the main script's entry points in state SETTING, the row table, the screen size
// toggles, the sliders, the save routine, the questions through the notice popup, the resets and
// the launcher update check.

#include "support/LauncherFixture.h"
#include "support/ScriptedHttpClient.h"

#include "engine/Controls.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/RichText.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "pages/GameSettingPage.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/AppManager.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/ZRFileManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

namespace {

using Row = GameSettingRows::Row;
using Clips = std::vector<std::string>;

// The trailing slash lets the tests append a control's path directly; used alone, as in
// HighlightedLabels, the prefix resolves to the panel itself.
const std::string kRows = "Canvas/Setting Panel/GameSettingPanel/";
const std::string kShortNotice = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/";

// Serves as the fixture's default argument, so the derived fixtures also start with stored
// settings without having to pass options on.
LauncherFixture::Options SecondRun()
{
    LauncherFixture::Options options;
    options.existingSettings = true;
    return options;
}

// The settings open in state SETTING with the input gate open, as after the command post's 1.
class GameSettingTest : public ::testing::Test {
protected:
    // The order matters: the launcher runs one frame before the state is forced to SETTING, and
    // the page is opened only after that. The sounds made on the way are dropped last, so the
    // first Sounds() call in a test returns only what the test itself caused.
    explicit GameSettingTest(LauncherFixture::Options options = SecondRun()) : launcher(std::move(options))
    {
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
        launcher.OpenInputGate();
        frame = LauncherUISettingPage::Instance();
        page = GameSettingPage::Instance();
        frame->StartShow();
        launcher.ClearSounds();
    }

    // The string is handed over whole, as one keypad event. "SM" is therefore a single unknown key
    // string and not an "S" followed by an "M".
    void Key(const std::string& keys) { launcher.MainScript()->OnKeypadBegan(keys); }
    // Asks the fixture for the control's screen point and sends the touch there, so the main
    // script has to find the control by position. A touch also leaves a hit mark, which a direct
    // call to the page would not.
    void Tap(const std::string& control)
    {
        const engine::Vector2 at = launcher.ScreenPointOf(kRows + control);
        launcher.MainScript()->OnTouchesEnded(at.x, at.y);
    }
    engine::GameObject* Find(const std::string& path) { return launcher.World().FindPath(path); }
    // Looks at the whole parent chain, so an object that is active itself but sits under a hidden
    // parent counts as not shown. The path has to exist in the scene, because the result of Find
    // is used at once.
    bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<engine::Text>()->text; }
    // Reading empties the list, so each call returns the clips played since the previous one. Some
    // tests call it only for that effect, to drop the sounds of their preparation.
    Clips Sounds()
    {
        auto clips = launcher.PlayedClips();
        launcher.ClearSounds();
        return clips;
    }
    // The rows whose label shows the select colour, and those whose select image is shown.
    std::vector<int> HighlightedLabels()
    {
        // Only red, green and blue are compared, so a label's alpha does not matter; the label
        // also has to be bold to count as highlighted.
        const engine::Color select = *engine::ParseColor("#BFFF55FF");
        std::vector<int> rows;
        for (int i = 0; i < GameSettingRows::kRowCount; ++i) {
            // Child i of the panel is taken as row i, so the panel's first kRowCount children must
            // stand in the order of the Row values. Inserting another object among them in the
            // scene would shift the reported rows.
            const auto* label = Find(kRows)->Child(static_cast<std::size_t>(i))->Find("Text")->GetComponent<engine::Text>();
            if (label->color.r == select.r && label->color.g == select.g && label->color.b == select.b && label->bold) {
                rows.push_back(i);
            }
        }
        return rows;
    }
    // Goes through ZRFileManager and not through the Config instance, so a test can tell a value
    // that was really stored from one that was only set in memory.
    int StoredInt(const char* key) { return ZRFileManager::ReadConfig()[key].get<int>(); }

    LauncherFixture launcher;
    // Both pointers are borrowed from the pages' Instance() and never deleted here. They are set
    // in the constructor body, after the launcher has run its first frame.
    LauncherUISettingPage* frame = nullptr;
    GameSettingPage* page = nullptr;
};

TEST_F(GameSettingTest, OpeningHighlightsLanguageAndLoadsTheStoredValues)
{
    EXPECT_EQ(page->nSelectIndex, Row::Language);
    EXPECT_EQ(HighlightedLabels(), std::vector<int>{Row::Language});
    EXPECT_TRUE(Shown(kRows + "Language/Select Image"));
    // The packaged new-device settings: 27 inch, shot size 50, effects 80, music 60.
    EXPECT_TRUE(Find(kRows + "Screen Size/50/Toggle")->GetComponent<engine::Toggle>()->IsOn());
    EXPECT_EQ(TextOf(kRows + "Screen Size/50/Text"), "27\"") << "the 27-inch toggle sits under the target \"50\"";
    EXPECT_EQ(page->nSizeIndex, 4);
    EXPECT_EQ(TextOf(kRows + "Shot Size/Size Info/Text"), "50");
    EXPECT_EQ(TextOf(kRows + "Effect Volume/Vol Info/Text"), "80");
    EXPECT_EQ(TextOf(kRows + "Bgm Volume/Vol Info/Text"), "60");
    // The sliders and the stored settings count in percent while the player holds fractions, so 80
    // becomes 0.8 and 60 becomes 0.6.
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fEffectVolume, 0.8f);
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fBGMVolume, 0.6f);
    // 32 / 27 x (50 x 0.02)
    EXPECT_NEAR(Find(kRows + "Shot Image")->LocalScale().x, 32.0 / 27.0, 1e-5);
    EXPECT_TRUE(Shown("Canvas/Ver Text"));
}

// The row table of keys, from every row.
TEST_F(GameSettingTest, UpDownLeftAndRightFollowTheRowTable)
{
    // One key press: the row it starts from, the key, the row it must end on and the single clip
    // it must play.
    struct Move {
        Row from;
        const char* keys;
        Row to;
        const char* sound;
    };
    // The moves are not symmetric. "D" from the factory reset leads to Save, but "U" from Save
    // leads to the setting reset, so a change to one direction cannot be derived from the other.
    const std::vector<Move> moves{
        {Row::Language, "U", Row::Usage, "Move"},  // the wrap goes through the usage row
        {Row::Language, "D", Row::SensorSwap, "Move"},
        {Row::SensorSwap, "U", Row::Language, "Move"},
        {Row::SensorSwap, "D", Row::LauncherUpdate, "Move"},
        {Row::LauncherUpdate, "U", Row::SensorSwap, "Move"},
        {Row::LauncherUpdate, "D", Row::PackageManager, "Move"},
        {Row::PackageManager, "U", Row::LauncherUpdate, "Move"},
        {Row::PackageManager, "D", Row::ShotSize, "Move"},  // the screen size row is passed over
        {Row::ScreenSize, "U", Row::Save, "Move"},
        {Row::ScreenSize, "D", Row::Usage, "Move"},
        {Row::ShotSize, "U", Row::PackageManager, "Move"},
        {Row::ShotSize, "D", Row::EffectVolume, "Move"},
        {Row::EffectVolume, "U", Row::ShotSize, "Move"},
        {Row::EffectVolume, "D", Row::BgmVolume, "Move"},
        {Row::BgmVolume, "U", Row::EffectVolume, "Move"},
        {Row::BgmVolume, "D", Row::FactoryReset, "Move"},
        {Row::FactoryReset, "U", Row::BgmVolume, "Move"},
        {Row::FactoryReset, "D", Row::Save, "Move"},
        {Row::SettingReset, "U", Row::BgmVolume, "Move"},
        {Row::SettingReset, "D", Row::Save, "Move"},
        {Row::SensorCheck, "U", Row::BgmVolume, "Move"},
        {Row::SensorCheck, "D", Row::CommandPost, "Move"},
        {Row::Save, "U", Row::SettingReset, "Move"},
        {Row::Save, "D", Row::ScreenSize, "Move"},  // the wrap reaches the screen size row
        {Row::CommandPost, "U", Row::SensorCheck, "Move"},
        {Row::CommandPost, "D", Row::ScreenSize, "Move"},
        // The usage row closes the cycle; "L" and "R" keep it.
        {Row::Usage, "U", Row::ScreenSize, "Move"},
        {Row::Usage, "D", Row::Language, "Move"},
        {Row::Usage, "R", Row::Usage, "Button"},
        // The button lines, wrapping at their ends.
        {Row::FactoryReset, "R", Row::SettingReset, "Move"},
        {Row::SettingReset, "R", Row::SensorCheck, "Move"},
        {Row::SensorCheck, "R", Row::FactoryReset, "Move"},
        {Row::FactoryReset, "L", Row::SensorCheck, "Move"},
        {Row::Save, "R", Row::CommandPost, "Move"},
        {Row::CommandPost, "R", Row::Save, "Move"},
        {Row::Save, "L", Row::CommandPost, "Move"},
        // Elsewhere "L" and "R" change the row's value and keep the highlight.
        {Row::Language, "R", Row::Language, "Button"},
        {Row::SensorSwap, "L", Row::SensorSwap, "Button"},
        {Row::ShotSize, "R", Row::ShotSize, "Button"},
    };
    for (const Move& move : moves) {
        // Writing the index only chooses the starting row; the labels can still show the row of an
        // earlier entry. That is why the highlight is compared below only for keys that move to
        // another row.
        page->nSelectIndex = move.from;
        Key(move.keys);
        EXPECT_EQ(page->nSelectIndex, move.to) << move.from << " " << move.keys;
        if (move.from != move.to) {
            EXPECT_EQ(HighlightedLabels(), std::vector<int>{move.to}) << move.from << " " << move.keys;
        }
        // Comparing with a one-element list also catches a second clip, and draining the list
        // keeps this entry's sound out of the next comparison.
        EXPECT_EQ(Sounds(), Clips{move.sound}) << move.from << " " << move.keys;
    }
    // The highlight of a button row is its select image; of a slider row, the slider's.
    page->nSelectIndex = Row::Language;
    Key("U");
    EXPECT_TRUE(Shown(kRows + "Usage/Select Image"));
    EXPECT_FALSE(Shown(kRows + "Language/Select Image"));
    // Two steps up the table: from the usage row to the screen size row, then by the wrap to Save.
    Key("U");
    Key("U");
    EXPECT_TRUE(Shown(kRows + "Save/Select Image"));
    // Save goes up to the setting reset, and that goes up to the music volume, the last slider row
    // above the button lines.
    Key("U");
    Key("U");
    EXPECT_EQ(page->nSelectIndex, Row::BgmVolume);
    EXPECT_TRUE(Shown(kRows + "Bgm Volume/Slider/Handle Slide Area"));
    EXPECT_FALSE(Shown(kRows + "Save/Select Image"));
    Key("SM");
    EXPECT_EQ(page->nSelectIndex, Row::BgmVolume) << "other key strings do nothing";
}

// A touch on a size target switches on the toggle at the target's place in "20", "24", "27",
// "32", "50"; the toggles hold 20, 24, 32, 50 and 27 inch, and the saved type follows the
// toggle's screen (type 0 = 32, 1 = 50, 2 = 20, 3 = 24, 4 = 27 inch).
TEST_F(GameSettingTest, SizeTogglesAndTheirSavedType)
{
    // The target is the object's name in the scene, which for three of the five differs from the
    // size it stands for. The caption, the saved type and the preview all follow the real size.
    struct Size {
        const char* target;
        const char* caption;
        int type;
        double previewInches;
    };
    // For example, a touch on target "27" switches on the toggle captioned 32", which saves type 0
    // and draws the preview at 32 / 32 = 1.0. Target "50" is the 27-inch toggle with type 4 and a
    // scale of 32 / 27, about 1.19.
    const std::vector<Size> sizes{{"20", "20\"", 2, 20}, {"24", "24\"", 3, 24}, {"27", "32\"", 0, 32},
                                  {"32", "50\"", 1, 50}, {"50", "27\"", 4, 27}};
    for (const Size& size : sizes) {
        Tap("Screen Size/" + std::string(size.target));
        EXPECT_EQ(page->nSelectIndex, Row::ScreenSize) << size.target;
        EXPECT_EQ(TextOf(kRows + "Screen Size/" + size.target + "/Text"), size.caption);
        // Adds up the toggles that are on; a sum of 1 shows that the previous size was switched
        // off when the new one came on.
        int on = 0;
        for (std::string_view target : GameSettingRows::kSizeTargets) {
            on += Find(kRows + "Screen Size/" + std::string(target) + "/Toggle")->GetComponent<engine::Toggle>()->IsOn();
        }
        EXPECT_EQ(on, 1) << size.target;
        // Saving by a direct call skips the progress routine of the Save row, which would block
        // the next tap while it runs.
        page->SaveGameConfig();
        EXPECT_EQ(Config::Instance()->GetValueInt("type"), size.type) << size.target;
        // At the stored shot size the second factor is 50 x 0.02 = 1, so the scale is 32 divided
        // by the inches alone: 1.6 for 20 inch, 0.64 for 50 inch.
        EXPECT_NEAR(Find(kRows + "Shot Image")->LocalScale().x, 32.0 / size.previewInches, 1e-5) << size.target;
    }
    // One clip for each tap and none besides, so the direct saves in the loop are silent.
    EXPECT_EQ(Sounds(), Clips(sizes.size(), "Button"));

    // From the 27-inch target "50", "R" goes to position 0 (20 inch) and "S" switches it on;
    // the keys cycle over the first four positions only.
    Tap("Screen Size/50");
    Key("R");
    EXPECT_EQ(page->nSizeIndex, 0);
    EXPECT_EQ(page->ScreenType(), 4) << "moving the highlight switches nothing";
    Key("S");
    EXPECT_EQ(page->ScreenType(), 2);
    // From position 0 "L" wraps to 3 and not to 4, so the 27-inch toggle at position 4 is passed
    // over by the keys.
    Key("L");
    EXPECT_EQ(page->nSizeIndex, 3);
    Key("R");
    EXPECT_EQ(page->nSizeIndex, 0);

    // A stored type that is no screen switches no toggle on: the page reports 20 inch, and the
    // preview uses it (32 / 20 x 50 x 0.02).
    Config::Instance()->SetObjectValue("type", 9);
    // Opening the page again reads the values from Config, so a value set in memory reaches the
    // controls without being saved first.
    frame->StartShow();
    for (std::string_view target : GameSettingRows::kSizeTargets) {
        EXPECT_FALSE(Find(kRows + "Screen Size/" + std::string(target) + "/Toggle")->GetComponent<engine::Toggle>()->IsOn());
    }
    EXPECT_EQ(page->ScreenType(), 2);
    EXPECT_NEAR(Find(kRows + "Shot Image")->LocalScale().x, 1.6, 1e-5);
}

TEST_F(GameSettingTest, SlidersStayWithinTheirLimitsAndApplyVolumesAtOnce)
{
    struct Change {
        Row row;
        int start;
        const char* keys;
        int expected;
    };
    // Shot size moves by 2 within 1 to 100, the volumes by 5 within 0 to 100, and a step past a
    // limit stops on it. Shot size 2 with "L" would be 0 and becomes 1; 99 with "R" would be 101
    // and becomes 100; effect volume 3 with "L" would be -2 and becomes 0.
    const std::vector<Change> changes{
        {Row::ShotSize, 1, "L", 1},   {Row::ShotSize, 2, "L", 1},    {Row::ShotSize, 3, "L", 1},
        {Row::ShotSize, 50, "L", 48}, {Row::ShotSize, 99, "R", 100}, {Row::ShotSize, 100, "R", 100},
        {Row::EffectVolume, 0, "L", 0}, {Row::EffectVolume, 3, "L", 0}, {Row::EffectVolume, 50, "R", 55},
        {Row::EffectVolume, 98, "R", 100}, {Row::BgmVolume, 5, "L", 0}, {Row::BgmVolume, 100, "R", 100},
        {Row::BgmVolume, 60, "L", 55},
    };
    const std::map<Row, std::string> info{{Row::ShotSize, "Shot Size/Size Info/Text"},
                                          {Row::EffectVolume, "Effect Volume/Vol Info/Text"},
                                          {Row::BgmVolume, "Bgm Volume/Vol Info/Text"}};
    const std::map<Row, std::string> setting{
        {Row::ShotSize, "shotpointsize"}, {Row::EffectVolume, "effectvolume"}, {Row::BgmVolume, "bgmvolume"}};
    for (const Change& change : changes) {
        Config::Instance()->SetObjectValue(setting.at(change.row), change.start);
        frame->StartShow();
        // The row is chosen after StartShow, because opening the page puts the selection on
        // Language and the key would otherwise go to that row.
        page->nSelectIndex = change.row;
        Key(change.keys);
        EXPECT_EQ(page->SliderValue(change.row), change.expected) << change.row << " " << change.start;
        EXPECT_EQ(TextOf(kRows + info.at(change.row)), std::to_string(change.expected));
    }
    // The last entry of the table took the music volume from 60 to 55, and the player already has
    // it although nothing was saved.
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fBGMVolume, 0.55f) << "the music volume follows its slider at once";

    // The slider's own targets step the same way and highlight the row.
    Config::Instance()->SetObjectValue("effectvolume", 40);
    frame->StartShow();
    Tap("Effect Volume/Vol Slider Up");
    EXPECT_EQ(page->nSelectIndex, Row::EffectVolume);
    // One step up from the 40 set above gives 45, which the player holds as 0.45.
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fEffectVolume, 0.45f);
    Tap("Shot Size/Shot Slider Down");
    EXPECT_EQ(page->nSelectIndex, Row::ShotSize);
    EXPECT_EQ(page->SliderValue(Row::ShotSize), 98);  // the last change above left it at 100
    // The preview follows the slider too: 98 x 0.02 = 1.96, times 32 / 27 gives about 2.32.
    EXPECT_NEAR(Find(kRows + "Shot Image")->LocalScale().x, 32.0 / 27.0 * 98 * 0.02, 1e-5);
}

// A touch's hit mark, on a control or beside every control, goes 0.2 s later.
TEST_F(GameSettingTest, ATouchMarkGoesAFifthOfASecondLater)
{
    const engine::GameObject* layer = InputDisplay::Instance()->Layer();
    // The second pass touches a corner point with no control under it, so the mark must not depend
    // on a control being hit.
    for (const bool onControl : {true, false}) {
        const std::size_t before = layer->ChildCount();
        if (onControl) {
            Tap("Sensor Swap/Toggle");
        } else {
            launcher.MainScript()->OnTouchesEnded(5, 5);
        }
        ASSERT_EQ(layer->ChildCount(), before + 1);
        // New marks are appended to the layer, so the child count from before the touch is the
        // index of the new one. The mark is only deactivated when its time is over, which is why
        // the pointer can still be read afterwards.
        const engine::GameObject* mark = layer->Child(before);
        // The two checks lie at 0.15 s and 0.25 s, one on each side of the 0.2 s limit.
        launcher.RunFor(0.15);
        EXPECT_TRUE(mark->ActiveSelf()) << onControl;
        launcher.RunFor(0.1);
        EXPECT_FALSE(mark->ActiveSelf()) << onControl;
    }
}

TEST_F(GameSettingTest, LeavingRestoresBothStoredVolumes)
{
    // One step down on each slider takes the effects from 80 to 75 and, a row further down, the
    // music from 60 to 55. Neither change is saved.
    page->nSelectIndex = Row::EffectVolume;
    Key("L");
    Key("D");
    Key("L");
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fEffectVolume, 0.75f);
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fBGMVolume, 0.55f);
    // The tap chooses the command post and the frame after it carries the change out. Leaving
    // without a save must bring the player back to the stored 80 and 60.
    Tap("Command Post/CP Btn");
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fEffectVolume, 0.8f);
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fBGMVolume, 0.6f);
}

TEST_F(GameSettingTest, SaveRunsOnceWithItsProgressBarAndStoresTheValues)
{
    Tap("Screen Size/20");
    page->nSelectIndex = Row::SensorSwap;
    // On this row "S" switches the sensor swap on, so the save below has a second changed value to
    // store besides the screen type.
    Key("S");
    page->nSelectIndex = Row::Save;
    // Drops the clips of the tap and the swap, so that the comparison further down sees only those
    // from the save on.
    Sounds();
    Key("S");
    EXPECT_TRUE(page->bIsRunSave);
    EXPECT_EQ(StoredInt("type"), 2) << "saved at once";
    EXPECT_TRUE(ZRFileManager::ReadConfig()["SB"].get<bool>());
    EXPECT_EQ(Warning::Instance()->m_strWarningType(), "warning_20") << "the profile of the new screen";
    EXPECT_TRUE(Shown(kRows + "Save/Save Progress Image/Save Text"));

    const auto* bar = Find(kRows + "Save/Save Progress Image")->GetComponent<engine::Image>();
    // The bar fills over 1.5 s, so it stands at half after 0.75 s. The tolerance of 0.02 is 0.03 s
    // of filling.
    launcher.RunFor(0.75);
    EXPECT_NEAR(bar->fillAmount, 0.5, 0.02);
    Key("S");
    Key("U");
    Tap("Command Post/CP Btn");
    EXPECT_EQ(frame->Proc(), 0) << "nothing reaches the page while it saves";
    EXPECT_EQ(page->nSelectIndex, Row::Save);
    EXPECT_EQ(Sounds(), Clips{"Button"}) << "only the first S";

    // At 1.55 s the bar has run out: it is empty again, and the saved picture has taken the place
    // of the save picture.
    launcher.RunFor(0.8);
    EXPECT_FALSE(Shown(kRows + "Save/Save Progress Image/Save Text"));
    EXPECT_TRUE(Shown(kRows + "Save/Saved Background"));
    EXPECT_FALSE(Shown(kRows + "Save/Save Background"));
    EXPECT_EQ(bar->fillAmount, 0.0f);
    // The saved picture stays about one second after the bar. The page is still locked at 2.45 s
    // and free again at 2.65 s, so keys are held back for the whole routine and not just for the
    // bar.
    launcher.RunFor(0.9);
    EXPECT_TRUE(page->bIsRunSave);
    launcher.RunFor(0.2);
    EXPECT_FALSE(page->bIsRunSave);
    EXPECT_TRUE(Shown(kRows + "Save/Save Background"));
    EXPECT_FALSE(Shown(kRows + "Save/Saved Background"));
    Key("U");
    EXPECT_EQ(page->nSelectIndex, Row::SettingReset) << "keys again after the saved state";
}

// The question through the notice popup, answered with the keys: "S" on the focused YES, or
// "L" to NO and then "S".
class QuestionTest : public GameSettingTest {
protected:
    // Expects the page to accept keys, so it cannot be used during a save or a running update
    // check.
    void AskFrom(Row row)
    {
        page->nSelectIndex = row;
        Key("S");
        launcher.Step(3);  // the popup lays its text out
    }
    void AnswerYes() { Key("S"); }
    void AnswerNo()
    {
        Key("L");
        Key("S");
    }
};

TEST_F(QuestionTest, SettingResetKeepsTheSubtypeAndTheJoystickSwitch)
{
    Config* config = Config::Instance();
    // These values make the outcome readable: type 3 selects the 24-inch defaults, subtype "A"
    // must survive, and the effect volume 10 differs from the default 80 that a reset brings back.
    config->SetObjectValue("type", 3);
    config->SetObjectValue("subtype", "A");
    config->SetObjectValue("effectvolume", 10);
    config->CheckUsingJoystick(true);  // stores the document
    frame->StartShow();

    AskFrom(Row::SettingReset);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    EXPECT_EQ(TextOf(kShortNotice + "Short InfoText"), "SETTING RESET?\n(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)");
    EXPECT_TRUE(frame->GetActive()) << "the settings stay under the popup, dimmed";
    AnswerNo();
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_TRUE(frame->GetActive());
    EXPECT_EQ(config->GetValueInt("effectvolume"), 10) << "no resets nothing";
    // The pending question is cleared by a no as well, and the same question can be asked again
    // just below.
    EXPECT_EQ(page->nAsk, GameSettingPage::kAskNone);

    AskFrom(Row::SettingReset);
    AnswerYes();
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_TRUE(frame->GetActive());
    EXPECT_FALSE(Shown("Canvas/NoticeUIPanel"));
    // The 24-inch defaults, with what the board and the joystick package set kept.
    EXPECT_EQ(config->GetValueInt("effectvolume"), 80);
    // The reset has to reach the stored document as well as the Config instance; the line above
    // checks only the instance.
    EXPECT_EQ(StoredInt("effectvolume"), 80);
    EXPECT_EQ(config->GetValueString("subtype"), "A");
    EXPECT_EQ(ZRFileManager::ReadConfig()["subtype"], "A");
    EXPECT_TRUE(config->GetValueBool("joystick"));
    EXPECT_TRUE(config->bIsUsingJoystick());
    // The profile name joins the screen's inches and the kept subtype: 24 and "A". A reset that
    // lost the subtype would choose another profile here.
    EXPECT_EQ(Warning::Instance()->m_strWarningType(), "warning_24A");
    EXPECT_EQ(TextOf(kRows + "Effect Volume/Vol Info/Text"), "80") << "the page shows the reset values";

    // The other direction: with the switch off before the reset, the reset must not turn it on
    // again.
    config->CheckUsingJoystick(false);
    AskFrom(Row::SettingReset);
    AnswerYes();
    EXPECT_FALSE(config->bIsUsingJoystick()) << "the flag follows the stored switch both ways";
}

TEST_F(QuestionTest, FactoryResetResetsTheSettingsThenStartsTheContentReset)
{
    // The shell's own callback is kept aside, since the test replaces it with a counter and puts
    // it back for the last part.
    const std::function<void()> wired = page->RemoveAllPackage;
    ASSERT_TRUE(wired) << "the shell connects the package manager's reset";
    int removals = 0;
    int shotSizeSeen = 0;
    page->RemoveAllPackage = [&] {
        ++removals;
        shotSizeSeen = Config::Instance()->GetValueInt("shotpointsize");
    };
    Config::Instance()->SetObjectValue("shotpointsize", 12);
    frame->StartShow();
    AskFrom(Row::FactoryReset);
    EXPECT_EQ(TextOf(kShortNotice + "Short InfoText"), "FACTORY RESET?\n(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)");
    AnswerNo();
    EXPECT_EQ(removals, 0);
    AskFrom(Row::FactoryReset);
    AnswerYes();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(shotSizeSeen, 50) << "the settings are reset before the contents";
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);

    // With the real callback back in place, the same yes must set the package manager's reset
    // going before another frame has run.
    page->RemoveAllPackage = wired;
    AskFrom(Row::FactoryReset);
    AnswerYes();
    EXPECT_TRUE(PackageManager::Instance()->FactoryResetRunning());
}

TEST_F(QuestionTest, ALauncherUpdateWithoutAServerEndsWithTheNetworkError)
{
    AskFrom(Row::LauncherUpdate);
    EXPECT_EQ(TextOf(kShortNotice + "Short InfoText"), "UPDATE CHECK?");
    AnswerYes();
    // The question has to close, the check has to fail, and the error popup has to lay out its
    // text before it can be read.
    launcher.Step(3);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    EXPECT_EQ(TextOf(kShortNotice + "Short InfoText"), "COULD NOT CONNECT\nTO SERVER.");
    EXPECT_TRUE(frame->GetActive()) << "the settings stay under the popup, dimmed";
    // A failed connection must end the check as well; a flag left on would keep the page from
    // taking keys once the popup is closed.
    EXPECT_FALSE(page->bIsUpdateCheck);
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_TRUE(frame->GetActive());
    Key("D");
    EXPECT_EQ(page->nSelectIndex, Row::PackageManager) << "the page takes keys again";
}

// The update check against a server whose answers the test gives.
class LauncherUpdateTest : public QuestionTest {
protected:
    // The base class has already started the launcher when this body runs, so the launcher comes
    // up without a content server and gets one only afterwards. ServerFirst below is for tests
    // that need it from the start.
    LauncherUpdateTest() { AppManager::SetContentServer(&server); }
    // The body runs before the members are destroyed, so the application manager lets go of the
    // pointer while the server still exists.
    ~LauncherUpdateTest() override { AppManager::SetContentServer(nullptr); }

    // Declared before the server, which is constructed with it.
    ScriptedHttpClient http;
    host::ContentServer server{http, "http://vlx.test", "0", "DEV-0001"};
};

TEST_F(LauncherUpdateTest, TheOverlayStaysUntilTheCheckEndsAndASecondConfirmIsIgnored)
{
    std::vector<std::function<void()>> checks;
    // Keeps the callback instead of calling it, so the check stays open until the test itself ends
    // it.
    page->UpdateCheck = [&](std::function<void()> ended) { checks.push_back(std::move(ended)); };
    AskFrom(Row::LauncherUpdate);
    AnswerYes();
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING) << "the question closes first";
    // The connection test goes out one frame after the answer, and the update check itself starts
    // only once that request has succeeded.
    launcher.Step(1);
    ASSERT_EQ(http.Requests().size(), 1U);
    EXPECT_EQ(http.Requests()[0]->Url(), "http://vlx.test/vlx/core/VLX.Netcheck.php");
    http.Requests()[0]->Finish(host::HttpRequest::Outcome::Success, 200, "");
    launcher.Step(2);
    ASSERT_EQ(checks.size(), 1U);
    EXPECT_TRUE(page->bIsUpdateCheck);
    EXPECT_TRUE(Shown(kRows + "Package Check Image"));
    engine::GameObject* loading = Find(kRows + "Package Check Image/Loding Image");
    const float before = loading->LocalRotation();
    launcher.RunFor(0.5);
    EXPECT_NEAR(loading->LocalRotation() - before, -150.0f, 0.5f) << "clockwise at 300 degrees per second";

    Key("D");
    Tap("Command Post/CP Btn");
    EXPECT_EQ(page->nSelectIndex, Row::LauncherUpdate) << "the overlay blocks keys";
    EXPECT_EQ(frame->Proc(), 0) << "and taps";

    // The update popup's own update button confirms again; the running check is not restarted.
    page->NoticeButtonSelect(LauncherUINoticePage::kAnswerYes);
    launcher.Step(2);
    EXPECT_EQ(checks.size(), 1U);
    EXPECT_EQ(http.Requests().size(), 1U);

    // Ending the check clears the flag, and the frame after it takes the overlay away.
    checks[0]();  // the package manager ends the check (an answer without a usable "ver", say)
    launcher.Step(1);
    EXPECT_FALSE(page->bIsUpdateCheck);
    EXPECT_FALSE(Shown(kRows + "Package Check Image"));
    Key("D");
    EXPECT_EQ(page->nSelectIndex, Row::PackageManager);

    // Without a package manager the check says so and ends at once.
    page->UpdateCheck = nullptr;
    AskFrom(Row::LauncherUpdate);
    AnswerYes();
    launcher.Step(1);
    ASSERT_EQ(http.Requests().size(), 2U);
    http.Requests()[1]->Finish(host::HttpRequest::Outcome::Success, 200, "");
    launcher.Step(2);
    EXPECT_TRUE(launcher.Log().ContainsError(
        "GameSettingPage: the launcher update check is not available (no package manager)"));
    EXPECT_FALSE(page->bIsUpdateCheck);
    // The overlay goes one frame after the flag, so the flag alone does not yet mean that the
    // picture is hidden.
    launcher.Step(1);
    EXPECT_FALSE(Shown(kRows + "Package Check Image"));
}

TEST_F(LauncherUpdateTest, ClosingTheUpdatePopupEndsTheCheck)
{
    std::vector<std::function<void()>> checks;
    // The stored callback is never called in this test, so only the closing of the popup can end
    // the check.
    page->UpdateCheck = [&](std::function<void()> ended) { checks.push_back(std::move(ended)); };
    AskFrom(Row::LauncherUpdate);
    AnswerYes();
    launcher.Step(1);
    http.Requests()[0]->Finish(host::HttpRequest::Outcome::Success, 200, "");
    launcher.Step(2);
    ASSERT_TRUE(page->bIsUpdateCheck);

    // The package manager shows its update popup over the hidden settings; the operator closes it.
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    // Stands in for what the package manager does with its result: hide the settings without
    // choosing a state, then open the popup with its text and button.
    frame->SetActive(false, GAME_STATE::NONE);
    notice->StartShow(false);
    notice->SetNoticeText("THERE IS NO LIST OF UPDATES.");
    notice->SetNoticeButton(0);
    // Closing the popup must do three things together: end the check, return to SETTING and show
    // the settings without the overlay.
    Key("S");
    launcher.Step(1);
    EXPECT_FALSE(page->bIsUpdateCheck);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_TRUE(frame->GetActive());
    EXPECT_FALSE(Shown(kRows + "Package Check Image"));
}

// A scripted server that is there before the launcher starts, so that the package manager has it.
struct ServerFirst {
    ServerFirst() { AppManager::SetContentServer(&server); }
    ~ServerFirst() { AppManager::SetContentServer(nullptr); }
    ScriptedHttpClient http;
    host::ContentServer server{http, "http://vlx.test", "0", "DEV-0001"};
};
// Bases are built in the order listed and destroyed in reverse, so the server is set before the
// launcher in QuestionTest starts and is withdrawn only after that launcher is gone. Swapping the
// two would start the package manager without a server.
class ShellUpdateTest : protected ServerFirst, public QuestionTest {};

// With the shell's own wiring, the confirm runs the package manager's launcher check, and the
// overlay goes when that check ends (here with the network error popup).
TEST_F(ShellUpdateTest, TheShellRunsThePackageManagersCheckAndTheOverlayEndsWithIt)
{
    ASSERT_TRUE(page->UpdateCheck) << "set by the shell at start-up";
    AskFrom(Row::LauncherUpdate);
    AnswerYes();
    launcher.Step(1);
    // Searches by address and skips finished requests, because the launcher may send others of its
    // own and a fixed index would not be reliable. Returns null when no open request matches.
    const auto find = [&](const std::string& url) -> std::shared_ptr<host::HttpRequest> {
        for (const auto& request : http.Requests()) {
            if (request->Url() == url && !request->IsDone()) {
                return request;
            }
        }
        return nullptr;
    };
    const auto netcheck = find("http://vlx.test/vlx/core/VLX.Netcheck.php");
    ASSERT_NE(netcheck, nullptr);
    netcheck->Finish(host::HttpRequest::Outcome::Success, 200, "");
    launcher.Step(2);
    ASSERT_TRUE(page->bIsUpdateCheck);
    const auto launcherCheck = find("http://vlx.test/vlx/device/VLX.LauncherCheck.php");
    ASSERT_NE(launcherCheck, nullptr) << "the package manager's launcher check";
    EXPECT_TRUE(PackageManager::Instance()->UpdateCheckRunning());
    // A full second without an answer: the overlay has to follow the package manager's check and
    // not a time of its own.
    launcher.RunFor(1.0);
    EXPECT_TRUE(Shown(kRows + "Package Check Image")) << "the overlay waits for the answer";

    // A server error ends the check like any other result, so the flag and the overlay must go
    // although the popup now has the state.
    launcherCheck->Finish(host::HttpRequest::Outcome::HttpError, 500, "server error");
    launcher.Step(3);
    EXPECT_FALSE(PackageManager::Instance()->UpdateCheckRunning());
    EXPECT_FALSE(page->bIsUpdateCheck);
    EXPECT_FALSE(Shown(kRows + "Package Check Image"));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE) << "the network error popup";
}

TEST_F(GameSettingTest, FrameSelectionPicturesFromTheScene)
{
    ASSERT_EQ(frame->_objSelects.size(), 3U);
    const auto shown = [&] {
        std::vector<bool> flags;
        // Reads each picture's own flag, so the result does not depend on whether the panel above
        // it is visible.
        for (const engine::GameObject* select : frame->_objSelects) {
            flags.push_back(select->ActiveSelf());
        }
        return flags;
    };
    // SelectButton clears all three entries before it sets its own, while SelectSaveButton adds
    // entry 2 and leaves the others. After SelectButton(1) and SelectSaveButton(true) both 1 and 2
    // are on; the index 7 then clears everything, entry 2 included.
    frame->SelectButton(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    frame->SelectSaveButton(true);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true})) << "entry 2 is the save button's";
    frame->SelectButton(7);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false})) << "an index out of range only clears";
    // Switched on again so that UnselectButton has something to clear.
    frame->SelectSaveButton(true);
    frame->UnselectButton();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(GameSettingTest, DetectionCountAnswersThatAreNotIntegersAreIgnored)
{
    const std::string count = kRows + "Hit Error Count Text";
    // Gives the page a valid answer first, so that an ignored message can be recognised by the 41
    // that stays.
    page->SetJsonData(nlohmann::ordered_json::parse(R"({"HC":41,"EC":2})"));
    EXPECT_EQ(TextOf(count), "DETECTION COUNT\n41");
    // Both values must be integers, although only "HC" is displayed. The last case has good values
    // in the other order: the ordered JSON type keeps the keys as received, and only an answer
    // that begins with "HC" is taken.
    for (const char* ignored : {R"({"HC":"many","EC":2})", R"({"HC":12,"EC":"x"})", R"({"HC":1.5,"EC":0})",
                                R"({"KEY":"VLX-PA"})", R"({"EC":3,"HC":7})"}) {
        page->SetJsonData(nlohmann::ordered_json::parse(ignored));
        EXPECT_EQ(TextOf(count), "DETECTION COUNT\n41") << ignored;
    }
}

}  // namespace
