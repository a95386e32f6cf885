#include "pages/LauncherUIOperatorLockPage.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"

#include <fmt/format.h>

namespace {

constexpr float kSlotStep = 124;
constexpr char kHidden[] = "\xE2\x97\x8F";  // a filled circle

}  // namespace

void LauncherUIOperatorLockPage::StartA()
{
    PageBinder bind("LauncherUIOperatorLockPage");
    m_goOperatorLockPanel = bind.Find("OperatorLockUIPanel");
    m_goDigits = bind.Child(m_goOperatorLockPanel, "Digits");
    m_goPinPad = bind.Child(m_goOperatorLockPanel, "Pin Pad");
    m_goPinDigitKeys.clear();
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (engine::GameObject* key = bind.Child(m_goPinPad, std::string("Pin Key ") + digit)) {
            m_goPinDigitKeys[key] = digit;
        }
    }
    m_goPinOk = bind.Child(m_goPinPad, "Pin Key Ok");
    m_goPinDelete = bind.Child(m_goPinPad, "Pin Key Del");
    m_goPinBack = bind.Child(m_goOperatorLockPanel, "Pin Back Button");
    for (std::size_t i = 0; i < kMaxDigits; ++i) {
        m_goDigitSlots[i] = bind.ChildAt(m_goDigits, i);
        m_txtDigits[i] = bind.Get<engine::Text>(bind.Child(m_goDigitSlots[i], "Text"));
        m_goDigitSelects[i] = bind.Child(m_goDigitSlots[i], "Select Image");
    }
    m_txtMessage = bind.Get<engine::Text>(bind.Child(m_goOperatorLockPanel, "Message Text"));
    m_goLockOutPlate = bind.Child(m_goOperatorLockPanel, "Lock Out Plate");
    m_txtLockOut = bind.Get<engine::Text>(bind.Child(m_goLockOutPlate, "Lock Out Text"));
    if (m_goOperatorLockPanel) {
        m_goOperatorLockPanel->SetLocalPosition({0, 0, 0});
        m_goOperatorLockPanel->SetActive(false);
    }
}

bool LauncherUIOperatorLockPage::GetActive() const
{
    return m_goOperatorLockPanel && m_goOperatorLockPanel->ActiveInHierarchy();
}

void LauncherUIOperatorLockPage::Ask(std::function<void()> action)
{
    pendingAction = std::move(action);
    LauncherMainScript::EnterOverlay(GAME_STATE::OPERATORLOCK);
    strEntry.clear();
    nCursor = 0;
    bIsShowCursorDigit = false;
    InputDisplay::Instance()->Clear();
    Show(m_goOperatorLockPanel, true);
    bWasLockedOut = LockedOut();
    ShowMessage(bWasLockedOut ? strCardOnly : strPrompt, false);
    ShowEntry();
}

// Leaves eGAME_STATE alone; Back and Unlocked put the old state back after calling this. The
// action and the typed digits are dropped so that neither outlives the page.
void LauncherUIOperatorLockPage::Close()
{
    InputDisplay::Instance()->Clear();
    Show(m_goOperatorLockPanel, false);
    pendingAction = nullptr;
    strEntry.clear();
}

// The page this one covered gets its state back before its action runs, so the action sees the
// launcher as it was (a question popup then remembers the settings, say).
void LauncherUIOperatorLockPage::Unlocked()
{
    std::function<void()> action = std::move(pendingAction);
    Close();
    LauncherMainScript::LeaveOverlay(GAME_STATE::OPERATORLOCK);
    if (action) {
        action();
    }
}

void LauncherUIOperatorLockPage::Back()
{
    Close();
    LauncherMainScript::LeaveOverlay(GAME_STATE::OPERATORLOCK);
}

// Tells whether a lock-out runs and, as a side effect, switches between the pad and the count-down
// plate, so each caller also brings the page up to date.
bool LauncherUIOperatorLockPage::LockedOut()
{
    const std::chrono::seconds left = OperatorLock::Instance()->LockOutRemaining();
    const bool lockedOut = left.count() > 0;
    if (lockedOut && m_txtLockOut) {
        // With 125 seconds left the two numbers are 2 and 5, which the format shows as 2:05.
        m_txtLockOut->text = fmt::format(fmt::runtime(strLockedOut), left.count() / 60, left.count() % 60);
    }
    // Nothing to type during a lock-out: a pad that looks usable would only invite taps.
    Show(m_goDigits, !lockedOut);
    Show(m_goPinPad, !lockedOut);
    Show(m_goLockOutPlate, lockedOut);
    return lockedOut;
}

