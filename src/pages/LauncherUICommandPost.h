#pragma once
// The main menu: the installed contents as a list under three tabs (0 Recent, 1 Favorites, 2 A-Z),
// the settings button, the notice banner with its ticker, and a busy overlay that blocks input
// while a content starts or the package list is checked. The package manager hands the sorted
// list over through ChangePackage; the page reports 1 (settings), 2 (quit), 3 (announcements) or
// 10 (the master command page is open).
//
// Keypad focus moves through three areas in a cycle: the settings button (-1), the banner (0) and
// the list (1). The list shows 9 rows and pages by 8 as the focus moves. Only the rows near the
// view (and the focused one) are laid out; the others come as the list scrolls to them.

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "engine/Texture.h"
#include "packages/PackageInformation.h"
#include "pages/ListPager.h"
#include "pages/ListRows.h"
#include "pages/PrefabPackageItem.h"
#include "pages/ShownPictures.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Image;
class Text;
}  // namespace engine
namespace host {
class HttpRequest;
}
class LauncherUICommandPost : public engine::Singleton<LauncherUICommandPost> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetSetting = 1;  // open the settings
    static constexpr int kRetQuit = 2;  // quit the launcher
    static constexpr int kRetAnnouncement = 3;  // open the announcements
    static constexpr int kRetMasterCommand = 10;  // the master command page is open over this one
    static constexpr float kLoadingTurnDegreesPerSecond = -300.0f;
    static constexpr double kDelayedCheckSeconds = 3.0;
    static constexpr float kSettingTurnDegreesPerSecond = -50.0f;  // clockwise
    static constexpr int kVisibleRows = ListPager::kVisibleRows;
    static constexpr int kPageRows = ListPager::kPageRows;
    static constexpr float kRowStep = ListPager::kRowStep;
    static constexpr int kArrowSteps = 7;
    static constexpr double kBannerCheckInterval = 2.0;
    // The ticker's speed is given in scene units; one scene unit is a tenth of the screen height.
    static constexpr float kSceneUnit = 192.0f;

    void StartA();
    void StartShow();
    void SetActive(bool isActive);
    void Close();
    void ChangePackage(const std::vector<PackageInformation>& packages);
    // Shows (true) or releases (false) the busy overlay.
    void PackageCheck(bool start, std::optional<std::string> text);
    // PackageCheck(v != 0, text) 3 seconds from now, replacing a pending one.
    void DelayPackageCheck(int v, std::optional<std::string> text);
    void MasterSlaveShow(bool show) { m_nRet = show ? kRetMasterCommand : 0; }
    void FirstInCPSelectFocus();
    bool BusyOverlayShown() const;
    // The page is on screen (its panel shown).
    bool GetActive() const;
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }
    // Lays out the rows that came near the view as the list moved.
    void Update() override;

    int m_nRet = 0;
    bool bIsCheckRun = false;
    int nSelectItemIndex = 0;
    int nSelectIndex = 1;
    int nSelectTabIndex = 1;
    bool firstInCP = true;
    bool b_Internet_Check = false;
    bool notice_Flag = false;
    const engine::Vector3 vector3Move{0, kRowStep, 0};
    const std::string str_Network_Disconnect =
        "INTERNET CONNECTION IS REQUIRED.          인터넷 연결이 필요합니다.";
    float loading_TimeOut_Num = 15.0f;
    float txt_Content_Spd = 0.3f;
    int padding_Txt_Content = 37;

    // Read by tests and the package manager page: the list shown and the rows made for it (laid out
    // near the view, or hidden and waiting to be reused).
    const std::vector<PackageInformation>& Packages() const { return packages; }
    const std::vector<PrefabPackageItem*>& Items() const { return prefabPackageItems.All(); }
    engine::GameObject* PackageRoot() const { return m_pager.Root(); }
    const std::string& TickerText() const;

