/*
 * Passes a component's routines and timed calls to the world's schedulers with the component as
 * their owner, which is how StopAllRoutines and CancelInvoke find everything it started. These
 * calls go through GetWorld, so they need a component whose object is already in a world.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

World& Component::GetWorld() const
{
    return *m_object->GetWorld();
}

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    // Before the object is in a world only the flag is stored, and an unchanged flag returns
    // above, so the world hears of real changes only.
    if (m_object && m_object->GetWorld()) {
        m_object->GetWorld()->NotifyActiveChanged(*m_object);
    }
}

bool Component::IsActiveAndEnabled() const
{
    return m_enabled && m_object && m_object->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    return GetWorld().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle)
{
    GetWorld().Routines().Stop(handle);
}

void Component::StopAllRoutines()
{
    GetWorld().Routines().StopAll(this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const
{
    return GetWorld().Routines().IsRunning(handle);
}

void Component::Invoke(const std::string& name, double delaySeconds, std::function<void()> call)
{
    GetWorld().Timers().Schedule(this, name, delaySeconds, std::move(call));
}

bool Component::IsInvoking(const std::string& name) const
{
    return GetWorld().Timers().IsScheduled(this, name);
}

void Component::CancelInvoke(const std::string& name)
{
    GetWorld().Timers().Cancel(this, name);
}

void Component::CancelInvoke()
{
    GetWorld().Timers().CancelAll(this);
}

}  // namespace engine