void LauncherUIOperatorLockPage::Update()
{
    if (!GetActive()) {
        return;
    }
    const bool lockedOut = LockedOut();
    // A check's message stays until its result replaces it.
    if (bWasLockedOut != lockedOut && !Checking()) {
        ShowMessage(lockedOut ? strCardOnly : strPrompt, false);
        ShowEntry();
    }
    bWasLockedOut = lockedOut;
}

bool LauncherUIOperatorLockPage::Checking()
{
    return OperatorLock::Instance()->IsChecking();
}

void LauncherUIOperatorLockPage::Confirm()
{
    if (strEntry.empty()) {
        PageInput::PlayMiss();
        return;
    }
    // The entry is emptied as the check starts, so after a wrong PIN typing begins from nothing.
    // clear() is needed because a moved-from string has unspecified contents.
    std::string pin = std::move(strEntry);
    strEntry.clear();
    nCursor = 0;
    OperatorLock::Instance()->StartPinCheck(std::move(pin), [this](OperatorLock::Result result) { PinChecked(result); });
    ShowMessage(strCheckingPin, false);
    ShowEntry();
}

// The page may have closed while the check ran; the lock has counted the result all the same.
void LauncherUIOperatorLockPage::PinChecked(OperatorLock::Result result)
{
    if (!GetActive()) {
        return;
    }
    switch (result) {
    case OperatorLock::Result::Unlocked:
        Unlocked();
        return;
    case OperatorLock::Result::Wrong:
        PageInput::PlayMiss();
        ShowMessage(fmt::format(fmt::runtime(strWrongPin), OperatorLock::Instance()->Failures(),
                                OperatorLock::kMaxFailures),
                    true);
        break;
    case OperatorLock::Result::LockedOut:
        PageInput::PlayMiss();
        // Swaps the pad for the plate at once and records the lock-out, so Update does not treat
        // it as a new change.
        bWasLockedOut = LockedOut();
        ShowMessage(strCardOnly, false);
        break;
    }
    ShowEntry();
}

void LauncherUIOperatorLockPage::CardChecked(OperatorLock::Result result)
{
    if (!GetActive()) {
        return;
    }
    if (result == OperatorLock::Result::Unlocked) {
        PageInput::PlayButton();
        Unlocked();
        return;
    }
    PageInput::PlayMiss();
    ShowMessage(strUnknownCard, true);
}

int LauncherUIOperatorLockPage::UIOnClick(float x, float y)
{
    if (!GetActive()) {
        return 0;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    // The mark shows the shot landed; it goes at once so it does not point out the PIN's keys.
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    StartRoutine(marks->HideObjcet(0.2));
    if (Checking()) {
        PageInput::PlayMiss();
        return 0;
    }
    if (PageInput::Is(hit, m_goPinBack)) {
        PageInput::PlayButton();
        Back();
        return 1;
    }
    const std::optional<char> digit = PageInput::Lookup(m_goPinDigitKeys, hit);
    const bool key = digit || PageInput::IsAny(hit, {m_goPinOk, m_goPinDelete});
    if (!key || LockedOut()) {
        PageInput::PlayMiss();
        return 0;
    }
    bIsShowCursorDigit = false;
    PageInput::PlayButton();
    if (digit) {
        TypeDigit(*digit);
    } else if (PageInput::Is(hit, m_goPinOk)) {
        Confirm();
    } else {
        DeleteDigit(false);
    }
    return 1;
}

void LauncherUIOperatorLockPage::OnKeypadBegan(const std::string& keys)
{
    if (!GetActive() || Checking()) {
        return;
    }
    // The card's content follows the exclamation mark. This comes before the lock-out test below,
    // so a card is still checked while the PIN keys are refused.
    if (keys.starts_with('!')) {
        OperatorLock::Instance()->StartCardCheck(keys.substr(1),
                                                 [this](OperatorLock::Result result) { CardChecked(result); });
        ShowMessage(strCheckingCard, false);
        return;
    }
    if (keys == "SM") {
        PageInput::PlayButton();
        Back();
        return;
    }
    if (LockedOut()) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        Confirm();
        return;
    }
    bIsShowCursorDigit = true;
    if (keys == "U" || keys == "D") {
        PageInput::PlayMove();
        ChangeDigit(keys == "U" ? 1 : -1);
    } else if (keys == "L" || keys == "R") {
        PageInput::PlayMove();
        MoveCursor(keys == "R" ? 1 : -1);
    } else if (keys == "M") {
        PageInput::PlayButton();
        DeleteDigit(true);
    }
}

