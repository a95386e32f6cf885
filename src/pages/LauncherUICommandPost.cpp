#include "pages/LauncherUICommandPost.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "pages/PrefabPackageItem.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "shell/OperatorLock.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace {

constexpr engine::Color kSelectColor = engine::Color::FromRgba8(0xBF, 0xFF, 0x55, 0xFF);

}  // namespace

void LauncherUICommandPost::StartA()
{
    PageBinder bind("LauncherUICommandPost");
    engine::Resources& resources = GetWorld().GetResources();
    bookmarkImages = {resources.LoadImage("Image/Bookmark/Bookmark_On_Icon"),
                      resources.LoadImage("Image/Bookmark/Bookmark_Off_Icon")};
    backgroundImages = {resources.LoadImage("Image/ItemBackground/Gudie1"),
                        resources.LoadImage("Image/ItemBackground/Gudie2")};
    m_waitingIcon = resources.LoadImage("Image/ItemBackground/Thumbnail_Empty");
    if (m_waitingIcon) {
        m_waitingIcon->Prefetch();
    }
    m_shownIcons.SetWaitingPicture(m_waitingIcon);
    m_goCommandPostPanel = bind.Find("CommandPostUIPanel");
    m_pager.Bind(bind, m_goCommandPostPanel, "Tab Background Image/Item View/Viewport/Thumbnail Root");
    m_goEmptyListText = bind.Child(m_goCommandPostPanel, "Tab Background Image/Item View/Viewport/Empty List Text");
    const std::array<const char*, 3> tabs{"Recent Tab Image", "Favorites Tab Image", "A-Z Tab Image"};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        m_goTabBackgroundImages[i] = bind.Child(m_goCommandPostPanel, std::string("Tab Background Image/") + tabs[i]);
        m_gosTabOn[i] = bind.Child(m_goTabBackgroundImages[i], "On");
        m_gosTabOff[i] = bind.Child(m_goTabBackgroundImages[i], "Off");
    }
    m_tabHeaders.clear();
    m_goRowBlockers.clear();
    const std::array<const char*, 3> headers{"Tab 0 Recent", "Tab 1 Favorites", "Tab 2 A-Z"};
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (engine::GameObject* header = bind.Child(m_goCommandPostPanel, std::string("Tab Background Image/") + headers[i])) {
            m_tabHeaders[header] = static_cast<int>(i);
            m_goRowBlockers.push_back(header);
        }
    }
    m_goSetting = bind.Child(m_goCommandPostPanel, "Setting Image");
    m_imgSetting = bind.Get<engine::Image>(m_goSetting);
    m_goBanner = bind.Child(m_goCommandPostPanel, "NOTICE_Banner");
    m_goRowBlockers.push_back(m_goSetting);
    m_goRowBlockers.push_back(bind.Child(m_goCommandPostPanel, "Dummy Image Top"));
    m_goRowBlockers.push_back(bind.Child(m_goCommandPostPanel, "Dummy Image Bottom"));
    m_goPackageCheck = bind.Find("Package Run Check Image");
    m_goLodingImage = bind.Child(m_goPackageCheck, "Loding Image");
    m_goRunText = bind.Get<engine::Text>(bind.Child(m_goPackageCheck, "Run Text"));
    txt_Content = bind.Get<engine::Text>(bind.Child(m_goBanner, "MASK_Content/TXT_Content"));
    selectAnnouncement = bind.Child(m_goBanner, "Notice_SelectImg");
    loading_Back_Img = bind.Child(m_goBanner, "MASK_Content/Loading_BackIMG");
    loading_Img_Obj = bind.Child(loading_Back_Img, "Loading Image");

    if (m_goCommandPostPanel) {
        m_goCommandPostPanel->SetLocalPosition({0, 0, 0});
        // The page shows after the boot and the warning pages: its pictures and those its rows
        // share are decoded meanwhile, off the frame, so its first frame only uploads them.
        engine::PrefetchPictures(*m_goCommandPostPanel);
    }
    for (const auto& pictures : {bookmarkImages, backgroundImages}) {
        for (const std::shared_ptr<engine::Texture>& picture : pictures) {
            if (picture) {
                picture->Prefetch();
            }
        }
    }
    ShowTabBackground(1);
    HighlightTab(1);
    firstInCP = true;
    co_Notice_Internet_Check_List.clear();
    if (txt_Content) {
        start_Txt_Content_Pos = txt_Content->Object().LocalPosition();
    }
    loading_TimeOut_Num = 15.0f;
    txt_Content_Spd = 0.3f;
    padding_Txt_Content = 37;
    b_Internet_Check = false;
    notice_Flag = false;
    prefabPackageItems.Clear();
    if (m_goPackageCheck) {
        m_goPackageCheck->SetLocalPosition({0, 0, 0});
        m_goPackageCheck->SetActive(false);
    }
}

