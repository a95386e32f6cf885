#pragma once
// The bar chart of the usage page: the runs of each of the last 30 days as flat bars drawn by the
// renderer (the scene's "Bar 0" to "Bar 29", oldest first, today last), on a scale rounded up to
// 1, 2, 3, 4, 5, 6 or 8 times a power of ten (so the busiest day fills most of the plot), with
// the scale's top and middle marked and three day labels.

#include "storage/UsageStatistics.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class PageBinder;

class UsageChart {
public:
    void Bind(PageBinder& bind, engine::GameObject* chart);
    void Show(const std::string& title, const std::array<int, UsageStatistics::kChartDays>& runsPerDay,
              std::int64_t today);

    // The scale's top for a largest day of max runs (at least 1).
    static int ScaleTop(int max);

private:
    engine::Text* m_txtTitle = nullptr;
    engine::Text* m_txtTop = nullptr;
    engine::Text* m_txtMiddle = nullptr;
    std::array<engine::Text*, 3> m_txtDays{};
    std::array<engine::GameObject*, UsageStatistics::kChartDays> m_goBars{};
    // The plot's rectangle: bars stand on its bottom edge and reach its top at the scale's top.
    float m_fBaseY = 0;
    float m_fPlotHeight = 0;
};
