/*
 * Lets the player pick which installed variant of one network title to run. StartA looks up the
 * panel's objects once; after that SetImages must come before StartShow, because StartShow picks
 * the first focus from the flags SetImages fills. Taps and keypad keys share nSelectIndex, which
 * indexes both the buttons and their select pictures, and both end either in RunVariant or in a
 * return code that waits in m_nRet until Proc is read. Close drops the variants, so each opening
 * needs a new SetImages call.
 */
#include "pages/LauncherUIMasterCommand.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PictureFit.h"
#include "shell/InputDisplay.h"

void LauncherUIMasterCommand::StartA()
{
    PageBinder bind("LauncherUIMasterCommand");
    m_goMasterCommandPanel = bind.Find("Network Packages");
    m_goButtons = {bind.Child(m_goMasterCommandPanel, "NetGame Object/Mater Image"),
                   bind.Child(m_goMasterCommandPanel, "NetGame Object/Slave Image"),
                   bind.Child(m_goMasterCommandPanel, "Network Back Btn Image")};
    m_goSelectImages[0] = bind.Child(m_goButtons[0], "Mater Select Image");
    m_goSelectImages[1] = bind.Child(m_goButtons[1], "Slave Select Image");
    m_goSelectImages[2] = bind.Child(m_goButtons[2], "Network Back Select Image");
    images[0] = bind.Get<engine::Image>(bind.Child(m_goMasterCommandPanel, "Title GameObject/Title Image"));
    images[1] = bind.Get<engine::Image>(bind.Child(m_goMasterCommandPanel, "NetGame Object/Mater Image"));
    images[2] = bind.Get<engine::Image>(bind.Child(m_goMasterCommandPanel, "NetGame Object/Slave Image"));
    // The variant buttons stay hidden until SetImages finds a package for them. The null check
    // covers a picture that was not bound.
    for (engine::Image* button : {images[1], images[2]}) {
        if (button) {
            button->Object().SetActive(false);
        }
    }
    if (m_goMasterCommandPanel) {
        m_goMasterCommandPanel->SetLocalPosition({0, 0, 0});
    }
    for (engine::GameObject* select : m_goSelectImages) {
        if (select) {
            select->SetActive(false);
        }
    }
}

// The variant buttons keep the packaged master and slave pictures; only their presence follows
// what is installed. A title without a banner picture shows no banner.
void LauncherUIMasterCommand::SetImages(const std::string& key)
{
    // The package manager is used without a null check, so it must exist before the chooser is
    // filled.
    PackageManager* manager = PackageManager::Instance();
    masterPackage = manager->GetPackage(key, 0);
    slavePackage = manager->GetPackage(key, 1);
    // These flags mirror whether the two optionals hold a package. Focus moves read the flags and
    // RunVariant reads the optionals, so change them together, as Close does.
    bIsMaster = masterPackage.has_value();
    bIsSalve = slavePackage.has_value();
    if (images[1]) {
        images[1]->Object().SetActive(bIsMaster);
    }
    if (images[2]) {
        images[2]->Object().SetActive(bIsSalve);
    }
    if (images[0]) {
        const std::optional<NetPackageInformation> net = manager->GetNetPackage(key);
        // A title without net information gets a null sprite here, which also clears the banner
        // left by the title shown before.
        images[0]->sprite = net ? net->titlesprite : nullptr;
        images[0]->Object().SetActive(images[0]->sprite != nullptr);
        if (images[0]->sprite) {
            images[0]->sprite->Prefetch();  // read on the decoder's thread while the page opens
        }
        // The banner is fitted to its parent's area, or to its own size when it has no parent.
        FitNativeSize(images[0], images[0]->Object().Parent() ? images[0]->Object().Parent()->Size()
                                                          : images[0]->Object().Size());
    }
}

void LauncherUIMasterCommand::ShowSelectImage()
{
    for (std::size_t i = 0; i < m_goSelectImages.size(); ++i) {
        if (m_goSelectImages[i]) {
            m_goSelectImages[i]->SetActive(static_cast<int>(i) == nSelectIndex);
        }
    }
}

void LauncherUIMasterCommand::StartShow()
{
    m_nRet = 0;
    // Focus starts on the first button that is present: with just the slave installed, bIsMaster
    // is false and bIsSalve true, so the index becomes 1. With neither, it rests on the back
    // button.
    nSelectIndex = bIsMaster ? kFocusMaster : bIsSalve ? kFocusSlave : kFocusBack;
    ShowSelectImage();
    SetActive(true);
}

