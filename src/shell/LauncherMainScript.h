#pragma once
// The launcher's entry and spine, one scene object for the whole run. Its scene start brings up
// the services and pages in a fixed order and opens the device links; then the main loop CoProc
// walks the state machine once per frame (pages only report through m_nRet; the loop closes one
// page and opens the next), and FullScreenCheck opens the input gate 3 seconds after start.
// Every frame it also moves the mouse cursor, runs the hourly memory clean-up and polls the
// mouse, the keyboard or a joystick; taps and key strings reach the page of the current state.

#include "engine/Component.h"
#include "engine/Math.h"
#include "shell/GAME_STATE.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace engine {
class Input;
}

class LauncherMainScript : public engine::Component {
public:
    static constexpr double kMemoryCleanInterval = 3600.0;
    static constexpr float kCursorVisibleSeconds = 1.0f;
    static constexpr double kGateSeconds = 3.0;
    static constexpr double kFullScreenConfirmSeconds = 2.0;

    // The current state of the whole process.
    static inline GAME_STATE eGAME_STATE = GAME_STATE::PORTOPEN;
    // Sent by the content-package requests as the form field mb_os.
    static inline std::string strOS;

    // The notice popup and the operator lock's PIN page cover the page of the current state:
    // entering makes the overlay's state current and remembers the one it covered; leaving puts
    // that one back, or returnTo where the opener named the state to come back to (the popup's
    // eLastGAME_STATE). Each overlay remembers its own, as a popup may open over the PIN page.
    static void EnterOverlay(GAME_STATE overlay);
    static void LeaveOverlay(GAME_STATE overlay, std::optional<GAME_STATE> returnTo = std::nullopt);
    // The state the overlay covers (or covered when it was last shown).
    static std::optional<GAME_STATE> StateUnder(GAME_STATE overlay);

    float cleanTime = 0;
    bool bIsRunLauncher = false;
    // The input gate: taps and keys reach the pages only while it is true.
    bool bIsInstallBootCheck = false;
    engine::Vector3 vector3MousePosition;
    float fKeyMaxDelay = 0.3f;
    float fKeyDelay = 0;
    bool bIsJoystickKeyDown = false;
    std::array<bool, 6> bIsCheckKeyArray{};
    const std::array<std::string, 6> strCharArray{"S", "L", "U", "R", "D", "M"};
    bool bIsJoystickConnected = false;
    bool bIsUsingJoystick = false;
    engine::GameObject* cursorObj = nullptr;
    // The launcher has the screen; false while a content runs.
    bool bHasFocus = true;
    float cursorVisibleTime = 0;

    // The creation step.
    void Awake() override;
    // The scene start: the start-up sequence.
    void Start() override;
    // The per-frame step.
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

    // A shot from the device link: y is the negated distance from the top edge.
    void OnTouchesEndedPort(float x, float y);
    // A tap at screen pixels, origin bottom-left.
    void OnTouchesEnded(float x, float y);
    void OnTouchesBegan(float /*x*/, float /*y*/) {}
    void OnTouchesMoved(float /*x*/, float /*y*/) {}
    void OnKeypadBegan(const std::string& keys);

    // The key string this frame's keyboard or joystick input reports ("" for none). The
    // joystick is read while the settings' joystick switch is on, the keyboard otherwise.
    std::string PollKeys(const engine::Input& input, double deltaTime);
    // One frame of keyboard input: arrows first, then Return, then the Control combinations.
    static std::string KeyboardKeys(const engine::Input& input);

private:
    static inline std::map<GAME_STATE, GAME_STATE> statesUnderOverlays;

    engine::Routine CoProc();
    engine::Routine FullScreenCheck();
    // One frame of the main loop: the action of the current state, if any.
    engine::Routine Step();

    bool InputAccepted() const;
    void InitPages();
    void SetOperatorLockHooks();
    void StartPackageManager();
    engine::Routine CoWhenUpdateCheckEnds(std::function<void()> ended);
    void ClosePages();
    void UpdateCursor(double deltaTime);
    std::string PollJoystick(const engine::Input& input, double deltaTime);
    void DropCaches();
};
