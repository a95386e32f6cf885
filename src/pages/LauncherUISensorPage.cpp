/*
 * Turns sensor statuses, taps and keypad chords into coloured pictures and a result text.
 * StartShow registers SetSensorChecker with the device link and Close removes it; a tap that hits
 * nothing enters the same method with all four bits set. Each result is built in stringBuilder,
 * put on the panel by ShowResult and timed by CoResultCheck, which brings the prompts back. While
 * the health view is open it takes taps and chords before the check sees them. StartA has to run
 * first, since it finds the scene objects the rest works on.
 */
#include "pages/LauncherUISensorPage.h"

#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/RichText.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"

#include <fmt/format.h>

#include <string_view>

namespace {

// The letter is compared with the characters of a keypad chord, and the name becomes a result
// line. The position in the table also picks the picture: 'M' at index 4 colours acimages[4],
// which is "Arcade/arcade 5".
struct ArcadeButton {
    char letter;
    const char* name;
};

// By image number 1 to 6.
constexpr std::array<ArcadeButton, 6> kArcadeButtons{{
    {'U', "TRIANGLE UP\nBUTTON OK"},
    {'D', "TRIANGLE DOWN\nBUTTON OK"},
    {'L', "TRIANGLE LEFT\nBUTTON OK"},
    {'R', "TRIANGLE RIGHT\nBUTTON OK"},
    {'M', "QUADRANGLE\nBUTTON OK"},
    {'S', "CIRCLE\nBUTTON OK"},
}};

// The colour constants are stored without "#" because the rich text lines add their own;
// ParseColor gets it here. Text that does not parse gives white, the same as an unmarked picture.
engine::Color ColorOf(const std::string& rgba)
{
    return engine::ParseColor("#" + rgba).value_or(engine::Color::White());
}

void Paint(engine::Image* image, engine::Color color)
{
    if (image) {
        image->color = color;
    }
}

}  // namespace

void LauncherUISensorPage::StartA()
{
    PageBinder bind("LauncherUISensorPage");
    m_goSensorPanel = bind.Find("SensorCheck Panel");
    for (std::size_t i = 0; i < images.size(); ++i) {
        images[i] = bind.Get<engine::Image>(bind.Child(m_goSensorPanel, fmt::format("Sensor/sensor {}", i + 1)));
    }
    for (std::size_t i = 0; i < acimages.size(); ++i) {
        acimages[i] = bind.Get<engine::Image>(bind.Child(m_goSensorPanel, fmt::format("Arcade/arcade {}", i + 1)));
    }
    sensorText = bind.Get<engine::Text>(bind.Child(m_goSensorPanel, "Sensor/Disconnect Text"));
    arcadeText = bind.Get<engine::Text>(bind.Child(m_goSensorPanel, "Arcade/Disconnect Text"));
    resultText = bind.Get<engine::Text>(bind.Child(m_goSensorPanel, "Sensor Overlay Image/Sensor Result Text"));
    m_goSensorPoint = bind.Child(m_goSensorPanel, "Shoot Point Text");
    m_goArcadePress = bind.Child(m_goSensorPanel, "Arcade Box Image");
    m_goBack = bind.Child(m_goSensorPanel, "Back Image");
    m_goAccuracy = bind.Child(m_goSensorPanel, "Accuracy Image");
    m_goHealth = bind.Child(m_goSensorPanel, "Health Image");
    m_health.Bind(bind, bind.Child(m_goSensorPanel, "Health View"));
    if (m_goSensorPanel) {
        m_goSensorPanel->SetLocalPosition({0, 0, 0});
    }
}

void LauncherUISensorPage::StartShow()
{
    m_nRet = 0;
    ZRSerialInterface* link = ZRSerialInterface::Instance();
    if (link) {
        // The listener captures this page, so Close has to take it off again; otherwise a status
        // arriving later would still write results and could open a notice.
        link->SetCallbackErrorCode([this](int code) { SetSensorChecker(code); });
    }
    Show(m_goSensorPanel, true);
    m_health.Close();
    StopRoutine(coConnectCheck);
    coConnectCheck = StartRoutine(CoConnectCheck());
    // A result timer left from the last visit would overwrite the fresh texts. Stopping it can
    // leave the prompts hidden, which is why they are shown again below.
    StopRoutine(coResultCheck);
    back = Config::Instance()->GetValueBool("SB");
    if (resultText) {
        resultText->text = strDefaultResult;
    }
    stringBuilder.clear();
    WhiteImages();
    Show(m_goArcadePress, true);
    Show(m_goSensorPoint, true);
    // Only the sensor link raises the notice; a missing keypad is just told by arcadeText. The
    // popup is given the current state to return to, not SENSORCHECK.
    if (!link || !link->bIsConnectSensor) {
        Notice(strNotConnectedNotice, LauncherMainScript::eGAME_STATE);
    }
}

