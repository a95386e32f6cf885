#pragma once
// The sensor check's HEALTH view: per sensor its state (OK, DEGRADING or FAULTY) and the day it
// changed, today's figures (shots, missing rate, mean and 95th percentile residual), and 30 days
// of its residual's 95th percentile and its missing rate as bars, oldest first, today last. The
// health document is read once, when the view opens.

#include "pages/SensorHealthStates.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class PageBinder;

class SensorHealthView {
public:
    static constexpr int kShownDays = 30;

    void Bind(PageBinder& bind, engine::GameObject* view);
    void Open(std::int64_t nowSeconds);
    void Close();
    bool Shown() const;
    engine::GameObject* BackButton() const { return m_goBack; }

private:
    struct Plot {
        engine::Text* top = nullptr;
        engine::Text* caption = nullptr;
        std::array<engine::GameObject*, kShownDays> bars{};
        float fHeight = 0;
    };
    struct SensorRow {
        engine::Text* state = nullptr;
        engine::Text* figures = nullptr;
        Plot residual;
        Plot missing;
    };

    static Plot BindPlot(PageBinder& bind, engine::GameObject* plot);
    // Bars of values on a scale of top; a day without a value shows no bar.
    static void ShowBars(Plot& plot, const std::array<double, kShownDays>& values,
                         const std::array<bool, kShownDays>& known, double top);
    void ShowSensor(const SensorHealthStates::Snapshot& snapshot, std::size_t sensor);

    engine::GameObject* m_goView = nullptr;
    engine::GameObject* m_goBack = nullptr;
    engine::Text* m_txtSummary = nullptr;
    std::array<SensorRow, 4> m_rows{};
};
