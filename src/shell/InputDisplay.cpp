/*
 * Places hit marks as children of one scene layer and takes them away again. The constructor looks
 * up the layer, the canvas and the template once, and the other methods reuse what it found.
 * Display converts a pixel and adds a mark at the end of the layer, HideObjcet picks the last
 * child when it starts, and Clear empties the layer.
 */
#include "shell/InputDisplay.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "shell/ZRGameObjectManager.h"

#include <algorithm>

InputDisplay::InputDisplay()
{
    engine::World* world = engine::World::Current();
    if (!world) {
        return;
    }
    m_goInputDisplay = world->FindByName("InputDisplay");
    if (!m_goInputDisplay) {
        engine::Log::Error("InputDisplay: the scene has no object \"InputDisplay\"; no hit marks will show.");
    }
    if (const engine::GameObject* canvas = world->FindByName("Canvas")) {
        // A canvas half as wide as the screen gives 0.5; without a canvas the scale stays 1.
        m_fScale = canvas->Size().x / static_cast<float>(engine::World::kScreenWidth);
    } else {
        engine::Log::Error("InputDisplay: the scene has no object \"Canvas\".");
    }
    m_goBulletPrefab = world->GetResources().LoadPrefab("Prefab/Bullet");
    if (!m_goBulletPrefab) {
        engine::Log::Error("InputDisplay: no template Prefab/Bullet; no hit marks will show.");
    }
    wait = kDefaultWait;
}

void InputDisplay::Display(float fPointX, float fPointY)
{
    // The halves are whole-number divisions of the screen size.
    m_vec = {m_fScale * (fPointX - static_cast<float>(engine::World::kScreenWidth / 2)),
             m_fScale * (fPointY - static_cast<float>(engine::World::kScreenHeight / 2))};
    if (m_goInputDisplay) {
        ZRGameObjectManager::CreateGameObject(m_goInputDisplay, m_goBulletPrefab, {m_vec.x, m_vec.y, 0});
    }
}

engine::Routine InputDisplay::HideObjcet(std::optional<double> delay)
{
    if (!m_goInputDisplay || m_goInputDisplay->ChildCount() == 0) {
        co_return;
    }
    engine::GameObject* layer = m_goInputDisplay;
    // Chosen before the wait, so a mark added during the delay is not the one hidden.
    engine::GameObject* mark = layer->Child(layer->ChildCount() - 1);
    co_await engine::WaitSeconds{delay.value_or(wait)};
    // The marks may have been cleared meanwhile.
    const auto& marks = layer->Children();
    // The pointer is only compared until it is found among the children, because the mark may have
    // been destroyed during the wait.
    const bool stillThere = std::any_of(marks.begin(), marks.end(), [mark](const auto& child) {
        return child.get() == mark && !child->IsDestroyRequested();
    });
    if (stillThere) {
        mark->SetActive(false);
    }
}

void InputDisplay::Clear()
{
    ZRGameObjectManager::AllChildDestroy(m_goInputDisplay);
}
