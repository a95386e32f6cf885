#include "pages/LauncherUIPackageManagerPage.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "pages/PrefabInstallPackageItem.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

namespace {

// The progress page's line while the server is asked for the installer.
constexpr int kProgressCheckingContent = 5;

}  // namespace

void LauncherUIPackageManagerPage::StartA()
{
    PageBinder bind("LauncherUIPackageManagerPage");
    engine::Resources& resources = GetWorld().GetResources();
    installImages = {resources.LoadImage("Image/Install/Install"), resources.LoadImage("Image/Install/Uninstall")};
    // The command post's row backgrounds.
    backgroundImages = {resources.LoadImage("Image/ItemBackground/Gudie1"),
                        resources.LoadImage("Image/ItemBackground/Gudie2")};
    // The rows' template shows it until a thumbnail is ready.
    m_shownThumbnails.SetWaitingPicture(resources.LoadImage("Image/ItemBackground/Thumbnail_Empty"));
    m_goPackageManagerPanel = bind.Find("PackageManagerUIPanel");
    m_pager.Bind(bind, m_goPackageManagerPanel, "Tab Background Image/Item View/Viewport/Thumbnail Root");
    m_goEmptyListText =
        bind.Child(m_goPackageManagerPanel, "Tab Background Image/Item View/Viewport/Empty List Text");
    const std::array<const char*, 2> tabs{"Recent Tab Image", "Favorites Tab Image"};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        m_goTabBackgroundImages[i] =
            bind.Child(m_goPackageManagerPanel, std::string("Tab Background Image/") + tabs[i]);
        m_gosTabOn[i] = bind.Child(m_goTabBackgroundImages[i], "On");
        m_gosTabOff[i] = bind.Child(m_goTabBackgroundImages[i], "Off");
    }
    m_tabHeaders.clear();
    m_goRowBlockers.clear();
    // The page shows one tab; its header is the only one in the scene.
    if (engine::GameObject* header = bind.Child(m_goPackageManagerPanel, "Tab Background Image/Tab 0 Contents")) {
        m_tabHeaders[header] = 0;
        m_goRowBlockers.push_back(header);
    }
    m_goBack = bind.Child(m_goPackageManagerPanel, "Back Image");
    m_goBackSelectImage = bind.Child(m_goBack, "Select Image");
    m_goRowBlockers.push_back(m_goBack);
    m_goRowBlockers.push_back(bind.Child(m_goPackageManagerPanel, "Dummy Image Top"));
    m_goRowBlockers.push_back(bind.Child(m_goPackageManagerPanel, "Dummy Image Bottom"));
    m_goPackageCheck = bind.Child(m_goPackageManagerPanel, "Package Check Image");
    m_goLodingImage = bind.Child(m_goPackageCheck, "Loding Image");
    if (m_goPackageManagerPanel) {
        m_goPackageManagerPanel->SetLocalPosition({0, 0, 0});
    }
    Show(m_goPackageCheck, false);
    ShowTabBackground(0);
    HighlightTab(0);
    prefabPackageItems.Clear();
    nSelectIndex = kFocusList;
}

// Starts afresh each time: m_nRet is cleared so that an earlier Back is not reported again, the
// focus goes to the list, and ChangePackage reloads the records and sets the selection to the
// first row.
void LauncherUIPackageManagerPage::StartShow()
{
    m_nRet = 0;
    Show(m_goPackageManagerPanel, true);
    nSelectItemIndex = 0;
    NextItem(false);
    SelectBack(false);
    nSelectIndex = kFocusList;
    ChangePackage();
}

void LauncherUIPackageManagerPage::Close()
{
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    // A server check that is still under way must not open its question over another page.
    StopRoutine(coAsk);
    coAsk = {};
    // Its own flag would otherwise keep it up for the next showing of the page.
    HideNetCheckMark();
    Show(m_goPackageManagerPanel, false);
    m_nRet = 0;
}

// NoticeButtonSelect hides the panel without calling Close, so this turns false then too, and
// taps, keys and thumbnail updates stop.
bool LauncherUIPackageManagerPage::Shown() const
{
    return m_goPackageManagerPanel && m_goPackageManagerPanel->ActiveInHierarchy();
}

