/*
 * Schedules its own hiding through Invoke; hiding deactivates the object and does not destroy it.
 */
#include "shell/PrefabBulletAnim.h"

#include "engine/GameObject.h"

void PrefabBulletAnim::Awake()
{
    Object().SetLocalScale({200, 200, 1});
}

void PrefabBulletAnim::Start()
{
    Invoke("Hide", kHideDelay, [this] { Hide(); });
}

void PrefabBulletAnim::Hide()
{
    Object().SetActive(false);
}
