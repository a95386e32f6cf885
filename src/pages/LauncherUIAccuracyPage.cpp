/*
 * Walks the operator through a fixed series of targets and turns each tap into a distance in mm.
 * StartA must run first to look up the scene objects; StartShow then reads the screen scale and
 * hands over to StartOver. From there UIOnClick passes each shot to Record, which measures it and
 * either moves on to ShowTarget or ends in ShowSummary. nTarget drives the sequence: it indexes
 * the targets, rows and errors, and reaching kTargets means that no more shots are taken. Leaving
 * is only signalled through m_nRet; the panel stays up until Close.
 */
#include "pages/LauncherUIAccuracyPage.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RichText.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/PageObjects.h"
#include "shell/InputDisplay.h"
#include "shell/ZRTime.h"
#include "solver/SensorProfile.h"
#include "solver/Warning.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// The sensor check's result colours (readable on the result panel and the page), and the pages'
// accent and muted text colours. A figure's mark tells within from beyond without the colour.
constexpr engine::Color kWithin = engine::Color::FromRgba8(0x79, 0xC1, 0x2F);
constexpr engine::Color kBeyond = engine::Color::FromRgba8(0xFF, 0x5A, 0x5A);
constexpr engine::Color kCurrent = engine::Color::FromRgba8(0xBF, 0xFF, 0x55);
constexpr engine::Color kPending = engine::Color::FromRgba8(0x8C, 0x9C, 0xB8);

const char* const kHintShooting = "CIRCLE + QUADRANGLE: BACK";
// CIRCLE alone is offered here because OnKeypadBegan accepts "S" only once Finished() holds.
const char* const kHintSummary = "CIRCLE: AGAIN      CIRCLE + QUADRANGLE: BACK";

}  // namespace

void LauncherUIAccuracyPage::StartA()
{
    PageBinder bind("LauncherUIAccuracyPage");
    m_goAccuracyPanel = bind.Find("AccuracyCheck Panel");
    m_goTarget = bind.Child(m_goAccuracyPanel, "Target Image");
    m_goSummary = bind.Child(m_goAccuracyPanel, "Summary");
    m_goAgain = bind.Child(m_goAccuracyPanel, "Again Image");
    m_goBack = bind.Child(m_goAccuracyPanel, "Back Image");
    promptText = bind.Get<engine::Text>(bind.Child(m_goAccuracyPanel, "Prompt Text"));
    hintText = bind.Get<engine::Text>(bind.Child(m_goAccuracyPanel, "Hint Text"));
    verdictText = bind.Get<engine::Text>(bind.Child(m_goSummary, "Verdict Text"));
    figuresText = bind.Get<engine::Text>(bind.Child(m_goSummary, "Figures Text"));
    for (std::size_t i = 0; i < kTargets; ++i) {
        // The scene's rows count from 1, so index 0 binds "Results/Row 1".
        engine::GameObject* row = bind.Child(m_goAccuracyPanel, fmt::format("Results/Row {}", i + 1));
        rowNames[i] = bind.Get<engine::Text>(bind.Child(row, "Name"));
        rowValues[i] = bind.Get<engine::Text>(bind.Child(row, "Value"));
    }
    if (m_goAccuracyPanel) {
        m_goAccuracyPanel->SetLocalPosition({0, 0, 0});
    }
}

void LauncherUIAccuracyPage::StartShow()
{
    // Close leaves the code as it was, so without this Proc() would still report the back press
    // that ended the last visit.
    m_nRet = 0;
    // The profile may have changed with the settings since the last check.
    mmPerPixel = {};
    std::string error;
    if (const auto profile = KestrionMath::SensorProfile::Parse(Warning::Instance()->m_json(), &error)) {
        // Each axis has its own scale, as pixels need not be square: 540 mm across 1080 pixels
        // gives 0.5 mm per pixel. A failed parse leaves both at 0, which StartOver takes as having
        // no profile.
        mmPerPixel = {profile->monitorSizeMm.x / profile->monitorSizePixel.x,
                      profile->monitorSizeMm.y / profile->monitorSizePixel.y};
    } else {
        engine::Log::Error("LauncherUIAccuracyPage: no usable sensor profile {}: {}",
                           Warning::Instance()->m_strWarningType(), error);
    }
    Show(m_goAccuracyPanel, true);
    StartOver();
}

void LauncherUIAccuracyPage::Close()
{
    InputDisplay::Instance()->Clear();
    Show(m_goAccuracyPanel, false);
}

bool LauncherUIAccuracyPage::Shown() const
{
    return m_goAccuracyPanel && m_goAccuracyPanel->ActiveInHierarchy();
}

// Shared by opening, the again button and "S". It keeps mmPerPixel, so a repeated check measures
// with the profile read when the page opened.
void LauncherUIAccuracyPage::StartOver()
{
    InputDisplay::Instance()->Clear();
    nTarget = 0;
    fErrors = {};
    for (std::size_t i = 0; i < kTargets; ++i) {
        SetText(rowNames[i], fmt::format("{}  {}", i + 1, kTargetPoints[i].name));
    }
    Show(m_goSummary, false);
    Show(m_goAgain, false);
    SetText(hintText, kHintShooting);
    if (mmPerPixel.x <= 0 || mmPerPixel.y <= 0) {
        // Without the screen's size no distance can be measured.
        Show(m_goTarget, false);
        for (std::size_t i = 0; i < kTargets; ++i) {
            SetRow(i, "-", kPending);
        }
        SetText(promptText, "NO SENSOR PROFILE.\nCHECK THE SCREEN SIZE IN THE SETTINGS.");
        // Makes Finished() true, so a tap beside the buttons ends as a miss and does not reach
        // Record. ShowSummary is not run, so nothing is stored.
        nTarget = kTargets;
        return;
    }
    ShowTarget();
}

