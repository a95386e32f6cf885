#pragma once
// The launcher's word to the apply step that it started: a small file written once, when the main
// loop first reaches WARNING (the warnings are shown). A new version that never writes it is rolled
// back after a few starts, so the file is made durable before the launcher goes on.

#include "shell/GAME_STATE.h"

#include <filesystem>

class AliveMark {
public:
    // No file (an empty path): nothing is written.
    explicit AliveMark(std::filesystem::path file);

    // Called with the main loop's state after every frame.
    void Notice(GAME_STATE state);

private:
    std::filesystem::path m_file;
    bool m_done = false;
};
