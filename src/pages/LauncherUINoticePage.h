#pragma once
// The launcher's one modal dialog: a short message or a long scrollable text with one button or
// two. While it is open the state is NOTICE and only the popup gets input; closing it puts back
// the state it was opened from. The answer goes to the opener's callback: 10 = no, close or
// back; 11 = yes, OK or update. The long panel's "Update" answer starts the launcher update.
// Under the English text a smaller Korean line says the same (NoticeKoreanLines); the page stays
// visible under the popup's dimmed backdrop.

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "shell/GAME_STATE.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Text;
}

class LauncherUINoticePage : public engine::Singleton<LauncherUINoticePage> {
public:
    static constexpr int kAnswerNo = 10;
    static constexpr int kAnswerYes = 11;

    void StartA();
    void StartShow(bool isLong);
    void SetLastState(GAME_STATE state) { eLastGAME_STATE = state; }
    void SetNoticeText(const std::string& text);
    // 0: one button; 1: two buttons (yes and no).
    void SetNoticeButton(int type);
    void SetCallbackRetEnded(std::function<void(int)> callback) { OnCallbackRetEnded = std::move(callback); }
    // Code 0: no connection to the server; 2: cannot be installed; otherwise the text given.
    void ErrorMessage(int code, std::optional<std::string> text);
    void SetActive(bool isActive);
    void Close();
    // The answer that changes nothing (no, close): the callback hears 10 and the popup closes.
    void AnswerSafely() { AnswerAndClose(kAnswerNo); }
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    std::function<void(int)> OnCallbackRetEnded;
    GAME_STATE eLastGAME_STATE = GAME_STATE::PORTOPEN;
    int nSelectType = 0;
    int nSelectIndex = 0;
    bool bIsLongTextBox = false;
    int m_nRet = 0;
    const std::string strNetUpdateError = "COULD NOT CONNECT\nTO SERVER.";
    const std::string strInstallCheckError = "IT CANNOT\nBE INSTALLED.";

private:
    std::array<engine::GameObject*, 3>& Buttons();
    std::array<engine::GameObject*, 3>& SelectImages();
    void UpdateSelectImages();
    void SetKoreanLine(const std::string& text);
    void LayOutShortTexts();
    void Answer(int code);
    void AnswerAndClose(int code);
    void UpdateStart();
    engine::Routine CoReShowShort();

    engine::GameObject* m_goNoticePanel = nullptr;
    engine::GameObject* m_goNoticeShortPanel = nullptr;
    engine::GameObject* m_goNoticeLongPanel = nullptr;
    std::array<engine::GameObject*, 3> m_goNoticeLongButtons{};
    std::array<engine::GameObject*, 3> m_goNoticeShortButtons{};
    std::array<engine::GameObject*, 3> m_goNoticeLongSelectImages{};
    std::array<engine::GameObject*, 3> m_goNoticeShortSelectImages{};
    engine::GameObject* m_transNoticeLongContent = nullptr;
    engine::Text* m_txtNoticeLong = nullptr;
    engine::Text* m_txtNoticeShort = nullptr;
    engine::Text* m_txtNoticeShortKorean = nullptr;
    engine::Text* m_txtNoticeLongKorean = nullptr;
    // The short panel's text area as the scene lays it out: its centre's height and its size.
    float fShortTextCentre = 0;
    engine::Vector2 vector2ShortTextArea{};
    engine::Vector3 vector3ContentMove{0, 60, 0};
    engine::RoutineHandle m_coReShow;
};
