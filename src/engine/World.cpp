/*
 * Runs the life of a world's objects: creating them, waking their components, stepping them frame
 * by frame and destroying them. The component list is shared by the update, focus and quit passes;
 * a component that goes leaves a null in its slot, so passes by index stay valid, and
 * FlushDestroyed removes the nulls. Waking waits while a build is open, and destruction waits in a
 * queue. Flags on each component keep Awake and Start to one call and let OnEnable and OnDisable
 * come only in turn.
 */
#include "engine/World.h"

#include "engine/AudioBackend.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

#include <algorithm>

namespace engine {
namespace {

World* g_current = nullptr;

// Sound for a world without a front end: nothing plays.
class SilentAudio final : public AudioBackend {
public:
    VoiceId Play(const AudioClip&, float, bool) override { return 0; }
    void Stop(VoiceId) override {}
    void SetVolume(VoiceId, float) override {}
    bool IsPlaying(VoiceId) const override { return false; }
};

SilentAudio g_silentAudio;

}  // namespace

// Worlds nest: the new one becomes current and remembers the one before it, which the destructor
// puts back if this world is still the current one.
World::World(std::unique_ptr<FrameClock> clock, Resources resources, Frontend* frontend)
    : m_clock(std::move(clock)), m_resources(std::move(resources)), m_frontend(frontend), m_previousCurrent(g_current)
{
    g_current = this;
}

World::~World()
{
    // Set first, so that components unregistered from here on skip stopping their routines;
    // StopEverything has dealt with them.
    m_dying = true;
    m_routines.StopEverything();
    // OnDestroy runs while the objects still exist, so a component can reach others in it. The
    // objects are deleted only when the roots are cleared.
    for (Component* component : m_components) {
        if (component && component->m_awoken) {
            component->OnDestroy();
        }
    }
    m_roots.clear();
    if (g_current == this) {
        g_current = m_previousCurrent;
    }
}

World* World::Current()
{
    return g_current;
}

GameObject* World::CreateObject(std::string name, GameObject* parent)
{
    if (parent) {
        return parent->CreateChild(std::move(name));
    }
    return AddRoot(std::make_unique<GameObject>(std::move(name), this));
}

GameObject* World::AddRoot(std::unique_ptr<GameObject> object)
{
    GameObject* raw = object.get();
    raw->m_parent = nullptr;
    m_roots.push_back(std::move(object));
    if (raw->m_world != this) {
        raw->SetWorldRecursive(this);
    }
    // Sent last, so handlers it calls find the object already among this world's roots.
    NotifyActiveChanged(*raw);
    return raw;
}

// Searches one root with its whole subtree before the next, so of two objects with the same name,
// one deep under the first root wins over the second root itself.
GameObject* World::FindByName(std::string_view name) const
{
    for (const auto& root : m_roots) {
        if (root->Name() == name) {
            return root.get();
        }
        if (GameObject* found = root->FindDescendant(name)) {
            return found;
        }
    }
    return nullptr;
}

// For "/UI/Panel/Title" the leading slash is dropped, the root "UI" is picked and asked for
// "Panel/Title". Only the first root of that name is tried, even if the rest of the path is not
// found there.
GameObject* World::FindPath(std::string_view path) const
{
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    const std::size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& root : m_roots) {
        if (root->Name() == rootName) {
            return slash == std::string_view::npos ? root.get() : root->Find(path.substr(slash + 1));
        }
    }
    return nullptr;
}

GameObject* World::Instantiate(std::string_view prefabPath, GameObject* parent)
{
    std::shared_ptr<const Prefab> prefab = m_resources.LoadPrefab(prefabPath);
    if (!prefab) {
        Log::Error("No template {}", prefabPath);
        return nullptr;
    }
    return SceneLoader::Instantiate(*this, *prefab, parent);
}

bool World::LoadScene(std::string_view scenePath)
{
    return SceneLoader::LoadScene(*this, scenePath);
}

// Only queues the object, which lives on until FlushDestroyed. The flag keeps it from being
// queued, and so deleted, twice.
void World::RequestDestroy(GameObject* object)
{
    if (object && !object->m_destroyRequested) {
        object->m_destroyRequested = true;
        m_destroyQueue.push_back(object);
    }
}

