#pragma once
// The install / uninstall page below the settings: every content the device may carry (the
// install records), one row each sorted by name, with an icon that tells whether the device holds
// it. Choosing a row (a tap, or "S" on the marked row) asks in the notice popup whether to
// uninstall it or, after a server check, to install it; a yes hands the job to the progress page,
// which shows this page again when the job has ended. Back reports 1. A server check that takes
// longer than a moment shows a turning busy mark over the list until it ends.
//
// The keypad focus is on the back button (0) or the list (1); the list shows 9 rows and pages by 8
// as the focus moves. A row's icon is read from the device each time the list is built, so it
// changes only when a job really installed or removed the content. Only the rows near the view
// (and the marked one) are laid out; the others come as the list scrolls to them.

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "engine/Texture.h"
#include "packages/PackageInstallInformation.h"
#include "pages/ListPager.h"
#include "pages/ListRows.h"
#include "pages/PrefabInstallPackageItem.h"
#include "pages/ShownPictures.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class LauncherUIPackageManagerPage : public engine::Singleton<LauncherUIPackageManagerPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBack = 1;  // back to the settings
    static constexpr int kFocusBack = 0;
    static constexpr int kFocusList = 1;
    // The open question (nAsk).
    static constexpr int kAskNone = -1;
    static constexpr int kAskUninstall = 1;
    static constexpr int kAskInstall = 2;
    static constexpr int kArrowRows = 8;
    // The tab header's hit mark stays this long.
    static constexpr double kTabMarkSeconds = 0.5;
    // A server check shorter than this ends before its busy mark shows, so it does not flicker.
    static constexpr double kNetCheckMarkDelaySeconds = 0.5;
    static constexpr float kLoadingDegreesPerSecond = -300.0f;

    void StartA();
    void StartShow();
    void Close();
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }
    // The notice popup's answer: 10 no, 11 yes.
    void NoticeButtonSelect(int select);

    // Read by tests and screenshots: the list shown, its rows, and whether the server check
    // before an install question is under way.
    const std::vector<PackageInstallInformation>& Packages() const { return packages; }
    const std::vector<PrefabInstallPackageItem*>& Items() const { return prefabPackageItems.All(); }
    bool NetCheckRunning() const { return IsRoutineRunning(coAsk); }

    void Update() override;

    int m_nRet = 0;
    int nSelectIndex = kFocusList;
    int nSelectItemIndex = 0;
    int nSelectTabIndex = 0;
    int nAsk = kAskNone;
    const engine::Vector3 vector3Move{0, 165, 0};
    const std::string strInstall = "INSTALL";
    const std::string strUninstall = "UNINSTALL";

private:
    bool Shown() const;
    void ChangePackage();
    PrefabInstallPackageItem* MakeRow();
    void FillRow(PrefabInstallPackageItem& row, int index);
    void LayOutRows();
    PrefabInstallPackageItem* ItemAt(int index) const;
    void SelectItem();
    void UnselectAllItems();
    void SelectBack(bool on);
    void TabMarksPlain();
    void HighlightTab(int tab);
    void ShowTabBackground(int tab);
    void NextItem(bool up);
    void UpdateArrows();
    bool RowBlocked(const std::vector<engine::GameObject*>& hits) const;
    void StartTabChange(int tab);
    void FocusBack();
    void FocusList(int index);
    void KeyDown();
    void KeyUp();
    void StartAsk(PrefabInstallPackageItem* row);
    void ShowInstallRefused();
    void HideNetCheckMark();

    engine::Routine CoAsk(PrefabInstallPackageItem* row);
    engine::Routine CoNetCheckMark();
    engine::Routine ChangeTab(int tab);

    engine::GameObject* m_goPackageManagerPanel = nullptr;
    engine::GameObject* m_goEmptyListText = nullptr;
    std::array<engine::GameObject*, 2> m_goTabBackgroundImages{};
    std::array<engine::GameObject*, 2> m_gosTabOn{};
    std::array<engine::GameObject*, 2> m_gosTabOff{};
    engine::GameObject* m_goBackSelectImage = nullptr;
    // The busy mark of the server check and its turning picture.
    engine::GameObject* m_goPackageCheck = nullptr;
    engine::GameObject* m_goLodingImage = nullptr;
    ListPager m_pager{*this, kArrowRows};
    // The tab headers by tab index, and what keeps a row under it from being chosen: a row may
    // have scrolled out of sight under the list's mask there.
    std::map<const engine::GameObject*, int> m_tabHeaders;
    std::vector<const engine::GameObject*> m_goRowBlockers;
    engine::GameObject* m_goBack = nullptr;
    std::array<std::shared_ptr<engine::Texture>, 2> installImages;
    std::array<std::shared_ptr<engine::Texture>, 2> backgroundImages;
    ListRows<PrefabInstallPackageItem> prefabPackageItems{
        [this] { return MakeRow(); }, [this](PrefabInstallPackageItem& row, int index) { FillRow(row, index); }};
    ShownPictures m_shownThumbnails;
    std::vector<PackageInstallInformation> packages;
    // The packages of the list that the device holds, as read when the list was built.
    std::set<std::string> m_installed;
    // The row the open question is about.
    PrefabInstallPackageItem* item = nullptr;
    // Rows still showing the template's picture: their thumbnails are looked for each frame.
    bool bIsThumbnailMissing = false;
    engine::RoutineHandle coAsk;
    engine::RoutineHandle coNetCheckMark;
    engine::RoutineHandle coChangeTab;
};
