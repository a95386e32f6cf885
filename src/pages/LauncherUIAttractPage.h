#pragma once
// The attract loop over a command post that nobody has touched for a while: the installed
// contents one after the other, each with its icon, name and version and the "PRESS ANY BUTTON"
// line, changing every 8 s through a short fade to black. It only shows; the shell starts it and
// ends it at the first key, tap or shot (which goes no further), so nothing ever starts from it.

#include "engine/Routine.h"
#include "engine/Singleton.h"

#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class LauncherUIAttractPage : public engine::Singleton<LauncherUIAttractPage> {
public:
    static constexpr double kShowSeconds = 8.0;
    static constexpr double kFadeSeconds = 0.5;
    inline static const std::string strPressAnyButton = "PRESS ANY BUTTON";

    void StartA();
    // Starts with the first content the command post lists; false (nothing shown) when it lists
    // none.
    bool StartShow();
    void Close();
    bool GetActive() const;

    // The content shown, by its place among those the loop shows.
    int nShowIndex = 0;
    const std::string& ShownName() const;

private:
    // Puts the content at nShowIndex (wrapping) on the page; false when there is none.
    bool ShowContent();
    void SetCover(float alpha);
    engine::Routine CoLoop();

    engine::GameObject* m_goAttractPanel = nullptr;
    engine::Image* m_imgIcon = nullptr;
    engine::Text* m_txtName = nullptr;
    engine::Text* m_txtVersion = nullptr;
    engine::Text* m_txtPress = nullptr;
    engine::Image* m_imgCover = nullptr;
    engine::RoutineHandle coLoop;
};
