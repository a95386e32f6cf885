/*
 * Runs the popup that shows a message, takes an answer and hands it to the opener's callback.
 * StartShow comes first, because it sets bIsLongTextBox, and that flag decides which panel's
 * texts, buttons and select pictures the later calls work on; SetNoticeText and SetNoticeButton
 * then fill that panel. Taps and keypad keys lead to Answer, which leaves the popup open, or to
 * AnswerAndClose, which also ends the overlay state. The state to return to is not set by
 * StartShow but comes from the opener through SetLastState.
 */
#include "pages/LauncherUINoticePage.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/NoticeKoreanLines.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"

#include <algorithm>

void LauncherUINoticePage::StartA()
{
    PageBinder bind("LauncherUINoticePage");
    m_goNoticePanel = bind.Find("NoticeUIPanel");
    m_goNoticeShortPanel = bind.Child(m_goNoticePanel, "Short Notice");
    m_goNoticeLongPanel = bind.Child(m_goNoticePanel, "Long Notice");
    engine::GameObject* longButtons = bind.Child(m_goNoticeLongPanel, "Button GameObjects");
    engine::GameObject* shortButtons = bind.Child(m_goNoticeShortPanel, "Background Image Mask/Button GameObjects");
    for (std::size_t i = 0; i < 3; ++i) {
        m_goNoticeLongButtons[i] = bind.ChildAt(longButtons, i);
        m_goNoticeShortButtons[i] = bind.ChildAt(shortButtons, i);
        m_goNoticeLongSelectImages[i] = bind.ChildAt(m_goNoticeLongButtons[i], 0);
        m_goNoticeShortSelectImages[i] = bind.ChildAt(m_goNoticeShortButtons[i], 0);
    }
    m_transNoticeLongContent = bind.Child(m_goNoticeLongPanel, "Scroll View/Viewport/Content");
    m_txtNoticeLong = bind.Get<engine::Text>(bind.Child(m_goNoticeLongPanel, "Scroll View/Viewport/Content/Long Info Text"));
    m_txtNoticeShort = bind.Get<engine::Text>(bind.Child(m_goNoticeShortPanel, "Background Image Mask/Short InfoText"));
    m_txtNoticeShortKorean =
        bind.Get<engine::Text>(bind.Child(m_goNoticeShortPanel, "Background Image Mask/Short Korean Text"));
    m_txtNoticeLongKorean = bind.Get<engine::Text>(bind.Child(m_goNoticeLongPanel, "Long Korean Text"));
    // The text's box is recorded before any message is laid out. LayOutShortTexts resizes and
    // moves the text itself, so measuring later would take the previous message's box for the
    // whole area.
    if (m_txtNoticeShort) {
        fShortTextCentre = m_txtNoticeShort->Object().LocalPosition().y;
        vector2ShortTextArea = m_txtNoticeShort->Object().Size();
    }
    if (m_goNoticePanel) {
        m_goNoticePanel->SetLocalPosition({0, 0, 0});
    }
    Show(m_goNoticeShortPanel, false);
    Show(m_goNoticeLongPanel, false);
    for (std::size_t i = 0; i < 3; ++i) {
        Show(m_goNoticeLongButtons[i], false);
        Show(m_goNoticeShortButtons[i], false);
        Show(m_goNoticeLongSelectImages[i], false);
        Show(m_goNoticeShortSelectImages[i], false);
    }
    vector3ContentMove = {0, 60, 0};
}

// Follows bIsLongTextBox at the moment of the call, so a caller must not hold the result across a
// StartShow that switches panels.
std::array<engine::GameObject*, 3>& LauncherUINoticePage::Buttons()
{
    return bIsLongTextBox ? m_goNoticeLongButtons : m_goNoticeShortButtons;
}

std::array<engine::GameObject*, 3>& LauncherUINoticePage::SelectImages()
{
    return bIsLongTextBox ? m_goNoticeLongSelectImages : m_goNoticeShortSelectImages;
}

void LauncherUINoticePage::StartShow(bool isLong)
{
    m_nRet = 0;
    nSelectType = 0;
    nSelectIndex = 0;
    SetActive(true);
    // Both panels are hidden first, so a popup reopened with the other length does not leave the
    // old panel showing.
    Show(m_goNoticeShortPanel, false);
    Show(m_goNoticeLongPanel, false);
    bIsLongTextBox = isLong;
    // Undoes the scrolling of the message before, so a long text starts from its beginning.
    if (m_transNoticeLongContent) {
        m_transNoticeLongContent->SetLocalPosition({0, 0, 0});
    }
    Show(isLong ? m_goNoticeLongPanel : m_goNoticeShortPanel, true);
    LauncherMainScript::EnterOverlay(GAME_STATE::NOTICE);
    // The popup answers what the command post was waiting for; its busy overlay under the popup's
    // dim would darken the page twice, to black.
    if (LauncherMainScript::StateUnder(GAME_STATE::NOTICE) == GAME_STATE::COMMANDPOST) {
        if (LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance()) {
            commandPost->PackageCheck(false, std::nullopt);
        }
    }
}

