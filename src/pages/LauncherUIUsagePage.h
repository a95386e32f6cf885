#pragma once
// The usage page, opened from the settings: for each content played in the last 30 days its
// number of runs and its total and median playing time, for today, the last 7 days or the last
// 30 days (one window shown at a time), and a chart of the runs of each of the last 30 days for
// all contents or for the highlighted one. The figures come from the usage document, read each
// time the page opens.
//
// Keys: "L" and "R" change the window, "U" and "D" move the highlight (the all-contents row
// first, then the contents; the table scrolls with it), "S" or "SM" goes back. Taps: a window's
// tab, a row, the scroll arrows, back. Back reports 1.

#include "engine/Singleton.h"
#include "pages/UsageChart.h"
#include "storage/UsageStatistics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Text;
}  // namespace engine

class LauncherUIUsagePage : public engine::Singleton<LauncherUIUsagePage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBack = 1;  // back to the settings
    static constexpr int kVisibleRows = 7;
    inline static const std::string strEmpty = "NO CONTENT WAS PLAYED\nIN THE LAST 30 DAYS.";

    void StartA();
    void StartShow();
    void Close();
    bool GetActive() const;
    int Proc() const { return m_nRet; }
    bool UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);

    // Now, in seconds since 1970-01-01 UTC: the day it falls on is "today". The system clock
    // unless a test fixes it.
    std::function<std::int64_t()> NowSeconds;

    int m_nRet = 0;
    // The window shown: an index of UsageStatistics::kWindowDays.
    int nWindow = 0;
    // The highlighted row: 0 all contents, n the n-th content of the table.
    int nSelectIndex = 0;
    // The content shown in the first visible row.
    int nFirstRow = 0;

private:
    struct RowView {
        engine::GameObject* row = nullptr;
        engine::Text* name = nullptr;
        engine::Text* runs = nullptr;
        engine::Text* total = nullptr;
        engine::Text* median = nullptr;
        engine::GameObject* select = nullptr;
    };

    bool Shown() const;
    void Back();
    void SelectWindow(int window);
    void Highlight(int index);
    void Scroll(int rows);
    void Refresh();
    void ShowRow(RowView& view, const UsageStatistics::Row* row);

    engine::GameObject* m_goUsagePanel = nullptr;
    std::array<engine::GameObject*, UsageStatistics::kWindowDays.size()> m_goTabs{};
    std::array<engine::GameObject*, UsageStatistics::kWindowDays.size()> m_goTabSelects{};
    std::array<engine::Text*, UsageStatistics::kWindowDays.size()> m_txtTabs{};
    RowView m_totalRow;
    std::array<RowView, kVisibleRows> m_rows{};
    engine::Text* m_txtScroll = nullptr;
    engine::GameObject* m_goScrollUp = nullptr;
    engine::GameObject* m_goScrollDown = nullptr;
    engine::GameObject* m_goBack = nullptr;
    engine::GameObject* m_goEmpty = nullptr;
    UsageChart m_chart;
    UsageStatistics::Table m_table;
};
