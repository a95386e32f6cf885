#pragma once
// The command post's connection marks: whether the sensor board, the keypad and the content
// server answer, at the right of its header. It also says once, over the tab strip, that the
// sensor board was not found after the start, names an unreachable server where the list would
// be empty, and while the server is away checks it again about once a minute (a random part of
// kRetryJitterSeconds either way, so a fleet that lost its server does not come back at the same
// second); once the server answers, the update run starts as it does on entering online.
// Left of them a mark shows while a sensor is DEGRADING or FAULTY; the health document is read off
// the main thread when the command post first shows and again after each change of the local day.
// It lives on the header's "Status Marks" object, so it runs only while the command post shows.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "pages/SensorHealthStates.h"

#include <cstdint>
#include <future>
#include <random>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class CommandPostMarks : public engine::Component {
public:
    static constexpr double kRetrySeconds = 60.0;
    static constexpr double kRetryJitterSeconds = 6.0;
    static constexpr double kNoticeSeconds = 8.0;
    static constexpr const char* strServerUnreachable = "THE CONTENT SERVER CANNOT BE REACHED";

    void Start() override;
    void Update() override;

    // Seconds until the next check of an unreachable server; negative while none is planned.
    double RetryIn() const { return fRetryIn; }

private:
    struct Mark {
        engine::Image* dot = nullptr;
        engine::Text* label = nullptr;
    };
    enum class State { Unknown, Good, Missing };

    static Mark Bind(engine::GameObject& root, const char* name);
    static void Show(const Mark& mark, State state, const char* good, const char* missing, const char* unknown);
    void ShowNotice();
    void CheckHealth();
    void PlanRetry();
    engine::Routine CoRetry();
    engine::Routine CoHideNotice();

    Mark m_sensor;
    Mark m_keypad;
    Mark m_server;
    engine::GameObject* m_goHealth = nullptr;
    Mark m_health;
    std::int64_t m_nHealthDay = -1;
    std::future<SensorHealthStates::Snapshot> m_healthRead;
    engine::GameObject* m_goNotice = nullptr;
    engine::Text* m_noticeText = nullptr;
    engine::Text* m_emptyListText = nullptr;
    std::string strEmptyList;
    double fRetryIn = -1;
    engine::RoutineHandle coRetry;
    std::mt19937 m_random{std::random_device{}()};
};