void LauncherUICommandPost::StartShow()
{
    AudioPlayer* audio = AudioPlayer::Instance();
    audio->Stop("BGM", "Opening_BGM");
    audio->Play("BGM", "CommandPost_BGM", true);
    m_nRet = 0;
    nSelectTabIndex = 1;
    ShowTabBackground(nSelectTabIndex);
    HighlightTab(nSelectTabIndex);
    SetActive(true);
    nSelectItemIndex = 0;
    NextItem(false);
    // The list may still be on its way from the boot check; the overlay stays until it arrives.
    if (const PackageManager* pending = PackageManager::Instance(); pending && pending->BootListPending()) {
        PackageCheck(true, strIsRunContent);
        bIsListWaitOverlay = true;
    }
    // Online, entering starts the update check, which releases the overlay when it ends.
    const LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    PackageManager* manager = PackageManager::Instance();
    if (boot && boot->bIsInternet && manager) {
        PackageCheck(true, std::string());
        manager->UpdateCheck(true, true);
        return;
    }
    if (!bIsListWaitOverlay) {
        PackageCheck(false, std::nullopt);
    }
    FirstInCPSelectFocus();
}

void LauncherUICommandPost::SetActive(bool isActive)
{
    Show(m_goCommandPostPanel, isActive);
    if (isActive) {
        StartBanner();
    }
}

void LauncherUICommandPost::Close()
{
    StopTicker();
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    SetActive(false);
    m_nRet = 0;
}

void LauncherUICommandPost::FirstInCPSelectFocus()
{
    if (!firstInCP) {
        return;
    }
    firstInCP = false;
    FocusBanner();
    UpdateArrows();
}

// The banner takes the keypad focus; the list goes back to its top with no item focused.
void LauncherUICommandPost::FocusBanner()
{
    nSelectIndex = 0;
    nSelectItemIndex = 0;
    ShowBannerSelect(true);
    TabMarksPlain();
    UnselectAllItems();
    m_pager.SetPosition(0);
    LayOutRows();
}

void LauncherUICommandPost::ChangePackage(const std::vector<PackageInformation>& list)
{
    packages = list;
    prefabPackageItems.Clear();
    m_pager.SetCount(static_cast<int>(packages.size()));
    Show(m_goEmptyListText, packages.empty());
    nSelectItemIndex = 0;
    m_pager.SetPosition(0);
    SelectItem();
    UpdateArrows();
    if (bIsListWaitOverlay) {
        bIsListWaitOverlay = false;
        PackageCheck(false, std::nullopt);
    }
}

PrefabPackageItem* LauncherUICommandPost::MakeRow()
{
    engine::GameObject* row = GetWorld().Instantiate("Prefab/UserPackageGame", m_pager.Root());
    if (!row) {
        return nullptr;
    }
    // The template's own pictures (the focus frame, the new mark) are read off the frame too.
    engine::PrefetchPictures(*row);
    auto* item = row->AddComponent<PrefabPackageItem>();
    item->SetSprite(bookmarkImages, backgroundImages);
    item->SetWaitingPicture(m_waitingIcon);
    item->ResetItem();
    return item;
}

void LauncherUICommandPost::FillRow(PrefabPackageItem& item, int index)
{
    item.Object().SetName(fmt::format("UserPackageGame {:03d}", index));
    item.SetItem(index, packages[static_cast<std::size_t>(index)]);
    item.UnSelectItem();
    item.SetBackground(index % 2);
    item.Object().SetLocalPosition({0, ListPager::RowY(index), 0});
}

// The rows near the list's view and, while the list has the focus, the focused row are laid out;
// the thumbnails of rows that went away are dropped.
void LauncherUICommandPost::LayOutRows()
{
    const int count = static_cast<int>(packages.size());
    const bool inList = nSelectIndex == 1 && nSelectItemIndex >= 0 && nSelectItemIndex < count;
    const int focused = inList ? nSelectItemIndex : -1;
    if (!prefabPackageItems.LayOut(ListPager::NearRows(m_pager.Position(), count), focused)) {
        return;
    }
    std::vector<std::shared_ptr<engine::Texture>> icons;
    for (const PrefabPackageItem* item : prefabPackageItems.LaidOut()) {
        icons.push_back(item->Icon());
    }
    m_shownIcons.Keep(std::move(icons));
}

