// The detection log is saved at most every two seconds, but a content that takes the screen may
// count into the same file: losing focus writes the launcher's counts at once.

#include "support/LauncherFixture.h"

#include "engine/World.h"
#include "shell/LauncherMainScript.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace {

int StoredDetections()
{
    const auto text = LibAES256::Read(ZRFileManager::LogFilePath());
    const auto document = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    return document.is_object() && document.contains("detection") ? document["detection"].get<int>() : -1;
}

TEST(DetectionLogFocusTest, LosingFocusWritesThePendingCountsAtOnce)
{
    LauncherFixture launcher;
    launcher.RunFor(2.0);
    ASSERT_TRUE(launcher.MainScript()->bIsRunLauncher);
    ZRLogManager::Flush();
    const int before = StoredDetections();
    ZRLogManager::AddDetection();  // right after a save: the next one waits for its interval
    launcher.World().NotifyFocus(false);
    launcher.Step(1);
    // Well inside the save interval.
    const auto deadline = std::chrono::steady_clock::now() + ZRLogManager::kSaveInterval / 2;
    while (StoredDetections() != before + 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(StoredDetections(), before + 1);
}

}  // namespace