// Makes the farewell calls without deleting anything: children before their parent's components,
// and OnDisable before OnDestroy. A component that was never awoken gets neither.
void World::CollectForDestroy(GameObject& object)
{
    for (auto& child : object.m_children) {
        CollectForDestroy(*child);
    }
    for (auto& component : object.m_components) {
        Component* c = component.get();
        if (c->m_enableNotified) {
            c->m_enableNotified = false;
            c->OnDisable();
        }
        if (c->m_awoken) {
            c->OnDestroy();
        }
    }
}

void World::FlushDestroyed()
{
    // OnDisable and OnDestroy may ask for more objects to go. The swap keeps the current batch
    // fixed meanwhile, and the loop takes up the new requests in another round.
    while (!m_destroyQueue.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(m_destroyQueue);
        // An object whose ancestor also goes is deleted with that ancestor.
        std::vector<GameObject*> tops;
        for (GameObject* object : batch) {
            bool ancestorGoes = false;
            for (GameObject* p = object->m_parent; p; p = p->m_parent) {
                ancestorGoes = ancestorGoes || p->m_destroyRequested;
            }
            if (!ancestorGoes) {
                tops.push_back(object);
            }
        }
        // The whole batch gets its farewell calls before the first deletion, so a handler can
        // still reach another object that is going too.
        for (GameObject* object : tops) {
            CollectForDestroy(*object);
        }
        for (GameObject* object : tops) {
            // Detaching hands over the ownership, so the reset deletes the object with its
            // subtree.
            std::unique_ptr<GameObject> owned = object->DetachFromParent();
            owned.reset();
        }
    }
    // This shifts the entries, so it must not happen during a pass by index; Frame flushes after
    // its passes are over.
    std::erase(m_components, nullptr);
}

AudioBackend& World::Audio()
{
    return m_frontend ? m_frontend->Audio() : g_silentAudio;
}

const TextMetrics& World::Metrics() const
{
    return m_frontend ? m_frontend->Metrics() : m_estimatedMetrics;
}

// If several cameras are marked as main, the one registered first wins.
Camera* World::MainCamera() const
{
    for (Camera* camera : m_cameras) {
        if (camera->isMain) {
            return camera;
        }
    }
    return nullptr;
}

Camera* World::FindCamera(std::string_view name) const
{
    for (Camera* camera : m_cameras) {
        if (camera->Object().Name() == name) {
            return camera;
        }
    }
    return nullptr;
}

void World::RegisterComponent(Component* component)
{
    m_components.push_back(component);
    // The cast sees the real type only once the object is fully constructed, so registering from a
    // base class constructor would miss cameras.
    if (auto* camera = dynamic_cast<Camera*>(component)) {
        m_cameras.push_back(camera);
    }
    // Within a build the component waits for EndBuild, so its Awake does not meet a half-built
    // tree.
    if (m_buildDepth > 0) {
        m_waking.push_back(component);
    } else {
        Wake(component);
    }
}

void World::UnregisterComponent(Component* component)
{
    std::replace(m_components.begin(), m_components.end(), component, static_cast<Component*>(nullptr));
    std::erase(m_cameras, component);
    // A component that goes before its build ends must not be woken by EndBuild.
    std::erase(m_waking, component);
    if (!m_dying) {
        m_routines.StopAll(component);
    }
    m_timers.CancelAll(component);
}

// Builds nest: going from depth 2 to 1 wakes nothing, and reaching 0 wakes the waiting components
// in the order they were registered.
void World::EndBuild()
{
    if (--m_buildDepth > 0) {
        return;
    }
    std::vector<Component*> waking;
    // Swapped out first, because an Awake may run a build of its own and fill m_waking again.
    waking.swap(m_waking);
    for (Component* component : waking) {
        Wake(component);
    }
}

// Each flag is set before its call. If Awake itself switches objects on or off,
// NotifyActiveChanged may already have sent OnEnable, and the second test then keeps it from being
// sent twice.
void World::Wake(Component* component)
{
    if (!component->m_awoken) {
        component->m_awoken = true;
        component->Awake();
    }
    if (!component->m_enableNotified && component->IsActiveAndEnabled()) {
        component->m_enableNotified = true;
        component->OnEnable();
    }
}