void LauncherUISensorPage::Close()
{
    InputDisplay::Instance()->Clear();
    Show(m_goSensorPanel, false);
    StopRoutine(coConnectCheck);
    StopRoutine(coResultCheck);
    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        link->SetCallbackErrorCode(nullptr);
    }
}

bool LauncherUISensorPage::Shown() const
{
    return m_goSensorPanel && m_goSensorPanel->ActiveInHierarchy();
}

void LauncherUISensorPage::WhiteImages()
{
    for (engine::Image* image : images) {
        Paint(image, engine::Color::White());
    }
    for (engine::Image* image : acimages) {
        Paint(image, engine::Color::White());
    }
}

// Drops the callback another user of the shared popup may have set, so closing this notice does
// not run it. Without a popup the message is skipped and the result text still appears.
void LauncherUISensorPage::Notice(const std::string& text, GAME_STATE returnTo)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    if (!notice) {
        return;
    }
    notice->SetLastState(returnTo);
    notice->SetCallbackRetEnded(nullptr);
    notice->StartShow(false);
    notice->SetNoticeText(text);
    notice->SetNoticeButton(0);
}

// Rebuilds the whole result from the low four bits of k: pictures, text lines, and a notice naming
// the faulty sensors. Each call replaces the previous result and restarts its display time.
void LauncherUISensorPage::SetSensorChecker(int k)
{
    // The board reports four sensors; a wider status still shows the four, and the rest is logged.
    if (k < 0 || k > 15) {
        engine::Log::Error("LauncherUISensorPage: sensor status {} has more than four bits; showing {}", k, k & 15);
        k &= 15;
    }
    stringBuilder.clear();
    WhiteImages();
    sensor.clear();
    // Writes the highest bit first, so sensor[0] is bit 3. For k = 13 (binary 1101) the string is
    // "1101".
    for (int j = 0; j < 4; ++j) {
        sensor.push_back((k >> (3 - j)) & 1 ? '1' : '0');
    }
    // The "SB" setting swaps the two halves of the string, keeping the order inside each half:
    // "1101" becomes "0111", which moves the fault from index 2 to index 0.
    if (back) {
        sensor = {sensor[2], sensor[3], sensor[0], sensor[1]};
    }
    stringBuilder += "SENSOR CHECK RESULT\n\n";
    const engine::Color working = ColorOf(strWorkingColor);
    const engine::Color faulty = ColorOf(strFaultyColor);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The numbers run against the index because the string starts with the highest bit.
        // Unswapped, "1101" has its 0 at i = 2, so it reads SENSOR 2 ERROR.
        const int number = 4 - static_cast<int>(i);
        if (i == 0) {
            color_Change_Msg.clear();
        }
        if (sensor[i] == '1') {
            Paint(images[i], working);
            stringBuilder += WorkingLine(fmt::format("SENSOR {} OK", number));
        } else {
            Paint(images[i], faulty);
            stringBuilder += FaultyLine(fmt::format("SENSOR {} ERROR", number));
            // Sensors are visited from 4 down to 1, so putting each number in front gives a rising
            // list: k = 5 (0101) first yields "4", then "2, 4".
            color_Change_Msg = color_Change_Msg.empty() ? std::to_string(number)
                                                        : fmt::format("{}, {}", number, color_Change_Msg);
        }
    }
    if (!color_Change_Msg.empty()) {
        Notice(fmt::format("{0} DETECTION ERROR.\nIF REPEATED SYMPTOMS APPEAR, CONTACT THE DEALER OR THE "
                           "MANUFACTURER.\n\n{0}번 감지 오류.\n반복적인 증상이 나타날 시 판매처 또는 제조사에 "
                           "문의해주십시오.",
                           color_Change_Msg),
               GAME_STATE::SENSORCHECK);
    }
    ShowResult();
    InputDisplay::Instance()->Clear();
    RestartResultCheck();
}

std::string LauncherUISensorPage::WorkingLine(const std::string& text)
{
    return fmt::format("<color=#{}>{} {}</color>\n", strWorkingColor, strWorkingMark, text);
}

std::string LauncherUISensorPage::FaultyLine(const std::string& text)
{
    return fmt::format("<color=#{}>{} {}</color>\n", strFaultyTextColor, strFaultyMark, text);
}

void LauncherUISensorPage::ShowResult()
{
    if (resultText) {
        resultText->text = stringBuilder;
    }
}

// The old timer is stopped first, so a result that follows quickly gets its full time instead of
// being wiped when the earlier one runs out.
void LauncherUISensorPage::RestartResultCheck()
{
    StopRoutine(coResultCheck);
    coResultCheck = StartRoutine(CoResultCheck());
}