void LauncherUICommandPost::Update()
{
    LayOutRows();
}

PrefabPackageItem* LauncherUICommandPost::ItemAt(int index) const
{
    return ItemExists(index) ? prefabPackageItems.At(index) : nullptr;
}

// Only rows of the list shown count: reused rows beyond it are hidden and never act.
bool LauncherUICommandPost::ItemExists(int index) const
{
    if (index < 0 || index >= static_cast<int>(packages.size())) {
        return false;
    }
    const PrefabPackageItem* item = prefabPackageItems.At(index);
    return item && item->IsShown();
}

void LauncherUICommandPost::UnselectAllItems()
{
    for (PrefabPackageItem* item : prefabPackageItems.All()) {
        if (item->IsShown()) {
            item->UnSelectItem();
        }
    }
}

// Exactly one selection shows: the focus frame only while the list has the keypad focus.
void LauncherUICommandPost::SelectItem()
{
    LayOutRows();
    UnselectAllItems();
    if (nSelectIndex != 1) {
        return;
    }
    if (PrefabPackageItem* item = ItemAt(nSelectItemIndex)) {
        item->SelectItem();
    }
}

void LauncherUICommandPost::NextItem(bool up)
{
    m_pager.Follow(nSelectItemIndex, up);
    SelectItem();
}

void LauncherUICommandPost::UpdateArrows()
{
    m_pager.UpdateArrows();
}

void LauncherUICommandPost::SelectSetting(bool on)
{
    StopRoutine(clockwise);
    clockwise = {};
    if (!m_imgSetting) {
        return;
    }
    engine::GameObject& button = m_imgSetting->Object();
    if (on) {
        m_imgSetting->color = kSelectColor;
        clockwise = StartRoutine(CoSettingClockwise());
        return;
    }
    m_imgSetting->color = engine::Color::White();
    button.SetLocalRotation(0);
    button.SetLocalScale({1, 1, 1});
}

engine::Routine LauncherUICommandPost::CoSettingClockwise()
{
    engine::GameObject& button = m_imgSetting->Object();
    button.SetLocalScale({1.5f, 1.5f, 1});
    for (;;) {
        button.SetLocalRotation(button.LocalRotation() +
                                kSettingTurnDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime()));
        co_await engine::NextFrame{};
    }
}

void LauncherUICommandPost::ShowBannerSelect(bool show)
{
    Show(selectAnnouncement, show);
}

void LauncherUICommandPost::TabMarksPlain()
{
    for (std::size_t i = 0; i < m_gosTabOn.size(); ++i) {
        Show(m_gosTabOn[i], false);
        Show(m_gosTabOff[i], true);
    }
}

void LauncherUICommandPost::HighlightTab(int tab)
{
    TabMarksPlain();
    Show(m_gosTabOn[static_cast<std::size_t>(tab)], true);
    Show(m_gosTabOff[static_cast<std::size_t>(tab)], false);
}

void LauncherUICommandPost::ShowTabBackground(int tab)
{
    for (std::size_t i = 0; i < m_goTabBackgroundImages.size(); ++i) {
        Show(m_goTabBackgroundImages[i], static_cast<int>(i) == tab);
    }
}

void LauncherUICommandPost::StartTabChange(int tab, bool resort)
{
    StopRoutine(coChangeTab);
    coChangeTab = StartRoutine(ChangeTab(tab, resort));
}

engine::Routine LauncherUICommandPost::ChangeTab(int tab, bool resort)
{
    co_await engine::NextFrame{};
    ShowTabBackground(tab);
    HighlightTab(tab);
    UpdateArrows();
    co_await engine::NextFrame{};
    if (resort) {
        if (PackageManager* manager = PackageManager::Instance()) {
            manager->SortPackageList(tab);
        }
    }
}

bool LauncherUICommandPost::BusyOverlayShown() const
{
    return m_goPackageCheck && m_goPackageCheck->ActiveInHierarchy();
}

bool LauncherUICommandPost::GetActive() const
{
    return m_goCommandPostPanel && m_goCommandPostPanel->ActiveInHierarchy();
}

bool LauncherUICommandPost::AcceptsInput() const
{
    return m_goCommandPostPanel && m_goCommandPostPanel->ActiveInHierarchy() && !BusyOverlayShown();
}

