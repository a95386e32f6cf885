#pragma once
// Installs and removals on the desktop, where there is no device plugin. An installer is the same
// signed content bundle the device gets; it is checked with the maker's public key and unpacked
// into the content's folder below the games folder, named after its key (the installer's file
// name, the server's short name of the content: "game001.apk" goes to "{games}/game001").
//
// A content is never half there: the bundle is unpacked into a hidden work folder beside its
// place, and only a complete one is renamed into place, the previous version leaving in the
// rename before and deleted once the new one is in place. Work folders that a killed launcher
// left behind are cleared up when the installer starts, and a previous version caught between
// the two renames is put back. Jobs run one after the other on a worker thread so that a large
// bundle never holds up a frame; install results are collected on the main thread by Poll.

#include "engine/JobQueue.h"
#include "host/ContentExpectation.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class DesktopInstaller {
public:
    DesktopInstaller(std::filesystem::path gamesDir, std::filesystem::path publicKeyFile);
    DesktopInstaller(const DesktopInstaller&) = delete;
    DesktopInstaller& operator=(const DesktopInstaller&) = delete;

    // Queues the install of a bundle, which must hold the expected content; its result,
    // "Success" or "Failure: why", comes from Poll.
    void Install(const std::filesystem::path& bundle, const host::ContentExpectation& expected);
    // Takes the content's folder out of the games folder at once (so no list shows it again) and
    // deletes it on the worker; false (logged) when there is no such content.
    bool Remove(const std::string& key);
    // The results of the installs finished since the last call, in the order they were queued.
    std::vector<std::string> Poll();
    // A job is queued or running, or a result waits for Poll.
    bool IsBusy() const;

    const std::filesystem::path& GamesDir() const { return m_gamesDir; }

private:
    std::string InstallNow(const std::filesystem::path& bundle, const host::ContentExpectation& expected);
    // Puts back a previous version that a killed install left between its two renames, and
    // queues the deletion of every work folder.
    void Recover();
    std::filesystem::path MakeWorkFolder(const std::string& kind, std::string& error) const;

    std::filesystem::path m_gamesDir;
    std::filesystem::path m_publicKeyFile;

    mutable std::mutex m_mutex;  // guards m_results
    std::vector<std::string> m_results;
    engine::JobQueue m_jobs;  // last: its jobs use everything above; destroying it finishes them
};
