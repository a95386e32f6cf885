/*
 * Fills a health page from a single snapshot. Bind looks up the scene's objects and has to come
 * before Open, which loads the snapshot, writes the summary, fills the rows through ShowSensor and
 * only then shows the view. ShowSensor builds two 30-day series with flags for the days that have
 * a value, and ShowBars turns each series into bar sizes. The texts and bars then stay as they are
 * until Open runs again.
 */
#include "pages/SensorHealthView.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/PageBinder.h"
#include "pages/PageObjects.h"
#include "pages/UsageChart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr engine::Color kOk = engine::Color::FromRgba8(0xBF, 0xFF, 0x55);
constexpr engine::Color kDegrading = engine::Color::FromRgba8(0xFF, 0xC0, 0x48);
constexpr engine::Color kFaulty = engine::Color::FromRgba8(0xFF, 0x5A, 0x5A);

// An absent value becomes a dash, so it cannot be mistaken for a measured zero; 12.34 with one
// decimal gives 12.3.
std::string Fixed(std::optional<double> value, int decimals)
{
    return value ? fmt::format("{:.{}f}", *value, decimals) : std::string("-");
}

// Searches by day number because a day may have no entry, so a position in the list does not tell
// the date. The result points into days and must not outlive that vector.
const SensorHealthDay* DayIn(const std::vector<SensorHealthDay>& days, std::int64_t number)
{
    for (const SensorHealthDay& day : days) {
        if (day.nDay == number) {
            return &day;
        }
    }
    return nullptr;
}

}  // namespace

void SensorHealthView::Bind(PageBinder& bind, engine::GameObject* view)
{
    m_goView = view;
    m_goBack = bind.Child(view, "Health Back Image");
    m_txtSummary = bind.Get<engine::Text>(bind.Child(view, "Summary Text"));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // The scene counts sensors from 1 and the array from 0, so m_rows[0] binds "Sensor 1"; the
        // bars in BindPlot are named from 0.
        engine::GameObject* block = bind.Child(view, fmt::format("Sensor {}", i + 1));
        m_rows[i].state = bind.Get<engine::Text>(bind.Child(block, "State Text"));
        m_rows[i].figures = bind.Get<engine::Text>(bind.Child(block, "Figures Text"));
        m_rows[i].residual = BindPlot(bind, bind.Child(block, "Residual Plot"));
        m_rows[i].missing = BindPlot(bind, bind.Child(block, "Missing Plot"));
    }
}

SensorHealthView::Plot SensorHealthView::BindPlot(PageBinder& bind, engine::GameObject* plot)
{
    Plot bound;
    bound.top = bind.Get<engine::Text>(bind.Child(plot, "Top Text"));
    bound.caption = bind.Get<engine::Text>(bind.Child(plot, "Caption"));
    for (std::size_t i = 0; i < bound.bars.size(); ++i) {
        bound.bars[i] = bind.Child(plot, fmt::format("Bars/Bar {}", i));
    }
    // The height is read once, here, so a plot resized later would keep bars scaled to the old
    // height.
    if (plot) {
        bound.fHeight = plot->Size().y;
    }
    return bound;
}

bool SensorHealthView::Shown() const
{
    // False before Bind, and also while a parent of the view is inactive.
    return m_goView && m_goView->ActiveInHierarchy();
}

void SensorHealthView::Close()
{
    ::Show(m_goView, false);
}

void SensorHealthView::Open(std::int64_t nowSeconds)
{
    const SensorHealthStates::Snapshot snapshot = SensorHealthStates::Load(nowSeconds);
    // Both ends count, hence the minus one: with today as day 100, the 30 days run from 71 to 100.
    const std::int64_t first = snapshot.nToday - (kShownDays - 1);
    std::string summary = fmt::format("LAST {} DAYS, {} TO {}\n", kShownDays, SensorHealthStates::DateText(first),
                                      SensorHealthStates::DateText(snapshot.nToday));
    const SensorHealthDay* today = DayIn(snapshot.days, snapshot.nToday);
    // Tested first because a failed load leaves no days, and the plain dash below would then hide
    // the failure.
    if (!snapshot.error.empty()) {
        summary += "THE HEALTH RECORD CANNOT BE READ";
    } else if (today && today->fTempMin && today->fTempMax) {
        summary += fmt::format("TEMPERATURE TODAY {:.1f} TO {:.1f} °C", *today->fTempMin, *today->fTempMax);
    } else {
        summary += "TEMPERATURE TODAY -";
    }
    SetText(m_txtSummary, summary);
    for (std::size_t sensor = 0; sensor < m_rows.size(); ++sensor) {
        ShowSensor(snapshot, sensor);
    }
    ::Show(m_goView, true);
}

