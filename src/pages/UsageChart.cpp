/*
 * Draws daily run counts by resizing and moving bar objects that already exist in the scene. Bind
 * has to run before Show, since it finds the texts and bars and measures the plot that the bar
 * heights are computed from. Objects that were not found are skipped, so the rest of the chart
 * still draws.
 */
#include "pages/UsageChart.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/PageBinder.h"
#include "pages/PageObjects.h"

#include <fmt/format.h>

#include <algorithm>

void UsageChart::Bind(PageBinder& bind, engine::GameObject* chart)
{
    m_txtTitle = bind.Get<engine::Text>(bind.Child(chart, "Chart Title"));
    m_txtTop = bind.Get<engine::Text>(bind.Child(chart, "Plot/Top Text"));
    m_txtMiddle = bind.Get<engine::Text>(bind.Child(chart, "Plot/Middle Text"));
    m_txtDays[0] = bind.Get<engine::Text>(bind.Child(chart, "Plot/First Day Text"));
    m_txtDays[1] = bind.Get<engine::Text>(bind.Child(chart, "Plot/Middle Day Text"));
    m_txtDays[2] = bind.Get<engine::Text>(bind.Child(chart, "Plot/Last Day Text"));
    for (std::size_t i = 0; i < m_goBars.size(); ++i) {
        m_goBars[i] = bind.Child(chart, fmt::format("Plot/Bars/Bar {}", i));
    }
    if (engine::GameObject* plot = bind.Child(chart, "Plot")) {
        m_fPlotHeight = plot->Size().y;
        // Bar positions are relative to the plot's centre, so its bottom edge lies half the height
        // below zero.
        m_fBaseY = -m_fPlotHeight / 2;
    }
}

// Tries the steps in rising order within each power of ten, so the first that reaches max is the
// smallest fit: 7 gives 8, 9 gives 10 and 23 gives 30.
int UsageChart::ScaleTop(int max)
{
    for (int power = 1;; power *= 10) {
        for (const int step : {1, 2, 3, 4, 5, 6, 8}) {
            if (step * power >= max) {
                return step * power;
            }
        }
    }
}

void UsageChart::Show(const std::string& title, const std::array<int, UsageStatistics::kChartDays>& runsPerDay,
                      std::int64_t today)
{
    // The floor of 1 keeps the division below valid when no day had a run.
    const int top = ScaleTop(std::max(1, *std::max_element(runsPerDay.begin(), runsPerDay.end())));
    SetText(m_txtTitle, title);
    SetText(m_txtTop, std::to_string(top));
    // The middle mark is only labelled when it is a whole number of runs.
    SetText(m_txtMiddle, top % 2 == 0 ? std::to_string(top / 2) : std::string());
    // Today is the last bar, so with 30 days the first is today - 29, and the middle label names
    // the day of bar 15.
    const std::int64_t first = today - (UsageStatistics::kChartDays - 1);
    SetText(m_txtDays[0], UsageStatistics::DayText(first));
    SetText(m_txtDays[1], UsageStatistics::DayText(first + UsageStatistics::kChartDays / 2));
    SetText(m_txtDays[2], "TODAY");
    for (std::size_t i = 0; i < m_goBars.size(); ++i) {
        engine::GameObject* bar = m_goBars[i];
        if (!bar) {
            continue;
        }
        const float height = m_fPlotHeight * static_cast<float>(runsPerDay[i]) / static_cast<float>(top);
        bar->SetActive(runsPerDay[i] > 0);
        const engine::Vector3 position = bar->LocalPosition();
        bar->SetSize({bar->Size().x, height});
        // A bar is placed by its centre, hence half its height above the base. In a plot 600 high
        // with top 8, 6 runs give a height of 450 and a centre at -300 + 225 = -75.
        bar->SetLocalPosition({position.x, m_fBaseY + height / 2, position.z});
    }
}
