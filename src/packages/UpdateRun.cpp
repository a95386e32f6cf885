/*
 * Guards the entry points of the update run and passes the work on to its parts. A check, the
 * downloads and a factory reset count together as one running state, which refuses a new check, a
 * page install or a reset with a log line. The downloads start from what the last check left: the
 * launcher's version and address and the queued contents.
 */
#include "packages/UpdateRun.h"

#include "engine/Log.h"

// The installer and the queue need each other. The installer is built first and reaches the queue
// through the lambda, which therefore must not be called before the constructor has ended.
UpdateRun::UpdateRun(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                     PackageRecords& records, IconService& icons)
    : m_hooks(hooks),
      m_installRecords(owner, outside, hooks, records, icons),
      m_run(hooks, records, m_failed),
      m_installer(owner, outside, hooks, records, m_installRecords, icons, m_failed,
                  [this] { m_queue.NextQueuedOrFinish(); }),
      m_queue(owner, outside, hooks, m_run, m_installer, m_failed),
      m_removal(owner, outside, hooks, records, m_installRecords, icons, m_installer),
      m_sync(owner, outside, hooks, {records, m_installRecords, icons, m_installer, m_removal, m_queue, m_run}),
      m_reset(owner, outside, hooks, {records, m_installRecords, icons, m_installer, m_removal, m_failed, m_queue})
{
}

bool UpdateRun::UpdateRunning() const
{
    return m_sync.Running() || m_run.Downloading() || m_reset.Running();
}

void UpdateRun::UpdateCheck(bool popup, bool boot)
{
    if (UpdateRunning()) {
        // The running one ends with its own popup; the caller's overlay must not wait for this one.
        engine::Log::Error("an update check is already under way; this one is not started");
        PackageHooks::Call(m_hooks.RunPackageCheck, false);
        return;
    }
    m_sync.UpdateCheck(popup, boot);
}

void UpdateRun::UpdateStart()
{
    if (m_run.Downloading()) {
        engine::Log::Error("the downloads are already under way");
        return;
    }
    // The launcher counts as an update only with both its version and its address; a version
    // alone, with nothing queued, starts nothing.
    const bool launcher = !m_sync.LauncherVer().empty() && !m_sync.LauncherUri().empty();
    if (!launcher && !m_queue.HasQueued()) {
        return;
    }
    m_queue.Start(m_sync.LauncherVer(), m_sync.LauncherUri());
}

void UpdateRun::InstallItem(const std::string& name)
{
    // The dereference below relies on this test: HasRecord must mean that FindRecord returns a
    // record.
    if (!CanInstallItem(name)) {
        engine::Log::Error("{} is not installed now: {}", name,
                           UpdateRunning() ? "an update run is under way" : "it has no install record");
        return;
    }
    (*m_installRecords.FindRecord(name))["install"] = true;
    m_queue.StartItem(name);
    m_installRecords.SetWanted(name, true);
}

bool UpdateRun::CanInstallItem(const std::string& name) const
{
    return !UpdateRunning() && m_installRecords.HasRecord(name);
}

void UpdateRun::RemoveAllPackage()
{
    // This is tested first because UpdateRunning is also true during a reset, and the log would
    // then give the wrong reason.
    if (m_reset.Running()) {
        engine::Log::Error("a factory reset is already under way; this one is not started");
        return;
    }
    if (UpdateRunning()) {
        engine::Log::Error("the contents are not reset: an update run is under way");
        return;
    }
    m_reset.RemoveAllPackage();
}