// Compares each component's state with what it was last told, so a call without a real change does
// nothing. Components not yet awoken are left out, since Wake tells them.
void World::NotifyActiveChanged(GameObject& object)
{
    std::vector<Component*> affected;
    object.GetComponentsInChildren<Component>(affected, true);
    for (Component* component : affected) {
        if (!component->m_awoken) {
            continue;
        }
        const bool active = component->IsActiveAndEnabled();
        if (active && !component->m_enableNotified) {
            component->m_enableNotified = true;
            component->OnEnable();
        } else if (!active && component->m_enableNotified) {
            component->m_enableNotified = false;
            component->OnDisable();
        }
    }
}

void World::UpdateComponents()
{
    // Components added during the pass get their first update next frame.
    const std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Read by index each time, because Start and Update may add components and so move the
        // vector's storage.
        Component* component = m_components[i];
        if (!component || !component->m_awoken || !component->IsActiveAndEnabled()) {
            continue;
        }
        if (!component->m_started) {
            component->m_started = true;
            component->Start();
            // Start may have removed this component, which leaves a null in its slot, or switched
            // it off; in both cases Update must not follow. The slot is compared first, so a
            // deleted component is not touched.
            if (m_components[i] != component || !component->IsActiveAndEnabled()) {
                continue;
            }
        }
        component->Update();
    }
}

void World::NotifyFocus(bool focused)
{
    const std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = m_components[i];
        if (component && component->m_awoken && component->IsActiveAndEnabled()) {
            component->OnApplicationFocus(focused);
        }
    }
}

// One frame, in this order:
// 1. the front end fills this frame's input and reports focus and quit;
// 2. the clock advances;
// 3. frame hooks (scripted input) run;
// 4. every active component updates: the launcher's per-frame step polls the mouse, keyboard and
//    joystick here, so a click or key of this frame is handled before this frame's shot;
// 5. routines resume in start order: the device link's dispatch routines (started first) hand
//    over one shot, one key string and one message, then the main loop reads the page codes;
// 6. timed calls that are due run;
// 7. objects destroyed during the frame go;
// 8. the scene is drawn.
void World::Frame()
{
    m_input.BeginFrame();
    FrontendEvents events;
    if (m_frontend) {
        m_frontend->PollEvents(m_input, events);
    }
    m_delta = m_clock->NextDelta();
    m_time += m_delta;
    ++m_frameCount;
    // Set before hooks and updates, so a delay asked for in this frame counts from this frame's
    // time: 0.2 at time 1.0 is due at 1.2.
    m_timers.SetNow(m_time);

    if (events.focusChanged) {
        NotifyFocus(events.focused);
    }
    if (events.quitRequested) {
        m_quitRequested = true;
    }
    for (std::size_t i = 0; i < m_frameHooks.size(); ++i) {
        m_frameHooks[i]();
    }

    UpdateComponents();
    m_routines.Tick(m_delta);
    m_timers.Run(m_time);
    Audio().Advance(m_delta);
    // Objects given up by updates, routines or timed calls go here, before drawing, so they are
    // not in this frame's picture.
    FlushDestroyed();
    if (m_frontend) {
        m_frontend->Render(*this);
    }
}

void World::RunFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        Frame();
    }
}

// Runs whole frames until the time is reached: from 0 with frames of 0.25 s, 0.6 takes three and
// ends at 0.75. The small margin keeps rounding from adding a frame. The clock must move forward,
// or the loop does not end.
void World::RunFor(double seconds)
{
    const double end = m_time + seconds - 1e-7;
    while (m_time < end) {
        Frame();
    }
}

// Runs once, however often it is called. Unlike the focus notice, it also reaches awoken
// components that are inactive.
void World::NotifyQuit()
{
    if (m_quitNotified) {
        return;
    }
    m_quitNotified = true;
    const std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (Component* component = m_components[i]; component && component->m_awoken) {
            component->OnApplicationQuit();
        }
    }
}

bool World::SaveScreenshot(const std::filesystem::path& file)
{
    // Without a front end nothing can be drawn, so the answer is false.
    return m_frontend && m_frontend->SaveScreenshot(*this, file);
}

}  // namespace engine
