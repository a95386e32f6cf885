/*
 * Shows the sensor, the keypad, the server and the sensor health as coloured marks, and makes up
 * for an offline start once the server answers. Start binds the scene objects; Update then reads
 * the current states every frame, so the marks need no events. While the server counts as missing,
 * Update counts down to a net check in CoRetry, and a successful one starts the content checks.
 * The health is loaded on another thread and picked up by a later frame. Scene objects that were
 * not found are logged at the start and skipped afterwards.
 */
#include "pages/CommandPostMarks.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/BoardWatch.h"
#include "shell/GAME_STATE.h"
#include "shell/LauncherMainScript.h"
#include "storage/UsageStatistics.h"

#include <chrono>

namespace {

constexpr engine::Color kGood = engine::Color::FromRgba8(0xBF, 0xFF, 0x55);
constexpr engine::Color kMissing = engine::Color::FromRgba8(0xFF, 0x5A, 0x5A);
constexpr engine::Color kUnknown = engine::Color::FromRgba8(0x8C, 0x9C, 0xB8);
constexpr engine::Color kDegrading = engine::Color::FromRgba8(0xFF, 0xC0, 0x48);

}  // namespace

void CommandPostMarks::Start()
{
    m_sensor = Bind(Object(), "Sensor Mark");
    m_keypad = Bind(Object(), "Keypad Mark");
    m_server = Bind(Object(), "Server Mark");
    m_goHealth = Object().Find("Health Mark");
    m_health = Bind(Object(), "Health Mark");
    if (engine::GameObject* panel = GetWorld().FindPath("Canvas/CommandPostUIPanel")) {
        m_goNotice = panel->Find("Board Notice");
        if (engine::GameObject* text = m_goNotice ? m_goNotice->Find("Notice Text") : nullptr) {
            m_noticeText = text->GetComponent<engine::Text>();
        }
        if (engine::GameObject* empty = panel->Find("Tab Background Image/Item View/Viewport/Empty List Text")) {
            m_emptyListText = empty->GetComponent<engine::Text>();
        }
    }
    // The scene's own text is kept because Update overwrites it while the server is unreachable
    // and must be able to put it back.
    if (m_emptyListText) {
        strEmptyList = m_emptyListText->text;
    }
    if (!m_goNotice || !m_noticeText || !m_emptyListText) {
        engine::Log::Error("CommandPostMarks: the command post has no \"Board Notice\" or \"Empty List Text\"");
    }
}

// A mark that lacks its dot or its label is still returned; Show then leaves the whole mark alone.
CommandPostMarks::Mark CommandPostMarks::Bind(engine::GameObject& root, const char* name)
{
    Mark mark;
    if (engine::GameObject* row = root.Find(name)) {
        engine::GameObject* dot = row->Find("Dot");
        engine::GameObject* label = row->Find("Label");
        mark.dot = dot ? dot->GetComponent<engine::Image>() : nullptr;
        mark.label = label ? label->GetComponent<engine::Text>() : nullptr;
    }
    if (!mark.dot || !mark.label) {
        engine::Log::Error("CommandPostMarks: no mark {} with a \"Dot\" and a \"Label\"", name);
    }
    return mark;
}

void CommandPostMarks::Update()
{
    const BoardWatch* boards = BoardWatch::Instance();
    Show(m_sensor, boards && boards->SensorConnected() ? State::Good : State::Missing, "SENSOR", "NO SENSOR", "");
    Show(m_keypad, boards && boards->KeypadConnected() ? State::Good : State::Missing, "KEYPAD", "NO KEYPAD", "");
    const LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    // Until a net check has finished the state is Unknown, not Missing, so the page neither
    // reports offline nor plans a retry too early.
    const State server = !boot || !boot->bIsNetChecked ? State::Unknown
                         : boot->bIsInternet            ? State::Good
                                                        : State::Missing;
    Show(m_server, server, "ONLINE", "OFFLINE", "SERVER");
    if (m_emptyListText) {
        m_emptyListText->text = server == State::Missing ? std::string(strServerUnreachable) : strEmptyList;
    }
    ShowNotice();
    CheckHealth();
    // A negative fRetryIn means that no retry is planned. Dropping the plan here makes a later
    // loss of the server start with a full wait.
    if (server != State::Missing) {
        fRetryIn = -1;
        return;
    }
    // The countdown rests while a check runs, so two checks started here never overlap.
    if (IsRoutineRunning(coRetry)) {
        return;
    }
    if (fRetryIn < 0) {
        PlanRetry();
    }
    // With 0.010 s left and a frame of 0.016 s the value falls to -0.006 and the check starts in
    // this frame.
    fRetryIn -= GetWorld().DeltaTime();
    if (fRetryIn <= 0) {
        coRetry = StartRoutine(CoRetry());
    }
}

