#pragma once
// The wait screen over everything while contents or a launcher update are downloaded,
// installed or removed. It has no controls: while it is shown the input routing drops every tap
// and key.
//
// Built so far: showing, hiding and the shown test. The status texts, the turning circles and
// the closing sequences come with the package manager's work.

#include "engine/Singleton.h"

class LauncherUIUpdatePage : public engine::Singleton<LauncherUIUpdatePage> {
public:
    void StartA();
    void SetActive(bool isActive);
    bool GetActive() const;
    void StartShow();
    void Close();

private:
    engine::GameObject* m_goWaitpage = nullptr;
};
