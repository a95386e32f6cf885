#pragma once
// The pages' null-safe changes of a scene object: a page keeps running (and logs once, when it
// binds its objects) when a renamed object is missing from the scene.

#include "engine/Text.h"
#include "engine/GameObject.h"

#include <string>

inline void Show(engine::GameObject* object, bool shown)
{
    if (object) {
        object->SetActive(shown);
    }
}

inline void SetText(engine::Text* text, std::string value)
{
    if (text) {
        text->text = std::move(value);
    }
}