void CommandPostMarks::Show(const Mark& mark, State state, const char* good, const char* missing, const char* unknown)
{
    if (!mark.dot || !mark.label) {
        return;
    }
    const engine::Color color = state == State::Good ? kGood : state == State::Missing ? kMissing : kUnknown;
    mark.dot->color = color;
    // A good label takes the muted colour of the unknown state, so only its dot is green; a
    // missing one has both in red.
    mark.label->color = state == State::Good ? kUnknown : color;
    mark.label->text = state == State::Good ? good : state == State::Missing ? missing : unknown;
}

void CommandPostMarks::ShowNotice()
{
    BoardWatch* boards = BoardWatch::Instance();
    // The objects are tested before the notice is taken, so that none is taken that could not be
    // shown.
    if (!boards || !m_goNotice || !m_noticeText) {
        return;
    }
    if (std::optional<std::string> notice = boards->TakeSensorNotice()) {
        m_noticeText->text = *notice;
        m_goNotice->SetActive(true);
        StartRoutine(CoHideNotice());
    }
}

engine::Routine CommandPostMarks::CoHideNotice()
{
    co_await engine::WaitSeconds{kNoticeSeconds};
    // The pointer needs no test here, as ShowNotice starts this routine only after testing it.
    m_goNotice->SetActive(false);
}

void CommandPostMarks::CheckHealth()
{
    const std::int64_t now = SensorHealthStates::NowSeconds();
    const std::int64_t day = UsageStatistics::LocalDay(now);
    // One read is started per local day, and not while an earlier one is pending. The day is noted
    // before the read, so a failed read is not repeated until the day changes.
    if (day != m_nHealthDay && !m_healthRead.valid()) {
        m_nHealthDay = day;
        // The time is captured by value because the lambda can outlive this call.
        m_healthRead = std::async(std::launch::async, [now] { return SensorHealthStates::Load(now); });
    }
    // A wait of zero seconds only asks whether the result is there, so the frame is never held up
    // by the read.
    if (!m_healthRead.valid() || m_healthRead.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    // Taking the result empties the future, which lets the next day's read start.
    const SensorHealthStates::Snapshot snapshot = m_healthRead.get();
    // An error is only logged; the mark still follows the states that came with the snapshot.
    if (!snapshot.error.empty()) {
        engine::Log::Error("CommandPostMarks: the sensor health cannot be read: {}", snapshot.error);
    }
    const SensorHealthRule::State worst = SensorHealthStates::Worst(snapshot.states);
    if (m_goHealth) {
        m_goHealth->SetActive(worst != SensorHealthRule::State::Ok);
    }
    if (m_health.dot && m_health.label) {
        // Every state but Faulty gets the degrading colour. That includes Ok, which does not
        // matter because the row is hidden then.
        const engine::Color color = worst == SensorHealthRule::State::Faulty ? kMissing : kDegrading;
        m_health.dot->color = color;
        m_health.label->color = color;
        m_health.label->text = SensorHealthRule::StateText(worst);
    }
}

// The wait is drawn evenly from kRetrySeconds minus to plus kRetryJitterSeconds. The jitter must
// stay below the base, or the result could be negative, which Update reads as no plan.
void CommandPostMarks::PlanRetry()
{
    std::uniform_real_distribution<double> jitter(-kRetryJitterSeconds, kRetryJitterSeconds);
    fRetryIn = kRetrySeconds + jitter(m_random);
}

engine::Routine CommandPostMarks::CoRetry()
{
    // The plan is cleared first, so that a check that fails is followed by a newly drawn wait.
    fRetryIn = -1;
    LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    if (!boot) {
        co_return;
    }
    co_await boot->CoNetCheck();
    if (!boot->bIsInternet) {
        co_return;
    }
    // The same start as entering the command post online, unless something else runs already.
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    // The manager and the game state are read only after the net check, as the operator may have
    // left the command post or started an update while it ran.
    PackageManager* manager = PackageManager::Instance();
    if (!commandPost || !manager || LauncherMainScript::eGAME_STATE != GAME_STATE::COMMANDPOST ||
        commandPost->BusyOverlayShown() || manager->UpdateRunning()) {
        co_return;
    }
    manager->OnInstallDataCheck();
    commandPost->PackageCheck(true, std::string());
    manager->UpdateCheck(true, true);
}