void SensorHealthView::ShowSensor(const SensorHealthStates::Snapshot& snapshot, std::size_t sensor)
{
    SensorRow& row = m_rows[sensor];
    const SensorHealthRule::SensorState& state = snapshot.states[sensor];
    std::string stateText = fmt::format("SENSOR {}   {}", sensor + 1, SensorHealthRule::StateText(state.state));
    // nSince is printed only when the rule marks it as known; otherwise the line ends with the
    // state.
    if (state.bKnown) {
        stateText += fmt::format(" SINCE {}", SensorHealthStates::DateText(state.nSince));
    }
    SetText(row.state, stateText);
    if (row.state) {
        row.state->color = state.state == SensorHealthRule::State::Faulty      ? kFaulty
                           : state.state == SensorHealthRule::State::Degrading ? kDegrading
                                                                               : kOk;
    }
    const SensorHealthDay* today = DayIn(snapshot.days, snapshot.nToday);
    const SensorHealthFigures figures = today ? today->sensors[sensor] : SensorHealthFigures{};
    // The rate is a fraction, or empty when there is none: 0.125 prints as 12.5 %, an empty one as
    // a dash.
    const std::optional<double> missing = figures.MissingRate();
    SetText(row.figures, fmt::format("TODAY   SHOTS {}   MISSING {}   MEAN {}   P95 {}", figures.nShots,
                                     missing ? fmt::format("{:.1f} %", *missing * 100) : std::string("-"),
                                     Fixed(figures.MeanResidual(), 2), Fixed(figures.P95Residual(), 1)));

    // Index 0 is the oldest day. A zero here can mean no value or a measured zero, and the two
    // flag arrays keep these apart.
    std::array<double, kShownDays> p95{};
    std::array<double, kShownDays> missingRate{};
    std::array<bool, kShownDays> hasResiduals{};
    std::array<bool, kShownDays> hasShots{};
    const std::int64_t first = snapshot.nToday - (kShownDays - 1);
    for (std::size_t i = 0; i < p95.size(); ++i) {
        if (const SensorHealthDay* day = DayIn(snapshot.days, first + static_cast<std::int64_t>(i))) {
            const SensorHealthFigures& f = day->sensors[sensor];
            // Each value sets its own flag, so a day can have a bar in one plot and none in the
            // other.
            if (const auto value = f.P95Residual()) {
                p95[i] = *value;
                hasResiduals[i] = true;
            }
            if (const auto value = f.MissingRate()) {
                missingRate[i] = *value;
                hasShots[i] = true;
            }
        }
    }
    // Days without a value take part as 0. Rounding up with a floor of 1 meets the minimum that
    // ScaleTop asks for: 6.2 is passed on as 7, and a month without residuals as 1.
    const double largest = *std::max_element(p95.begin(), p95.end());
    const int top = UsageChart::ScaleTop(std::max(1, static_cast<int>(std::ceil(largest))));
    SetText(row.residual.top, std::to_string(top));
    SetText(row.residual.caption, "P95");
    ShowBars(row.residual, p95, hasResiduals, top);
    SetText(row.missing.top, "100 %");
    SetText(row.missing.caption, "MISSING");
    // Rates are fractions, so a top of 1.0 matches the fixed 100 % label and the sensors can be
    // compared directly.
    ShowBars(row.missing, missingRate, hasShots, 1.0);
}

void SensorHealthView::ShowBars(Plot& plot, const std::array<double, kShownDays>& values,
                                const std::array<bool, kShownDays>& known, double top)
{
    for (std::size_t i = 0; i < plot.bars.size(); ++i) {
        engine::GameObject* bar = plot.bars[i];
        if (!bar) {
            continue;
        }
        // The clamp keeps a value above the top inside the plot. With a height of 120, a value of
        // 6 on a top of 8 gives 90.
        const float height = plot.fHeight * static_cast<float>(std::clamp(values[i] / top, 0.0, 1.0));
        // A day with figures but a zero value still shows a sliver on the base line.
        const float shown = known[i] ? std::max(height, 3.0f) : 0.0f;
        bar->SetActive(known[i]);
        const engine::Vector3 position = bar->LocalPosition();
        bar->SetSize({bar->Size().x, shown});
        // Places the bar's middle so that its foot stays on the plot's bottom edge: height 120 and
        // a bar of 90 give -60 + 45 = -15, reaching from -60 to 30.
        bar->SetLocalPosition({position.x, -plot.fHeight / 2 + shown / 2, position.z});
    }
}