void LauncherUIMasterCommand::SetActive(bool isActive)
{
    InputDisplay::Instance()->Clear();
    if (m_goMasterCommandPanel) {
        m_goMasterCommandPanel->SetActive(isActive);
    }
}

void LauncherUIMasterCommand::Close()
{
    SetActive(false);
    if (LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance()) {
        // Puts the command post's return code back from 10 to 0, so it no longer reports this page
        // as open.
        commandPost->MasterSlaveShow(false);
    }
    masterPackage.reset();
    slavePackage.reset();
    bIsMaster = false;
    bIsSalve = false;
    m_nRet = 0;
}

bool LauncherUIMasterCommand::AcceptsInput() const
{
    // A command post that does not exist counts as not busy; otherwise its overlay blocks this
    // page too.
    const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    return m_goMasterCommandPanel && m_goMasterCommandPanel->ActiveInHierarchy() &&
           !(commandPost && commandPost->BusyOverlayShown());
}

void LauncherUIMasterCommand::RunVariant(int focus)
{
    // Any focus other than the master selects the slave, so callers must handle the back button
    // first. An empty variant runs nothing.
    const std::optional<PackageInformation>& variant = focus == kFocusMaster ? masterPackage : slavePackage;
    if (variant) {
        PackageManager::Instance()->RunItem(variant->name, variant->package);
    }
}

int LauncherUIMasterCommand::UIOnClick(float x, float y)
{
    if (!AcceptsInput()) {
        return 0;
    }
    const auto hits = PageInput::HitObjects(x, y);
    InputDisplay::Instance()->Display(x, y);
    if (hits.empty()) {
        PageInput::PlayMiss();
        return 0;
    }
    // The first hit that is one of the three buttons decides; other objects under the point are
    // skipped. If none matches, the tap returns 0 without the miss sound, which is kept for a
    // point that hits nothing.
    for (engine::GameObject* hit : hits) {
        const bool master = PageInput::Is(hit, m_goButtons[kFocusMaster]);
        if (master || PageInput::Is(hit, m_goButtons[kFocusSlave])) {
            PageInput::PlayButton();
            // Focus follows the tap, so the keypad carries on from the tapped button.
            nSelectIndex = master ? kFocusMaster : kFocusSlave;
            ShowSelectImage();
            RunVariant(nSelectIndex);
            return 1;
        }
        if (PageInput::Is(hit, m_goButtons[kFocusBack])) {
            PageInput::PlayButton();
            nSelectIndex = kFocusBack;
            ShowSelectImage();
            m_nRet = kRetBack;
            return 1;
        }
    }
    return 0;
}

void LauncherUIMasterCommand::OnKeypadBegan(const std::string& keys)
{
    if (!AcceptsInput()) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        if (nSelectIndex == kFocusBack) {
            // Back just leaves a code for the main loop; the panel is not hidden here.
            m_nRet = kRetBack;
        } else {
            RunVariant(nSelectIndex);
        }
        return;
    }
    if (keys == "D") {
        PageInput::PlayMove();
        // Down cycles master, slave, back and skips absent variants. With just the slave
        // installed, 2 goes to 1 and 1 goes back to 2.
        switch (nSelectIndex) {
        case kFocusMaster:
            nSelectIndex = bIsSalve ? kFocusSlave : kFocusBack;
            break;
        case kFocusSlave:
            nSelectIndex = kFocusBack;
            break;
        default:
            nSelectIndex = bIsMaster ? kFocusMaster : bIsSalve ? kFocusSlave : kFocusBack;
            break;
        }
    } else if (keys == "U") {
        PageInput::PlayMove();
        // Up runs the same cycle in reverse: with both installed, 2 goes to 1, then 0, then 2.
        // With just the master, 2 goes straight to 0.
        switch (nSelectIndex) {
        case kFocusBack:
            nSelectIndex = bIsSalve ? kFocusSlave : bIsMaster ? kFocusMaster : kFocusBack;
            break;
        case kFocusSlave:
            nSelectIndex = bIsMaster ? kFocusMaster : kFocusBack;
            break;
        default:
            nSelectIndex = kFocusBack;
            break;
        }
    } else {
        return;
    }
    ShowSelectImage();
}