// --- the list -----------------------------------------------------------------------------------

void LauncherUIPackageManagerPage::ChangePackage()
{
    prefabPackageItems.Clear();
    PackageManager* manager = PackageManager::Instance();
    packages = manager ? manager->listPackageInstallInformation() : std::vector<PackageInstallInformation>{};
    const auto byName = [](const PackageInstallInformation& a, const PackageInstallInformation& b) {
        return a.name < b.name;
    };
    std::stable_sort(packages.begin(), packages.end(), byName);
    std::vector<std::string> ids;
    ids.reserve(packages.size());
    for (const PackageInstallInformation& entry : packages) {
        ids.push_back(entry.package);
    }
    m_installed = manager ? manager->InstalledAmong(ids) : std::set<std::string>{};
    bIsThumbnailMissing = false;
    m_pager.SetCount(static_cast<int>(packages.size()));
    Show(m_goEmptyListText, packages.empty());
    nSelectItemIndex = 0;
    m_pager.SetPosition(0);
    SelectItem();
    UpdateArrows();
}

PrefabInstallPackageItem* LauncherUIPackageManagerPage::MakeRow()
{
    engine::GameObject* object = GetWorld().Instantiate("Prefab/UserInstallPackageGame", m_pager.Root());
    if (!object) {
        return nullptr;
    }
    auto* row = object->AddComponent<PrefabInstallPackageItem>();
    row->SetSprite(installImages, backgroundImages);
    row->ResetItem();
    return row;
}

void LauncherUIPackageManagerPage::FillRow(PrefabInstallPackageItem& row, int index)
{
    const PackageInstallInformation& entry = packages[static_cast<std::size_t>(index)];
    row.Object().SetName(fmt::format("UserInstallPackageGame {:03d}", index));
    row.SetItem(index, entry, m_installed.contains(entry.package));
    row.UnSelectItem();
    row.SetBackground(index % 2);
    row.Object().SetLocalPosition({0, ListPager::RowY(index), 0});
    bIsThumbnailMissing = bIsThumbnailMissing || !row.GivenThumbnail();
}

// The rows near the list's view and the marked row are laid out; the thumbnails of rows that went
// away are dropped.
void LauncherUIPackageManagerPage::LayOutRows()
{
    const int count = static_cast<int>(packages.size());
    const bool inList = nSelectIndex == kFocusList && nSelectItemIndex >= 0 && nSelectItemIndex < count;
    const int marked = inList ? nSelectItemIndex : -1;
    if (!prefabPackageItems.LayOut(ListPager::NearRows(m_pager.Position(), count), marked)) {
        return;
    }
    std::vector<std::shared_ptr<engine::Texture>> thumbnails;
    for (const PrefabInstallPackageItem* row : prefabPackageItems.LaidOut()) {
        thumbnails.push_back(row->GivenThumbnail());
    }
    m_shownThumbnails.Keep(std::move(thumbnails));
}

// Thumbnails come from disk or the server a little after the records; a row shows its own as soon
// as the package manager has it.
void LauncherUIPackageManagerPage::Update()
{
    LayOutRows();
    if (!bIsThumbnailMissing || !Shown()) {
        return;
    }
    const PackageManager* manager = PackageManager::Instance();
    if (!manager) {
        return;
    }
    bIsThumbnailMissing = false;
    bool given = false;
    for (PrefabInstallPackageItem* row : prefabPackageItems.LaidOut()) {
        if (!row->IsShown() || row->GivenThumbnail()) {
            continue;
        }
        for (const PackageInstallInformation& entry : manager->listPackageInstallInformation()) {
            if (entry.name == row->strName() && entry.sprite) {
                row->SetThumbnail(entry.sprite);
                given = true;
                break;
            }
        }
        bIsThumbnailMissing = bIsThumbnailMissing || !row->GivenThumbnail();
    }
    if (given) {
        std::vector<std::shared_ptr<engine::Texture>> thumbnails;
        for (const PrefabInstallPackageItem* row : prefabPackageItems.LaidOut()) {
            thumbnails.push_back(row->GivenThumbnail());
        }
        m_shownThumbnails.Keep(std::move(thumbnails));
    }
}

