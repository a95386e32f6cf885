/*
 * Computes one table of run figures when the page opens and draws the page from it. StartA binds
 * the objects and leaves the page hidden; StartShow resets the view state, fills m_table and
 * draws. Keys and taps lead to SelectWindow, Highlight or Scroll, which change nWindow,
 * nSelectIndex and nFirstRow and then call Refresh, or to Back, which only sets the code that Proc
 * returns. Refresh draws from those three numbers and the table, so a change to them shows only
 * after it runs.
 */
#include "pages/LauncherUIUsagePage.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "packages/PackageManager.h"
#include "shell/InputDisplay.h"
#include "storage/UsageLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

namespace {

// The position of a name is its window index in UsageStatistics::kWindowDays, since tab i selects
// window i; both lists need the same order and length.
constexpr std::array<const char*, 3> kTabs{"Today Tab", "Week Tab", "Month Tab"};
constexpr engine::Color kSelectColor = engine::Color::FromRgba8(0xBF, 0xFF, 0x55);
constexpr engine::Color kTextColor = engine::Color::FromRgba8(0xEC, 0xF1, 0xFA);

void Paint(engine::Text* text, bool highlighted)
{
    if (text) {
        text->color = highlighted ? kSelectColor : kTextColor;
        text->bold = highlighted;
    }
}

}  // namespace

void LauncherUIUsagePage::StartA()
{
    PageBinder bind("LauncherUIUsagePage");
    m_goUsagePanel = bind.Find("Usage Panel");
    if (m_goUsagePanel) {
        m_goUsagePanel->SetLocalPosition({0, 0, 0});
    }
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        engine::GameObject* tab = bind.Child(m_goUsagePanel, fmt::format("Tabs/{}", kTabs[i]));
        m_goTabs[i] = tab;
        m_goTabSelects[i] = bind.Child(tab, "Select Image");
        m_txtTabs[i] = bind.Get<engine::Text>(bind.Child(tab, "Label"));
    }
    const auto bindRow = [&](RowView& view, const std::string& path) {
        view.row = bind.Child(m_goUsagePanel, path);
        view.name = bind.Get<engine::Text>(bind.Child(view.row, "Name"));
        view.runs = bind.Get<engine::Text>(bind.Child(view.row, "Runs"));
        view.total = bind.Get<engine::Text>(bind.Child(view.row, "Total"));
        view.median = bind.Get<engine::Text>(bind.Child(view.row, "Median"));
        view.select = bind.Child(view.row, "Select Image");
    };
    bindRow(m_totalRow, "Table/Total Row");
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        bindRow(m_rows[i], fmt::format("Table/Row {}", i));
    }
    m_txtScroll = bind.Get<engine::Text>(bind.Child(m_goUsagePanel, "Table/Scroll Text"));
    m_goScrollUp = bind.Child(m_goUsagePanel, "Table/Scroll Up");
    m_goScrollDown = bind.Child(m_goUsagePanel, "Table/Scroll Down");
    m_goBack = bind.Child(m_goUsagePanel, "Back Btn");
    m_goEmpty = bind.Child(m_goUsagePanel, "Table/Empty Text");
    m_chart.Bind(bind, bind.Child(m_goUsagePanel, "Chart"));
    // A clock set before StartA is kept; the system clock fills in only when none was given.
    if (!NowSeconds) {
        NowSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    }
    Close();
}

void LauncherUIUsagePage::StartShow()
{
    InputDisplay::Instance()->Clear();
    m_nRet = 0;
    nWindow = 0;
    nSelectIndex = 0;
    nFirstRow = 0;
    // A run that just ended may still be on its way to the document.
    if (PackageManager* manager = PackageManager::Instance()) {
        manager->Usage().Flush();
    }
    m_table = UsageStatistics::Compute(UsageLog::Runs(UsageLog::DocumentPath()), NowSeconds());
    Show(m_goUsagePanel, true);
    Refresh();
}

void LauncherUIUsagePage::Close()
{
    InputDisplay::Instance()->Clear();
    Show(m_goUsagePanel, false);
    m_nRet = 0;
}

bool LauncherUIUsagePage::GetActive() const
{
    return m_goUsagePanel && m_goUsagePanel->ActiveSelf();
}

// Unlike GetActive, this also needs the panel's parents to be active, so input is dropped while a
// parent hides the page.
bool LauncherUIUsagePage::Shown() const
{
    return m_goUsagePanel && m_goUsagePanel->ActiveInHierarchy();
}

void LauncherUIUsagePage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown()) {
        return;
    }
    const int windows = static_cast<int>(UsageStatistics::kWindowDays.size());
    if (keys == "L" || keys == "R") {
        PageInput::PlayMove();
        // Adding windows - 1 steps back without a negative remainder: with three windows, "L" at 0
        // gives (0 + 2) % 3 = 2, the last one.
        SelectWindow((nWindow + (keys == "L" ? windows - 1 : 1)) % windows);
    } else if (keys == "U" || keys == "D") {
        PageInput::PlayMove();
        Highlight(nSelectIndex + (keys == "U" ? -1 : 1));
    } else if (keys == "S" || keys == "SM") {
        PageInput::PlayButton();
        Back();
    }
}

