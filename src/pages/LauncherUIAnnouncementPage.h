#pragma once
// The maker's announcements: numbered pictures from the content server, one at a time with Prev,
// Next, a page counter and Back (which reports 2). Opening checks the connection again for up to
// 7 s while a loading picture turns, then downloads Notice0.png, Notice1.png, ... until the first
// one that is missing (at most kMaxPictures, so a server that answers every number cannot fill
// the memory); with nothing loaded it shows a try-again text. When the command post found the
// server unreachable the page shows its packaged picture with only Back.

#include "engine/Routine.h"
#include "engine/Singleton.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class RawImage;
class Text;
class Texture;
}  // namespace engine

class LauncherUIAnnouncementPage : public engine::Singleton<LauncherUIAnnouncementPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBack = 2;  // back to the command post
    static constexpr int kFocusPrev = 0;
    static constexpr int kFocusNext = 1;
    static constexpr int kFocusBack = 2;
    static constexpr int kMaxPictures = 30;
    static constexpr float kLoadingDegreesPerSecond = -300.0f;
    static constexpr const char* kPackagedPicture = "Image/Notice/Notice0";

    void StartA();
    void StartShow();
    void Close();
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }
    // Whether the command post's connectivity check succeeded; the shell connects it to the
    // command post. While it is not connected, the boot page's server check stands in for it.
    std::function<bool()> CommandPostOnline;

    std::size_t PictureCount() const { return notice_Texture2D_List.size(); }
    bool LoadingShown() const;

    int m_nRet = 0;
    int nSelectIndex = kFocusBack;
    int toggle_Index = 0;
    int notice_Num = 0;
    bool b_Internet_Check = false;
    float loading_TimeOut_Num = 7.0f;

private:
    bool Shown() const;
    bool Online() const;
    void Focus(int index);
    void ShowPicture(int index);
    void PageBack();
    void PageForward();
    void OnBack();
    void ShowTryAgainOnly();
    void StopChecks();
    engine::Routine CoLoading();
    engine::Routine CoInternetCheck();
    engine::Routine CoDownload();

    engine::GameObject* m_goAnnouncementUIPanel = nullptr;
    std::vector<std::shared_ptr<engine::Texture>> notice_Texture2D_List;
    std::array<engine::GameObject*, 3> select_Img_Obj_Array{};
    engine::RawImage* texture_RawImg = nullptr;
    engine::GameObject* announcementNum_Num_Txt = nullptr;
    engine::Text* announcementNum_Left_Txt = nullptr;
    engine::Text* announcementNum_Right_Txt = nullptr;
    engine::GameObject* try_Again_TXT_Obj = nullptr;
    engine::GameObject* loading_Back_Img = nullptr;
    engine::GameObject* loading_Img_Obj = nullptr;
    engine::GameObject* m_goPrev = nullptr;
    engine::GameObject* m_goNext = nullptr;
    engine::GameObject* m_goBack = nullptr;
    std::vector<engine::RoutineHandle> co_NoticeTexture_Internet_Check_List;
};
