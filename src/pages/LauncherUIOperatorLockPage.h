#pragma once
// The PIN page of the operator lock. It opens over the page whose action asked for it (the state
// is OPERATORLOCK meanwhile and only this page gets input) and puts that state back when it
// closes. The PIN is entered on a number pad by taps and shots, or on the keypad: "U" and "D"
// change the digit under the cursor, "L" and "R" move it ("R" past the end adds a digit), "M"
// removes it, "S" confirms and "SM" goes back. A staff card read is accepted at any time.
// A PIN or a card is checked on the lock's worker while the frame goes on; the message line says
// so, and the page ignores taps, keys and cards until the result is in (under a second), so one
// entry is one check and "back" cannot drop a wrong PIN before it is counted. After an unlock the
// waiting action runs.

#include "engine/Singleton.h"
#include "shell/GAME_STATE.h"
#include "shell/OperatorLock.h"

#include <array>
#include <functional>
#include <map>
#include <string>

namespace engine {
class Text;
}

class LauncherUIOperatorLockPage : public engine::Singleton<LauncherUIOperatorLockPage> {
public:
    static constexpr std::size_t kMaxDigits = 8;

    void StartA();
    // Shows the page over the current state; action runs after an unlock, not after "back".
    void Ask(std::function<void()> action);
    void Close();
    bool GetActive() const;
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    // The lock-out's count-down.
    void Update() override;

    // The text under the digits: the prompt, a check running, a wrong PIN, an unknown card;
    // during a lock-out the count-down on its plate.
    const std::string strPrompt = "ENTER THE OPERATOR PIN\nOR PRESENT A STAFF CARD";
    const std::string strCheckingPin = "CHECKING THE PIN ...";
    const std::string strCheckingCard = "CHECKING THE CARD ...";
    const std::string strWrongPin = "WRONG PIN  ({0} OF {1})";
    const std::string strUnknownCard = "THIS CARD IS NOT A STAFF CARD";
    const std::string strLockedOut = "TOO MANY WRONG PINS\nTRY AGAIN IN {0}:{1:02}";
    const std::string strCardOnly = "PRESENT A STAFF CARD";

    std::string strEntry;
    std::size_t nCursor = 0;
    // The keypad shows the digit it is changing; taps keep every digit hidden.
    bool bIsShowCursorDigit = false;

private:
    void Confirm();
    void PinChecked(OperatorLock::Result result);
    void CardChecked(OperatorLock::Result result);
    static bool Checking();
    void Back();
    void Unlocked();
    void TypeDigit(char digit);
    void DeleteDigit(bool atCursor);
    void ChangeDigit(int step);
    void MoveCursor(int step);
    void ShowEntry();
    void ShowMessage(const std::string& text, bool warning);
    bool LockedOut();

    engine::GameObject* m_goOperatorLockPanel = nullptr;
    engine::GameObject* m_goDigits = nullptr;
    engine::GameObject* m_goPinPad = nullptr;
    // The digit each number key types.
    std::map<const engine::GameObject*, char> m_goPinDigitKeys;
    engine::GameObject* m_goPinOk = nullptr;
    engine::GameObject* m_goPinDelete = nullptr;
    engine::GameObject* m_goPinBack = nullptr;
    engine::GameObject* m_goLockOutPlate = nullptr;
    engine::Text* m_txtLockOut = nullptr;
    std::array<engine::GameObject*, kMaxDigits> m_goDigitSlots{};
    std::array<engine::Text*, kMaxDigits> m_txtDigits{};
    std::array<engine::GameObject*, kMaxDigits> m_goDigitSelects{};
    engine::Text* m_txtMessage = nullptr;
    std::function<void()> pendingAction;
    bool bWasLockedOut = false;
};