// Only rows of the list shown count: reused rows beyond it are hidden and never act.
PrefabInstallPackageItem* LauncherUIPackageManagerPage::ItemAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(packages.size())) {
        return nullptr;
    }
    PrefabInstallPackageItem* row = prefabPackageItems.At(index);
    return row && row->IsShown() ? row : nullptr;
}

void LauncherUIPackageManagerPage::UnselectAllItems()
{
    for (PrefabInstallPackageItem* row : prefabPackageItems.All()) {
        if (row->IsShown()) {
            row->UnSelectItem();
        }
    }
}

void LauncherUIPackageManagerPage::SelectItem()
{
    LayOutRows();
    UnselectAllItems();
    if (PrefabInstallPackageItem* row = ItemAt(nSelectItemIndex)) {
        row->SelectItem();
    }
}

void LauncherUIPackageManagerPage::NextItem(bool up)
{
    m_pager.Follow(nSelectItemIndex, up);
    SelectItem();
}

void LauncherUIPackageManagerPage::UpdateArrows()
{
    m_pager.UpdateArrows();
}

bool LauncherUIPackageManagerPage::RowBlocked(const std::vector<engine::GameObject*>& hits) const
{
    return PageInput::AnyHit(hits, m_goRowBlockers) ||
           std::any_of(hits.begin(), hits.end(), [this](const engine::GameObject* hit) { return m_pager.IsArrow(hit); });
}

// --- focus and tabs -----------------------------------------------------------------------------

void LauncherUIPackageManagerPage::SelectBack(bool on)
{
    Show(m_goBackSelectImage, on);
}

void LauncherUIPackageManagerPage::TabMarksPlain()
{
    for (std::size_t i = 0; i < m_gosTabOn.size(); ++i) {
        Show(m_gosTabOn[i], false);
        Show(m_gosTabOff[i], true);
    }
}

void LauncherUIPackageManagerPage::HighlightTab(int tab)
{
    TabMarksPlain();
    const auto i = static_cast<std::size_t>(tab);
    Show(m_gosTabOn[i], true);
    Show(m_gosTabOff[i], false);
    UpdateArrows();
}

void LauncherUIPackageManagerPage::ShowTabBackground(int tab)
{
    for (std::size_t i = 0; i < m_goTabBackgroundImages.size(); ++i) {
        Show(m_goTabBackgroundImages[i], static_cast<int>(i) == tab);
    }
}

// A second tap before the first change has run replaces it, so the last tab chosen wins. The
// caller sets nSelectTabIndex itself; the routine changes the tab pictures and not the rows.
void LauncherUIPackageManagerPage::StartTabChange(int tab)
{
    StopRoutine(coChangeTab);
    coChangeTab = StartRoutine(ChangeTab(tab));
}

engine::Routine LauncherUIPackageManagerPage::ChangeTab(int tab)
{
    co_await engine::NextFrame{};
    ShowTabBackground(tab);
    HighlightTab(tab);
    co_await engine::NextFrame{};
}

// The back button takes the focus; the list goes back to its top with no row marked.
void LauncherUIPackageManagerPage::FocusBack()
{
    nSelectIndex = kFocusBack;
    SelectBack(true);
    TabMarksPlain();
    UnselectAllItems();
    m_pager.SetPosition(0);
    LayOutRows();
}

// Sets the current row without marking or scrolling to it; the caller follows with SelectItem or
// NextItem. For an empty list the index is 0, which ItemAt answers with null.
void LauncherUIPackageManagerPage::FocusList(int index)
{
    nSelectIndex = kFocusList;
    SelectBack(false);
    HighlightTab(nSelectTabIndex);
    nSelectItemIndex = index;
}

void LauncherUIPackageManagerPage::KeyDown()
{
    if (nSelectIndex == kFocusBack) {
        FocusList(0);
        m_pager.SetPosition(0);
        SelectItem();
        return;
    }
    if (nSelectItemIndex + 1 < static_cast<int>(packages.size())) {
        ++nSelectItemIndex;
        NextItem(false);
        return;
    }
    // From the last row (or an empty list) on to the back button; the last row stays current.
    FocusBack();
}