void LauncherUINoticePage::SetNoticeText(const std::string& text)
{
    // The Korean line is set first because LayOutShortTexts checks whether it is empty to choose
    // between one text and two.
    SetKoreanLine(text);
    if (bIsLongTextBox) {
        if (m_txtNoticeLong) {
            m_txtNoticeLong->text = text;
        }
        return;
    }
    if (m_txtNoticeShort) {
        m_txtNoticeShort->text = text;
    }
    LayOutShortTexts();
    // A pass still pending from an earlier text is stopped, so two routines do not hide and show
    // the panel against each other.
    StopRoutine(m_coReShow);
    m_coReShow = StartRoutine(CoReShowShort());
}

void LauncherUINoticePage::SetKoreanLine(const std::string& text)
{
    engine::Text* korean = bIsLongTextBox ? m_txtNoticeLongKorean : m_txtNoticeShortKorean;
    if (!korean) {
        return;
    }
    korean->text = NoticeKoreanLines::For(text);
    // A message with no Korean line hides that text object, so the line of an earlier message does
    // not stay up.
    Show(&korean->Object(), !korean->text.empty());
}

// The English and the Korean line under it are centred as one block in the text area, each in a
// box of the height it needs, so neither runs into the title or the buttons.
void LauncherUINoticePage::LayOutShortTexts()
{
    if (!m_txtNoticeShort) {
        return;
    }
    engine::GameObject& english = m_txtNoticeShort->Object();
    const bool withKorean = m_txtNoticeShortKorean && !m_txtNoticeShortKorean->text.empty();
    // Without Korean the English gets back the full recorded area, since an earlier message with
    // both lines may have left its box small and off centre.
    if (!withKorean) {
        english.SetSize(vector2ShortTextArea);
        english.SetLocalPosition({0, fShortTextCentre, 0});
        return;
    }
    constexpr float kGap = 28;
    const float width = vector2ShortTextArea.x;
    // The box is widened to the full area before measuring, because the last layout may have
    // shrunk it. The English height is then capped at the area's height.
    english.SetSize({width, vector2ShortTextArea.y});
    const float englishHeight = std::min(m_txtNoticeShort->PreferredHeight(), vector2ShortTextArea.y);
    engine::GameObject& korean = m_txtNoticeShortKorean->Object();
    korean.SetSize({width, vector2ShortTextArea.y});
    const float koreanHeight = m_txtNoticeShortKorean->PreferredHeight();
    // Positions are box centres, with y growing upwards. With the centre at 0, an English height
    // of 100 and a Korean height of 60, the block is 188 high and top is 94. The English centre
    // lands at 94 - 50 = 44 and the Korean one at 94 - 100 - 28 - 30 = -64, so the block ends at
    // -94, and the gap of 28 lies between -6 and -34.
    const float top = fShortTextCentre + (englishHeight + kGap + koreanHeight) / 2;
    english.SetSize({width, englishHeight});
    english.SetLocalPosition({0, top - englishHeight / 2, 0});
    korean.SetSize({width, koreanHeight});
    korean.SetLocalPosition({0, top - englishHeight - kGap - koreanHeight / 2, 0});
}

// Hiding the short panel for a frame and showing it again lays it out anew around the new text.
engine::Routine LauncherUINoticePage::CoReShowShort()
{
    co_await engine::NextFrame{};
    Show(m_goNoticeShortPanel, false);
    co_await engine::NextFrame{};
    Show(m_goNoticeShortPanel, true);
}

void LauncherUINoticePage::SetNoticeButton(int type)
{
    nSelectType = type;
    nSelectIndex = 0;
    // All three buttons are hidden before the wanted ones are shown, so switching between one and
    // two buttons leaves none behind. Button 0 is the single button; 1 and 2 form the pair.
    for (engine::GameObject* button : Buttons()) {
        Show(button, false);
    }
    if (type == 0) {
        Show(Buttons()[0], true);
    } else {
        Show(Buttons()[2], true);
        Show(Buttons()[1], true);
    }
    UpdateSelectImages();
}

// One button: its picture. Two buttons: focus 0 is the positive button (2), focus 1 the negative (1).
void LauncherUINoticePage::UpdateSelectImages()
{
    auto& images = SelectImages();
    // The pictures of buttons 1 and 2 need no hiding here: each is a child of its button, and
    // SetNoticeButton has hidden those.
    if (nSelectType == 0) {
        Show(images[0], true);
        return;
    }
    Show(images[2], nSelectIndex == 0);
    Show(images[1], nSelectIndex == 1);
}

