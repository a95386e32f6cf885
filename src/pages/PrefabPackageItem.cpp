/*
 * Fills a reusable command post row for one content, shows its focus and bookmark, and starts the
 * content. SetItem sorts contents into two kinds: an ordinary one runs directly under its own
 * name, while a network one is kept under a key shared by its variants, which RunItem uses to find
 * what to run or to open the chooser. LookUp finds the row's parts once, and SetSprite must supply
 * the pictures before SetItem and SetBackground draw them. ResetItem ends a row's use and Update
 * keeps its thumbnail current in between.
 */
#include "pages/PrefabPackageItem.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "packages/PackageManager.h"
#include "packages/PackageNames.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/PictureFit.h"
#include "storage/Config.h"


namespace {

template <typename T>
T* ComponentOf(engine::GameObject* object)
{
    return object ? object->GetComponent<T>() : nullptr;
}

}  // namespace

void PrefabPackageItem::LookUp()
{
    // The parts are looked up once per object; OnDestroy clears the flag together with the
    // pointers.
    if (bIsUI) {
        return;
    }
    engine::GameObject& row = Object();
    Thumbnail = ComponentOf<engine::Image>(row.Find("Thumbnail Image"));
    BookMarkIcon = ComponentOf<engine::Image>(row.Find("Bookmark Image"));
    NewIcon = row.Find("New Game Image");
    Background = row.GetComponent<engine::Image>();
    text = ComponentOf<engine::Text>(row.Find("Thumbnail Text"));
    versionText = ComponentOf<engine::Text>(row.Find("Version Text"));
    ActionImage = row.Find("Action Image");
    bIsUI = true;
}

void PrefabPackageItem::SetItem(int i, const PackageInformation& packageInformation)
{
    LookUp();
    index_ = i;
    m_strName = packageInformation.name;
    std::shared_ptr<engine::Texture> picture;
    std::string shownName = m_strName;
    // A network row shows the name without its variant, but its thumbnail is asked for by the full
    // name.
    if (packagenames::IsNetwork(m_strName)) {
        key = packagenames::WithoutVariant(m_strName);
        shownName = key;
        picture = PackageManager::Instance()->GetNetworkThumnail(m_strName, false);
        // SetItem never sets type back to 0; ResetItem does. A row that held a network content
        // must therefore be reset before it takes an ordinary one, or RunItem would treat that as
        // a network content too.
        type = 1;
    } else {
        picture = packageInformation.sprite;
    }
    icon = std::move(picture);
    ShowIcon();
    if (text) {
        text->text = shownName;
    }
    if (versionText) {
        versionText->text = packageInformation.ver.empty() ? std::string() : "VER " + packageInformation.ver;
    }
    package = packageInformation.package;
    if (NewIcon) {
        NewIcon->SetActive(packageInformation.newGame);
    }
    // The flag comes from the package information, so it is only shown here and not reported back
    // to the package manager.
    BookMakrCheck(packageInformation.book, false);
    Object().SetActive(true);
}

void PrefabPackageItem::BookMakrCheck(bool isBookmark, bool change)
{
    LookUp();
    if (BookMarkIcon) {
        // Picture 0 is the bookmarked one, the reverse of the install row, where picture 1 stands
        // for installed.
        BookMarkIcon->sprite = bookmarkImages[isBookmark ? 0 : 1];
    }
    bookmark = isBookmark;
    if (change) {
        PackageManager::Instance()->BookmarkCheck(m_strName, isBookmark);
    }
}

void PrefabPackageItem::SelectItem()
{
    LookUp();
    Object().SetLocalScale(vector3Select);
    if (BookMarkIcon) {
        BookMarkIcon->Object().SetLocalScale(vector3BookMarkSelect);
    }
    if (NewIcon) {
        // The badge is moved as well as scaled, so UnSelectItem has to restore both its scale and
        // its position. Anything more changed here needs its counterpart there.
        NewIcon->SetLocalScale(vector3NewMarkSelect);
        NewIcon->SetLocalPosition(vector3NewIconMovePosition);
    }
    if (ActionImage) {
        ActionImage->SetActive(true);
    }
}

void PrefabPackageItem::UnSelectItem()
{
    LookUp();
    Object().SetLocalScale({1, 1, 1});
    if (BookMarkIcon) {
        BookMarkIcon->Object().SetLocalScale({1, 1, 1});
    }
    if (NewIcon) {
        NewIcon->SetLocalScale({1, 1, 1});
        NewIcon->SetLocalPosition(vector3NewIconPosition);
    }
    if (ActionImage) {
        ActionImage->SetActive(false);
    }
}

