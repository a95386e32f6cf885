#pragma once
// The five-point accuracy check, opened from the sensor check: five targets (the centre, then the
// four points near the corners) are shown one after the other and the operator shoots each. Every
// shot is a tap where the solver put it, so the page shows, per target, the distance in mm between
// the aimed and the solved point (the current sensor profile gives the screen's mm per pixel), and
// after the fifth a summary with the mean, the maximum and PASS or FAIL: passed when no point is
// farther off than the tolerance of the deployment settings. Each finished check is kept
// (AccuracyResults). "S" or the again button starts over after the summary; back (tap or "SM")
// reports 1.

#include "engine/Math.h"
#include "engine/Singleton.h"
#include "solver/Coords.h"
#include "storage/AccuracyResults.h"

#include <array>
#include <string>

namespace engine {
class Text;
}

class LauncherUIAccuracyPage : public engine::Singleton<LauncherUIAccuracyPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetBack = 1;  // back to the sensor check
    static constexpr std::size_t kTargets = AccuracyResult::kPoints;
    static constexpr double kDefaultToleranceMm = 10.0;

    struct Target {
        const char* name;
        engine::Vector2 pixel;  // screen pixels, origin bottom-left
    };
    // In the order they are shown. The corner targets sit far enough inside the screen to be
    // clear of the header and the buttons.
    static constexpr std::array<Target, kTargets> kTargetPoints{{
        {"CENTRE", {540, 960}},
        {"TOP LEFT", {150, 1620}},
        {"TOP RIGHT", {930, 1620}},
        {"BOTTOM RIGHT", {930, 300}},
        {"BOTTOM LEFT", {150, 300}},
    }};

    // The deployment settings' tolerance, handed in by the app before the scene starts.
    static inline double fToleranceMm = kDefaultToleranceMm;

    void StartA();
    void StartShow();
    void Close();
    int Proc() const { return m_nRet; }
    bool UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);

    int m_nRet = 0;
    // The target being shown; kTargets once the summary is up.
    std::size_t nTarget = 0;
    std::array<double, kTargets> fErrors{};

private:
    bool Shown() const;
    bool Finished() const { return nTarget >= kTargets; }
    void StartOver();
    void ShowTarget();
    void Record(float x, float y);
    void ShowSummary();
    void SetRow(std::size_t index, const std::string& value, engine::Color color);

    engine::GameObject* m_goAccuracyPanel = nullptr;
    engine::GameObject* m_goTarget = nullptr;
    engine::GameObject* m_goSummary = nullptr;
    engine::GameObject* m_goAgain = nullptr;
    engine::GameObject* m_goBack = nullptr;
    engine::Text* promptText = nullptr;
    engine::Text* hintText = nullptr;
    engine::Text* verdictText = nullptr;
    engine::Text* figuresText = nullptr;
    std::array<engine::Text*, kTargets> rowNames{};
    std::array<engine::Text*, kTargets> rowValues{};
    // mm per screen pixel on each axis, from the profile; unset (0) when none could be read.
    KestrionMath::Coords mmPerPixel;
};