private:
    bool AcceptsInput() const;
    PrefabPackageItem* MakeRow();
    void FillRow(PrefabPackageItem& item, int index);
    void LayOutRows();
    PrefabPackageItem* ItemAt(int index) const;
    bool ItemExists(int index) const;
    void RunFocusedItem();
    // A tap or shot on a row's star: that row takes the focus and its bookmark flips.
    bool ToggleBookmarkOf(engine::GameObject* star);
    void FocusRow(const PrefabPackageItem& item);
    void FocusBanner();
    void SelectItem();
    void UnselectAllItems();
    void SelectSetting(bool on);
    void ShowBannerSelect(bool show);
    void TabMarksPlain();
    void HighlightTab(int tab);
    void ShowTabBackground(int tab);
    void NextItem(bool up);
    void UpdateArrows();
    PrefabPackageItem* RowOf(const engine::GameObject* hit) const;
    bool RowBlocked(const std::vector<engine::GameObject*>& hits) const;
    void StartTabChange(int tab, bool resort);
    void StartBanner();
    void StopBannerChecks();
    void StartTicker(const std::string& text);
    void StopTicker();
    void KeyDown();
    void KeyUp();

    engine::Routine CoLoadingProgress();
    engine::Routine CoCheckTimer(bool start, std::optional<std::string> text);
    engine::Routine ChangeTab(int tab, bool resort);
    engine::Routine CoSettingClockwise();
    engine::Routine CoNoticeBanner();
    engine::Routine CoNoticeInternetCheck();
    engine::Routine CoNoticeFetch();
    engine::Routine CoTicker();

    std::array<std::shared_ptr<engine::Texture>, 2> bookmarkImages;
    std::array<std::shared_ptr<engine::Texture>, 2> backgroundImages;
    engine::GameObject* m_goCommandPostPanel = nullptr;
    engine::GameObject* m_goEmptyListText = nullptr;
    std::array<engine::GameObject*, 3> m_goTabBackgroundImages{};
    std::array<engine::GameObject*, 3> m_gosTabOn{};
    std::array<engine::GameObject*, 3> m_gosTabOff{};
    ListPager m_pager{*this, kArrowSteps};
    // The tab headers by tab index, and what keeps a row under it from being chosen: a row may
    // have scrolled out of sight under the list's mask there.
    std::map<const engine::GameObject*, int> m_tabHeaders;
    std::vector<const engine::GameObject*> m_goRowBlockers;
    engine::GameObject* m_goSetting = nullptr;
    engine::GameObject* m_goBanner = nullptr;
    ListRows<PrefabPackageItem> prefabPackageItems{[this] { return MakeRow(); },
                                                   [this](PrefabPackageItem& item, int index) { FillRow(item, index); }};
    ShownPictures m_shownIcons;
    std::shared_ptr<engine::Texture> m_waitingIcon;
    std::vector<PackageInformation> packages;
    engine::Image* m_imgSetting = nullptr;
    engine::GameObject* m_goPackageCheck = nullptr;
    engine::GameObject* m_goLodingImage = nullptr;
    engine::Text* m_goRunText = nullptr;
    engine::Text* txt_Content = nullptr;
    engine::GameObject* selectAnnouncement = nullptr;
    engine::GameObject* loading_Back_Img = nullptr;
    engine::GameObject* loading_Img_Obj = nullptr;
    engine::Vector3 start_Txt_Content_Pos;
    float width_Txt_Content = 0;
    float posX_Destination_Txt_Content = 0;
    std::string strIsRunContent;
    // The overlay is up only until the boot check's list arrives.
    bool bIsListWaitOverlay = false;
    std::vector<engine::RoutineHandle> co_Notice_Internet_Check_List;
    engine::RoutineHandle coLoadingProgess;
    engine::RoutineHandle coCheckTimer;
    engine::RoutineHandle clockwise;
    engine::RoutineHandle coNoticeBanner;
    engine::RoutineHandle coTicker;
    engine::RoutineHandle coChangeTab;
};