void LauncherUIPackageManagerPage::KeyUp()
{
    if (nSelectIndex == kFocusBack) {
        // The last row, brought into view as a move down to it would.
        FocusList(std::max(0, static_cast<int>(packages.size()) - 1));
        NextItem(false);
        return;
    }
    if (nSelectItemIndex > 0) {
        --nSelectItemIndex;
        NextItem(true);
        return;
    }
    FocusBack();
}

// --- input --------------------------------------------------------------------------------------

int LauncherUIPackageManagerPage::UIOnClick(float x, float y)
{
    if (!Shown()) {
        return 0;
    }
    if (!PageInput::OnScreen(x, y)) {
        PageInput::PlayMiss();
        return 0;
    }
    const auto hits = PageInput::HitObjects(x, y);
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    const bool rowBlocked = RowBlocked(hits);
    // While the server check of a choice runs, the list keeps still and only Back is taken.
    const bool checking = IsRoutineRunning(coAsk);
    for (engine::GameObject* hit : hits) {
        if (checking && !PageInput::Is(hit, m_goBack)) {
            continue;
        }
        if (const std::optional<int> tab = PageInput::Lookup(m_tabHeaders, hit)) {
            PageInput::PlayButton();
            StartRoutine(marks->HideObjcet(kTabMarkSeconds));
            nSelectTabIndex = *tab;
            if (nSelectIndex == kFocusList) {
                StartTabChange(*tab);
                return 1;
            }
            nSelectItemIndex = 0;
            SelectBack(false);
            StartTabChange(*tab);
            StartRoutine(marks->HideObjcet());
            return 1;
        }
        if (auto* row = hit->GetComponent<PrefabInstallPackageItem>(); row && ItemAt(row->index) == row) {
            if (rowBlocked) {
                continue;
            }
            PageInput::PlayButton();
            FocusList(row->index);
            SelectItem();
            StartAsk(row);
            return 1;
        }
        if (PageInput::Is(hit, m_goBack)) {
            FocusBack();
            PageInput::PlayButton();
            m_nRet = kRetBack;
            return 1;
        }
        if (m_pager.IsArrow(hit)) {
            PageInput::PlayMove();
            m_pager.ScrollByArrow(hit);
            LayOutRows();
            StartRoutine(marks->HideObjcet());
            return 1;
        }
    }
    if (checking) {
        return 1;
    }
    PageInput::PlayMiss();
    return 0;
}

void LauncherUIPackageManagerPage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown() || IsRoutineRunning(coAsk)) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        if (nSelectIndex == kFocusBack) {
            m_nRet = kRetBack;
        } else if (PrefabInstallPackageItem* row = ItemAt(nSelectItemIndex)) {
            StartAsk(row);
        }
    } else if (keys == "U") {
        PageInput::PlayMove();
        KeyUp();
        UpdateArrows();
    } else if (keys == "D") {
        PageInput::PlayMove();
        KeyDown();
        UpdateArrows();
    } else if (keys == "M") {
        if (nSelectIndex == kFocusList) {
            PageInput::PlayButton();
        }
    } else if (keys == "L" || keys == "R") {
        PageInput::PlayMove();
    } else if (keys == "SLR") {
        PageInput::PlayButton();
    }
}

// --- the question -------------------------------------------------------------------------------

// The question is about the row chosen, by a tap or by "S" on the marked row.
void LauncherUIPackageManagerPage::StartAsk(PrefabInstallPackageItem* row)
{
    // Kept because the popup's callback brings back a code and no row. The handle in coAsk doubles
    // as the page's busy flag for taps and keys.
    item = row;
    coAsk = StartRoutine(CoAsk(row));
}