// Appends at the end wherever the cursor stands and moves the cursor there; a ninth digit is
// ignored.
void LauncherUIOperatorLockPage::TypeDigit(char digit)
{
    if (digit < '0' || digit > '9' || strEntry.size() >= kMaxDigits) {
        return;
    }
    strEntry += digit;
    nCursor = strEntry.size() - 1;
    ShowEntry();
}

// Taps remove the last digit, the keypad the one under the cursor. The cursor is then pulled back
// into the entry: deleting at 3 in a four-digit entry leaves it at 2, and an emptied entry puts it
// at 0.
void LauncherUIOperatorLockPage::DeleteDigit(bool atCursor)
{
    if (strEntry.empty()) {
        return;
    }
    strEntry.erase(atCursor ? nCursor : strEntry.size() - 1, 1);
    nCursor = std::min(nCursor, strEntry.empty() ? 0 : strEntry.size() - 1);
    ShowEntry();
}

// An empty entry gets its first digit from the first change.
void LauncherUIOperatorLockPage::ChangeDigit(int step)
{
    if (strEntry.empty()) {
        strEntry = "0";
        nCursor = 0;
    }
    char& digit = strEntry[nCursor];
    // Wraps both ways; the added 10 keeps the remainder from going negative: 0 down gives (0 - 1 +
    // 10) % 10 = 9, and 9 up gives 20 % 10 = 0.
    digit = static_cast<char>('0' + ((digit - '0') + step + 10) % 10);
    ShowEntry();
}

void LauncherUIOperatorLockPage::MoveCursor(int step)
{
    if (step < 0) {
        nCursor = nCursor == 0 ? 0 : nCursor - 1;
    } else if (nCursor + 1 < strEntry.size()) {
        ++nCursor;
    } else if (strEntry.size() < kMaxDigits) {
        // Right at the last digit adds a 0 for the keypad to change, until the entry holds
        // kMaxDigits; on an empty entry this creates the first digit.
        strEntry += '0';
        nCursor = strEntry.size() - 1;
    }
    ShowEntry();
}

// One slot per digit (one empty slot for an empty entry), centred; every digit hidden but the
// one the keypad is changing.
void LauncherUIOperatorLockPage::ShowEntry()
{
    const std::size_t slots = std::max<std::size_t>(strEntry.size(), 1);
    for (std::size_t i = 0; i < kMaxDigits; ++i) {
        Show(m_goDigitSlots[i], i < slots);
        if (m_goDigitSlots[i]) {
            // Centres the row on x = 0: four digits lie at -186, -62, 62 and 186, and a single
            // slot at 0.
            const float x = (static_cast<float>(i) - static_cast<float>(slots - 1) / 2) * kSlotStep;
            m_goDigitSlots[i]->SetLocalPosition({x, 0, 0});
        }
        if (m_txtDigits[i]) {
            const bool shown = bIsShowCursorDigit && i == nCursor && i < strEntry.size();
            m_txtDigits[i]->text = i >= strEntry.size() ? "" : shown ? std::string(1, strEntry[i]) : kHidden;
        }
        Show(m_goDigitSelects[i], bIsShowCursorDigit && i == nCursor);
    }
}

void LauncherUIOperatorLockPage::ShowMessage(const std::string& text, bool warning)
{
    if (m_txtMessage) {
        m_txtMessage->text = text;
        m_txtMessage->color = warning ? engine::Color::FromRgba8(0xFF, 0xC0, 0x48) : engine::Color::FromRgba8(0xEC, 0xF1, 0xFA);
    }
}
