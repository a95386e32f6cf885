#pragma once
// What the package manager's update run tells the pages: its popups through the notice popup and
// its progress through the progress page. The package manager sits below the pages, so the main
// script hands it these hooks at start-up.

#include "packages/PackageManager.h"

class UpdateRunHooks {
public:
    static void Add(PackageManager::Hooks& hooks);
};
