#pragma once
// One network title (a content played by two devices, installed as a "(MASTER)" and a "(SLAVE)"
// variant): its list picture ("{name} Network") and its banner ("{name} Title").

#include "engine/Texture.h"

#include <memory>
#include <string>

struct NetPackageInformation {
    std::shared_ptr<engine::Texture> mastertexture;
    std::shared_ptr<engine::Texture> mastersprite;
    std::shared_ptr<engine::Texture> titletexture;
    std::shared_ptr<engine::Texture> titlesprite;
    std::string name;  // the title's name without a variant marker
};
