#include "pages/LauncherUIBootPage.h"

#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "pages/PageBinder.h"
#include "pages/SensorBoardQuery.h"
#include "shell/AppManager.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/FailureCount.h"

#include <nlohmann/json.hpp>

#include <algorithm>

void LauncherUIBootPage::StartA()
{
    PageBinder bind("LauncherUIBootPage");
    m_goBootPanel = bind.Find("BootPanel");
    verText = bind.Get<engine::Text>(bind.Find("Ver Text"));
    image = bind.Get<engine::Image>(bind.Child(m_goBootPanel, "Inch Image"));
    imageLine = bind.Get<engine::Image>(bind.Child(m_goBootPanel, "Line Image"));
    m_goMessagePanel = bind.Find("Popup Message Panel");
    // Its wording comes from the scene.
    m_messageText = bind.Get<engine::Text>(bind.Child(m_goMessagePanel, "Message Text"));
    if (m_goBootPanel) {
        m_goBootPanel->SetLocalPosition({0, 0, 0});
    }
    engine::Resources& resources = GetWorld().GetResources();
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        sprites[i] = resources.LoadImage(kTitleSprites[i]);
        if (!sprites[i]) {
            engine::Log::Error("LauncherUIBootPage: no picture {}", kTitleSprites[i]);
        }
    }
    const int type = Config::Instance()->GetValueInt("type");
    if (image && type >= 0 && static_cast<std::size_t>(type) < sprites.size()) {
        image->sprite = sprites[static_cast<std::size_t>(type)];
    } else if (image) {
        engine::Log::Error("LauncherUIBootPage: no title picture for screen type {}", type);
    }
    if (imageLine) {
        imageLine->fillAmount = 0;
    }
    if (m_goMessagePanel) {
        m_goMessagePanel->SetActive(false);
        m_goMessagePanel->SetLocalPosition({0, 428, 0});
    }
    StartRoutine(CoTempPopup());
}

void LauncherUIBootPage::StartShow()
{
    m_nRet = 0;
    SetActive(true);
    SetVerText();
    AudioPlayer* audio = AudioPlayer::Instance();
    audio->SetBGMVolume(1.0f);
    audio->Play("BGM", "Opening_BGM", false);
    StopRoutine(m_coProgress);
    m_coProgress = StartRoutine(CoProgress());
    VerSetActive(true);
}

void LauncherUIBootPage::Close()
{
    AudioPlayer* audio = AudioPlayer::Instance();
    audio->Stop("BGM", "Opening_BGM");
    audio->SetBGMVolume(static_cast<float>(Config::Instance()->GetValueInt("bgmvolume")) * 0.01f);
    InputDisplay::Instance()->Clear();
    SetActive(false);
    VerSetActive(false);
    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        link->SetCallbackJsonData(nullptr);
    }
}

void LauncherUIBootPage::SetActive(bool isActive)
{
    if (m_goBootPanel) {
        m_goBootPanel->SetActive(isActive);
    }
}

void LauncherUIBootPage::SetVerText()
{
    if (verText) {
        verText->text = fmt::format("VER : {}", VLX_VERSION);
    }
}

void LauncherUIBootPage::VerSetActive(bool isActive)
{
    if (verText) {
        verText->Object().SetActive(isActive);
    }
}

engine::Routine LauncherUIBootPage::CoNetCheck()
{
    const bool wasChecked = bIsNetChecked;
    const bool wasInternet = bIsInternet;
    host::ContentServer* server = AppManager::GetContentServer();
    std::string failure = "no content server is set";
    if (!server) {
        bIsInternet = false;
    } else {
        // The reply body is not read: any answer without an error status counts.
        const std::shared_ptr<host::HttpRequest> request = server->Netcheck();
        while (!request->IsDone()) {
            co_await engine::NextFrame{};
        }
        bIsInternet = request->IsSuccess();
        failure = request->Url() + " failed: " + request->ErrorText();
    }
    bIsNetChecked = true;
    // Checks repeat while the server is away: the log says so when the answer changes.
    if (!bIsInternet && (!wasChecked || wasInternet)) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Warning("the content server cannot be reached: {}", failure);
    } else if (bIsInternet && wasChecked && !wasInternet) {
        engine::Log::Info("the content server answers again");
    }
}

void LauncherUIBootPage::CheckSensorType()
{
    SensorBoardQuery::Send("S\n");
}

void LauncherUIBootPage::SetCallbackJsonData()
{
    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        link->SetCallbackJsonData([this](const nlohmann::ordered_json& json) { SetJsonData(json); });
    }
}

void LauncherUIBootPage::SetJsonData(const nlohmann::ordered_json& json)
{
    if (!json.is_object() || json.empty() || json.begin().key() != "KEY") {
        return;
    }
    const auto& value = json.begin().value();
    Warning::Instance()->CheckSensorData(value.is_string() ? value.get<std::string>()
                                                             : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Temperature errors that arrive while the popup is shown are absorbed by that one showing.
engine::Routine LauncherUIBootPage::CoTempPopup()
{
    co_await engine::NextFrame{};
    for (;;) {
        if (ZRSerialMsgSensor::bIsCheckTempError) {
            if (m_goMessagePanel) {
                m_goMessagePanel->SetActive(true);
            }
            co_await engine::WaitSeconds{kTempPopupSeconds};
            if (m_goMessagePanel) {
                m_goMessagePanel->SetActive(false);
            }
            ZRSerialMsgSensor::bIsCheckTempError = false;
        }
        co_await engine::NextFrame{};
    }
}

int LauncherUIBootPage::UIOnClick(float x, float y)
{
    if (m_goBootPanel && m_goBootPanel->ActiveInHierarchy()) {
        InputDisplay::Instance()->Display(x, y);
    }
    return 0;
}

void LauncherUIBootPage::OnKeypadBegan(const std::string& /*keys*/) {}

// The line fills at 8 % per second and is full after 12.5 s; the page reports after 14.2 s.
engine::Routine LauncherUIBootPage::CoProgress()
{
    double remaining = kOpeningSeconds;
    for (;;) {
        if (remaining <= 0) {
            if (imageLine) {
                imageLine->fillAmount = 1;
            }
            m_nRet = kRetBootEnded;
            co_return;
        }
        const double delta = GetWorld().DeltaTime();
        remaining -= delta;
        if (imageLine && imageLine->fillAmount < 1) {
            imageLine->fillAmount = std::min(1.0f, imageLine->fillAmount + static_cast<float>(delta) * kLineFillPerSecond);
        }
        co_await engine::NextFrame{};
    }
}
