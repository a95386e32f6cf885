#pragma once
// The opening screen: the title picture for the configured screen size, the launcher version and
// a progress line that fills while the opening music plays; about 14 seconds after it is shown
// it reports 1 and the main loop moves on to the warning pages. Behind it the sensor board is
// asked for its identification, the content server is checked once (bIsInternet, consulted
// before every server action), and for the whole run a short popup shows whenever the board
// reports a bad temperature.

#include "engine/Routine.h"
#include "engine/Singleton.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <memory>
#include <string>

namespace engine {
class Image;
class Text;
class Texture;
}  // namespace engine

class LauncherUIBootPage : public engine::Singleton<LauncherUIBootPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBootEnded = 1;  // the opening animation has ended
    static constexpr double kOpeningSeconds = 14.2;
    static constexpr float kLineFillPerSecond = 0.08f;
    static constexpr double kTempPopupSeconds = 2.5;
    // By screen type code 0 to 4.
    static constexpr std::array<const char*, 5> kTitleSprites = {
        "Image/Opening/Opening_Title_32", "Image/Opening/Opening_Title_50", "Image/Opening/Opening_Title_20",
        "Image/Opening/Opening_Title_24", "Image/Opening/Opening_Title_27"};

    void StartA();
    void StartShow();
    void Close();
    void SetActive(bool isActive);
    void SetVerText();
    void VerSetActive(bool isActive);
    // The server check: bIsInternet becomes whether the content server answered without a
    // network or HTTP error. Runs once per start; others await it to check again.
    engine::Routine CoNetCheck();
    // Sends the sensor type query "S\n" to the sensor board.
    void CheckSensorType();
    // Makes SetJsonData the device link's JSON listener; Close removes it.
    void SetCallbackJsonData();
    // A "KEY" answer picks the sensor profile variant of the screen; other messages are ignored.
    void SetJsonData(const nlohmann::ordered_json& json);
    // No input is routed to the boot page; a tap only leaves its mark.
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    bool bIsInternet = false;
    // A check has answered (bIsInternet false before it means "not known yet", after it "offline").
    bool bIsNetChecked = false;

private:
    engine::Routine CoProgress();
    engine::Routine CoTempPopup();

    engine::GameObject* m_goBootPanel = nullptr;
    engine::Text* verText = nullptr;
    engine::Image* image = nullptr;
    engine::Image* imageLine = nullptr;
    std::array<std::shared_ptr<engine::Texture>, 5> sprites;
    engine::GameObject* m_goMessagePanel = nullptr;
    engine::Text* m_messageText = nullptr;
    engine::RoutineHandle m_coProgress;
};
