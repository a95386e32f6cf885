#pragma once
// The maker's announcements, one picture at a time with Prev, Next and Back. Back reports 2.
//
// Built so far: the page contract with its guards, the hit mark and sounds, and Back (by tap, or
// "S" with the focus on it, where the page opens while it has no pictures). Loading the pictures
// from the server, paging and the focus marks come with the page's own work.

#include "engine/Singleton.h"

#include <string>

class LauncherUIAnnouncementPage : public engine::Singleton<LauncherUIAnnouncementPage> {
public:
    static constexpr int kFocusBack = 2;

    void StartA();
    void StartShow();
    void Close();
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    int nSelectIndex = kFocusBack;

private:
    void OnBack();
    bool Shown() const;

    engine::GameObject* m_goAnnouncementUIPanel = nullptr;
};
