#pragma once
// The name of a launcher state as the code spells it ("COMMANDPOST"), for the console and the
// status report.

#include "shell/GAME_STATE.h"

const char* GameStateName(GAME_STATE state);
