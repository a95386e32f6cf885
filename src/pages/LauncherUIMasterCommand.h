#pragma once
// The chooser of a network title's master or slave variant, over the hidden command post: the
// title's banner, a button per installed variant and a back button. Choosing a variant runs it;
// back, or the launcher regaining focus after the content ends, reports 2. The chooser keeps its
// own copies of the variants it shows, so a rebuild of the package list cannot pull them away.

#include "engine/Singleton.h"
#include "packages/PackageInformation.h"

#include <array>
#include <optional>
#include <string>

namespace engine {
class Image;
}

class LauncherUIMasterCommand : public engine::Singleton<LauncherUIMasterCommand> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBack = 2;  // back to the command post
    static constexpr int kFocusMaster = 0;
    static constexpr int kFocusSlave = 1;
    static constexpr int kFocusBack = 2;

    void StartA();
    // Fills the chooser for the title named key (without its variant marker).
    void SetImages(const std::string& key);
    void StartShow();
    void SetActive(bool isActive);
    void Close();
    void FocusClose() { m_nRet = kRetBack; }
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    int nSelectIndex = kFocusBack;
    bool bIsMaster = false;
    bool bIsSalve = false;
    std::optional<PackageInformation> masterPackage;
    std::optional<PackageInformation> slavePackage;

private:
    bool AcceptsInput() const;
    void ShowSelectImage();
    void RunVariant(int focus);

    engine::GameObject* m_goMasterCommandPanel = nullptr;
    std::array<engine::GameObject*, 3> m_goSelectImages{};
    // The master, slave and back buttons, in focus order.
    std::array<engine::GameObject*, 3> m_goButtons{};
    std::array<engine::Image*, 3> images{};
};
