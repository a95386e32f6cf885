#pragma once
// One installed content as the command post shows it. The engine draws textures directly, so a
// record's sprite is its texture shared, kept as its own field because the icon wait asks for both.
// Pictures are shared: a list item or a page that still shows one keeps it alive when a rebuild
// drops the record's copy.

#include "engine/Texture.h"

#include <memory>
#include <string>

struct PackageInformation {
    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::Texture> sprite;
    std::string name;     // display name, the record's key
    std::string package;  // application id on the device, program path on the desktop
    bool book = false;    // a favourite
    bool newGame = false; // installed since the list was last loaded
    std::string ver;
};
