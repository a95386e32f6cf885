#pragma once
// The launcher's states. One value is current for the whole process
// (LauncherMainScript::eGAME_STATE); the main loop walks them, the notice popup interrupts any of
// them. The values are stored by the popup and must not change; 11 is not used.

#include <cstdint>

enum class GAME_STATE : std::int32_t {
    PORTOPEN = 0,
    BOOT = 1,
    WARNING = 2,
    COMMANDPOST = 3,
    ANNOUNCEMENT = 4,
    SETTING = 5,
    END = 6,
    WAITING = 7,
    RUNAPP = 8,
    SENSORCHECK = 9,
    NOTICE = 10,
    NONE = 12,  // stands for "the current state" where a state is passed; never stored as the state
    MASTERCOMMAND = 13,
    PACKAGEMANAGER = 14,
    ACCURACYCHECK = 15,
    OPERATORLOCK = 16,  // the PIN page of the operator lock; it puts the state back itself
    USAGE = 17,
};
