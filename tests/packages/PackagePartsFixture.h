#pragma once
// The content manager's parts built by hand on a world of their own, the way the manager wires
// them: a scripted device plugin, a content server whose requests stay pending until the test
// answers them, and hooks that record what the pages would be told. Time runs in fixed steps of
// 1/60 s, so waits of seconds are exact.

#include "engine/Component.h"
#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SingletonRegistry.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/DeploymentSettings.h"
#include "host/HttpRequest.h"
#include "packages/ContentRunner.h"
#include "packages/IconService.h"
#include "packages/PackageRecords.h"
#include "packages/UpdateRun.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedPackagesPlugin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PackagePartsFixture : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;
    static constexpr double kFrame = 1.0 / 60.0;

    // What a page or the shell was told, in order.
    struct Popup {
        std::string text;
        bool isLong = false;
    };

    PackagePartsFixture()
    {
        engine::Log::SetConsoleEnabled(false);
        engine::SingletonRegistry::ResetAll();
        const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
        EXPECT_TRUE(LibAES256::SetKey(settings.aesKeyHex, settings.aesIvHex));
        outside.plugin = &plugin;
        outside.launcherVersion = "1.0.0";
        TearDownParts();
        hooks.ChangePackage = [this](const std::vector<PackageInformation>& list) { handedOver.push_back(list); };
        hooks.RunPackageCheck = [this](bool busy) { runBusy.push_back(busy); };
        hooks.IsInternet = [this] { return internet; };
        hooks.ShowUpdatePopup = [this](const std::string& text, bool isLong, int) { popups.push_back({text, isLong}); };
        hooks.ShowErrorPopup = [this](const std::optional<std::string>& text, int) {
            errors.push_back(text.value_or("network error"));
        };
        hooks.ProgressDelayClose = [this](bool reset) { delayCloses.push_back(reset); };
    }

    ~PackagePartsFixture() override
    {
        DropParts();
        engine::Log::SetConsoleEnabled(true);
    }

    // A fresh start: no parts, a new world, an empty storage, a server without requests and
    // nothing recorded. The plugin, outside and hooks stay as the test set them.
    void TearDownParts()
    {
        DropParts();
        m_temp = std::make_unique<TempDir>();
        ZRFileManager::SetStorageRoot(m_temp->Path() / "shared");
        m_world = std::make_unique<engine::World>(
            std::make_unique<engine::FixedClock>(kFrame),
            engine::Resources({std::filesystem::path(VLX_BINARY_DIR) / "resources",
                               std::filesystem::path(VLX_SOURCE_DIR) / "resources"}));
        m_owner = m_world->CreateObject("PackageManager")->AddComponent<Owner>();
        m_http = std::make_unique<ScriptedHttpClient>();
        m_server = std::make_unique<host::ContentServer>(*m_http, "http://content.test", "0", "DEV-0001");
        outside.server = m_server.get();
        handedOver.clear();
        runBusy.clear();
        popups.clear();
        errors.clear();
        delayCloses.clear();
    }

    // Builds the parts once outside and hooks are as the test wants them.
    void Build()
    {
        m_icons = std::make_unique<IconService>(*m_owner, outside);
        m_records = std::make_unique<PackageRecords>(*m_owner, outside, hooks, *m_icons);
        m_update = std::make_unique<UpdateRun>(*m_owner, outside, hooks, *m_records, *m_icons);
        m_runner = std::make_unique<ContentRunner>(*m_owner, outside, hooks);
    }

    IconService& Icons() { return *m_icons; }
    PackageRecords& Records() { return *m_records; }
    UpdateRun& Update() { return *m_update; }
    ContentRunner& Runner() { return *m_runner; }
    // The scene object's component the parts run their routines on.
    engine::Component& RoutineOwner() { return *m_owner; }
    const ScriptedHttpClient& Http() const { return *m_http; }

    // Frames of 1/60 s; the icon requests to the server fail at once unless a test answers them,
    // so every picture is the fallback and no list waits for its icons.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            if (failIcons) {
                for (const auto& request : m_http->Requests()) {
                    if (!request->IsDone() && request->Url().find("/img/apkicons/") != std::string::npos) {
                        request->Finish(host::HttpRequest::Outcome::NetworkError, 0, "no icons here");
                    }
                }
            }
            m_icons->Update();
            m_update->Installs().PollDesktopResults();
            m_world->Frame();
        }
    }
    void RunFor(double seconds) { Step(static_cast<int>(seconds / kFrame + 0.5)); }
    // Steps until done holds, at most maxFrames; false when it never did.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000)
    {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Step();
        }
        return done();
    }

    // The pending request whose address contains part, or nullptr.
    std::shared_ptr<host::HttpRequest> Pending(const std::string& part) const
    {
        for (const auto& request : m_http->Requests()) {
            if (!request->IsDone() && request->Url().find(part) != std::string::npos) {
                return request;
            }
        }
        return nullptr;
    }
    int RequestsTo(const std::string& part) const
    {
        int count = 0;
        for (const auto& request : m_http->Requests()) {
            count += request->Url().find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // Answers the pending request to part with body; false when there is none.
    bool Answer(const std::string& part, const std::string& body)
    {
        const std::shared_ptr<host::HttpRequest> request = Pending(part);
        if (!request) {
            return false;
        }
        request->AppendData(body.data(), body.size());
        request->Finish(host::HttpRequest::Outcome::Success, 200, {});
        return true;
    }

    static void StoreList(const Json& entries)
    {
        ZRFileManager::Write(ZRFileManager::PackageListPath(), Json{{"qvnd", entries}}.dump(2));
    }
    static Json StoredList()
    {
        const Json document = Json::parse(ZRFileManager::Read(ZRFileManager::PackageListPath()).value_or(""), nullptr, false);
        return document.is_object() && document.contains("qvnd") ? document["qvnd"] : Json();
    }
    static void StoreInstallRecords(const Json& items)
    {
        ZRFileManager::CreateDirectory("thumbnail");
        ZRFileManager::Write(ZRFileManager::ThumbnailRecordsPath(), Json{{"item", items}}.dump(2));
    }
    static Json StoredInstallRecords()
    {
        const Json document =
            Json::parse(ZRFileManager::Read(ZRFileManager::ThumbnailRecordsPath()).value_or(""), nullptr, false);
        return document.is_object() && document.contains("item") ? document["item"] : Json();
    }
    static std::vector<std::string> Names(const std::vector<PackageInformation>& list)
    {
        std::vector<std::string> names;
        for (const PackageInformation& record : list) {
            names.push_back(record.name);
        }
        return names;
    }

    PackageOutside outside;
    PackageHooks hooks;
    ScriptedPackagesPlugin plugin;
    bool internet = true;
    bool failIcons = true;

    std::vector<std::vector<PackageInformation>> handedOver;
    std::vector<bool> runBusy;
    std::vector<Popup> popups;
    std::vector<std::string> errors;
    std::vector<bool> delayCloses;

private:
    class Owner final : public engine::Component {};

    void DropParts()
    {
        m_runner.reset();
        m_update.reset();
        m_records.reset();
        m_icons.reset();
        m_world.reset();
        engine::SingletonRegistry::ResetAll();
        // The parts' saves still with their writers land before their folder goes.
        ZRFileManager::FinishWrites();
    }

    std::unique_ptr<TempDir> m_temp;
    std::unique_ptr<ScriptedHttpClient> m_http;
    std::unique_ptr<host::ContentServer> m_server;
    std::unique_ptr<engine::World> m_world;
    Owner* m_owner = nullptr;
    std::unique_ptr<IconService> m_icons;
    std::unique_ptr<PackageRecords> m_records;
    std::unique_ptr<UpdateRun> m_update;
    std::unique_ptr<ContentRunner> m_runner;
};