bool LauncherUIUsagePage::UIOnClick(float x, float y)
{
    if (!Shown()) {
        return false;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    StartRoutine(marks->HideObjcet(0.2));
    if (!hit) {
        PageInput::PlayMiss();
        return false;
    }
    // From here hit is not null, so a row or arrow that was not bound cannot match it. A hit on an
    // object without an action still plays the sound and returns true.
    PageInput::PlayButton();
    for (std::size_t i = 0; i < m_goTabs.size(); ++i) {
        if (PageInput::Is(hit, m_goTabs[i])) {
            SelectWindow(static_cast<int>(i));
        }
    }
    if (hit == m_totalRow.row) {
        Highlight(0);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (hit == m_rows[i].row) {
            // Turns the visible row back into a table index, plus 1 for the all-contents row: with
            // nFirstRow 5 the third row (i = 2) holds content 7 and gives 8.
            Highlight(nFirstRow + static_cast<int>(i) + 1);
        }
    }
    if (hit == m_goScrollUp) {
        Scroll(-kVisibleRows);
    } else if (hit == m_goScrollDown) {
        Scroll(kVisibleRows);
    } else if (PageInput::Is(hit, m_goBack)) {
        Back();
    }
    return true;
}

void LauncherUIUsagePage::Back()
{
    m_nRet = kRetBack;
}

void LauncherUIUsagePage::SelectWindow(int window)
{
    nWindow = window;
    Refresh();
}

// The highlight stays within the rows; the table scrolls so that a highlighted content is shown.
void LauncherUIUsagePage::Highlight(int index)
{
    const int contents = static_cast<int>(m_table.rows.size());
    nSelectIndex = std::clamp(index, 0, contents);
    if (nSelectIndex > 0) {
        const int content = nSelectIndex - 1;
        if (content < nFirstRow) {
            nFirstRow = content;
        } else if (content >= nFirstRow + kVisibleRows) {
            // Scrolls just far enough to make the content the last visible row: index 9 is content
            // 8, and from nFirstRow 0 the table moves to 8 - 7 + 1 = 2, showing contents 2 to 8.
            nFirstRow = content - kVisibleRows + 1;
        }
    }
    Refresh();
}

void LauncherUIUsagePage::Scroll(int rows)
{
    const int contents = static_cast<int>(m_table.rows.size());
    // The last position still fills the table: with 12 contents the limit is 5, so a step of 7
    // from 0 stops at 5. The highlight does not move and may leave the view until the next
    // Highlight call.
    nFirstRow = std::clamp(nFirstRow + rows, 0, std::max(0, contents - kVisibleRows));
    Refresh();
}

// A null row hides the view and leaves its old texts in place; the next row shown there rewrites
// all four.
void LauncherUIUsagePage::ShowRow(RowView& view, const UsageStatistics::Row* row)
{
    Show(view.row, row != nullptr);
    if (!row) {
        return;
    }
    const UsageStatistics::Figures& figures = row->windows[static_cast<std::size_t>(nWindow)];
    SetText(view.name, row->strContent);
    SetText(view.runs, std::to_string(figures.nRuns));
    SetText(view.total, UsageStatistics::DurationText(figures.nTotalMs));
    SetText(view.median, figures.nRuns > 0 ? UsageStatistics::DurationText(figures.nMedianMs) : "-");
}

void LauncherUIUsagePage::Refresh()
{
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        Show(m_goTabSelects[i], static_cast<int>(i) == nWindow);
        Paint(m_txtTabs[i], static_cast<int>(i) == nWindow);
    }
    const int contents = static_cast<int>(m_table.rows.size());
    ShowRow(m_totalRow, &m_table.all);
    Show(m_totalRow.select, nSelectIndex == 0);
    Paint(m_totalRow.name, nSelectIndex == 0);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const int content = nFirstRow + static_cast<int>(i);
        ShowRow(m_rows[i], content < contents ? &m_table.rows[static_cast<std::size_t>(content)] : nullptr);
        // For a hidden row content + 1 is greater than contents, which nSelectIndex never exceeds,
        // so no hidden row is marked.
        Show(m_rows[i].select, nSelectIndex == content + 1);
        Paint(m_rows[i].name, nSelectIndex == content + 1);
    }
    Show(m_goEmpty, contents == 0);
    const bool scrolls = contents > kVisibleRows;
    Show(m_goScrollUp, scrolls && nFirstRow > 0);
    Show(m_goScrollDown, scrolls && nFirstRow + kVisibleRows < contents);
    SetText(m_txtScroll, scrolls ? fmt::format("{}-{} OF {}", nFirstRow + 1, std::min(contents, nFirstRow + kVisibleRows),
                                               contents)
                                 : std::string());
    // The index is in range because Highlight clamps it and StartShow sets it back to 0 before a
    // new table, perhaps a shorter one, is loaded.
    const UsageStatistics::Row& charted =
        nSelectIndex == 0 ? m_table.all : m_table.rows[static_cast<std::size_t>(nSelectIndex - 1)];
    m_chart.Show(fmt::format("RUNS PER DAY, LAST 30 DAYS: {}", charted.strContent), charted.runsPerDay, m_table.nToday);
}
