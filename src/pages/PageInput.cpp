/*
 * Runs the pages' hit tests through the current world's main camera, checks taps against the
 * screen bounds and plays the shared sounds, keeping no state of its own.
 */
#include "pages/PageInput.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "shell/AudioPlayer.h"
#include "shell/ZRGameObjectManager.h"

std::vector<engine::GameObject*> PageInput::HitObjects(float x, float y)
{
    // Without a current world there is no camera to test through, so the tap hits nothing.
    engine::World* world = engine::World::Current();
    return world ? ZRGameObjectManager::GetClickedObjects2D({x, y, 0}, world->MainCamera())
                 : std::vector<engine::GameObject*>{};
}

engine::GameObject* PageInput::FirstHit(float x, float y)
{
    engine::World* world = engine::World::Current();
    return world ? ZRGameObjectManager::GetClickedObject2D({x, y, 0}, world->MainCamera()) : nullptr;
}

bool PageInput::OnScreen(float x, float y)
{
    // Both ends pass: x = 1080 is on the screen, 1080.5 is not.
    return x >= 0 && x <= static_cast<float>(engine::World::kScreenWidth) && y >= 0 &&
           y <= static_cast<float>(engine::World::kScreenHeight);
}

void PageInput::PlayButton()
{
    AudioPlayer::Instance()->Play("Etc", "Button");
}

void PageInput::PlayMove()
{
    AudioPlayer::Instance()->Play("Etc", "Move");
}

void PageInput::PlayMiss()
{
    AudioPlayer::Instance()->Play("MissA", "MissA1");
}