void LauncherUINoticePage::ErrorMessage(int code, std::optional<std::string> text)
{
    // Must precede the text and button calls, which write to whichever panel StartShow selected.
    // Error messages use the short one.
    StartShow(false);
    // For codes 2 and 0 the fixed message replaces any text the caller passed.
    if (code == 2) {
        text = strInstallCheckError;
    } else if (code == 0) {
        text = strNetUpdateError;
    }
    if (text) {
        SetNoticeText(*text);
    }
    SetNoticeButton(0);
}

void LauncherUINoticePage::SetActive(bool isActive)
{
    InputDisplay::Instance()->Clear();
    Show(m_goNoticePanel, isActive);
}

void LauncherUINoticePage::Close()
{
    SetActive(false);
    Show(m_goNoticeShortPanel, false);
    Show(m_goNoticeLongPanel, false);
    m_nRet = 0;
    // Closing over the command post also releases its busy overlay, so the page is not left
    // blocked once the popup is gone.
    if (eLastGAME_STATE == GAME_STATE::COMMANDPOST) {
        if (LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance()) {
            commandPost->PackageCheck(false, std::nullopt);
        }
    }
    // PORTOPEN stands for "no state to return to".
    if (eLastGAME_STATE != GAME_STATE::PORTOPEN) {
        LauncherMainScript::LeaveOverlay(GAME_STATE::NOTICE, eLastGAME_STATE);
    }
    // The callback belongs to one message. Dropping it keeps the next popup from answering an
    // earlier opener.
    OnCallbackRetEnded = nullptr;
}

void LauncherUINoticePage::Answer(int code)
{
    // The callback may replace itself or open another message, so call a copy.
    if (auto callback = OnCallbackRetEnded) {
        callback(code);
    }
}

// The callback has to run before Close, because Close clears it and the answer would be lost.
void LauncherUINoticePage::AnswerAndClose(int code)
{
    Answer(code);
    Close();
}

void LauncherUINoticePage::UpdateStart()
{
    if (PackageManager* manager = PackageManager::Instance()) {
        manager->UpdateStart();
    }
}

int LauncherUINoticePage::UIOnClick(float x, float y)
{
    const auto hits = PageInput::HitObjects(x, y);
    if (!m_goNoticePanel || !m_goNoticePanel->ActiveInHierarchy()) {
        return 0;
    }
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    StartRoutine(marks->HideObjcet());
    if (hits.empty()) {
        PageInput::PlayMiss();
        return 0;
    }
    // The first hit that matches a button ends the loop. Hits on the backdrop or the text match
    // nothing, so such a tap returns 0 and leaves the popup as it is.
    for (engine::GameObject* hit : hits) {
        // Buttons 0 and 1 close (close and back); button 2 is the positive answer.
        if (PageInput::IsAny(hit, {m_goNoticeShortButtons[0], m_goNoticeShortButtons[1], m_goNoticeLongButtons[0],
                                   m_goNoticeLongButtons[1]})) {
            PageInput::PlayButton();
            AnswerAndClose(kAnswerNo);
            return 1;
        }
        // The positive button is matched separately for each panel because its result differs: on
        // the long one it starts the update, on the short one it sends 11 to the callback.
        if (bIsLongTextBox && PageInput::Is(hit, m_goNoticeLongButtons[2])) {
            PageInput::PlayButton();
            UpdateStart();  // the popup stays open under the progress page
            return 1;
        }
        if (!bIsLongTextBox && PageInput::Is(hit, m_goNoticeShortButtons[2])) {
            PageInput::PlayButton();
            Answer(kAnswerYes);
            return 1;
        }
    }
    return 0;
}

void LauncherUINoticePage::OnKeypadBegan(const std::string& keys)
{
    if (!m_goNoticePanel || !m_goNoticePanel->ActiveInHierarchy()) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        // A single button counts as a plain close, so it answers 10 although its focus index is 0.
        // With two buttons, index 0 answers 11 and index 1 answers 10.
        if (nSelectType == 0 || nSelectIndex == 1) {
            AnswerAndClose(kAnswerNo);
            return;
        }
        // The popup stays open: the callback closes or reuses it, or the update covers it.
        Answer(kAnswerYes);
        if (bIsLongTextBox) {
            UpdateStart();
        }
        return;
    }
    if (keys == "U" || keys == "D") {
        PageInput::PlayMove();
        // Up and down scroll the long text by moving its content 60 units a press: from y 0, D
        // gives 60, another D 120, and U brings it back to 60. On a short message the keys just
        // play the move sound.
        if (bIsLongTextBox && m_transNoticeLongContent) {
            const engine::Vector3 position = m_transNoticeLongContent->LocalPosition();
            m_transNoticeLongContent->SetLocalPosition(keys == "U" ? position - vector3ContentMove
                                                                   : position + vector3ContentMove);
        }
        return;
    }
    if (keys == "L" || keys == "R") {
        PageInput::PlayMove();
        // With two buttons, left and right do the same thing, switching to the other one. With one
        // button the focus stays put.
        if (nSelectType == 1) {
            nSelectIndex = nSelectIndex == 0 ? 1 : 0;
        }
        UpdateSelectImages();
    }
}