void PrefabPackageItem::ResetItem()
{
    LookUp();
    package.clear();
    m_strName.clear();
    key.clear();
    icon.reset();
    // The image holds its own reference to the texture, so clearing icon alone would keep the
    // picture in use by a hidden row.
    if (Thumbnail) {
        Thumbnail->sprite.reset();
    }
    type = 0;
    Object().SetActive(false);
}

// The thumbnail when its pixels can be drawn without decoding them in the frame, else the waiting
// picture while the decoder's thread reads them.
void PrefabPackageItem::ShowIcon()
{
    if (!Thumbnail) {
        return;
    }
    // A row without a picture counts as ready: it shows nothing rather than the waiting picture,
    // and Prefetch below is never called on a null icon.
    const bool ready = !icon || icon->PixelsReady();
    Thumbnail->sprite = ready || !waitingPicture ? icon : waitingPicture;
    // Sized from the content's picture even while the waiting one is drawn, so the row does not
    // jump when the pixels arrive. Without an icon the size stays as it was.
    FitSizeOf(Thumbnail, icon.get(), kThumbnailSlot);
    if (!ready) {
        icon->Prefetch();
    }
}

// A thumbnail decoded ahead takes its place; one the picture cache dropped gives it back to the
// waiting picture until it is read again. A shown row's thumbnail counts as drawn, so the cache
// drops pictures of rows far from the view first.
void PrefabPackageItem::Update()
{
    if (!icon || !Thumbnail) {
        return;
    }
    const bool ready = icon->PixelsReady();
    // Acts only when what is drawn disagrees with what is ready. If the cache drops a drawn
    // thumbnail, ready is false while the sprite is still icon, so ShowIcon puts the waiting
    // picture up and asks for the pixels again.
    if (ready != (Thumbnail->sprite == icon)) {
        ShowIcon();
    }
    icon->MarkUsed();
}

void PrefabPackageItem::SetBackground(int i)
{
    LookUp();
    if (Background) {
        Background->sprite = backgroundImages[static_cast<std::size_t>(i) % backgroundImages.size()];
    }
}

void PrefabPackageItem::SetSprite(const Pictures& bookmarks, const Pictures& backgrounds)
{
    // Only stores the pictures; a row already filled keeps its old ones until BookMakrCheck and
    // SetBackground run again.
    bookmarkImages = bookmarks;
    backgroundImages = backgrounds;
}

bool PrefabPackageItem::IsShown() const
{
    return HasObject() && Object().ActiveSelf() && !m_strName.empty();
}

// "JOYSTICK PACKAGE" only switches the joystick input on; it is never run.
void PrefabPackageItem::RunItem()
{
    if (m_strName == "JOYSTICK PACKAGE") {
        return;
    }
    PackageManager* manager = PackageManager::Instance();
    if (type == 0) {
        manager->RunItem(m_strName, package);
        return;
    }
    const std::vector<PackageInformation> variants = manager->GetPackage(key);
    // The chooser is skipped only if the setting is on and there is exactly one variant. With the
    // setting off, a single variant still goes to the chooser, and so do two or more in either
    // case.
    if (Config::Instance()->GetValueBool("masterCmdSkip") && variants.size() == 1) {
        // The row goes by the variant's full name from here until it is set or reset, and
        // BookMakrCheck passes that name on.
        m_strName = variants.front().name;
        manager->RunItem(variants.front().name, variants.front().package);
        return;
    }
    // With no variant there is nothing to choose from, so the chooser stays closed.
    if (variants.empty()) {
        return;
    }
    LauncherUIMasterCommand* chooser = LauncherUIMasterCommand::Instance();
    // The chooser is given the key before it is shown, and the command post is told last.
    chooser->SetImages(key);
    chooser->StartShow();
    LauncherUICommandPost::Instance()->MasterSlaveShow(true);
}

void PrefabPackageItem::OnDestroy()
{
    bIsUI = false;
    Thumbnail = nullptr;
    BookMarkIcon = nullptr;
    NewIcon = nullptr;
    Background = nullptr;
    text = nullptr;
    versionText = nullptr;
    ActionImage = nullptr;
    type = 0;
    key.clear();
    icon.reset();
}

bool PrefabPackageItem::IsStar(const engine::GameObject* hit) const
{
    // Compares objects, not names, so the star of another row does not match. It is false when the
    // row has no bookmark icon or has not been looked up yet.
    return BookMarkIcon && hit == &BookMarkIcon->Object();
}
