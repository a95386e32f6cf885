/*
 * Fills, repaints and clears one reusable row for an installable content. SetUI finds the row's
 * parts once, and the methods that change them call it first, so they work in any order after the
 * row is made. SetSprite has to come before SetItem and SetBackground, which draw from the
 * pictures it stores. Update then swaps the thumbnail in or out as its pixels come and go, until
 * ResetItem empties and hides the row.
 */
#include "pages/PrefabInstallPackageItem.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/PictureFit.h"

namespace {

constexpr engine::Color kInstalledColor = engine::Color::FromRgba8(0xFF, 0x52, 0x26, 0xFF);
constexpr engine::Color kNotInstalledColor = engine::Color::FromRgba8(0xE3, 0xDD, 0xB7, 0xFF);

template <typename T>
T* ComponentOf(engine::GameObject* object)
{
    return object ? object->GetComponent<T>() : nullptr;
}

}  // namespace

void PrefabInstallPackageItem::SetUI()
{
    if (bIsUI) {
        return;
    }
    engine::GameObject& row = Object();
    Thumbnail = ComponentOf<engine::Image>(row.Find("Thumbnail Image"));
    InstallIcon = ComponentOf<engine::Image>(row.Find("Install Image"));
    Background = row.GetComponent<engine::Image>();
    text = ComponentOf<engine::Text>(row.Find("Thumbnail Text"));
    ActionImage = row.Find("Action Image");
    if (Thumbnail) {
        // Kept before a content's thumbnail can overwrite it; ShowThumbnail falls back to it
        // later.
        emptyThumbnail = Thumbnail->sprite;
    }
    bIsUI = true;
}

void PrefabInstallPackageItem::SetItem(int i, const PackageInstallInformation& packageInformation, bool installed)
{
    SetUI();
    index = i;
    m_strName = packageInformation.name;
    SetThumbnail(packageInformation.sprite);
    // The thumbnail pictures carry the name, but the fallback picture does not.
    if (text) {
        text->text = m_strName;
    }
    package = packageInformation.package;
    // With change false this only paints the icon; true would send a job to the progress page.
    InstallCheck(installed, false);
    Object().SetActive(true);
}

void PrefabInstallPackageItem::SetThumbnail(std::shared_ptr<engine::Texture> picture)
{
    SetUI();
    sprite = std::move(picture);
    ShowThumbnail();
}

void PrefabInstallPackageItem::ShowThumbnail()
{
    if (!Thumbnail) {
        return;
    }
    const bool ready = sprite && sprite->PixelsReady();
    // The content's picture is drawn when its pixels are ready, or when there is no template
    // picture to stand in. A row without a picture gets the template's.
    Thumbnail->sprite = ready || (sprite && !emptyThumbnail) ? sprite : emptyThumbnail;
    // FitSizeOf leaves the size alone for a missing or zero-sized picture, so the full slot is set
    // first as the fallback. A 520 x 292 picture gets a fit of 0.5 and becomes 260 x 146; a 200 x
    // 100 one keeps its size.
    Thumbnail->Object().SetSize(kThumbnailSlot);
    FitSizeOf(Thumbnail, sprite ? sprite.get() : Thumbnail->sprite.get(), kThumbnailSlot);
    if (sprite && !ready) {
        sprite->Prefetch();
    }
}

bool PrefabInstallPackageItem::HasThumbnail() const
{
    return sprite && Thumbnail && Thumbnail->sprite == sprite;
}

// A thumbnail decoded ahead takes its place; one the picture cache dropped gives it back to the
// template's picture until it is read again. A shown row's thumbnail counts as drawn, so the cache
// drops pictures of rows far from the view first.
void PrefabInstallPackageItem::Update()
{
    if (!sprite || !Thumbnail) {
        return;
    }
    if (sprite->PixelsReady() != HasThumbnail()) {
        ShowThumbnail();
    }
    sprite->MarkUsed();
}

void PrefabInstallPackageItem::InstallCheck(bool installFlag, bool change)
{
    SetUI();
    if (change) {
        // Without a progress page the request is dropped. Either way install keeps its value, as
        // the method returns before setting it.
        if (LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance()) {
            progress->InstallPackageItem(m_strName, package, false, installFlag);
        }
        return;
    }
    if (InstallIcon) {
        InstallIcon->sprite = installImages[installFlag ? 1 : 0];
        InstallIcon->color = installFlag ? kInstalledColor : kNotInstalledColor;
    }
    install = installFlag;
}

void PrefabInstallPackageItem::ResetItem()
{
    SetUI();
    package.clear();
    m_strName.clear();
    // Puts the template's picture back and lets go of the content's, so a hidden row does not hold
    // on to its texture.
    SetThumbnail(nullptr);
    if (text) {
        text->text.clear();
    }
    Object().SetActive(false);
}

void PrefabInstallPackageItem::SelectItem()
{
    SetUI();
    if (ActionImage) {
        ActionImage->SetActive(true);
    }
}

void PrefabInstallPackageItem::UnSelectItem()
{
    SetUI();
    if (ActionImage) {
        ActionImage->SetActive(false);
    }
}

bool PrefabInstallPackageItem::Selected() const
{
    // The focus frame's own active flag is the only record of the selection; before the first
    // SetUI this is false.
    return ActionImage && ActionImage->ActiveSelf();
}

void PrefabInstallPackageItem::SetSprite(const Pictures& installPictures, const Pictures& backgrounds)
{
    installImages = installPictures;
    backgroundImages = backgrounds;
}

void PrefabInstallPackageItem::SetBackground(int i)
{
    SetUI();
    if (Background) {
        // Rows alternate between the two pictures by index: row 6 takes 0, row 7 takes 1.
        Background->sprite = backgroundImages[static_cast<std::size_t>(i) % backgroundImages.size()];
    }
}

bool PrefabInstallPackageItem::IsShown() const
{
    return HasObject() && Object().ActiveSelf() && !m_strName.empty();
}

void PrefabInstallPackageItem::OnDestroy()
{
    // Makes a later SetUI look the parts up again instead of relying on the pointers cleared here.
    bIsUI = false;
    Thumbnail = nullptr;
    InstallIcon = nullptr;
    Background = nullptr;
    text = nullptr;
    ActionImage = nullptr;
    sprite.reset();
}
