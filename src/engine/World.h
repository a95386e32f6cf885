#pragma once
// The world: the scene's root objects and every engine service (routines, timed calls, time,
// input, resources, sound, camera), and Frame(), which spells out the order of one frame.

#include "engine/FrameClock.h"
#include "engine/Frontend.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/RoutineScheduler.h"
#include "engine/TextMetrics.h"
#include "engine/TimedCalls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Camera;

class World {
public:
    static constexpr int kScreenWidth = 1080;
    static constexpr int kScreenHeight = 1920;

    World(std::unique_ptr<FrameClock> clock, Resources resources, Frontend* frontend = nullptr);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // The world of this process (the last one made and not yet gone), for the class-wide lookups
    // of singletons and helpers.
    static World* Current();

    // Objects.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    GameObject* AddRoot(std::unique_ptr<GameObject> object);
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return m_roots; }
    // The first object with this name anywhere (depth first, inactive ones included).
    GameObject* FindByName(std::string_view name) const;
    // A path from a root: "Canvas/BootPanel/Title".
    GameObject* FindPath(std::string_view path) const;
    GameObject* Instantiate(std::string_view prefabPath, GameObject* parent);
    bool LoadScene(std::string_view scenePath);

    template <typename T>
    std::vector<T*> FindObjectsOfType() const
    {
        std::vector<T*> out;
        for (const auto& root : m_roots) {
            root->GetComponentsInChildren<T>(out, true);
        }
        return out;
    }
    template <typename T>
    T* FindObjectOfType() const
    {
        for (const auto& root : m_roots) {
            if (T* found = root->GetComponentInChildren<T>(true)) {
                return found;
            }
        }
        return nullptr;
    }

    // Objects whose destruction was requested go at the end of the frame.
    void RequestDestroy(GameObject* object);
    void FlushDestroyed();

    // Services.
    RoutineScheduler& Routines() { return m_routines; }
    TimedCalls& Timers() { return m_timers; }
    Resources& GetResources() { return m_resources; }
    const Resources& GetResources() const { return m_resources; }
    Input& GetInput() { return m_input; }
    const Input& GetInput() const { return m_input; }
    AudioBackend& Audio();
    const TextMetrics& Metrics() const;
    Frontend* GetFrontend() const { return m_frontend; }
    void SetFrontend(Frontend* frontend) { m_frontend = frontend; }
    Camera* MainCamera() const;
    Camera* FindCamera(std::string_view name) const;

    // Time of the frame clock.
    double Time() const { return m_time; }
    double DeltaTime() const { return m_delta; }
    std::uint64_t FrameCount() const { return m_frameCount; }
    int ScreenWidth() const { return kScreenWidth; }
    int ScreenHeight() const { return kScreenHeight; }

    // Runs after the frame's input is polled and before the components update; used to feed
    // scripted input through the launcher's own entry points.
    void AddFrameHook(std::function<void()> hook) { m_frameHooks.push_back(std::move(hook)); }

    void Frame();
    void RunFrames(int frames);
    void RunFor(double seconds);

    // The application asked to end (the window's quit event or Quit()); the frame loop then
    // stops and calls NotifyQuit, which tells every component once.
    bool QuitRequested() const { return m_quitRequested; }
    void RequestQuit() { m_quitRequested = true; }
    void NotifyQuit();
    // Simulates the window gaining or losing focus, as the front end reports it.
    void NotifyFocus(bool focused);
    bool SaveScreenshot(const std::filesystem::path& file);

    // For components: registration with the frame loop.
    void RegisterComponent(Component* component);
    void UnregisterComponent(Component* component);
    // While building a template, components wake together at the end.
    void BeginBuild() { ++m_buildDepth; }
    void EndBuild();
    void NotifyActiveChanged(GameObject& object);

private:
    friend class GameObject;

    void Wake(Component* component);
    void UpdateComponents();
    void DestroyNow(GameObject* object);
    void CollectForDestroy(GameObject& object);

    std::unique_ptr<FrameClock> m_clock;
    Resources m_resources;
    Frontend* m_frontend;
    World* m_previousCurrent;

    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<Component*> m_components;
    // Kept as they come and go, so the renderer and every hit test find the camera without a
    // walk over the scene.
    std::vector<Camera*> m_cameras;
    std::vector<Component*> m_waking;
    std::vector<GameObject*> m_destroyQueue;
    std::vector<std::function<void()>> m_frameHooks;
    RoutineScheduler m_routines;
    TimedCalls m_timers;
    Input m_input;
    EstimatedTextMetrics m_estimatedMetrics;

    double m_time = 0;
    double m_delta = 0;
    std::uint64_t m_frameCount = 0;
    int m_buildDepth = 0;
    bool m_quitRequested = false;
    bool m_quitNotified = false;
    bool m_dying = false;
};

}  // namespace engine
