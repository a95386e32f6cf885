#pragma once
// The venue's opening hours at work. Outside them the command post is covered by the closed
// page: shots and taps go no further, so no content starts, and "S" opens the settings once the
// operator lock lets it (at once when no PIN or card is set). A content that is running when the
// venue closes is left to end. At the start of the closed hours, after a random delay of up to
// 30 minutes (so that a fleet does not ask at the same second), the update check runs once, as
// soon as the device is idle at its command post; the update run that it offers starts by
// itself, since nobody is there to answer. The hours and the text come from the deployment
// settings' [venue] table.

#include "engine/Singleton.h"
#include "shell/OpeningHours.h"

#include <functional>
#include <optional>
#include <random>
#include <string>

class VenueHours : public engine::Singleton<VenueHours> {
public:
    static constexpr double kUpdateWindowSeconds = 1800;

    // Set before the scene loads.
    static void SetHours(OpeningHours hours, std::string closedText);

    // The local time of day in seconds since midnight; the device's clock unless a test fixes it.
    std::function<int()> LocalSecondOfDay;

    // A tap or shot: false when the closed page keeps it from the command post.
    bool PassTap() const;
    // A key string: false when the closed page takes it.
    bool PassKeys(const std::string& keys);

    // The delay of the update check of these closed hours, from their start; none while open.
    std::optional<double> fUpdateDelay;

    void Update() override;

private:
    int Now() const;
    double EngineTime() const;
    bool ClosedPageWanted() const;
    bool DeviceIdle() const;
    void StartUpdateCheck();
    void AnswerUpdatePopup();

    static inline OpeningHours s_hours;
    static inline std::string s_closedText = "CLOSED";

    std::optional<bool> bWasOpen;
    double fClosedAt = 0;
    bool bIsUpdatePending = false;
    bool bIsUpdateAnswerPending = false;
    std::mt19937 m_random{std::random_device{}()};
};
