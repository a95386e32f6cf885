/*
 * Maps each launcher state to its enumerator's spelling and returns string literals, which the
 * caller may keep and must not free.
 */
#include "shell/GameStateName.h"

const char* GameStateName(GAME_STATE state)
{
    // There is no default label, so a compiler can warn when a new state has no case here.
    switch (state) {
    case GAME_STATE::PORTOPEN: return "PORTOPEN";
    case GAME_STATE::BOOT: return "BOOT";
    case GAME_STATE::WARNING: return "WARNING";
    case GAME_STATE::COMMANDPOST: return "COMMANDPOST";
    case GAME_STATE::ANNOUNCEMENT: return "ANNOUNCEMENT";
    case GAME_STATE::SETTING: return "SETTING";
    case GAME_STATE::END: return "END";
    case GAME_STATE::WAITING: return "WAITING";
    case GAME_STATE::RUNAPP: return "RUNAPP";
    case GAME_STATE::SENSORCHECK: return "SENSORCHECK";
    case GAME_STATE::NOTICE: return "NOTICE";
    case GAME_STATE::NONE: return "NONE";
    case GAME_STATE::MASTERCOMMAND: return "MASTERCOMMAND";
    case GAME_STATE::PACKAGEMANAGER: return "PACKAGEMANAGER";
    case GAME_STATE::ACCURACYCHECK: return "ACCURACYCHECK";
    case GAME_STATE::OPERATORLOCK: return "OPERATORLOCK";
    case GAME_STATE::USAGE: return "USAGE";
    }
    // Reached only by a value without an enumerator, such as 11.
    return "UNKNOWN";
}
