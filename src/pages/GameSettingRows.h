#pragma once
// The row table of the game setting page: the rows top to bottom (the order of the panel's
// children), where "U" and "D" lead from each row, the two button lines that "L" and "R" walk
// with wrap, and which row each touch target belongs to. The usage row comes last (the panel's
// last row child, at the bottom of the page). Between rows the keys move as they always did; only
// the wrap at the end of the cycle goes on through the screen size row and the usage row before
// it comes back to Language, so that the keypad alone reaches both: "D" from save or command post
// goes to the screen size row, then to the usage row, then to Language ("U" the other way).

#include <array>
#include <optional>
#include <string_view>

class GameSettingRows {
public:
    enum Row : int {
        Language,
        SensorSwap,
        LauncherUpdate,
        PackageManager,
        ScreenSize,
        ShotSize,
        EffectVolume,
        BgmVolume,
        FactoryReset,
        SettingReset,
        SensorCheck,
        Save,
        CommandPost,
        Usage,
    };
    static constexpr int kRowCount = 14;

    // The rows with a slider, in this order wherever the page lists them.
    static constexpr std::array<Row, 3> kSliderRows{ShotSize, EffectVolume, BgmVolume};
    // The size touch targets in name order; a touch selects the toggle at the name's place.
    static constexpr std::array<std::string_view, 5> kSizeTargets{"20", "24", "27", "32", "50"};
    // The screen type (`type`) of each toggle position: 20, 24, 32, 50 and 27 inch.
    static constexpr std::array<int, 5> kPositionType{2, 3, 0, 1, 4};
    static constexpr std::array<int, 5> kPositionInches{20, 24, 32, 50, 27};
    // Keys move the size highlight over the first four positions only.
    static constexpr int kKeySizePositions = 4;

    static Row Up(Row row);
    static Row Down(Row row);
    // The neighbour on the row's button line, wrapping; none for a row on no line.
    static std::optional<Row> Left(Row row);
    static std::optional<Row> Right(Row row);

    // What a touch target is: the row it highlights, and for a slider which way it moves.
    struct Target {
        Row row;
        int step = 0;  // +1 for a slider's "Up", -1 for its "Down"
    };
    // The buttons, toggle, drop-down and slider ends, each a child of its row by this name; the
    // sizes are the children kSizeTargets of the screen size row.
    struct NamedTarget {
        std::string_view name;
        Target target;
    };
    static const std::array<NamedTarget, 16> kTargets;
    // The toggle position that stands for a screen type; none for a type outside 0 to 4.
    static std::optional<int> PositionOfType(int type);
};

inline constexpr std::array<GameSettingRows::NamedTarget, 16> GameSettingRows::kTargets{{
    {"Dropdown", {GameSettingRows::Language}},
    {"Toggle", {GameSettingRows::SensorSwap}},
    {"AutoUpdate", {GameSettingRows::LauncherUpdate}},
    {"Package", {GameSettingRows::PackageManager}},
    {"Shot Slider Up", {GameSettingRows::ShotSize, +1}},
    {"Shot Slider Down", {GameSettingRows::ShotSize, -1}},
    {"Vol Slider Up", {GameSettingRows::EffectVolume, +1}},
    {"Vol Slider Down", {GameSettingRows::EffectVolume, -1}},
    {"Bgm Slider Up", {GameSettingRows::BgmVolume, +1}},
    {"Bgm Slider Down", {GameSettingRows::BgmVolume, -1}},
    {"Factory Btn", {GameSettingRows::FactoryReset}},
    {"Setting Btn", {GameSettingRows::SettingReset}},
    {"Sensor Btn", {GameSettingRows::SensorCheck}},
    {"Save Btn", {GameSettingRows::Save}},
    {"CP Btn", {GameSettingRows::CommandPost}},
    {"Usage Btn", {GameSettingRows::Usage}},
}};
