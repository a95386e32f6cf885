// The settings store: keys added to older documents, typed access, saving only on Save, the
// joystick switch, and the reset to the screen type's factory settings.

#include "StorageFixture.h"

namespace {

// Runs the settings singleton against real files in the fixture's directory. A test stores a
// document first and then calls Config::Instance(), because loading is what adds keys, replaces
// bad values and saves the result. Checks then compare two places, the JSON held in memory and the
// document read back from disk, since a change may reach one without the other. ResetSingletons
// stands for a restart: it makes the next Instance() load again, so a test that tries several
// documents calls it before storing the next one.
class ConfigTest : public StorageFixture {
protected:
    void StoreSettings(const std::string& text) { Store(ZRFileManager::SettingPath(), text); }
    Json StoredSettings() const { return Stored(ZRFileManager::SettingPath()); }
    // Compares the whole line, so a write message that names another file is not counted.
    static int Count(const engine::LogCapture& log, const std::string& text)
    {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text == text;
        }
        return n;
    }
};

// The stored text lacks masterCmdSkip and joystick. Comparing the dumped text rather than the
// parsed values also checks the order: the four old keys stay where they were and the two new ones
// follow.
TEST_F(ConfigTest, OlderDocumentGainsTheNewKeysAtItsEnd)
{
    StoreSettings(R"({"type":2,"subtype":"A","SB":true,"bgmvolume":30})");
    engine::LogCapture log;
    const Config& config = *Config::Instance();
    // Writing goes on after Instance() returns, so the log lines can be counted only once the
    // pending writes are done.
    ZRFileManager::FinishWrites();
    // Saved twice; the second save may come while the first is still being written, and then
    // only the newer content reaches the disk.
    const int writes = Count(log, "File Write Ok " + ZRFileManager::SettingPath().string());
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 2);
    EXPECT_EQ(StoredSettings().dump(),
              R"({"type":2,"subtype":"A","SB":true,"bgmvolume":30,"masterCmdSkip":false,"joystick":false})");
    EXPECT_EQ(config.m_json(), StoredSettings());
    EXPECT_FALSE(config.bIsUsingJoystick());
}

// The other keys that loading would add are already present, so a save can come only from the
// subtype: "n" becomes "N" and a missing one is added as "N", one save each, while "a" stays lower
// case and causes none.
TEST_F(ConfigTest, SubtypeIsAddedOrUpperCasedOnlyForN)
{
    struct Case {
        const char* stored;
        const char* subtype;
        int saves;
    };
    const Case cases[] = {{R"({"type":3,"subtype":"n","masterCmdSkip":false,"joystick":true})", "N", 1},
                          {R"({"type":3,"subtype":"a","masterCmdSkip":false,"joystick":true})", "a", 0},
                          {R"({"type":3,"masterCmdSkip":false,"joystick":true})", "N", 1}};
    for (const Case& c : cases) {
        ResetSingletons();
        StoreSettings(c.stored);
        // Must exist before Instance(), which does the loading and saving whose lines are counted.
        engine::LogCapture log;
        const Config& config = *Config::Instance();
        EXPECT_EQ(config.GetValueString("subtype"), c.subtype) << c.stored;
        ZRFileManager::FinishWrites();
        EXPECT_EQ(Count(log, "File Write Ok " + ZRFileManager::SettingPath().string()), c.saves) << c.stored;
        EXPECT_EQ(StoredSettings()["subtype"], c.subtype);
        EXPECT_TRUE(config.bIsUsingJoystick());
    }
}

TEST_F(ConfigTest, SettersChangeMemoryOnlyUntilSave)
{
    StoreSettings(PlainDefault("setting").dump());
    Config& config = *Config::Instance();
    config.SetObjectValue("effectvolume", 85);
    // Setting a key the document does not have is ignored; it does not add the key.
    config.SetObjectValue("notakey", 1);
    EXPECT_EQ(config.GetValueInt("effectvolume"), 85);
    EXPECT_FALSE(config.m_json().contains("notakey"));
    EXPECT_EQ(StoredSettings()["effectvolume"], 80);

    ResetSingletons();  // a restart
    // 80 again: the 85 lived only in memory and went with the old instance.
    EXPECT_EQ(Config::Instance()->GetValueInt("effectvolume"), 80);
    Config::Instance()->SetObjectValue("subtype", "A");
    Config::Instance()->SetObjectValue("SB", true);
    Config::Instance()->Save();
    EXPECT_EQ(StoredSettings()["subtype"], "A");
    EXPECT_EQ(StoredSettings()["SB"], true);

    // Reading an absent key does not throw: an integer gives -1 and logs an error, a bool gives
    // false and a string gives nullopt.
    engine::LogCapture log;
    EXPECT_EQ(Config::Instance()->GetValueInt("missing"), -1);
    EXPECT_TRUE(log.ContainsError("JsonParser.GetIntegerValue():Warning!!!"));
    EXPECT_FALSE(Config::Instance()->GetValueBool("missing"));
    EXPECT_EQ(Config::Instance()->GetValueString("missing"), std::nullopt);
}

// Unlike SetObjectValue, this call needs no Save. Both values are tried in turn, so a file that
// already held one of them cannot pass by itself.
TEST_F(ConfigTest, CheckUsingJoystickStoresAtOnce)
{
    Config& config = *Config::Instance();
    config.CheckUsingJoystick(true);
    EXPECT_TRUE(config.bIsUsingJoystick());
    EXPECT_EQ(StoredSettings()["joystick"], true);
    config.CheckUsingJoystick(false);
    EXPECT_EQ(StoredSettings()["joystick"], false);
}

