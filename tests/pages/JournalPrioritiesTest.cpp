// What a technician finds with `journalctl -u vlx-launcher -p warning` after a bad day: one run
// of the launcher on the device with the settings written under another key, no sensor board and
// no keypad, an installer that is no bundle and then a content server that fails. Every line the
// run writes is given the journal priority it would carry; each fault must be at warning or
// above, and the routine steps of the same run below it.

#include "UpdateRunFixture.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"
#include "host/JournalLog.h"
#include "storage/LibAES256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using updaterun::UpdateRunFixture;

struct JournalLine {
    int priority;
    std::string text;
};

class JournalPrioritiesTest : public UpdateRunFixture {
protected:
    std::vector<JournalLine> Journal()
    {
        const host::JournalLog journal("vlx-launcher");
        std::vector<JournalLine> lines;
        for (const engine::LogLine& line : launcher->Log().Lines()) {
            for (const std::string& field : journal.Fields(line.level, line.text)) {
                if (field.starts_with("PRIORITY=")) {
                    lines.push_back({std::stoi(field.substr(9)), line.text});
                }
            }
        }
        return lines;
    }
};

TEST_F(JournalPrioritiesTest, EveryFaultOfARunIsAtWarningOrAboveAndTheRoutineBelow)
{
    // The device holds SNIPER RANGE; the server offers TARGET PRACTICE, whose installer is no bundle.
    Serve({}, "DEV-0002");
    device.Install({"game001_1.0.2.apk"});
    ASSERT_NO_FATAL_FAILURE(Start([] {
        // The settings document as another device's key wrote it.
        ASSERT_TRUE(LibAES256::SetKey(std::string(64, '7'), std::string(32, '3')));
        ASSERT_TRUE(ZRFileManager::WriteAndWait("Output/setting", nlohmann::ordered_json{{"type", 4}}));
        const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
        ASSERT_TRUE(LibAES256::SetKey(settings.aesKeyHex, settings.aesIvHex));
    }));
    ASSERT_NO_FATAL_FAILURE(Fault("/apk/game005*", "notjson"));
    EnterCommandPost();
    ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return PopupShown(); }, 60000));
    ASSERT_NO_FATAL_FAILURE(UpdateAndWait());
    Key("S");
    launcher->RunFor(11.0);  // the boards are missing for more than 10 s
    ASSERT_NO_FATAL_FAILURE(Fault("/vlx/device/VLX.BaseCheck.php", "status:503"));
    EnterCommandPost();
    ASSERT_TRUE(contentstest::StepUntil(*launcher, [&] { return PopupShown(); }, 60000));
    EXPECT_EQ(PopupText(), updaterun::kNetError);

    const std::vector<JournalLine> journal = Journal();
    const auto priorityOf = [&journal](const std::string& start) {
        int priority = -1;  // none
        for (const JournalLine& line : journal) {
            if (line.text.starts_with(start)) {
                priority = priority < 0 ? line.priority : std::min(priority, line.priority);
            }
        }
        return priority;
    };
    // syslog: 3 err, 4 warning, 6 info; "-p warning" shows 0 to 4.
    const std::string settingsFile = ZRFileManager::SettingPath().string();
    bool settingsReported = false;
    for (const JournalLine& line : journal) {
        settingsReported = settingsReported || (line.priority <= 4 && line.text.find(settingsFile) != std::string::npos);
    }
    EXPECT_TRUE(settingsReported) << "the document that cannot be decrypted, named";
    for (const char* fault :
         {"TARGET PRACTICE was not installed", "sensor board not connected", "keypad not connected", "NetworkError"}) {
        const int priority = priorityOf(fault);
        EXPECT_GE(priority, 0) << fault << " was not logged";
        EXPECT_LE(priority, 4) << fault;
    }
    for (const char* routine : {"Update Check!", "launcher update check", "content list base check",
                                "content list base checked", "package remove check", "package install check",
                                "File Write Ok", "install start"}) {
        EXPECT_EQ(priorityOf(routine), 6) << routine;
    }
    // Each write says which file it wrote.
    for (const JournalLine& line : journal) {
        if (line.text.starts_with("File Write Ok")) {
            EXPECT_NE(line.text.find(ZRFileManager::PathForDocumentsFile("").string()), std::string::npos) << line.text;
        }
    }
}

}  // namespace
