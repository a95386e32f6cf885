#pragma once
// The apply step run before every start of the launcher. It makes sure `current` names a launcher
// that starts, settles the version on trial (kept once it marked itself alive, rolled back after
// TrialRecord::kMaxStarts starts without the mark), applies a waiting launcher bundle (verified
// with the maker's key, unpacked into a new version folder, `current` switched, the old version
// kept as `previous`) and counts the start it is about to let happen.
//
// Every change on the disk is durable before the next one begins, and each leaves a `current`
// that starts: a power cut between any two steps is mended by the next start.

#include "LauncherVersions.h"
#include "TrialRecord.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {
struct BundleManifest;
}

class UpdateApplier {
public:
    // The application id a launcher bundle must carry (a content's bundle is no launcher).
    static constexpr const char* kLauncherPackage = "com.kestrion.vlx";

    struct Options {
        std::filesystem::path root;           // LauncherVersions' folder
        std::filesystem::path aliveFile;      // written by the launcher once its warnings are shown
        std::filesystem::path bundle;         // the downloaded launcher bundle, when there is one
        // The launcher's storage the bundle waits in: its user arranges the folders below it, so
        // the bundle is only ever removed from below it without following a link. Empty: the
        // bundle's own folder.
        std::filesystem::path storageRoot;
        std::filesystem::path publicKeyFile;  // the maker's key the bundle must be signed with
        std::filesystem::path packagedDir;    // the packaged launcher's prefix; may be empty
        std::string packagedVersion;          // its version; a bundle must be newer than it
        // Called with the step's name before each change on the disk (the tests cut the power there).
        std::function<void(std::string_view step)> beforeStep;
    };

    explicit UpdateApplier(Options options);

    // One start. True when `current` afterwards names a launcher that starts.
    bool Run();

private:
    bool Prepare();
    void ChooseStartable();
    void SettleTrial();
    void RollBack(const TrialRecord& trial, const std::string& why);
    void ApplyWaitingBundle();
    bool CheckLauncher(const host::BundleManifest& manifest, std::string& error) const;
    bool CheckNewer(const std::string& ver, std::string& error) const;
    bool Fits(const host::BundleManifest& manifest) const;
    void Refuse(const std::string& why);
    void CountStart();
    bool RemoveBundle(std::string& error) const;
    // Unlinks the mark (never a folder in its place); nothing there is no failure.
    bool RemoveAliveMark(std::string& error) const;
    // False (and logged) when the change failed; the state on the disk is then still whole.
    bool Done(bool ok, const std::string& error) const;
    void Step(std::string_view name) const;

    Options m_options;
    LauncherVersions m_versions;
};