// Returns true when a control or the health view used the tap. A tap on nothing returns false
// although it shows a result, and a hit on some other object returns false without one.
bool LauncherUISensorPage::UIOnClick(float x, float y)
{
    if (!Shown()) {
        return false;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    InputDisplay::Instance()->Display(x, y);
    // Must come before the test for an empty hit: with the health view open, a tap beside its back
    // button would otherwise count as a shot.
    if (HealthClick(hit)) {
        return true;
    }
    if (!hit) {
        SetSensorChecker(kAllSensorsWorking);
        return false;
    }
    if (PageInput::Is(hit, m_goBack)) {
        m_nRet = kRetBack;
        if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
            frame->SetProc(0);
        }
        PageInput::PlayButton();
        return true;
    }
    if (PageInput::Is(hit, m_goAccuracy)) {
        m_nRet = kRetAccuracy;
        PageInput::PlayButton();
        return true;
    }
    return false;
}

// Chords are compared as whole strings, so "SM" and "SLR" act only in that letter order. They are
// handled before the button check, and whatever is left is taken as a card read or as single
// buttons to test.
void LauncherUISensorPage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown() || HealthKeys(keys)) {
        return;
    }
    if (keys == "SM") {
        m_nRet = kRetBack;
        PageInput::PlayButton();
        return;
    }
    // The keypad's way to the accuracy check: three buttons at once, a chord that a check of
    // the buttons has no need of (and the one the keyboard also gives).
    if (keys == "SLR") {
        m_nRet = 2;
        PageInput::PlayButton();
        return;
    }
    PageInput::PlayButton();
    WhiteImages();
    // A leading '!' marks a card read; the rest of the string is not looked at.
    if (!keys.empty() && keys.front() == '!') {
        stringBuilder = "RF CARD READ CHECK RESULT\n\n" + WorkingLine("READ OK");
        ShowResult();
        RestartResultCheck();
        return;
    }
    stringBuilder = "ARCADE BUTTON CHECK RESULT\n\n";
    bool pressed = false;
    const engine::Color working = ColorOf(strWorkingColor);
    // Lines follow the order of the letters in the chord, not of the table: "MU" lists QUADRANGLE
    // before TRIANGLE UP. Letters outside the table add nothing, and if none matches, the text on
    // the panel and its timer stay as they were.
    for (char key : keys) {
        for (std::size_t i = 0; i < kArcadeButtons.size(); ++i) {
            if (kArcadeButtons[i].letter == key) {
                Paint(acimages[i], working);
                stringBuilder += WorkingLine(kArcadeButtons[i].name);
                pressed = true;
            }
        }
    }
    if (pressed) {
        ShowResult();
        RestartResultCheck();
    }
}

// While the view is open this returns true for any tap, also one that does nothing, so no tap
// reaches the check behind it.
bool LauncherUISensorPage::HealthClick(engine::GameObject* hit)
{
    if (m_health.Shown()) {
        if (hit && PageInput::Is(hit, m_health.BackButton())) {
            m_health.Close();
            PageInput::PlayButton();
        }
        return true;
    }
    if (hit && PageInput::Is(hit, m_goHealth)) {
        m_health.Open(SensorHealthStates::NowSeconds());
        PageInput::PlayButton();
        return true;
    }
    return false;
}

bool LauncherUISensorPage::HealthKeys(const std::string& keys)
{
    // The view shows no check, so only its way back counts; "SU" is a chord the check has no use for.
    if (m_health.Shown()) {
        if (keys == "S" || keys == "SM") {
            m_health.Close();
            PageInput::PlayButton();
        }
        return true;
    }
    if (keys == "SU") {
        m_health.Open(SensorHealthStates::NowSeconds());
        PageInput::PlayButton();
        return true;
    }
    return false;
}

// Has no end of its own and runs until Close or the next StartShow stops it. Reading the flags
// every frame means a cable pulled or plugged in shows without an event; with no link object the
// last texts stay.
engine::Routine LauncherUISensorPage::CoConnectCheck()
{
    for (;;) {
        if (const ZRSerialInterface* link = ZRSerialInterface::Instance()) {
            if (sensorText) {
                sensorText->text = link->bIsConnectSensor ? strSensorConnect : strSensorDisconnect;
            }
            if (arcadeText) {
                arcadeText->text = link->bIsConnectKeypad ? strArcadeConnect : strArcadeDisconnect;
            }
        }
        co_await engine::NextFrame{};
    }
}

// Hides the prompts while a result is up, then restores them and the default text. The coloured
// pictures are not touched here; they turn white with the next result or StartShow.
engine::Routine LauncherUISensorPage::CoResultCheck()
{
    Show(m_goArcadePress, false);
    Show(m_goSensorPoint, false);
    // Adds up frame times and leaves once the sum passes kResultSeconds, so a result is never cut
    // short, only rounded up to a whole frame.
    for (double elapsed = 0; elapsed <= kResultSeconds;) {
        co_await engine::NextFrame{};
        elapsed += GetWorld().DeltaTime();
    }
    Show(m_goArcadePress, true);
    Show(m_goSensorPoint, true);
    if (resultText) {
        resultText->text = strDefaultResult;
    }
}
