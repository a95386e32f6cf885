#pragma once
// One content as the package manager page shows it: its thumbnail and whether the operator wants
// it on this device.

#include "engine/Texture.h"

#include <memory>
#include <string>

struct PackageInstallInformation {
    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::Texture> sprite;
    std::string name;
    std::string package;
    bool install = false;
};
