#pragma once
// The page a venue's device shows outside its opening hours, over the command post: the venue's
// own text and, dimmed, the time it opens again. It only shows; the shell decides when, keeps
// shots and taps from the command post under it and lets the operator reach the settings.

#include "engine/Singleton.h"

#include <string>

namespace engine {
class Text;
}

class LauncherUIClosedPage : public engine::Singleton<LauncherUIClosedPage> {
public:
    inline static const std::string strOpensAt = "OPENS AT {}";

    void StartA();
    // closedText: the venue's text; opensAt: "HH:MM".
    void StartShow(const std::string& closedText, const std::string& opensAt);
    void Close();
    bool GetActive() const;

private:
    engine::GameObject* m_goClosedPanel = nullptr;
    engine::Text* m_txtClosed = nullptr;
    engine::Text* m_txtOpens = nullptr;
};
