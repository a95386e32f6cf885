/*
 * Finds scene objects under a screen point and creates, attaches and switches objects on behalf of
 * callers. The hit tests share CollidersAt, which turns the screen point into a world point and
 * asks the 2D physics for the colliders there. The current world is looked up on each call, and
 * these functions keep no state between calls. Returned pointers refer to objects that belong to
 * the scene, so callers must not delete them. Null objects are tolerated, in many cases with an
 * error in the log.
 */
#include "shell/ZRGameObjectManager.h"

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Physics2D.h"
#include "engine/Resources.h"
#include "engine/SceneLoader.h"
#include "engine/World.h"
#include "shell/AppManager.h"
#include "shell/ZRUtils.h"
#include "storage/Config.h"

namespace {

// A missing world or camera looks the same to callers as a point that hits nothing. The depth is
// dropped, since the overlap test is flat; the order of the hits is the one the physics query
// returns.
std::vector<engine::BoxCollider2D*> CollidersAt(engine::Vector3 point, const engine::Camera* camera)
{
    engine::World* world = engine::World::Current();
    if (!world || !camera) {
        return {};
    }
    const engine::Vector3 at = camera->ScreenToWorldPoint({point.x, point.y, 0});
    return engine::Physics2D::OverlapPointAll(*world, {at.x, at.y});
}

// The walk starts at the object itself, so an object counts as being under itself.
bool IsUnder(const engine::GameObject& object, const engine::GameObject& ancestor)
{
    for (const engine::GameObject* p = &object; p; p = p->Parent()) {
        if (p == &ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

engine::GameObject* ZRGameObjectManager::GetClickedObject2D(engine::Vector3 point, const engine::Camera* camera)
{
    const auto hits = CollidersAt(point, camera);
    return hits.empty() ? nullptr : &hits.front()->Object();
}

std::vector<engine::GameObject*> ZRGameObjectManager::GetClickedObjects2D(engine::Vector3 point,
                                                                         const engine::Camera* camera)
{
    std::vector<engine::GameObject*> objects;
    for (engine::BoxCollider2D* collider : CollidersAt(point, camera)) {
        objects.push_back(&collider->Object());
    }
    return objects;
}

// The same flat test as for 2D; depth plays no part in the choice.
engine::GameObject* ZRGameObjectManager::GetClickedObject3D(engine::Vector3 point, const engine::Camera* camera)
{
    return GetClickedObject2D(point, camera);
}

engine::GameObject* ZRGameObjectManager::GetClickedObjectUIInCanvas(engine::Vector3 point, std::string_view canvasName)
{
    engine::World* world = engine::World::Current();
    engine::GameObject* canvas = world ? world->FindByName(canvasName) : nullptr;
    if (!canvas) {
        return nullptr;
    }
    engine::GameObject* last = nullptr;
    // All hits are visited and the last one under the canvas wins, whereas GetClickedObject2D
    // takes the first. With hits A and C inside the canvas and B outside, in the order A, B, C,
    // the result is C.
    for (engine::BoxCollider2D* collider : CollidersAt(point, world->MainCamera())) {
        if (IsUnder(collider->Object(), *canvas)) {
            last = &collider->Object();
        }
    }
    if (last) {
        engine::Log::Info("Hit {}", last->Name());
    }
    return last;
}

engine::GameObject* ZRGameObjectManager::AddChild(engine::GameObject* parent, engine::GameObject* child)
{
    // If either object is null nothing is attached, and child comes back as it was given. The
    // local values are set after SetParent because they are relative to the new parent.
    if (parent && child) {
        child->SetParent(parent);
        child->SetLocalPosition({0, 0, 0});
        child->SetLocalRotation(0);
        child->SetLocalScale({1, 1, 1});
        child->SetLayer(parent->Layer());
    }
    return child;
}

void ZRGameObjectManager::AllChildDestroy(engine::GameObject* parent)
{
    if (!parent) {
        return;
    }
    for (const auto& child : parent->Children()) {
        child->Destroy();
    }
}

// A point size of 50 is neutral, since 50 * 0.02 is 1. With a converted screen type of 32 the
// scale is then 1; size 100 doubles it, and a converted type of 64 halves it. The converted type
// must not be 0, as it is the divisor.
float ZRGameObjectManager::MarkScale(int screenType, int shotPointSize)
{
    return 32.0f / static_cast<float>(AppManager::ScreenTypeConv(screenType)) * (static_cast<float>(shotPointSize) * 0.02f);
}

bool ZRGameObjectManager::CreateGameObject(engine::GameObject* parent, const std::shared_ptr<const engine::Prefab>& prefab,
                                           engine::Vector3 position)
{
    engine::World* world = engine::World::Current();
    if (!prefab || !world) {
        return false;
    }
    engine::GameObject* copy = engine::SceneLoader::Instantiate(*world, *prefab, parent);
    if (!copy) {
        ZRUtils::LogError("Failed to create object.");
        return false;
    }
    // Rotation, layer, position and scale are set after the copy is made, so they replace what the
    // prefab brought along. The position is local, thus relative to parent when there is one.
    copy->SetLocalRotation(0);
    if (parent) {
        copy->SetLayer(parent->Layer());
    }
    copy->SetLocalPosition(position);
    const float g = MarkScale(Config::Instance()->GetValueInt("type"), Config::Instance()->GetValueInt("shotpointsize"));
    copy->SetLocalScale({g, g, g});
    // A large outer mark keeps its inner mark from growing with it.
    if (g > 1 && copy->ChildCount() > 0) {
        // The child's scale is multiplied by its parent's: for g = 1.25 the inner value is 0.75,
        // which gives about 0.94 in effect. At g of 1 or less the child keeps the scale it has in
        // the prefab.
        const float inner = 2 - g;
        copy->Child(0)->SetLocalScale({inner, inner, inner});
    }
    return true;
}

engine::GameObject* ZRGameObjectManager::AddButton(engine::GameObject* go)
{
    if (!go) {
        ZRUtils::LogError("Parent object cannot be null.");
        return nullptr;
    }
    engine::GameObject* button = go->CreateChild("Button");
    button->AddComponent<engine::Image>();
    return button;
}

void ZRGameObjectManager::ObjectInvertActivate(engine::GameObject* obj)
{
    if (!obj) {
        ZRUtils::LogError("No activation setting target.");
        return;
    }
    // This flips the object's own flag, so under an inactive parent the flag changes but the
    // object stays hidden.
    obj->SetActive(!obj->ActiveSelf());
}

void ZRGameObjectManager::ActivateOrDisableClickedObject2D(engine::Vector3 point, const engine::Camera* camera)
{
    // A point that hits nothing gives null, which ends as a logged error with no object changed.
    ObjectInvertActivate(GetClickedObject2D(point, camera));
}

// Flips the object and the sibling right after it, each from its own flag. They trade places only
// if they started opposite; two active ones both go off.
void ZRGameObjectManager::GameObjectSiblingActiveChange(engine::GameObject* obj)
{
    if (!obj) {
        ZRUtils::LogError("No activation setting target.");
        return;
    }
    engine::GameObject* parent = obj->Parent();
    const std::size_t next = static_cast<std::size_t>(obj->SiblingIndex()) + 1;
    obj->SetActive(!obj->ActiveSelf());
    // With 4 children, index 2 pairs with child 3, while index 3 has no partner. In that case, or
    // without a parent, the object itself has already been flipped when the error is logged.
    if (parent && next < parent->ChildCount()) {
        engine::GameObject* sibling = parent->Child(next);
        sibling->SetActive(!sibling->ActiveSelf());
    } else {
        ZRUtils::LogError("No activation setting target.");
    }
}

// Leaves active only the direct children with exactly this name; several with the same name all
// stay on. If none matches, all of them end up inactive and the error is logged afterwards.
void ZRGameObjectManager::ChildDisable(engine::GameObject* parent, std::string_view name)
{
    if (!parent) {
        ZRUtils::LogError("Parents cannot be null.");
        return;
    }
    bool found = false;
    for (const auto& child : parent->Children()) {
        const bool match = child->Name() == name;
        found = found || match;
        child->SetActive(match);
    }
    if (!found) {
        ZRUtils::LogError("There is no object with corresponding string.");
    }
}

// Matches part of the name, with case respected, and looks at direct children only, in their
// order.
engine::GameObject* ZRGameObjectManager::GetFirstChildToHaveString(engine::GameObject* parent, std::string_view text)
{
    if (!parent) {
        ZRUtils::LogError("Parent object cannot be null.");
        return nullptr;
    }
    for (const auto& child : parent->Children()) {
        if (child->Name().find(text) != std::string::npos) {
            return child.get();
        }
    }
    ZRUtils::LogError("There is no object with corresponding string.");
    return nullptr;
}

// The result is the number of active direct children, not a position. It is 0 for a null or
// childless parent, with the error logged by GetActiveChildGameObject.
int ZRGameObjectManager::GetActiveChildIndex(engine::GameObject* parent, bool inHierarchy)
{
    return static_cast<int>(GetActiveChildGameObject(parent, inHierarchy).size());
}

std::vector<engine::GameObject*> ZRGameObjectManager::GetActiveChildGameObject(engine::GameObject* parent, bool inHierarchy)
{
    std::vector<engine::GameObject*> active;
    if (!parent) {
        ZRUtils::LogError("Parent object cannot be null.");
        return active;
    }
    if (parent->ChildCount() == 0) {
        ZRUtils::LogError(inHierarchy ? "This parent object have no child object."
                                      : "There are no child objects in this parent object.");
        return active;
    }
    for (const auto& child : parent->Children()) {
        // With inHierarchy, inactive ancestors count too, so an inactive parent gives an empty
        // list; otherwise only each child's own flag decides. Having children but none active is
        // not logged as an error.
        if (inHierarchy ? child->ActiveInHierarchy() : child->ActiveSelf()) {
            active.push_back(child.get());
        }
    }
    return active;
}