void LauncherUICommandPost::PackageCheck(bool start, std::optional<std::string> text)
{
    // Whoever shows or releases the overlay now owns it: the first list's arrival no longer does.
    bIsListWaitOverlay = false;
    bIsCheckRun = start;
    if (start) {
        if (m_goRunText) {
            m_goRunText->text = text.value_or(strIsRunContent);
        }
        StopRoutine(coLoadingProgess);
        coLoadingProgess = StartRoutine(CoLoadingProgress());
        return;
    }
    // A running overlay routine hides the overlay itself in its next frame.
    if (!IsRoutineRunning(coLoadingProgess) && m_goPackageCheck) {
        m_goPackageCheck->SetActive(false);
    }
}

void LauncherUICommandPost::DelayPackageCheck(int v, std::optional<std::string> text)
{
    StopRoutine(coCheckTimer);
    coCheckTimer = StartRoutine(CoCheckTimer(v != 0, std::move(text)));
}

engine::Routine LauncherUICommandPost::CoCheckTimer(bool start, std::optional<std::string> text)
{
    co_await engine::WaitSeconds{kDelayedCheckSeconds};
    coCheckTimer = {};
    PackageCheck(start, std::move(text));
}

engine::Routine LauncherUICommandPost::CoLoadingProgress()
{
    Show(m_goPackageCheck, true);
    while (bIsCheckRun) {
        if (m_goLodingImage) {
            m_goLodingImage->SetLocalRotation(m_goLodingImage->LocalRotation() +
                                              kLoadingTurnDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime()));
        }
        co_await engine::NextFrame{};
    }
    Show(m_goPackageCheck, false);
    coLoadingProgess = {};
    StartBanner();
}

// A row of the list shown; reused rows beyond it are hidden and never act.
PrefabPackageItem* LauncherUICommandPost::RowOf(const engine::GameObject* hit) const
{
    const auto* item = hit ? hit->GetComponent<PrefabPackageItem>() : nullptr;
    PrefabPackageItem* row = item ? ItemAt(item->index_) : nullptr;
    return row == item ? row : nullptr;
}

bool LauncherUICommandPost::RowBlocked(const std::vector<engine::GameObject*>& hits) const
{
    return PageInput::AnyHit(hits, m_goRowBlockers) ||
           std::any_of(hits.begin(), hits.end(), [this](const engine::GameObject* hit) { return m_pager.IsArrow(hit); });
}

void LauncherUICommandPost::RunFocusedItem()
{
    if (PrefabPackageItem* item = ItemAt(nSelectItemIndex)) {
        item->RunItem();
    }
}

int LauncherUICommandPost::UIOnClick(float x, float y)
{
    if (!AcceptsInput()) {
        return 0;
    }
    if (!PageInput::OnScreen(x, y)) {
        PageInput::PlayMiss();
        return 0;
    }
    const auto hits = PageInput::HitObjects(x, y);
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    for (engine::GameObject* hit : hits) {
        if (const std::optional<int> tab = PageInput::Lookup(m_tabHeaders, hit)) {
            PageInput::PlayButton();
            StartRoutine(marks->HideObjcet(0.2));
            nSelectTabIndex = *tab;
            nSelectItemIndex = 0;
            StartTabChange(*tab, true);
            return 1;
        }
        // The star lies on its row and is hit first: it toggles the bookmark, never runs.
        if (const PrefabPackageItem* row = hit->Parent() ? RowOf(hit->Parent()) : nullptr; row && row->IsStar(hit)) {
            if (!RowBlocked(hits) && ToggleBookmarkOf(hit)) {
                return 1;
            }
            continue;
        }
        if (PrefabPackageItem* item = RowOf(hit)) {
            if (RowBlocked(hits)) {
                continue;
            }
            FocusRow(*item);
            item->RunItem();
            UpdateArrows();
            StopTicker();
            return 1;
        }
        if (PageInput::Is(hit, m_goSetting)) {
            nSelectIndex = -1;
            SelectSetting(false);
            UnselectAllItems();
            ShowBannerSelect(false);
            PageInput::PlayButton();
            TabMarksPlain();
            OperatorLock::Instance()->Guard([this] { m_nRet = kRetSetting; });
            return 1;
        }
        if (PageInput::Is(hit, m_goBanner)) {
            nSelectIndex = 0;
            PageInput::PlayButton();
            ShowBannerSelect(true);
            SelectSetting(false);
            UnselectAllItems();
            m_nRet = kRetAnnouncement;
            return 1;
        }
        if (m_pager.IsArrow(hit)) {
            PageInput::PlayMove();
            m_pager.ScrollByArrow(hit);
            LayOutRows();
            StartRoutine(marks->HideObjcet(0.2));
            return 1;
        }
    }
    PageInput::PlayMiss();
    return 0;
}