engine::Routine LauncherUIPackageManagerPage::CoAsk(PrefabInstallPackageItem* row)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    if (!notice) {
        co_return;
    }
    // Copied before the wait below, so the question names the package that was chosen even if the
    // row is refilled meanwhile.
    const std::string name = row->strName();
    std::string text;
    if (row->install) {
        // A set install flag means the package is there already, so the question is about removing
        // it, and the connection check is skipped.
        nAsk = kAskUninstall;
        text = fmt::format("{}\n{}?", strUninstall, name);
    } else {
        LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
        if (boot) {
            coNetCheckMark = StartRoutine(CoNetCheckMark());
            co_await boot->CoNetCheck();
            // Gone before any popup opens, whatever the check found.
            HideNetCheckMark();
        }
        // Frames can pass during the check, so the page may have been hidden; no popup is opened
        // then.
        if (!Shown()) {
            co_return;
        }
        // bIsInternet is read after the check has ended; a missing boot page counts as no
        // connection.
        if (!boot || !boot->bIsInternet) {
            notice->SetLastState(GAME_STATE::PACKAGEMANAGER);
            notice->ErrorMessage(0, std::nullopt);
            notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
            co_return;
        }
        nAsk = kAskInstall;
        text = fmt::format("{}\n{}?", strInstall, name);
    }
    notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
    // The popup goes back to this state when it closes, so it has to be named before an answer can
    // come.
    notice->SetLastState(GAME_STATE::PACKAGEMANAGER);
    notice->StartShow(false);
    notice->SetNoticeText(text);
    notice->SetNoticeButton(1);
    if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
        frame->SetActive(false, GAME_STATE::NONE);
    }
}

// Waits first so that a quick check never shows the mark; it lasts no longer than the check.
engine::Routine LauncherUIPackageManagerPage::CoNetCheckMark()
{
    co_await engine::WaitSeconds{kNetCheckMarkDelaySeconds};
    Show(m_goPackageCheck, true);
    while (IsRoutineRunning(coAsk)) {
        if (m_goLodingImage) {
            const float turn = kLoadingDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime());
            m_goLodingImage->SetLocalRotation(m_goLodingImage->LocalRotation() + turn);
        }
        co_await engine::NextFrame{};
    }
    Show(m_goPackageCheck, false);
}

void LauncherUIPackageManagerPage::HideNetCheckMark()
{
    // Stopped before hiding: a mark still in its opening wait would otherwise come up after the
    // check has ended. Close calls this as well, whether or not a mark is waiting.
    StopRoutine(coNetCheckMark);
    coNetCheckMark = {};
    Show(m_goPackageCheck, false);
}

void LauncherUIPackageManagerPage::NoticeButtonSelect(int select)
{
    // OK on an error popup arrives as yes with no question pending and is handled like no: the
    // page simply stays.
    if (select == LauncherUINoticePage::kAnswerNo ||
        (select == LauncherUINoticePage::kAnswerYes && nAsk != kAskUninstall && nAsk != kAskInstall)) {
        nAsk = kAskNone;
        return;
    }
    if (select != LauncherUINoticePage::kAnswerYes) {
        return;
    }
    // The question and the row are taken and cleared before anything is started, so a repeated yes
    // finds nothing to do.
    const bool install = nAsk == kAskInstall;
    nAsk = kAskNone;
    PrefabInstallPackageItem* row = item;
    item = nullptr;
    if (LauncherUINoticePage* notice = LauncherUINoticePage::Instance()) {
        // Closed before the refusal below, which opens the same popup again with another text.
        notice->Close();
    }
    if (!row || !row->IsShown()) {
        return;
    }
    const PackageManager* manager = PackageManager::Instance();
    if (install && !(manager && manager->CanInstallItem(row->strName()))) {
        ShowInstallRefused();
        return;
    }
    Show(m_goPackageManagerPanel, false);
    // The progress page covers the screen already while the server is asked for the installer.
    if (install) {
        if (LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance()) {
            progress->StartShow();
            progress->SetText(kProgressCheckingContent);
        }
    }
    row->InstallCheck(install, true);
}

// An update run is under way (or the content lost its record meanwhile): nothing is started and
// the page stays, under the popup.
void LauncherUIPackageManagerPage::ShowInstallRefused()
{
    // The answer comes to the same handler, where nAsk is kAskNone by now, so neither button
    // starts anything.
    if (LauncherUINoticePage* notice = LauncherUINoticePage::Instance()) {
        notice->SetLastState(GAME_STATE::PACKAGEMANAGER);
        notice->ErrorMessage(2, std::nullopt);
        notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
    }
}
