/*
 * Finds the setting page's controls once and then reads and changes them for the page. Bind has to
 * run first: it stores the object pointers and the original label colours on which the other
 * methods depend. Controls that were not found stay null and are passed over, with 0, false or the
 * first size as the value read. The screen size and the shot size both feed the preview, so
 * changing either one redraws it.
 */
#include "pages/GameSettingControls.h"

#include "engine/Controls.h"
#include "engine/GameObject.h"
#include "engine/RichText.h"
#include "engine/Text.h"
#include "pages/GameSettingPage.h"
#include "pages/PageBinder.h"

#include <algorithm>

namespace {

using Row = GameSettingRows::Row;
constexpr const auto& kSliderRows = GameSettingRows::kSliderRows;


bool IsSliderRow(Row row)
{
    return std::find(kSliderRows.begin(), kSliderRows.end(), row) != kSliderRows.end();
}

}  // namespace

void GameSettingControls::Bind(PageBinder& bind, engine::GameObject* panel)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        RowView& view = m_rows[i];
        view.row = bind.ChildAt(panel, i);
        view.label = bind.Get<engine::Text>(bind.Child(view.row, "Text"));
        // The look from the scene is kept because ShowHighlight overwrites it and needs it to
        // restore a row that loses the highlight.
        if (view.label) {
            view.labelColor = view.label->color;
            view.labelBold = view.label->bold;
        }
        const auto row = static_cast<Row>(i);
        if (row != Row::ScreenSize) {  // highlighted by its label and the size captions
            // A slider row is marked by its handle, another row by its select image.
            view.select = bind.Child(view.row, IsSliderRow(row) ? "Slider/Handle Slide Area" : "Select Image");
        }
    }
    bind.Get<engine::Dropdown>(bind.Child(RowObject(Row::Language), "Dropdown"));
    m_toggleSwap = bind.Get<engine::Toggle>(bind.Child(RowObject(Row::SensorSwap), "Toggle"));
    bind.Child(RowObject(Row::PackageManager), "Package Btn");
    bind.Child(RowObject(Row::Usage), "Usage Btn");
    for (std::size_t position = 0; position < m_sizes.size(); ++position) {
        engine::GameObject* entry = bind.ChildAt(RowObject(Row::ScreenSize), position);
        m_sizes[position].toggle = bind.Get<engine::Toggle>(bind.Child(entry, "Toggle"));
        m_sizes[position].text = bind.Get<engine::Text>(bind.Child(entry, "Text"));
        if (m_sizes[position].text) {
            m_sizes[position].textColor = m_sizes[position].text->color;
        }
    }
    for (std::size_t i = 0; i < kSliderRows.size(); ++i) {
        engine::GameObject* row = RowObject(kSliderRows[i]);
        m_sliders[i].slider = bind.Get<engine::Slider>(bind.Child(row, "Slider"));
        bind.Child(row, "Slider/Fill Area/Fill");
        // The first slider row is the shot size, whose value text has a different parent from
        // those of the two volumes.
        m_sliders[i].value = bind.Get<engine::Text>(bind.Child(row, i == 0 ? "Size Info/Text" : "Vol Info/Text"));
    }
    m_goShotImage = bind.Child(panel, "Shot Image");
}

bool GameSettingControls::SensorSwap() const
{
    return m_toggleSwap && m_toggleSwap->IsOn();
}

void GameSettingControls::SetSensorSwap(bool on)
{
    if (m_toggleSwap) {
        m_toggleSwap->SetIsOn(on);
    }
}

std::optional<int> GameSettingControls::PositionOn() const
{
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].toggle && m_sizes[i].toggle->IsOn()) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

int GameSettingControls::ScreenType() const
{
    // With no toggle on, the first position stands in, so the page has a type to save in that case
    // too.
    return GameSettingRows::kPositionType[static_cast<std::size_t>(PositionOn().value_or(0))];
}

void GameSettingControls::SwitchOnSize(std::optional<int> position)
{
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].toggle) {
            // Each toggle is set, not just the chosen one, which keeps at most one on; nullopt
            // switches all of them off.
            m_sizes[i].toggle->SetIsOn(position && static_cast<std::size_t>(*position) == i);
        }
    }
    UpdateShotPreview();
}

// m_sliders follows the order of kSliderRows, so the place found there is also the index here.
// Other rows give nullptr.
const GameSettingControls::SliderView* GameSettingControls::SliderOf(Row row) const
{
    const auto at = std::find(kSliderRows.begin(), kSliderRows.end(), row);
    return at == kSliderRows.end() ? nullptr : &m_sliders[static_cast<std::size_t>(at - kSliderRows.begin())];
}

int GameSettingControls::SliderValue(Row row) const
{
    const SliderView* view = SliderOf(row);
    // The fraction is cut off, and a row without a slider reads as 0.
    return view && view->slider ? static_cast<int>(view->slider->Value()) : 0;
}

void GameSettingControls::SetSlider(Row row, int value)
{
    const SliderView* view = SliderOf(row);
    if (!view || !view->slider) {
        return;
    }
    view->slider->SetValue(static_cast<float>(value), false);
    if (view->value) {
        // Read back from the slider rather than taken from the argument, so the text shows the
        // value the slider really holds.
        view->value->text = std::to_string(SliderValue(row));
    }
    if (row == Row::ShotSize) {
        UpdateShotPreview();
    }
}

// The mark is drawn as a shot of this size would be on the chosen screen; with no size chosen
// that is the 20-inch screen the page reports.
void GameSettingControls::UpdateShotPreview()
{
    if (!m_goShotImage) {
        return;
    }
    const int inches = GameSettingRows::kPositionInches[static_cast<std::size_t>(PositionOn().value_or(0))];
    // The scale grows with the shot size and shrinks with the screen. Size 50 gives a factor of 1,
    // so on 20 inches the scale is 32 / 20 = 1.6; size 25 halves it to 0.8.
    const float scale = 32.0f / static_cast<float>(inches) * (static_cast<float>(SliderValue(Row::ShotSize)) * 0.02f);
    m_goShotImage->SetLocalRotation(0);
    m_goShotImage->SetLocalScale({scale, scale, 1});
}

void GameSettingControls::ShowHighlight(int row, int sizeIndex)
{
    // White is used when the configured colour text cannot be parsed.
    const engine::Color select =
        engine::ParseColor("#" + GameSettingPage::strSelectColor).value_or(engine::Color::White());
    // Every row is set on each call, so the previous highlight goes out without being remembered.
    // A row of -1 matches none and clears them all.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        RowView& view = m_rows[i];
        const bool on = static_cast<int>(i) == row;
        if (view.label) {
            view.label->color = on ? select : view.labelColor;
            // A label that is bold in the scene stays bold without the highlight.
            view.label->bold = on || view.labelBold;
        }
        if (view.select) {
            view.select->SetActive(on);
        }
    }
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].text) {
            // The size caption is marked only while its row is selected; leaving the row restores
            // its own colour.
            const bool on = row == Row::ScreenSize && static_cast<int>(i) == sizeIndex;
            m_sizes[i].text->color = on ? select : m_sizes[i].textColor;
        }
    }
}
