#pragma once
// Class-wide scene helpers: the 2D hit test of taps and shots, hit-mark creation sized for the
// screen, and small child and activation helpers. Misuse is reported through ZRUtils::LogError
// with fixed texts, and a usable value is returned.

#include "engine/Math.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
class GameObject;
struct Prefab;
}  // namespace engine

class ZRGameObjectManager {
public:
    // The object of the topmost 2D collider under the screen point, or nullptr.
    static engine::GameObject* GetClickedObject2D(engine::Vector3 point, const engine::Camera* camera);
    // The objects of every 2D collider under the screen point, topmost first; empty for none.
    static std::vector<engine::GameObject*> GetClickedObjects2D(engine::Vector3 point, const engine::Camera* camera);
    // The scene is flat: a ray from the camera meets what lies under the screen point, so the 3D
    // query answers like the 2D one.
    static engine::GameObject* GetClickedObject3D(engine::Vector3 point, const engine::Camera* camera);
    // The last collider-carrying object under the point among the named canvas's descendants.
    static engine::GameObject* GetClickedObjectUIInCanvas(engine::Vector3 point, std::string_view canvasName);

    static engine::GameObject* AddChild(engine::GameObject* parent, engine::GameObject* child);
    static void AllChildDestroy(engine::GameObject* parent);
    // A hit mark: a copy of the template under parent at the local position, scaled for the
    // screen size and the configured shot-mark size. False when it could not be made.
    static bool CreateGameObject(engine::GameObject* parent, const std::shared_ptr<const engine::Prefab>& prefab,
                                 engine::Vector3 position);
    // The hit-mark scale: 32 / inches x (shot-mark size x 0.02); inches from the screen type code.
    static float MarkScale(int screenType, int shotPointSize);
    static engine::GameObject* AddButton(engine::GameObject* go);

    static void ObjectInvertActivate(engine::GameObject* obj);
    static void ActivateOrDisableClickedObject2D(engine::Vector3 point, const engine::Camera* camera);
    // Toggles obj and its next sibling.
    static void GameObjectSiblingActiveChange(engine::GameObject* obj);
    // Activates the child named exactly name and deactivates all others.
    static void ChildDisable(engine::GameObject* parent, std::string_view name);
    static engine::GameObject* GetFirstChildToHaveString(engine::GameObject* parent, std::string_view text);
    static int GetActiveChildIndex(engine::GameObject* parent, bool inHierarchy);
    static std::vector<engine::GameObject*> GetActiveChildGameObject(engine::GameObject* parent, bool inHierarchy);
};
