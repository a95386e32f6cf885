#pragma once
// The hardware check: a shot shows which of the four acoustic sensors heard it (from the board's
// "E1" status, or all four for a shot on an empty spot), the arcade buttons and the card reader
// show that they register, and the connection of the sensor board and the keypad is shown every
// frame while the page is open. A result stays 5 s, then the prompts come back. Back (tap or
// "SM") reports 1; the accuracy check button (or "SLR") reports 2; the HEALTH button (or "SU")
// opens the sensors' health over the check, and its back (tap, "S" or "SM") returns to it.

#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "pages/SensorHealthView.h"
#include "shell/GAME_STATE.h"

#include <array>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class LauncherUISensorPage : public engine::Singleton<LauncherUISensorPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBack = 1;  // back to the settings
    static constexpr int kRetAccuracy = 2;  // open the accuracy check
    static constexpr double kResultSeconds = 5.0;
    // A shot that hit no control: every sensor heard it.
    static constexpr int kAllSensorsWorking = 15;

    inline static const std::string strSensorConnect = "Sensor : Connect";
    inline static const std::string strSensorDisconnect = "Sensor : Disconnect";
    inline static const std::string strArcadeConnect = "Arcade : Connect";
    inline static const std::string strArcadeDisconnect = "Arcade : Disconnect";
    inline static const std::string strDefaultResult = "SHOOT TOWARDS\nTHE SCREEN\n\nOR\n\nPRESS THE\nARCADE BUTTON.";
    inline static const std::string strWorkingColor = "79C12FFF";
    inline static const std::string strFaultyColor = "FF001FFF";
    // The result lines: the working colour, and a lighter red than the faulty picture's, both
    // readable (at least 4.5:1) on the result panel; a mark in front tells OK from ERROR without
    // the colour.
    inline static const std::string strFaultyTextColor = "FF5A5AFF";
    inline static const std::string strWorkingMark = "○";
    inline static const std::string strFaultyMark = "✖";
    inline static const std::string strNotConnectedNotice =
        "INTERNAL COMMUNICATION ERROR. IF THE SYMPTOMS PERSIST EVEN AFTER REBOOTING, CONTACT THE DEALER OR THE "
        "MANUFACTURER.\n\n내부 통신 오류.\n재부팅 후에도 반복적인 증상일 시 판매처 또는 제조사에 문의해주십시오.";

    void StartA();
    void StartShow();
    void Close();
    int Proc() const { return m_nRet; }
    // The device link's error listener: an "E1" sensor status (bit b is the sensor on channel
    // C(b + 1), 1 working), or 15 for a shot that hit no control.
    void SetSensorChecker(int k);
    bool UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);

    int m_nRet = 0;
    bool back = false;
    std::string sensor;
    std::string color_Change_Msg;
    std::string stringBuilder;

private:
    bool Shown() const;
    bool HealthClick(engine::GameObject* hit);
    bool HealthKeys(const std::string& keys);
    void WhiteImages();
    void ShowResult();
    static std::string WorkingLine(const std::string& text);
    static std::string FaultyLine(const std::string& text);
    void RestartResultCheck();
    void Notice(const std::string& text, GAME_STATE returnTo);
    engine::Routine CoConnectCheck();
    engine::Routine CoResultCheck();

    engine::GameObject* m_goSensorPanel = nullptr;
    std::array<engine::Image*, 4> images{};
    std::array<engine::Image*, 6> acimages{};
    engine::Text* sensorText = nullptr;
    engine::Text* arcadeText = nullptr;
    engine::Text* resultText = nullptr;
    engine::GameObject* m_goSensorPoint = nullptr;
    engine::GameObject* m_goArcadePress = nullptr;
    engine::GameObject* m_goBack = nullptr;
    engine::GameObject* m_goAccuracy = nullptr;
    engine::GameObject* m_goHealth = nullptr;
    SensorHealthView m_health;
    engine::RoutineHandle coConnectCheck;
    engine::RoutineHandle coResultCheck;
};