TEST_F(ConfigTest, ResetDeletesTheDocumentsAndRestoresTheTypesDefault)
{
    Json settings = PlainDefault("setting");
    settings["type"] = 3;
    // Differs from the packaged value, so a reset that left the old settings in place would show.
    settings["bgmvolume"] = 5;
    StoreSettings(settings.dump());
    const auto output = ZRFileManager::OutputDir();
    // Of these three neighbours of the settings document, the reset removes only warning_24;
    // package.bin and notes.txt must survive.
    Store(output / "warning_24", PlainDefault("warning_24").dump());
    Store(output / "package.bin", R"({"qvnd":[]})");
    std::ofstream(output / "notes.txt") << "kept";

    Config& config = *Config::Instance();
    engine::LogCapture log;
    // Type 3 selects setting_24 as the default. The old settings document is removed and then
    // written anew, which is why its removal is logged although the file exists afterwards.
    config.Reset();
    // A reset's removals are routine steps, not faults.
    for (const char* removed : {"warning_24", "setting"}) {
        const std::string line = (output / removed).string() + " Remove Ok";
        EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_FALSE(log.ContainsError(line)) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(output / "warning_24"));
    EXPECT_TRUE(std::filesystem::exists(output / "package.bin"));
    EXPECT_TRUE(std::filesystem::exists(output / "notes.txt"));
    EXPECT_EQ(config.m_json(), PlainDefault("setting_24"));
    EXPECT_EQ(StoredSettings(), PlainDefault("setting_24"));
}

// The frame variant the board reported and the joystick switch describe the device, so a reset
// keeps them, in memory, in the file and in the joystick flag.
TEST_F(ConfigTest, ResetKeepsTheSubtypeAndTheJoystickSwitch)
{
    Json settings = PlainDefault("setting");
    settings["type"] = 3;
    settings["subtype"] = "A";
    settings["joystick"] = true;
    // The counterpart to the two kept keys: this one must return to the packaged value, so it is
    // not copied into the expected document.
    settings["effectvolume"] = 7;
    StoreSettings(settings.dump());
    Config& config = *Config::Instance();
    ASSERT_TRUE(config.bIsUsingJoystick());
    config.Reset();
    Json expected = PlainDefault("setting_24");
    expected["subtype"] = "A";
    expected["joystick"] = true;
    EXPECT_EQ(config.m_json(), expected);
    EXPECT_EQ(StoredSettings(), expected);
    EXPECT_TRUE(config.bIsUsingJoystick());
}

// Without a type there is nothing to choose a default by, so the reset falls back to setting_27,
// which also brings in type 4.
TEST_F(ConfigTest, ADocumentWithoutTypeResetsTo27Inch)
{
    StoreSettings(R"({"subtype":"N","masterCmdSkip":false,"joystick":false})");
    Config::Instance()->Reset();
    EXPECT_EQ(Config::Instance()->GetValueInt("type"), 4);
    EXPECT_EQ(StoredSettings(), PlainDefault("setting_27"));
}

TEST_F(ConfigTest, ResetWithoutAPackagedDefaultKeepsTheSettings)
{
    Json settings = PlainDefault("setting");
    settings["type"] = 0;
    StoreSettings(settings.dump());
    // Type 0 resets from setting_32, so taking this file away leaves the reset with nothing to
    // restore; memory and disk must both keep what they had.
    std::filesystem::remove(m_dir / "resources/Config/setting_32.bytes");
    Config::Instance()->Reset();
    EXPECT_EQ(Config::Instance()->m_json(), settings);
    EXPECT_EQ(StoredSettings(), settings);
}

TEST_F(ConfigTest, AValueOutOfItsRangeIsLoggedAndReplacedByItsPackagedDefaultAlone)
{
    // Every value differs from the packaged default, so that a key replaced by mistake shows.
    const Json valid = Json::parse(R"({"type":2,"subtype":"A","SB":true,"shotpointsize":70,"effectvolume":30,
                                       "bgmvolume":20,"masterCmdSkip":true,"joystick":true})");
    const Json defaults = PlainDefault("setting");
    // Values are JSON text, so a case can have the wrong type as well as the wrong size: "\"3\""
    // is a string, 2.5 a fraction. The two huge volumes are the largest signed and unsigned 64-bit
    // integers, which narrowing to a 32-bit int would turn into -1.
    const std::pair<const char*, const char*> cases[] = {
        {"type", "5"},
        {"type", "-1"},
        {"type", "\"3\""},
        {"type", "2.5"},
        {"shotpointsize", "101"},
        {"shotpointsize", "-1"},
        {"effectvolume", "1000"},
        {"bgmvolume", "9223372036854775807"},
        {"bgmvolume", "18446744073709551615"},
        {"SB", "1"},
        {"subtype", "7"},
        {"masterCmdSkip", "\"yes\""},
        {"joystick", "null"},
    };
    for (const auto& [key, value] : cases) {
        ResetSingletons();
        // Starts from the valid document again, so exactly one key is wrong in each case.
        Json stored = valid;
        stored[key] = Json::parse(value);
        StoreSettings(stored.dump());
        engine::LogCapture log;
        const Config& config = *Config::Instance();
        Json expected = valid;
        expected[key] = defaults[key];
        EXPECT_EQ(config.m_json(), expected) << key << " = " << value;
        EXPECT_EQ(StoredSettings(), expected) << key << " = " << value;
        // The log must quote the value as it was stored, so 18446744073709551615 may not appear as
        // a narrowed number.
        EXPECT_TRUE(log.ContainsError(std::string("Settings: ") + key + " = " + value + " is not ")) << key;
    }
    // A valid document is neither changed nor saved.
    ResetSingletons();
    StoreSettings(valid.dump());
    engine::LogCapture log;
    EXPECT_EQ(Config::Instance()->m_json(), valid);
    EXPECT_EQ(Count(log, "File Write Ok"), 0);
}

}  // namespace
