#include "pages/GameSettingRows.h"

#include <algorithm>
#include <span>

namespace {

using Row = GameSettingRows::Row;

// Up and down are stored separately because they need not mirror each other: down from the factory
// reset leads to Save, but up from Save leads to the setting reset.
struct Moves {
    Row up;
    Row down;
};

// By row, in row order. "D" from the last line and "U" from Language wrap through the screen size
// and usage rows, so the keys reach every row; the rest of the cycle is as it always was.
constexpr std::array<Moves, GameSettingRows::kRowCount> kMoves{{
    {Row::Usage, Row::SensorSwap},                 // Language
    {Row::Language, Row::LauncherUpdate},          // Sensor swap
    {Row::SensorSwap, Row::PackageManager},        // Launcher update
    {Row::LauncherUpdate, Row::ShotSize},          // Package manager
    {Row::Save, Row::Usage},                       // Screen size
    {Row::PackageManager, Row::EffectVolume},      // Shot size
    {Row::ShotSize, Row::BgmVolume},               // Effect volume
    {Row::EffectVolume, Row::FactoryReset},        // Background music volume
    {Row::BgmVolume, Row::Save},                   // Factory reset
    {Row::BgmVolume, Row::Save},                   // Setting reset
    {Row::BgmVolume, Row::CommandPost},            // Sensor check
    {Row::SettingReset, Row::ScreenSize},          // Save
    {Row::SensorCheck, Row::ScreenSize},           // Command post
    {Row::ScreenSize, Row::Language},              // Usage
}};

constexpr std::array<Row, 3> kFirstLine{Row::FactoryReset, Row::SettingReset, Row::SensorCheck};
constexpr std::array<Row, 2> kSecondLine{Row::Save, Row::CommandPost};

std::optional<Row> Neighbour(Row row, int step)
{
    for (std::span<const Row> line : {std::span<const Row>(kFirstLine), std::span<const Row>(kSecondLine)}) {
        const auto at = std::find(line.begin(), line.end(), row);
        if (at != line.end()) {
            const int size = static_cast<int>(line.size());
            const int index = static_cast<int>(at - line.begin());
            // Adding the size keeps the sum from going negative before the remainder: from the
            // factory reset, index 0, a step of -1 gives (0 - 1 + 3) % 3 = 2, the sensor check.
            return line[static_cast<std::size_t>((index + step + size) % size)];
        }
    }
    return std::nullopt;
}

}  // namespace

// The row value is used as the index without a check, so it must be one of the enum's rows.
GameSettingRows::Row GameSettingRows::Up(Row row)
{
    return kMoves[static_cast<std::size_t>(row)].up;
}

GameSettingRows::Row GameSettingRows::Down(Row row)
{
    return kMoves[static_cast<std::size_t>(row)].down;
}

std::optional<GameSettingRows::Row> GameSettingRows::Left(Row row)
{
    return Neighbour(row, -1);
}

std::optional<GameSettingRows::Row> GameSettingRows::Right(Row row)
{
    return Neighbour(row, +1);
}

// Reverses kPositionType: type 0 is found at index 2, the 32 inch toggle, and type 2 at index 0.
std::optional<int> GameSettingRows::PositionOfType(int type)
{
    const auto at = std::find(kPositionType.begin(), kPositionType.end(), type);
    if (at == kPositionType.end()) {
        return std::nullopt;
    }
    return static_cast<int>(at - kPositionType.begin());
}
