#pragma once
// The controls of the game setting page as the scene holds them: each row with its label and
// select image, the sensor swap toggle, the five screen size toggles (one on), the three sliders
// with their value texts, and the shot mark preview that follows the shot size and the screen.
// The page decides what changes; this class shows it.

#include "engine/Math.h"
#include "pages/GameSettingRows.h"

#include <array>
#include <optional>

namespace engine {
class GameObject;
class Slider;
class Text;
class Toggle;
}  // namespace engine
class PageBinder;

class GameSettingControls {
public:
    using Row = GameSettingRows::Row;

    // Looks everything up below the page's panel (whose first 14 children are the rows).
    void Bind(PageBinder& bind, engine::GameObject* panel);
    engine::GameObject* RowObject(Row row) const { return m_rows[static_cast<std::size_t>(row)].row; }

    bool SensorSwap() const;
    void SetSensorSwap(bool on);
    // The screen type of the toggle that is on; 2 (20 inch) when none is.
    int ScreenType() const;
    // Only the toggle at position is on (none for nullopt); the preview follows.
    void SwitchOnSize(std::optional<int> position);
    int SliderValue(Row row) const;
    // The slider within its range, its value text, and for the shot size the preview.
    void SetSlider(Row row, int value);

    // The row's label in the select colour and bold and its select image shown, the others plain;
    // on the screen size row the highlighted size's caption too.
    void ShowHighlight(int row, int sizeIndex);

private:
    struct RowView {
        engine::GameObject* row = nullptr;
        engine::Text* label = nullptr;
        engine::Color labelColor;
        bool labelBold = false;
        engine::GameObject* select = nullptr;
    };
    struct SizeView {
        engine::Toggle* toggle = nullptr;
        engine::Text* text = nullptr;
        engine::Color textColor;
    };
    struct SliderView {
        engine::Slider* slider = nullptr;
        engine::Text* value = nullptr;
    };

    const SliderView* SliderOf(Row row) const;
    std::optional<int> PositionOn() const;
    void UpdateShotPreview();

    std::array<RowView, GameSettingRows::kRowCount> m_rows{};
    engine::Toggle* m_toggleSwap = nullptr;
    std::array<SizeView, 5> m_sizes{};
    std::array<SliderView, 3> m_sliders{};  // shot size, effect volume, music volume
    engine::GameObject* m_goShotImage = nullptr;
};
