#pragma once
// The chooser of a network title's master or slave variant, over the hidden command post. Back,
// or the launcher regaining focus after the content ends, reports 2.
//
// Built so far: the page contract with its guards, the hit mark and sounds, and going back (by
// tap, by "S" on the back button, and on regaining focus). Filling in the title's variants and
// running them come with the network titles.

#include "engine/Singleton.h"

#include <array>
#include <string>

class LauncherUIMasterCommand : public engine::Singleton<LauncherUIMasterCommand> {
public:
    static constexpr int kFocusBack = 2;

    void StartA();
    void StartShow();
    void SetActive(bool isActive);
    void Close();
    void FocusClose() { m_nRet = 2; }
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    int nSelectIndex = kFocusBack;

private:
    bool AcceptsInput() const;
    void ShowSelectImage();

    engine::GameObject* m_goMasterCommandPanel = nullptr;
    std::array<engine::GameObject*, 3> m_goSelectImages{};
};