// Needs nTarget below kTargets, since it indexes the target table without a check.
void LauncherUIAccuracyPage::ShowTarget()
{
    const Target& target = kTargetPoints[nTarget];
    // Starting at nTarget leaves the rows already measured alone: after the first shot row 0 keeps
    // its figure, row 1 says SHOOT and the others show a dash.
    for (std::size_t i = nTarget; i < kTargets; ++i) {
        SetRow(i, i == nTarget ? "SHOOT" : "-", i == nTarget ? kCurrent : kPending);
    }
    SetText(promptText, fmt::format("SHOOT THE TARGET   {} / {}\n{}", nTarget + 1, kTargets, target.name));
    if (m_goTarget) {
        // Target pixels count from the bottom left, the local position from the middle. On a 1080
        // by 1920 screen (540, 960) becomes (0, 0) and (150, 1620) becomes (-390, 660).
        m_goTarget->SetLocalPosition({target.pixel.x - static_cast<float>(engine::World::kScreenWidth) / 2,
                                      target.pixel.y - static_cast<float>(engine::World::kScreenHeight) / 2, 0});
        m_goTarget->SetActive(true);
    }
}

void LauncherUIAccuracyPage::SetRow(std::size_t index, const std::string& value, engine::Color color)
{
    if (engine::Text* text = rowValues[index]) {
        text->text = value;
        text->color = color;
    }
}

// Returns true only when a button took the tap; a recorded shot returns false, as a miss does.
bool LauncherUIAccuracyPage::UIOnClick(float x, float y)
{
    if (!Shown()) {
        return false;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    InputDisplay::Instance()->Display(x, y);
    // The buttons are tested before the shot is recorded, so pressing one does not use up a
    // target.
    if (PageInput::Is(hit, m_goBack)) {
        m_nRet = kRetBack;
        PageInput::PlayButton();
        return true;
    }
    if (PageInput::Is(hit, m_goAgain)) {
        PageInput::PlayButton();
        StartOver();
        return true;
    }
    // Also keeps Record from indexing past the last target.
    if (Finished()) {
        PageInput::PlayMiss();
        return false;
    }
    Record(x, y);
    return false;
}

// The shot counts for the target shown, wherever it landed: a shot far off is what the check is
// there to find.
void LauncherUIAccuracyPage::Record(float x, float y)
{
    const engine::Vector2 aimed = kTargetPoints[nTarget].pixel;
    // Each axis is scaled to mm before the two are combined. At 0.5 mm per pixel a tap at (548,
    // 966) for the centre (540, 960) is 4 mm and 3 mm off, so the error is 5.0 mm.
    const double error = std::hypot((static_cast<double>(x) - aimed.x) * mmPerPixel.x,
                                    (static_cast<double>(y) - aimed.y) * mmPerPixel.y);
    fErrors[nTarget] = error;
    // The tolerance itself still counts as within. The unrounded error is compared, so with a
    // tolerance of 10 an error of 10.04 is beyond although the row prints 10.0.
    const bool within = error <= fToleranceMm;
    SetRow(nTarget,
           fmt::format("{} {:.1f} mm",
                       within ? LauncherUISensorPage::strWorkingMark : LauncherUISensorPage::strFaultyMark, error),
           within ? kWithin : kBeyond);
    PageInput::PlayButton();
    // Advances only after the error and the row have been written with the old index, and before
    // Finished() is asked, so the last shot leads to the summary.
    ++nTarget;
    if (Finished()) {
        ShowSummary();
    } else {
        ShowTarget();
    }
}

// Record calls this after the last shot, when every entry of fErrors has been filled.
void LauncherUIAccuracyPage::ShowSummary()
{
    const AccuracyResult result = AccuracyResult::FromErrors(ZRTime::Instance()->GetTime(), fErrors, fToleranceMm);
    // A failed save does not change the verdict; it only adds a line below the figures.
    const bool kept = AccuracyResults::Add(result);
    engine::Log::Info("Accuracy check {}: mean {:.2f} mm, max {:.2f} mm, tolerance {:.1f} mm",
                      result.pass ? "PASS" : "FAIL", result.meanMm, result.maxMm, result.toleranceMm);
    Show(m_goTarget, false);
    SetText(promptText, "CHECK COMPLETE");
    if (verdictText) {
        verdictText->text = result.pass ? "PASS" : "FAIL";
        verdictText->color = result.pass ? kWithin : kBeyond;
    }
    std::string figures = fmt::format("MEAN  {:.1f} mm      MAX  {:.1f} mm\nTOLERANCE  {:.1f} mm", result.meanMm,
                                      result.maxMm, result.toleranceMm);
    if (!kept) {
        figures += "\n\nTHE RESULT COULD NOT BE SAVED.";
    }
    SetText(figuresText, figures);
    Show(m_goSummary, true);
    Show(m_goAgain, true);
    SetText(hintText, kHintSummary);
}

void LauncherUIAccuracyPage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown()) {
        return;
    }
    // Back works in the middle of a check too; the shots taken so far are then not stored.
    if (keys == "SM") {
        m_nRet = kRetBack;
        PageInput::PlayButton();
        return;
    }
    // Ignored while targets remain, so a stray press cannot discard the shots already taken.
    if (keys == "S" && Finished()) {
        PageInput::PlayButton();
        StartOver();
    }
}