void LauncherUICommandPost::OnKeypadBegan(const std::string& keys)
{
    if (!AcceptsInput()) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        if (nSelectIndex == 1) {
            if (ItemExists(nSelectItemIndex)) {
                StopTicker();
                StopBannerChecks();
                RunFocusedItem();
            }
        } else if (nSelectIndex == 0) {
            m_nRet = kRetAnnouncement;
        } else {
            OperatorLock::Instance()->Guard([this] { m_nRet = kRetSetting; });
        }
    } else if (keys == "D") {
        PageInput::PlayMove();
        KeyDown();
        UpdateArrows();
    } else if (keys == "U") {
        PageInput::PlayMove();
        KeyUp();
        UpdateArrows();
    } else if (keys == "L" || keys == "R") {
        PageInput::PlayMove();
        nSelectIndex = 1;
        nSelectTabIndex = (nSelectTabIndex + (keys == "R" ? 1 : 2)) % 3;
        SelectSetting(false);
        ShowBannerSelect(false);
        nSelectItemIndex = 0;
        StartTabChange(nSelectTabIndex, true);
    } else if (keys == "M") {
        if (nSelectIndex == 1) {
            PageInput::PlayButton();
            if (PrefabPackageItem* item = ItemAt(nSelectItemIndex)) {
                item->BookMakrCheck(!item->bookmark, true);
            }
        }
    } else if (keys == "SLR") {
        PageInput::PlayButton();
        OperatorLock::Instance()->Guard([this] { m_nRet = kRetQuit; });
    }
}

// A tapped row becomes the focused one, as the keys would have left it.
void LauncherUICommandPost::FocusRow(const PrefabPackageItem& item)
{
    SelectSetting(false);
    ShowBannerSelect(false);
    HighlightTab(nSelectTabIndex);
    PageInput::PlayButton();
    nSelectIndex = 1;
    nSelectItemIndex = item.index_;
    SelectItem();
}

bool LauncherUICommandPost::ToggleBookmarkOf(engine::GameObject* star)
{
    auto* item = star->Parent() ? star->Parent()->GetComponent<PrefabPackageItem>() : nullptr;
    if (!item || !ItemExists(item->index_)) {
        return false;
    }
    FocusRow(*item);
    item->BookMakrCheck(!item->bookmark, true);
    UpdateArrows();
    return true;
}

void LauncherUICommandPost::KeyDown()
{
    switch (nSelectIndex) {
    case -1:
        nSelectIndex = 0;
        SelectSetting(false);
        TabMarksPlain();
        ShowBannerSelect(true);
        break;
    case 0:
        nSelectIndex = 1;
        ShowBannerSelect(false);
        HighlightTab(nSelectTabIndex);
        nSelectItemIndex = 0;
        m_pager.SetPosition(0);
        SelectItem();
        break;
    default:
        if (nSelectItemIndex + 1 < static_cast<int>(packages.size())) {
            ++nSelectItemIndex;
            NextItem(false);
            break;
        }
        // From the last item (or an empty list) on to the settings button.
        nSelectIndex = -1;
        SelectSetting(true);
        TabMarksPlain();
        UnselectAllItems();
        m_pager.SetPosition(0);
        LayOutRows();
        break;
    }
}

void LauncherUICommandPost::KeyUp()
{
    switch (nSelectIndex) {
    case 0:
        nSelectIndex = -1;
        ShowBannerSelect(false);
        SelectSetting(true);
        TabMarksPlain();
        break;
    case -1:
        nSelectIndex = 1;
        SelectSetting(false);
        HighlightTab(nSelectTabIndex);
        // The last item, in view; an empty list keeps its focus on index 0.
        nSelectItemIndex = std::max(0, static_cast<int>(packages.size()) - 1);
        NextItem(false);
        break;
    default:
        if (nSelectItemIndex > 0) {
            --nSelectItemIndex;
            NextItem(true);
            break;
        }
        FocusBanner();
        break;
    }
}

const std::string& LauncherUICommandPost::TickerText() const
{
    static const std::string none;
    return txt_Content ? txt_Content->text : none;
}
